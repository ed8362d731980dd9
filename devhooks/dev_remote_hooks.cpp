// The remote-change simulation and the developer clipboard: a note change that arrives as if another
// device had synced it, written through the sync entity store as a pulled change is, so the open editor
// and the board react exactly as to a real one.

#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/hlc.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "devhooks/dev_keys.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/scheduler.h"
#include "shell/dev_device_names.h"
#include "shell/home/home_window_shell.h"
#include "shell/service_registry.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextEdit>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

const QString kSimulatedNode = QStringLiteral("beefbeefbeefbeefbeefbeefbeefbeef");
const QString kSimulatedDeviceName = QStringLiteral("Galaxy Z Fold (prova)");

// The note the change is about went away before it could be written.
class RemoteNoteGone : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("StateError"); }
    QString detail() const override { return QStringLiteral("a anotação não existe"); }
};

// What the stamp of the simulated device is: newer than the local record's in every case, so the change
// always wins, as the simulation promises.
QString simulatedStamp(const std::optional<sync::LocalSyncRecord>& local, qint64 nowMs) {
    qint64 millis = 0;
    if (local && data::HlcStamp::isWellFormed(local->hlc)) millis = data::HlcStamp::millisOf(local->hlc);
    const qint64 stampMillis = millis < nowMs ? nowMs : millis + 1;
    return data::HlcStamp{stampMillis, 0, kSimulatedNode}.toText();
}

QString isoNow(qint64 nowMs) {
    return sync::formatIsoTime(sync::fromUnixMillis(nowMs));
}

// The change the parameters describe, applied to the local record's payload.
struct RemoteEdit {
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QString> color;
    std::optional<bool> isPrivate;
    bool trash = false;
    bool restore = false;
    bool remove = false;

    static RemoteEdit from(const DevParams& params) {
        RemoteEdit edit;
        const auto given = [&](const char* name) -> std::optional<QString> {
            const auto found = params.find(QString::fromLatin1(name));
            if (found == params.end()) return std::nullopt;
            return found->second;
        };
        edit.title = given("title");
        edit.content = given("content");
        edit.color = given("color");
        if (const auto flag = given("private")) {
            if (*flag == QStringLiteral("true")) edit.isPrivate = true;
            if (*flag == QStringLiteral("false")) edit.isPrivate = false;
        }
        edit.trash = flagParam(params, QStringLiteral("trash"));
        edit.restore = flagParam(params, QStringLiteral("restore"));
        edit.remove = flagParam(params, QStringLiteral("delete"));
        return edit;
    }

    sync::Json payloadOver(const std::optional<sync::LocalSyncRecord>& local, qint64 nowMs) const {
        sync::Json payload =
            local && local->payload && local->payload->is_object() ? *local->payload : sync::Json::object();
        if (title) payload["title"] = sync::toJsonText(*title);
        if (content) payload["content"] = sync::toJsonText(*content);
        if (color) payload["color"] = sync::toJsonText(*color);
        if (isPrivate) payload["private"] = *isPrivate;
        if (trash) payload["trashedAt"] = sync::toJsonText(isoNow(nowMs));
        if (restore) payload["trashedAt"] = nullptr;
        if (title || content || color || isPrivate) payload["updatedAt"] = sync::toJsonText(isoNow(nowMs));
        return payload;
    }
};

DevJson textLength(const sync::Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return nullptr;
    return int(sync::fromJsonText(found->get<std::string>()).size());
}

// Appends to the end of the field (not at the caret) as typing there would, the caret after the text.
void appendAsTyped(QTextEdit& field, const QString& text) {
    QTextCursor cursor = field.textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    field.setTextCursor(cursor);
}

// The simulated device's name where the editor's notices look it up; a build without the developer
// table has nowhere to write it.
void nameSimulatedDevice(shell::ServiceRegistry& services, const QString& name) {
    if (!services.isRegistered<board::DeviceNameLookup>()) return;
    if (auto* names = dynamic_cast<shell::DevDeviceNames*>(services.resolve<board::DeviceNameLookup>().get()))
        names->setName(kSimulatedNode, name);
}

QCoro::Task<DevReply> remote(std::shared_ptr<WindowHookContext> window, DevParams params) {
    shell::ServiceRegistry* services = window->services;
    if (!services) co_return DevReply::refuse(QStringLiteral("sem os serviços"));
    QPointer<shell::HomeWindowShell> shell(shell::HomeWindowShell::current());
    const auto database = services->resolve<data::NotesDatabase>();
    const auto notes = services->resolve<data::NoteRepository>();

    // 1. The note.
    const QString uid = textParam(params, QStringLiteral("uid"), QStringLiteral("open"));
    qint64 noteId = 0;
    if (uid == QStringLiteral("open")) {
        if (!shell || shell->editor().status() == board::NoteEditorStatus::none || !shell->editor().noteId())
            co_return DevReply::refuse(QStringLiteral("sem anotação aberta"));
        noteId = *shell->editor().noteId();
    } else {
        // Named tasks: GCC destroys temporaries of a co_await expression twice.
        auto finding = database->run([notes, uid](data::Connection& c) {
            return notes->withTags(c, notes->store().findNoteByUid(c, uid));
        });
        const auto found = co_await std::move(finding);
        if (!found) co_return DevReply::refuse(QStringLiteral("sem a anotação"));
        noteId = found->note.id;
    }

    // 2. An unsaved local edit first, when asked.
    bool pendingBefore = false;
    if (params.count(QStringLiteral("typeFirst")) && shell) {
        if (QTextEdit* content = contentField(*shell)) content->setFocus(Qt::OtherFocusReason);
        co_await waitFrames(1);
        auto* focused = shell ? qobject_cast<QTextEdit*>(focusedTextField()) : nullptr;
        if (!focused || focused != contentField(*shell))
            co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        appendAsTyped(*focused, textParam(params, QStringLiteral("typeFirst")));
        pendingBefore = shell->editor().hasUnsavedChanges();
    }

    // 3. The change, written as a pulled one is.
    const RemoteEdit edit = RemoteEdit::from(params);
    DevJson result = DevJson::object();
    try {
        nameSimulatedDevice(*services, textParam(params, QStringLiteral("device"), kSimulatedDeviceName));
        const auto engine = services->resolve<sync::SyncEngine>();
        const auto hlc = services->resolve<data::HybridLogicalClock>();
        const qint64 nowMs = services->resolve<runtime::Clock>()->nowMs();
        auto writing = database->run([=](data::Connection& c) {
            return data::runInTransaction(c, [&] {
                const auto note = notes->findNote(c, noteId);
                if (!note) throw RemoteNoteGone();
                sync::SyncEntityStore& store = engine->registry().store();
                const QString noteUid = note->note.uid;
                const auto local = store.readNote(c, noteUid);
                const QString stamp = simulatedStamp(local, nowMs);
                // Later local edits must stamp above it, as after any change from another device.
                hlc->observe(stamp);
                DevJson answer = DevJson::object();
                if (edit.remove) {
                    store.applyNote(c, noteUid, true, stamp, std::nullopt, nowMs);
                    answer["deleted"] = true;
                    return answer;
                }
                const sync::Json payload = edit.payloadOver(local, nowMs);
                // The store refuses a payload it cannot read (a colour that is none): say so.
                answer["applied"] = store.applyNote(c, noteUid, false, stamp, payload, nowMs);
                answer["titleLength"] = textLength(payload, "title");
                answer["contentLength"] = textLength(payload, "content");
                return answer;
            });
        });
        result = co_await std::move(writing);
    } catch (const std::exception& failure) {
        co_return DevReply::refuse(QStringLiteral("não deu para aplicar: ") +
                                   runtime::errorKindName(failure));
    }

    // 4. The app settles on it.
    co_await wait(200ms);
    if (shell) co_await shell->editor().settle();
    if (shell) {
        auto idle = waitBoardIdle(shell);
        co_await std::move(idle);
    }
    co_await waitFrames(3);
    result["pendingBefore"] = pendingBefore;
    if (shell) result["editor"] = editorState(shell->editor());
    co_return DevReply::json(std::move(result));
}

QCoro::Task<DevReply> clipboard(std::shared_ptr<WindowHookContext> window) {
    QFile file(window->dataFolder + QStringLiteral("/clipboard.txt"));
    DevJson reply = DevJson::object();
    if (!file.exists()) {
        reply["length"] = nullptr;
        co_return DevReply::json(std::move(reply));
    }
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("clipboard.txt cannot be read");
    // Kept whole: a leading byte-order mark is a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(file.readAll());
    reply["length"] = int(text.size());
    reply["lines"] = int(text.count(QLatin1Char('\n'))) + 1;
    co_return DevReply::json(std::move(reply));
}

}  // namespace

namespace DevServiceExtensions {

void registerRemoteAndClipboard(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window) {
    registry.registerDev(QStringLiteral("remote"), [window](DevParams params) -> QCoro::Task<DevReply> {
        return remote(window, std::move(params));
    });
    registry.registerDev(QStringLiteral("clipboard"),
                         [window](DevParams) -> QCoro::Task<DevReply> { return clipboard(window); });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
