#pragma once

#include "board/editor/note_editor_controller.h"
#include "platform/runtime/log.h"
#include "tests/data/support/store_fixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>

namespace pebbla::test {

// An access check that answers what the test says and remembers the reasons it was asked with.
class FixedPrivateAccessGate final : public board::PrivateAccessGate {
  public:
    explicit FixedPrivateAccessGate(board::PrivateAccess answer = board::PrivateAccess::granted)
        : answer(answer) {}
    QCoro::Task<board::PrivateAccess> check(QString reason) override {
        reasons.push_back(std::move(reason));
        co_return answer;
    }
    board::PrivateAccess answer;
    std::vector<QString> reasons;
};

// Device names by node id, as the account's device list would give them.
class NamedDevices final : public board::DeviceNameLookup {
  public:
    std::optional<QString> nameFor(const QString& deviceId) override {
        if (whileLooking) whileLooking();
        const auto found = names.find(deviceId);
        if (found == names.end()) return std::nullopt;
        return found->second;
    }
    std::map<QString, QString> names;
    std::function<void()> whileLooking;  // runs inside the lookup, as a careless caller's code would
};

// An editor over the real store in the test's own database, with fake time and in-memory stand-ins.
class EditorTest : public StoreTest {
  protected:
    static inline const QString kOtherNode = QStringLiteral("abcdefabcdefabcdefabcdefabcdef01");

    data::SaveNoteUseCase save{notes, hook, time};
    data::UpdateNoteAttributesUseCase attributes{notes, hook, time};
    data::TrashNoteUseCase trash{notes, hook, time};
    data::RestoreNoteUseCase restore{notes, hook};
    data::DeleteNoteForeverUseCase deleteForever{notes, hook};
    data::DiscardBlankNoteUseCase discardBlank{notes, hook};
    data::ListTagsUseCase listTags{tags};
    data::WatchNoteUseCase watch{notes};
    board::MemoryPrivateReveal reveal;
    NamedDevices devices;
    platform::MemoryPreferenceStore preferences;

    std::unique_ptr<board::NoteEditorController> editor;
    std::vector<std::optional<qint64>> focused;
    std::vector<qint64> emptiedAndTrashed;
    QStringList logged;
    int notifications = 0;

    void SetUp() override {
        runtime::setLogSink([this](const QString& line) { logged << line; });
        devices.names[kOtherNode] = QStringLiteral("Work laptop");
        editor = makeEditor();
    }
    void TearDown() override {
        release();
        editor.reset();
        drain();
        runtime::setLogSink({});
    }

    // Over the fixture's own flag unless a test hands the application's one.
    std::unique_ptr<board::NoteEditorController> makeEditor(board::PrivateReveal* over = nullptr) {
        auto made = std::make_unique<board::NoteEditorController>(
            board::NoteEditorServices{notes, watch, save, attributes, trash, restore, discardBlank, listTags,
                                      over ? *over : reveal, devices, preferences, time, time});
        made->onFocusNote = [this](std::optional<qint64> id) { focused.push_back(id); };
        made->onEmptyNoteTrashed = [this](qint64 id) { emptiedAndTrashed.push_back(id); };
        QObject::connect(made.get(), &board::NoteEditorController::changed, [this] { ++notifications; });
        made->init();
        return made;
    }

    // Lets the database and the event loop run dry (a pass may take several jobs).
    void drain() {
        for (int i = 0; i < 4; ++i) settle();
    }
    void advance(std::chrono::milliseconds by) {
        time.advance(by);
        drain();
    }
    template <typename T>
    T await(QCoro::Task<T>&& task) {
        T value = runTask(std::move(task));
        drain();
        return value;
    }
    void await(QCoro::Task<void>&& task) {
        runTask(std::move(task));
        drain();
    }

    void openNote(qint64 id) {
        ASSERT_TRUE(await(editor->open(id)));
        ASSERT_EQ(editor->status(), board::NoteEditorStatus::ready);
    }
    void typeContent(const QString& content) { editor->contentText().setText(content); }
    void typeTitle(const QString& title) { editor->titleText().setText(title); }

    data::Note stored(qint64 id) { return runTask(notes.findNote(id))->note; }
    // How many times the note's text was written (each write stamps it anew).
    QString stampOf(qint64 id) { return noteRow(id).hlc; }

    // Another device's edit, as sync applies it: the texts with a stamp of that device's node.
    void remoteEdit(qint64 id, const QString& title, const QString& content) {
        onDatabase([&](data::Connection& c) { remoteEditJob(c, id, title, content); });
    }
    void remoteEditJob(data::Connection& c, qint64 id, const QString& title, const QString& content) {
        const QString stamp = QString::number(time.nowMs() + 1000) + QStringLiteral("-0000-") + kOtherNode;
        c.runStatement("UPDATE note_model SET title = ?, content = ?, hlc = ? WHERE id = ?",
                       {title, content, stamp, id}, data::TableUpdate{QStringLiteral("note_model")});
    }

    // Holds the database thread until release(): whatever is queued meanwhile waits, in order.
    void holdDatabase() {
        gate_ = std::make_shared<std::promise<void>>();
        database().post([released = gate_->get_future().share()](data::Connection&) { released.wait(); });
    }
    void release() {
        if (gate_) gate_->set_value();
        gate_.reset();
    }

    bool loggedLine(const QString& start) const {
        for (const auto& line : logged) {
            if (line.startsWith(start)) return true;
        }
        return false;
    }

  private:
    std::shared_ptr<std::promise<void>> gate_;
};

}  // namespace pebbla::test
