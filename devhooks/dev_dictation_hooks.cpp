/*
 * Lets a test client inspect and drive dictation in the running app through four hooks: a full
 * state report, a gate refresh, session actions and the microphone status. The hooks share one
 * context, whose services are held weakly and locked again on each request, so a service that has
 * gone leads to a refusal or a null field. dictationState() builds the report used both by the
 * plain query and as the answer to an action. withGuard() wraps each handler and turns exceptions
 * into refusals.
 */
#include "board/editor/note_editor_controller.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "dictation/ai_provider.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/recordings_folder.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/scheduler.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "shell/home/home_window_shell.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTextEdit>

#include <chrono>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

// The type of the object itself, so a client tells a substitute from the platform's service.
template <typename T>
DevJson dynamicTypeName(const std::shared_ptr<T>& object) {
    // typeid on a dereferenced pointer gives the run-time type only when T is polymorphic; for
    // other types it would name T itself. Null is reported as JSON null.
    if (!object) return nullptr;
    return toStd(typeNameOf(typeid(*object)));
}

DevJson gateMap(const dictation::DictationGateState& state) {
    DevJson gate = DevJson::object();
    // "configured" is the stored flag alone, while "available" is computed from the whole state,
    // so the two can differ.
    gate["configured"] = state.available;
    gate["available"] = dictation::isDictationAvailable(state);
    // Three outcomes: null means no recorder check has been made, "available" means a check found
    // no problem, and any other text names the problem found.
    if (!state.check) {
        gate["recorder"] = nullptr;
    } else if (!state.check->problem) {
        gate["recorder"] = "available";
    } else {
        gate["recorder"] = toStd(dictation::memberName(*state.check->problem));
    }
    return gate;
}

// Reads as on unless stored as exactly "false".
QCoro::Task<bool> readFlag(settings::SettingsStore& store, QString key) {
    auto reading = store.read(std::move(key));
    co_return dictation::readsAsOn(co_await std::move(reading));
}

DevJson editorCaret() {
    DevJson caret = DevJson::object();
    const shell::HomeWindowShell* home = shell::HomeWindowShell::current();
    // Without a home window the same six keys are still present, all null, so a client can read
    // them without testing for their existence.
    if (!home) {
        for (const char* key :
             {"noteId", "titleLength", "contentLength", "titleCursor", "contentCursor", "focus"})
            caret[key] = nullptr;
        return caret;
    }
    const board::NoteEditorController& editor = home->editor();
    QWidget* title = titleField(*home);
    QWidget* content = contentField(*home);
    QWidget* focus = QApplication::focusWidget();
    caret["noteId"] = editor.noteId() ? DevJson(*editor.noteId()) : DevJson(nullptr);
    caret["titleLength"] = int(editor.titleText().text().size());
    caret["contentLength"] = int(editor.contentText().text().size());
    // Only the base of the selection is reported, so with a range selected this says where the
    // range is anchored and not how far it reaches.
    caret["titleCursor"] = editor.titleText().selection().base;
    caret["contentCursor"] = editor.contentText().selection().base;
    // The test for a null focus comes first: with no focused widget and no title field, comparing
    // two null pointers would otherwise report "title".
    caret["focus"] = focus && focus == title     ? DevJson("title")
                     : focus && focus == content ? DevJson("content")
                                                 : DevJson(nullptr);
    return caret;
}

QCoro::Task<DevJson> dictationState(std::shared_ptr<DictationHookContext> context) {
    const auto store = context->settingsStore ? context->settingsStore() : nullptr;
    // The locked pointers live in the coroutine frame, which keeps these services alive across
    // every co_await below, even if their owners let go meanwhile.
    const auto controller = context->controller.lock();
    const auto gate = context->gate.lock();
    const auto recorder = context->recorder.lock();
    const auto vault = context->vault.lock();
    // Only these three are required. A missing recorder or vault is still a valid report, shown as
    // null under "ports". The exception reaches the client as a refusal through withGuard().
    if (!store || !controller || !gate) throw std::runtime_error("dictation services are gone");

    DevJson state = DevJson::object();
    // The gate is captured before the settings reads suspend, so it can be slightly older than the
    // session and editor values further down.
    state["gate"] = gateMap(gate->state());
    auto enabled = readFlag(*store, settings::keys::dictationEnabled);
    state["enabled"] = co_await std::move(enabled);
    auto readingProvider = store->read(settings::keys::dictationProvider);
    const std::optional<QString> stored = co_await std::move(readingProvider);
    // A provider that was never chosen and a stored name that is not recognised both end up as
    // null.
    const auto provider = stored ? dictation::aiProviderFromName(*stored) : std::nullopt;
    state["dictationProvider"] =
        provider ? DevJson(toStd(dictation::memberName(*provider))) : DevJson(nullptr);

    DevJson providers = DevJson::object();
    auto readingAdded = store->read(settings::keys::aiAddedProviders);
    for (const dictation::AiProvider added :
         dictation::parseAddedProviders(co_await std::move(readingAdded))) {
        DevJson entry = DevJson::object();
        auto on = readFlag(*store, dictation::providerEnabledKey(added));
        entry["enabled"] = co_await std::move(on);
        auto readingKey = store->read(dictation::apiKeyKey(added));
        const std::optional<QString> key = co_await std::move(readingKey);
        // Only the presence of a key goes into the reply, never its text. A missing key and an
        // empty one both give false.
        entry["hasKey"] = key && !key->isEmpty();
        auto readingModel = store->read(dictation::sttModelKey(added));
        const std::optional<QString> model = co_await std::move(readingModel);
        // Unlike the key, a model stored as an empty string stays "" here; null means none is
        // stored.
        entry["sttModel"] = model ? DevJson(toStd(*model)) : DevJson(nullptr);
        providers[toStd(dictation::memberName(added))] = std::move(entry);
    }
    state["providers"] = std::move(providers);
    state["aiBaseUrl"] =
        context->aiBaseOverride ? DevJson(toStd(*context->aiBaseOverride)) : DevJson(nullptr);

    // From here to the end nothing suspends, so session, editor, folder listing and counters
    // belong to one turn of the event loop. Adding a co_await below would let them drift apart.
    if (const auto session = controller->activeSession()) {
        DevJson active = DevJson::object();
        active["phase"] = toStd(dictation::memberName(session->phase()));
        active["notice"] =
            session->notice() ? DevJson(toStd(dictation::memberName(*session->notice()))) : DevJson(nullptr);
        active["elapsedMs"] = session->elapsedMs();
        state["session"] = std::move(active);
    } else {
        state["session"] = nullptr;
    }
    state["editor"] = editorCaret();

    DevJson folder = DevJson::array();
    const QDir recordings(dictation::runtimeTemporaryFolder() + QLatin1Char('/') +
                          dictation::kRecordingsFolderName);
    // A folder that does not exist gives the same empty array as an empty one. Hidden entries are
    // included, so dot files show up too; the names carry no path and are sorted.
    if (recordings.exists())
        for (const QString& name :
             recordings.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            folder.push_back(toStd(name));
    state["dictationFolder"] = std::move(folder);

    DevJson ports = DevJson::object();
    // This type comes as text already stored in the context, whereas the next two are taken from
    // the live objects.
    ports["secureStorage"] =
        context->secureStorageType ? DevJson(toStd(*context->secureStorageType)) : DevJson(nullptr);
    ports["vault"] = dynamicTypeName(vault);
    ports["recorder"] = dynamicTypeName(recorder);
    state["ports"] = std::move(ports);

    DevJson counters = DevJson::object();
    // These totals are not reset here. To measure one action, compare two reports: realVaultCalls
    // at 3 before and 5 after means two calls in between.
    counters["audioRecordersCreated"] = dictation::audioRecordersCreated;
    counters["realVaultConstructed"] = platform::VaultCounters::keychainVaultsConstructed.load();
    counters["realVaultCalls"] = platform::VaultCounters::keychainCalls.load();
    counters["microphoneChannelCalls"] =
        context->microphoneChannelCalls ? context->microphoneChannelCalls() : 0;
    // The value is the number of file vault reads.
    counters["devVaultOperations"] = platform::VaultCounters::fileVaultReads.load();
    DevJson dev = DevJson::object();
    // The cast gives null both for a missing recorder and for one of another type, and the counts
    // then stay at their defaults. Check ports.recorder before taking a zero to mean that nothing
    // was started.
    const auto* scripted = dynamic_cast<const dictation::ScriptedDictationRecorder*>(recorder.get());
    const dictation::ScriptedDictationRecorder::Counts counts =
        scripted ? scripted->counts() : dictation::ScriptedDictationRecorder::Counts{};
    dev["permissionRequests"] = counts.permissionRequests;
    dev["starts"] = counts.starts;
    dev["stops"] = counts.stops;
    dev["disposes"] = counts.disposes;
    dev["lastFile"] = counts.lastFile ? DevJson(toStd(*counts.lastFile)) : DevJson(nullptr);
    counters["devDictation"] = std::move(dev);
    state["counters"] = std::move(counters);
    co_return state;
}

// Every error of a dictation hook comes back as a refusal naming the error, never as a failed request.
DevHandler withGuard(std::function<QCoro::Task<DevReply>(DevParams)> handler) {
    // The coroutine reaches its handler through the closure, not through a copy in its own frame,
    // so the registered function has to outlive every task it has started. The same holds for the
    // context captured by the handlers below.
    return [handler = std::move(handler)](DevParams params) -> QCoro::Task<DevReply> {
        std::optional<QString> failure;
        try {
            auto running = handler(std::move(params));
            co_return co_await std::move(running);
        } catch (const std::exception& error) {
            // The text is the error's kind, a colon and its message, as in "<kind>: dictation
            // services are gone".
            failure = runtime::errorKindName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown: ");
        }
        co_return DevReply::refuse(*failure);
    };
}

}  // namespace

namespace DevServiceExtensions {

void registerDictation(DevExtensionRegistry& registry, std::shared_ptr<DictationHookContext> shared) {
    registry.registerDev(QStringLiteral("dictation"), withGuard([shared](DevParams) -> QCoro::Task<DevReply> {
                             // Frames are pumped before the report is built, so whatever runs
                             // during them is already reflected in it.
                             co_await pumpFrames(2);
                             auto building = dictationState(shared);
                             co_return DevReply::json(co_await std::move(building));
                         }));

    registry.registerDev(QStringLiteral("gate"), withGuard([shared](DevParams) -> QCoro::Task<DevReply> {
                             const auto gate = shared->gate.lock();
                             if (!gate) co_return DevReply::refuse(QStringLiteral("sem o portão do ditado"));
                             // Reports the state returned by a completed refresh, while the
                             // "dictation" hook shows what the gate currently holds without asking
                             // it to check again.
                             auto refreshing = gate->refresh();
                             const dictation::DictationGateState state = co_await refreshing;
                             co_return DevReply::json(gateMap(state));
                         }));

    registry.registerDev(
        QStringLiteral("dictate"), withGuard([shared](DevParams params) -> QCoro::Task<DevReply> {
            // A request without parameters means "start" followed by a wait of 400 ms.
            const QString action = params.count(QStringLiteral("action"))
                                       ? textParam(params, QStringLiteral("action"))
                                       : QStringLiteral("start");
            const auto waitMs = intParam(params, QStringLiteral("waitMs"), 400);
            const auto controller = shared->controller.lock();
            if (!controller) co_return DevReply::refuse(QStringLiteral("sem o controle do ditado"));
            const auto session = controller->activeSession();
            const QString area = runtime::area::ditado.toString();
            if (action == QStringLiteral("start")) {
                // Starting goes through toggle(), which does not say which way it will go, so a
                // running session has to be ruled out first. Nothing suspends between reading the
                // session and acting on it, so the check still holds.
                if (session) co_return DevReply::refuse(QStringLiteral("um ditado já está em curso"));
                // The action is detached and not awaited: the reply describes whatever has been
                // reached after the wait, perhaps a phase still in progress. withGuard() only
                // catches what this handler throws itself.
                runtime::startDetached(area, QStringLiteral("o ditado de prova não começou"),
                                       controller->toggle());
            } else if (action == QStringLiteral("stop") || action == QStringLiteral("cancel") ||
                       action == QStringLiteral("retry")) {
                if (!session) co_return DevReply::refuse(QStringLiteral("nenhum ditado em curso"));
                if (action == QStringLiteral("stop")) {
                    runtime::startDetached(area, QStringLiteral("o ditado de prova não parou"),
                                           session->stopAndTranscribe());
                } else if (action == QStringLiteral("cancel")) {
                    runtime::startDetached(area, QStringLiteral("o ditado de prova não foi cancelado"),
                                           session->cancel());
                } else {
                    // A retry starts the existing session again instead of asking the controller
                    // for a new one, which is why it needs an active session like stop and cancel.
                    // The phase is not checked here.
                    runtime::startDetached(area, QStringLiteral("o ditado de prova não recomeçou"),
                                           session->start());
                }
            } else {
                // Leaves before any pumping or waiting: "pause" is answered at once with its own
                // name in the refusal.
                co_return DevReply::refuse(QStringLiteral("ação desconhecida: ") + action);
            }
            co_await pumpFrames();
            // A negative wait counts as zero, so -50 only pumps frames. There is no upper bound:
            // 70000 would outlast the default 60 s limit of DevClient::call(), whose caller would
            // then get "no reply".
            co_await wait(std::chrono::milliseconds(std::max<long long>(0, waitMs)));
            co_await pumpFrames();
            // The report locks the context afresh, so if the gate or the store vanished during the
            // wait, the client gets a refusal although the action was started.
            auto building = dictationState(shared);
            co_return DevReply::json(co_await std::move(building));
        }));

    registry.registerDev(QStringLiteral("micStatus"), withGuard([shared](DevParams) -> QCoro::Task<DevReply> {
                             if (!shared->microphoneStatus)
                                 co_return DevReply::refuse(QStringLiteral("sem a ponte do microfone"));
                             // The status is awaited before the call counter is read, so calls
                             // counted while asking are included in the reply.
                             auto asking = shared->microphoneStatus();
                             const QString status = co_await std::move(asking);
                             DevJson reply = DevJson::object();
                             reply["status"] = toStd(status);
                             reply["microphoneChannelCalls"] =
                                 shared->microphoneChannelCalls ? shared->microphoneChannelCalls() : 0;
                             // Linux asks no permission for the microphone: the host answers a constant.
                             reply["detail"] =
                                 "o anfitrião responde sempre \"authorized\": no Linux o microfone não "
                                 "pede permissão, e o sistema não foi consultado";
                             co_return DevReply::json(std::move(reply));
                         }));
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
