/*
 * Runs the life of one open note: loading, autosaving, masking, leaving, and following changes
 * made to the stored note elsewhere. Work that waits for the store runs as tasks of one serial
 * queue, so two such steps never interleave; the synchronous steps at the end only change members
 * and announce it. Edits reach onTextChanged(), which starts the autosave timer, which queues a
 * save pass. savedPair_ is the stored text this editor last knew, and comparisons with it decide
 * what is unsaved and what counts as a remote change. init() has to run before edits are noticed,
 * and dispose() ends everything.
 */
#include "board/editor/note_editor_controller.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/named_error.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace pebbla::board {

namespace {

constexpr QStringView kArea = runtime::area::editor;

// How often one save pass writes again when the stored note keeps changing under it.
constexpr int kGuardedWriteAttempts = 3;

// Thrown out of a task of a controller that was disposed while the task waited: the rest of the task must
// not touch the controller. Caught where the queue runs the task.
class ControllerGone : public std::exception {
  public:
    const char* what() const noexcept override { return "editor disposed"; }
};

// The stored note changed under every one of a pass's guarded writes.
class NoteKeptChangingError : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("NoteKeptChangingError"); }
};

// Outer whitespace alone is not a change: with "milk" saved, typing "milk " leaves nothing unsaved
// and starts no autosave.
bool sameWhenTrimmed(const QString& a, const QString& b) {
    return a == b || a.trimmed() == b.trimmed();
}

bool blank(const TextPair& texts) {
    return data::NoteDraft{texts.title, texts.content}.isBlank();
}

bool isLowerHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// 13 decimal digits, "-", 4 lower-case hex digits, "-", 32 lower-case hex digits.
bool isStamp(const QString& stamp) {
    // 13 + 1 + 4 + 1 + 32 = 51, with the dashes at indexes 13 and 18. The size is tested first
    // because the index reads after it need it.
    if (stamp.size() != 51 || stamp[13] != u'-' || stamp[18] != u'-') return false;
    for (int i = 0; i < 13; ++i) {
        if (stamp[i] < u'0' || stamp[i] > u'9') return false;
    }
    for (int i = 14; i < 51; ++i) {
        if (i != 18 && !isLowerHex(stamp[i])) return false;
    }
    return true;
}

// Inside a catch block: the one log line of a failed step, with the error's kind only.
void logCaught(QStringView what) {
    runtime::logFailure(kArea, what, runtime::errorKindName(std::current_exception()));
}

// A task that is already finished, for callers that must return one but have nothing to queue.
QCoro::Task<bool> answer(bool value) {
    co_return value;
}

// The task is a parameter, so this coroutine's frame owns it until it ends. Only the bool is
// dropped; an exception still reaches whoever awaits.
QCoro::Task<void> discardResult(QCoro::Task<bool> task) {
    co_await std::move(task);
}

}  // namespace

QString statusName(NoteEditorStatus status) {
    switch (status) {
        case NoteEditorStatus::none:
            return QStringLiteral("none");
        case NoteEditorStatus::loading:
            return QStringLiteral("loading");
        case NoteEditorStatus::ready:
            return QStringLiteral("ready");
        case NoteEditorStatus::masked:
            return QStringLiteral("masked");
        case NoteEditorStatus::inTrash:
            return QStringLiteral("inTrash");
        case NoteEditorStatus::trashedElsewhere:
            return QStringLiteral("trashedElsewhere");
        case NoteEditorStatus::deletedElsewhere:
            return QStringLiteral("deletedElsewhere");
        case NoteEditorStatus::failed:
            return QStringLiteral("failed");
    }
    return {};
}

QString saveStateName(NoteSaveState state) {
    switch (state) {
        case NoteSaveState::idle:
            return QStringLiteral("idle");
        case NoteSaveState::saved:
            return QStringLiteral("saved");
        case NoteSaveState::failed:
            return QStringLiteral("failed");
    }
    return {};
}

double clampTextScale(double scale) {
    scale = std::clamp(scale, kMinTextScale, kMaxTextScale);
    // Rounding to hundredths keeps repeated steps from gathering floating-point noise: 1.1 + 0.1
    // gives 1.2000000000000002, which becomes 1.2 again. stepTextScale() compares scales with ==,
    // so it depends on this.
    return std::round(scale * 100.0) / 100.0;  // halves away from zero
}

std::optional<double> parseTextScale(const QString& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // "nan" and "inf" parse as numbers, but no font can be that large.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // A finite number outside the range is brought to the nearest bound, not refused.
    return clampTextScale(value);
}

// What outlives the controller: the queue and the flags its tasks check after every wait.
struct NoteEditorController::Life {
    explicit Life(LifeToken::Watch watch) : alive(std::move(watch)) {}
    bool disposed() const { return !alive; }
    LifeToken::Watch alive;
    // True while code of a queued task runs (not while it waits). Such code must never queue another
    // task: a task that waited for a later task of its own queue would never end, nor would the queue.
    bool inTaskBody = false;
    // Counts tasks from the moment they are queued until they end, those still waiting for their
    // turn included.
    int pendingTasks = 0;
    runtime::SerialQueue queue;
};

namespace {
// Calls out of a task body (listeners, the shell's hooks) are not part of the task: they may queue work.
template <typename Life>
class OutsideTaskBody {
  public:
    // Remembers the flag and puts it back on destruction, so a call out from plain code leaves it
    // false and one from a task body leaves it true again.
    explicit OutsideTaskBody(Life& life) : life_(life), was_(life.inTaskBody) { life_.inTaskBody = false; }
    ~OutsideTaskBody() { life_.inTaskBody = was_; }

  private:
    Life& life_;
    bool was_;
};
}  // namespace

NoteEditorController::NoteEditorController(NoteEditorServices services, QObject* parent)
    : QObject(parent),
      services_(services),
      life_(std::make_shared<Life>(lifeToken_.watch())),
      autosave_(services.scheduler, kAutosaveDelay),
      savingIndicator_(services.scheduler, kSavingIndicatorDelay),
      savedLabel_(services.scheduler, kSavedLabelTime) {}

NoteEditorController::~NoteEditorController() {
    dispose();
}

// The listeners are set here, not in the constructor: edits made earlier go unnoticed. The texts
// present now are recorded as seen, so that a first call that only moves the caret is not taken
// for an edit.
void NoteEditorController::init() {
    title_.listener_ = [this] { onTextChanged(); };
    content_.listener_ = [this] { onTextChanged(); };
    lastSeenTitle_ = title_.text();
    lastSeenContent_ = content_.text();
    revealConnection_ =
        connect(&services_.privateReveal, &PrivateReveal::changed, this,
                runtime::guarded(kArea.toString(), QStringLiteral("falha ao ocultar"),
                                 [this] { onShownFlagChanged(services_.privateReveal.shown()); }));
    readTextScale();
    notify();
}

// Can be called more than once; the destructor calls it too. Queued tasks are not removed: one
// that has not started ends in runBody() without running its body, and one that is waiting gets
// ControllerGone from awaitStore() when its wait ends.
void NoteEditorController::dispose() {
    if (life_->disposed()) return;
    lifeToken_.end();
    autosave_.cancel();
    savingIndicator_.cancel();
    savedLabel_.cancel();
    watch_.reset();
    disconnect(revealConnection_);
    title_.listener_ = nullptr;
    content_.listener_ = nullptr;
}

// ---- the queue ----

QCoro::Task<bool> NoteEditorController::runSerialized(std::shared_ptr<Life> life, Body body) {
    Q_ASSERT_X(!life->inTaskBody, "NoteEditorController",
               "a task of the editor's queue queued another one (and might wait for it)");
    // Done takes the count back however the coroutine ends, by an exception too. It owns a share
    // of Life because the controller may be gone by then.
    ++life->pendingTasks;
    struct Done {
        std::shared_ptr<Life> life;
        ~Done() { --life->pendingTasks; }
    };
    Done done{life};
    // runBody() takes the body by value, so its frame keeps the callable and what it captured
    // while the task waits.
    auto job = [life, body = std::move(body)]() { return runBody(life, body); };
    auto task = life->queue.run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<bool> NoteEditorController::runBody(std::shared_ptr<Life> life, Body body) {
    // Bodies capture the controller as a bare pointer, so this test has to come before the body is
    // called.
    if (life->disposed()) co_return false;
    struct Leave {
        Life& life;
        ~Leave() { life.inTaskBody = false; }
    };
    Leave leave{*life};
    life->inTaskBody = true;
    try {
        auto task = body();
        const bool result = co_await std::move(task);
        co_return result;
    } catch (const ControllerGone&) {
        // Only the end of the controller becomes a plain false here. Other exceptions pass on to
        // whoever awaits the queued task.
        co_return false;
    }
}

// Every wait of a task body goes through here: the body resumes only while the controller lives.
template <typename T>
QCoro::Task<T> NoteEditorController::awaitStore(std::shared_ptr<Life> life, QCoro::Task<T> task) {
    // While the task waits, other code runs and may queue work, so the flag is lowered for the
    // length of the wait.
    life->inTaskBody = false;
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        // Held back, not thrown at once: if the controller is gone as well, ControllerGone has to
        // win, because the callers' catch blocks for other errors write to members.
        error = std::current_exception();
    }
    if (life->disposed()) throw ControllerGone();
    // Raised before the rethrow too, since the caller's catch block is task code again.
    life->inTaskBody = true;
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
}

void NoteEditorController::startQueued(const char* what, Body body) {
    runtime::startDetached(kArea.toString(), QString::fromUtf8(what), discardResult(queue(std::move(body))));
}

// ---- queries ----

int NoteEditorController::pendingTasks() const {
    return life_->pendingTasks;
}

bool NoteEditorController::disposed() const {
    return life_->disposed();
}

TextPair NoteEditorController::currentTexts() const {
    return {title_.text(), content_.text()};
}

// What a save would write: the texts kept out of sight if there are any, else the fields, which
// are empty while the note is masked.
TextPair NoteEditorController::workingTexts() const {
    return hiddenTexts_ ? *hiddenTexts_ : currentTexts();
}

bool NoteEditorController::canSave() const {
    // Hidden texts can be written while the note is masked, and also after an attempt to load it
    // again failed. Without hidden texts a failed or masked note has nothing to write.
    if (hiddenTexts_) return status_ == NoteEditorStatus::masked || status_ == NoteEditorStatus::failed;
    return status_ == NoteEditorStatus::ready;
}

bool NoteEditorController::isBlank() const {
    return blank(currentTexts());
}

bool NoteEditorController::hasUnsavedChanges() const {
    // A note trashed elsewhere still shows text that may be unsaved, though canSave() refuses to
    // write it until it is restored.
    const bool visible = status_ == NoteEditorStatus::ready || status_ == NoteEditorStatus::trashedElsewhere;
    if (!visible && !(hiddenTexts_ && canSave())) return false;
    const TextPair texts = workingTexts();
    // Without a saved pair the note has never been stored, so any text that is not blank is
    // unsaved.
    if (!savedPair_) return !blank(texts);
    return !(sameWhenTrimmed(texts.title, savedPair_->title) &&
             sameWhenTrimmed(texts.content, savedPair_->content));
}

// True means that nothing would be gained by queueing a save. A note trashed elsewhere counts as
// settled even with unsaved text, because no save can run in that state.
bool NoteEditorController::isSettled() const {
    if (life_->pendingTasks > 0) return false;
    if (hiddenTexts_ && canSave()) return !hasUnsavedChanges();
    if (status_ != NoteEditorStatus::ready) return true;
    return !hasUnsavedChanges() && !autosave_.pending();
}

bool NoteEditorController::savedRecently() const {
    return lastSavedAt_ && services_.clock.nowMs() - *lastSavedAt_ < kSavedLabelTime.count();
}

std::optional<QString> NoteEditorController::deviceNameForStamp(const std::optional<QString>& stamp) const {
    if (!stamp || !isStamp(*stamp)) return std::nullopt;
    // The last 32 characters are the node id that the device lookup expects. Anything not shaped
    // like a stamp never gets this far and has no device name.
    const QString node = stamp->right(32);
    if (node == QString(32, u'0')) return std::nullopt;
    return services_.deviceNames.nameFor(node);
}

// ---- public operations ----

QCoro::Task<bool> NoteEditorController::open(qint64 noteId) {
    return queue([this, noteId] { return openTask(noteId); });
}

QCoro::Task<bool> NoteEditorController::openTask(qint64 noteId) {
    // The note is already on screen, so it is neither saved nor read again. The same note in
    // another state, such as masked or failed, goes through a full leave and load.
    if (noteId_ == noteId && (status_ == NoteEditorStatus::ready || status_ == NoteEditorStatus::inTrash ||
                              status_ == NoteEditorStatus::trashedElsewhere))
        co_return true;
    auto leaving = leave();
    if (co_await std::move(leaving)) {
        auto loading = load(noteId, false);
        co_await std::move(loading);
        // True means that the previous note was left, not that the load worked; a failed load
        // shows in status_. False from the lines below means that the old note could not be saved
        // and stays open, so the focus goes back to it.
        co_return true;
    }
    focusNote(noteId_);
    co_return false;
}

QCoro::Task<bool> NoteEditorController::newNote() {
    return queue([this] { return newNoteTask(); });
}

QCoro::Task<bool> NoteEditorController::newNoteTask() {
    auto leaving = leave();
    if (!co_await std::move(leaving)) {
        focusNote(noteId_);
        co_return false;
    }
    status_ = NoteEditorStatus::ready;
    // Nothing is stored yet: noteId_ stays empty until a pass saves text that is not blank.
    createdHere_ = true;
    replaceTexts(QString(), QString());
    ++focusRequest_;
    notify();
    co_return true;
}

QCoro::Task<bool> NoteEditorController::close() {
    return queue([this] { return closeTask(); });
}

QCoro::Task<bool> NoteEditorController::closeTask() {
    auto leaving = leave();
    const bool left = co_await std::move(leaving);
    if (!left) focusNote(noteId_);
    co_return left;
}

QCoro::Task<bool> NoteEditorController::commitBeforeLeaving() {
    // A stored note that is blank may have nothing left to save, yet the empty-note rule still has
    // to run for it, so it must not take the short way out.
    const bool storedAndBlank = status_ == NoteEditorStatus::ready && noteId_ && isBlank();
    if (isSettled() && !storedAndBlank) return answer(true);
    return queue([this] { return commitTask(); });
}

// Unlike leave(), this keeps the note open. Only a stored note that is still blank after the rule
// is cleared, since the rule may have trashed or discarded it.
QCoro::Task<bool> NoteEditorController::commitTask() {
    if (canSave()) {
        auto saving = saveUntilSettled();
        if (!co_await std::move(saving)) co_return false;
    }
    if (status_ == NoteEditorStatus::ready && noteId_ && isBlank()) {
        reset();
        focusNote(std::nullopt);
    }
    co_return true;
}

QCoro::Task<bool> NoteEditorController::flushPendingSave() {
    if (isSettled()) return answer(true);
    return queue([this] { return saveLoop(); });
}

QCoro::Task<void> NoteEditorController::settle() {
    // An empty task at the end of the queue: it finishes once everything queued before it has
    // ended.
    return discardResult(queue([] { return answer(true); }));
}

QCoro::Task<bool> NoteEditorController::saveAndClear() {
    // With nothing to save the editor is cleared before this call returns, without a turn in the
    // queue.
    if (isSettled()) {
        reset();
        return answer(true);
    }
    return queue([this] { return saveAndClearTask(); });
}

QCoro::Task<bool> NoteEditorController::saveAndClearTask() {
    if (canSave()) {
        // saveLoop() and not saveUntilSettled(): the empty-note rule is not applied on this path.
        auto saving = saveLoop();
        if (!co_await std::move(saving)) co_return false;
    }
    reset();
    co_return true;
}

QCoro::Task<void> NoteEditorController::retry() {
    // Two failures end here. A load that failed is run again for the note it was for, and any
    // other state falls through to saving what is unsaved.
    if (status_ == NoteEditorStatus::failed && failedNoteId_) {
        const qint64 id = *failedNoteId_;
        return discardResult(queue([this, id] { return load(id, false); }));
    }
    return discardResult(flushPendingSave());
}

QCoro::Task<void> NoteEditorController::maskIfPrivate() {
    const bool showsPrivate = status_ == NoteEditorStatus::ready && isPrivate_ && privateHidden();
    // The short way out needs an empty queue as well: a task still pending may be about to put a
    // private note on screen, and only a task behind it can see that.
    if (life_->pendingTasks == 0 && !showsPrivate) return discardResult(answer(true));
    return discardResult(queue([this] { return maskTask(); }));
}

QCoro::Task<bool> NoteEditorController::maskTask() {
    // Tested again because tasks ahead in the queue may have changed the note or its state since
    // the request.
    if (!(status_ == NoteEditorStatus::ready && isPrivate_ && privateHidden())) co_return true;
    auto saving = saveLoop();
    const bool saved = co_await std::move(saving);
    if (saved) {
        mask(false);
    } else if (status_ == NoteEditorStatus::ready) {
        // The save failed: the note is hidden anyway, and its unsaved texts wait out of sight for the retry.
        mask(true);
    }
    co_return saved;
}

QCoro::Task<void> NoteEditorController::openRevealed(qint64 noteId) {
    return discardResult(queue([this, noteId] { return revealTask(noteId, true); }));
}

QCoro::Task<bool> NoteEditorController::revealTask(qint64 noteId, bool reveal) {
    // The request counts only for the note still open and still masked. `reveal` true shows it
    // even while private notes are hidden; false leaves that to the flag as it is when the load
    // runs.
    if (noteId_ != noteId || status_ != NoteEditorStatus::masked) co_return false;
    auto loading = load(noteId, reveal);
    co_return co_await std::move(loading);
}

QCoro::Task<void> NoteEditorController::focusContent(qint64 noteId) {
    return discardResult(queue([this, noteId] {
        if (noteId_ == noteId && status_ == NoteEditorStatus::ready) {
            ++focusRequest_;
            notify();
        }
        return answer(true);
    }));
}

QCoro::Task<void> NoteEditorController::updateAttributes(EditorAttributeChange change) {
    return discardResult(queue([this, change = std::move(change)] { return updateAttributesTask(change); }));
}

QCoro::Task<bool> NoteEditorController::updateAttributesTask(EditorAttributeChange change) {
    // Tasks keep their own share of Life on the frame. After a wait the controller may be gone,
    // and this copy is what awaitStore() asks before the task touches a member again.
    auto life = life_;
    // Attributes are changed only on a note that is open and shown; in other states the request
    // ends without effect.
    if (status_ != NoteEditorStatus::ready) co_return true;
    if (change.colour) colour_ = *change.colour;
    if (change.pinned) pinned_ = *change.pinned;
    if (change.isPrivate) isPrivate_ = *change.isPrivate;
    if (change.tagIds) tagIds_ = *change.tagIds;
    try {
        if (!noteId_) {
            // Not stored yet: the first save stores the attributes with the note.
            if (change.tagIds) {
                // The change carries tag ids only, so the tags to show are looked up in the list.
                // An id that is not in the list stays in tagIds_ but shows no tag.
                auto listing = awaitStore(life, services_.listTags.call());
                const data::TagList list = co_await std::move(listing);
                tags_.clear();
                for (const auto& tag : list.tags) {
                    if (std::find(tagIds_.begin(), tagIds_.end(), tag.id) != tagIds_.end())
                        tags_.push_back(tag);
                }
            }
            notify();
            co_return true;
        }
        // The new values are shown before they are stored. If the write throws, they stay on
        // screen and only the save state turns to failed.
        notify();
        const qint64 id = *noteId_;
        // Makes snapshots that arrived before this write stale: one taken at revision 4 is dropped
        // once the count is 5, so it cannot put the old attributes back.
        ++revision_;
        auto writing = awaitStore(life, services_.attributes.call({id, change.pinned, change.isPrivate,
                                                                   change.colour, change.tagIds}));
        const std::optional<data::NoteWithTags> stored = co_await std::move(writing);
        // No result means that the note is no longer stored. The stamp is read afresh to find the
        // device name to show with it.
        if (!stored) {
            auto reading = freshStamp(id);
            const auto stamp = co_await std::move(reading);
            markDeletedElsewhere(stamp);
            co_return true;
        }
        applyStoredNote(*stored);
        updatedAt_ = stored->note.updatedAt;
    } catch (const ControllerGone&) {
        // Has to pass through: the catch-all below writes to members, and the controller no longer
        // exists here. The other tasks repeat this pair of catches for the same reason.
        throw;
    } catch (...) {
        logCaught(u"falha ao gravar a configuração");
        saveState_ = NoteSaveState::failed;
    }
    notify();
    co_return true;
}

QCoro::Task<void> NoteEditorController::restoreTrashedElsewhere() {
    return discardResult(queue([this] { return restoreTask(); }));
}

QCoro::Task<bool> NoteEditorController::restoreTask() {
    auto life = life_;
    if (!noteId_ || status_ != NoteEditorStatus::trashedElsewhere) co_return true;
    const qint64 id = *noteId_;
    try {
        auto restoring = awaitStore(life, services_.restore.call(id));
        co_await std::move(restoring);
        // Set before saving, because canSave() refuses a note that is trashed elsewhere.
        status_ = NoteEditorStatus::ready;
        elsewhereDevice_.reset();
        auto saving = saveLoop();  // the text on screen is written back
        // The answer is not needed: a pass that fails sets the failed state itself.
        co_await std::move(saving);
        focusNote(id);
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        logCaught(u"falha ao restaurar");
        saveState_ = NoteSaveState::failed;
    }
    notify();
    co_return true;
}

void NoteEditorController::dismissRemoteChangeNotice() {
    if (!notice_) return;
    notice_.reset();
    notify();
}

void NoteEditorController::stepTextScale(std::optional<int> step) {
    // A step is a tenth: 1.2 with step 1 gives 1.3. No step means back to 1.0. At a bound the
    // clamped result equals the present scale, and nothing is announced or written.
    const double next = step ? clampTextScale(textScale_ + *step * 0.1) : 1.0;
    if (next == textScale_) return;
    textScale_ = next;
    notify();
    try {
        // Two decimals are all that clampTextScale() keeps, so the stored text reads back as the
        // same scale. If the write throws, the new scale still holds in this controller.
        services_.preferences.write(kEditorTextScaleKey, QString::number(next, 'f', 2));
    } catch (...) {
        logCaught(u"falha ao gravar o tamanho do texto");
    }
}

void NoteEditorController::readTextScale() {
    try {
        if (const auto stored = services_.preferences.read(kEditorTextScaleKey)) {
            if (const auto scale = parseTextScale(*stored)) textScale_ = *scale;
        }
    } catch (...) {
        logCaught(u"falha ao ler o tamanho do texto");
    }
}

// ---- steps inside a task ----

QCoro::Task<bool> NoteEditorController::load(qint64 noteId, bool reveal) {
    auto life = life_;
    // Has to be read before the next two lines overwrite the status and the id.
    const bool unmasking = status_ == NoteEditorStatus::masked && noteId_ == noteId;
    status_ = NoteEditorStatus::loading;
    noteId_ = noteId;
    notify();
    try {
        auto reading = awaitStore(life, services_.notes.loadNoteSnapshot(noteId));
        const data::NoteSnapshot snapshot = co_await std::move(reading);
        // Asked after the wait, since private notes may have been shown or hidden while the note
        // was read.
        const bool shows = reveal || !privateHidden();
        if (!snapshot.note) {
            if (hiddenTexts_ && shows) {
                // Gone while its unsaved texts were out of sight: show them, so that they can be copied.
                status_ = NoteEditorStatus::deletedElsewhere;
                elsewhereDevice_ = deviceNameForStamp(snapshot.stamp);
                // The exchange empties hiddenTexts_ as the texts go to the fields, so they never
                // count as hidden and shown at once.
                const TextPair hidden = *std::exchange(hiddenTexts_, std::nullopt);
                replaceTexts(hidden.title, hidden.content);
            } else if (hiddenTexts_) {
                // Gone, but its texts may not be shown now. They stay hidden and the note stays
                // masked until it is loaded again with leave to show it.
                status_ = NoteEditorStatus::masked;
            } else {
                reset();
                focusNote(std::nullopt);
                co_return true;
            }
            notify();
            co_return true;
        }
        const data::NoteWithTags& stored = *snapshot.note;
        // Copied before savedPair_ is overwritten below; the test for a remote change needs the
        // older pair.
        const std::optional<TextPair> previouslySaved = savedPair_;
        const TextPair storedTexts{stored.note.title, stored.note.content};
        applyStoredNote(stored);
        updatedAt_ = stored.note.updatedAt;
        savedPair_ = storedTexts;
        hadContent_ = !blank(storedTexts);
        createdHere_ = edited_ = false;
        if (!unmasking) notice_.reset();  // one found while the note was masked stays
        elsewhereDevice_.reset();
        // Texts whose save failed keep their failed state and its retry.
        if (!hiddenTexts_) saveState_ = NoteSaveState::idle;
        lastSavedAt_.reset();
        if (stored.note.trashedAt) {
            if (hiddenTexts_) {
                // Trashed elsewhere while this computer's unsaved texts were hidden: restoring writes them.
                status_ = NoteEditorStatus::trashedElsewhere;
                elsewhereDevice_ = deviceNameForStamp(snapshot.stamp);
                const TextPair hidden = *std::exchange(hiddenTexts_, std::nullopt);
                replaceTexts(hidden.title, hidden.content);
            } else {
                status_ = NoteEditorStatus::inTrash;
                replaceTexts(storedTexts.title, storedTexts.content);
            }
        } else if (!reveal && stored.note.isPrivate && privateHidden()) {
            // The fields are emptied, but savedPair_ keeps the stored texts and hiddenTexts_, if
            // set, stays for a later save.
            status_ = NoteEditorStatus::masked;
            replaceTexts(QString(), QString());
        } else {
            status_ = NoteEditorStatus::ready;
            if (hiddenTexts_) {
                const TextPair hidden = *std::exchange(hiddenTexts_, std::nullopt);
                // A notice is due only if the stored text is new to this editor and not what it is
                // about to write. With "a" last saved and "ab" hidden, a stored "ac" gives a
                // notice, while a stored "a" or "ab" gives none.
                if (previouslySaved && storedTexts != *previouslySaved && storedTexts != hidden) {
                    notice_ = RemoteChangeNotice{storedTexts.title, storedTexts.content,
                                                 deviceNameForStamp(snapshot.stamp)};
                }
                replaceTexts(hidden.title, hidden.content);
                // The fields now hold text that may differ from what is stored, so it is treated
                // as an edit and the timer is started to write it.
                edited_ = true;
                restartAutosave();
            } else {
                replaceTexts(storedTexts.title, storedTexts.content);
            }
        }
        watchNote(noteId);
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        logCaught(u"falha ao abrir a anotação");
        // noteId_ and hiddenTexts_ are left as they are, so hidden texts can still be saved from
        // this state, and failedNoteId_ tells retry() what to load.
        status_ = NoteEditorStatus::failed;
        failedNoteId_ = noteId;
    }
    notify();
    co_return true;
}

QCoro::Task<bool> NoteEditorController::leave() {
    // While set, a note created or found deleted by the last save does not move the focus, because
    // the editor is on its way to something else.
    leaving_ = true;
    bool left = false;
    try {
        auto saving = saveUntilSettled();
        left = co_await std::move(saving);
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        leaving_ = false;
        throw;
    }
    leaving_ = false;
    // The text could not be stored, so the note stays open with it and the caller must not go on.
    if (!left) co_return false;
    reset();
    co_return true;
}

QCoro::Task<bool> NoteEditorController::saveUntilSettled() {
    bool ruleApplied = false;
    while (canSave()) {
        auto saving = saveLoop();
        if (!co_await std::move(saving)) co_return false;
        // The save may have found the note trashed or deleted elsewhere, and then there is nothing
        // more to do here.
        if (!canSave()) break;
        // Only a stored note whose text is blank goes on to the rule, and only once per call.
        if (!noteId_ || !blank(workingTexts()) || ruleApplied) break;
        auto rule = applyEmptyNoteRule(*noteId_);
        const bool applied = co_await std::move(rule);
        // Still blank after the rule: done, whether the rule removed the note, left it alone or
        // failed.
        if (blank(workingTexts())) break;
        // The user typed while the rule ran: the typed text becomes a new note, saved by the next round.
        if (applied) restartAsNew();
        ruleApplied = true;
    }
    co_return true;
}

// Decides what becomes of a blank note: one that had content goes to the trash, one created or
// edited here without ever having content is discarded, and one opened blank and not touched is
// kept. The answer tells saveUntilSettled() whether text typed meanwhile has to become a new note.
QCoro::Task<bool> NoteEditorController::applyEmptyNoteRule(qint64 noteId) {
    auto life = life_;
    try {
        if (hadContent_) {
            auto trashing = awaitStore(life, services_.trash.call(noteId));
            if (co_await std::move(trashing)) {
                // Posted so that the hook runs after this task's step, where it may queue work of
                // its own. The controller can go before that, so `life` is asked before any member
                // is read.
                runtime::post([this, life, noteId] {
                    if (life->disposed() || !onEmptyNoteTrashed) return;
                    runtime::runGuarded(kArea, u"falha ao anunciar a anotação vazia",
                                        [&] { onEmptyNoteTrashed(noteId); });
                });
            }
            co_return true;
        }
        if (createdHere_ || edited_) {
            auto discarding = awaitStore(life, services_.discardBlank.call(noteId));
            co_return co_await std::move(discarding);
        }
        co_return false;  // blank when opened and never touched: it stays as it is
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        logCaught(u"falha na regra da vazia");
        // A failure is logged but does not stop the user from leaving: the caller goes on as if
        // the note had been kept.
        co_return false;
    }
}

QCoro::Task<bool> NoteEditorController::saveLoop() {
    std::optional<TextPair> previous;
    // One pass may not be enough, as typing can go on during the write. If "a" is written while
    // the field becomes "ab", the next round writes "ab".
    while (canSave() && hasUnsavedChanges()) {
        const TextPair texts = workingTexts();
        // Without this an emptied note that had content would loop for ever: savePass() answers
        // true without writing it, and it stays unsaved.
        if (previous && *previous == texts) break;  // a pass that did not save these would not do better
        previous = texts;
        auto pass = savePass();
        if (!co_await std::move(pass)) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> NoteEditorController::savePass() {
    auto life = life_;
    // This pass writes whatever is in the fields, so a timer still running would only queue the
    // same work again.
    autosave_.cancel();
    if (!canSave() || !hasUnsavedChanges()) co_return true;
    TextPair texts = workingTexts();
    // A new note is not stored until it has text.
    if (!noteId_ && blank(texts)) co_return true;
    // A stored note that had text is never written blank: leaving it applies the empty-note rule.
    if (noteId_ && blank(texts) && hadContent_) co_return true;
    beginSaving();
    const std::optional<qint64> id = noteId_;
    // Takes the texts as an argument but reads the attributes when called, so a draft carries the
    // colour, tags and flags in force at the time of the write.
    const auto draftOf = [this](const TextPair& t) {
        return data::NoteDraft{t.title, t.content, colour_, tagIds_, pinned_, isPrivate_};
    };
    try {
        data::SaveNoteResult outcome;
        if (!id) {
            auto writing = awaitStore(life, services_.save.call({draftOf(texts), std::nullopt}));
            outcome = co_await std::move(writing);
        } else {
            // A note that exists is read before it is written. Each round below judges one
            // snapshot, and a write that finds the note changed brings the next snapshot with it.
            auto reading = awaitStore(life, services_.notes.loadNoteSnapshot(*id));
            data::NoteSnapshot snapshot = co_await std::move(reading);
            for (int attempt = 0;; ++attempt) {
                if (noteId_ != id || !canSave()) {
                    endSaving();
                    co_return true;
                }
                const bool hidden = hiddenTexts_.has_value();
                if (!snapshot.note || snapshot.note->note.trashedAt) {
                    if (hidden) {
                        // Texts out of sight are not given up to an elsewhere state nobody can see: they
                        // stay unsaved until the note is shown again.
                        saveState_ = NoteSaveState::failed;
                        endSaving();
                        co_return false;
                    }
                    if (!snapshot.note) {
                        markDeletedElsewhere(snapshot.stamp);
                    } else {
                        applyStoredNote(*snapshot.note);
                        markTrashedElsewhere(snapshot.stamp);  // the text on screen stays unsaved
                    }
                    endSaving();
                    co_return true;
                }
                const data::Note& stored = snapshot.note->note;
                const TextPair storedTexts{stored.title, stored.content};
                texts = workingTexts();  // typing may have gone on while the note was read
                // The store already holds this text, so nothing is written and the note's own time
                // of change is kept.
                if (storedTexts == texts) {
                    savedPair_ = texts;
                    if (hidden) hiddenTexts_.reset();
                    markSaved(stored.updatedAt);
                    endSaving();
                    co_return true;
                }
                if (savedPair_ && storedTexts != *savedPair_) {
                    // Changed on another device: this computer's text is written, the other one is kept to
                    // be copied from the notice.
                    notice_ = RemoteChangeNotice{storedTexts.title, storedTexts.content,
                                                 deviceNameForStamp(snapshot.stamp)};
                }
                // Rounds 0, 1 and 2 may write. Round 3 still compares the last snapshot, which can
                // end the pass above, and gives up only here; the catch below turns that into the
                // failed state.
                if (attempt >= kGuardedWriteAttempts) throw NoteKeptChangingError();
                // The write holds only while the note is still what was just compared: anything that
                // landed since comes back instead, and is compared again.
                auto writing = awaitStore(
                    life, services_.save.callGuarded({draftOf(texts), id}, {snapshot.stamp, storedTexts.title,
                                                                            storedTexts.content}));
                data::GuardedSaveResult result = co_await std::move(writing);
                if (result.changedSince) {
                    snapshot = std::move(*result.changedSince);
                    continue;
                }
                outcome = *result.saved;
                break;
            }
        }
        switch (outcome.status) {
            case data::SaveNoteStatus::created:
                // Snapshots that arrived before this write describe an older note, and the new
                // count makes onStoredNoteChanged() drop them.
                ++revision_;
                noteId_ = outcome.noteId;
                createdHere_ = true;
                watchNote(*noteId_);
                // A new note has a card to focus only from now on, as it had no id before.
                if (!leaving_) focusNote(noteId_);
                [[fallthrough]];
            case data::SaveNoteStatus::updated:
                // The test keeps a created note, which falls through to here, from being counted
                // twice.
                if (outcome.status == data::SaveNoteStatus::updated) ++revision_;
                [[fallthrough]];
            case data::SaveNoteStatus::unchanged:
                // The texts that were written, not those in the fields now: what was typed during
                // the write still differs from this pair and is saved by a later pass.
                savedPair_ = texts;
                // Hidden texts are dropped only once exactly these have been stored.
                if (hiddenTexts_ && *hiddenTexts_ == texts) hiddenTexts_.reset();
                markSaved(services_.clock.nowSeconds());
                break;
            case data::SaveNoteStatus::skippedEmpty:
                break;
            case data::SaveNoteStatus::notFound: {
                auto reading = freshStamp(*id);
                const auto stamp = co_await std::move(reading);
                markDeletedElsewhere(stamp);
                break;
            }
        }
        endSaving();
        co_return true;
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        logCaught(u"falha ao gravar");
        saveState_ = NoteSaveState::failed;
        endSaving();
        // False keeps the note open: leave(), closing and clearing all stop here with the text
        // still in the editor.
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> NoteEditorController::freshStamp(qint64 noteId) {
    auto life = life_;
    try {
        auto reading = awaitStore(life, services_.notes.loadNoteSnapshot(noteId));
        const data::NoteSnapshot snapshot = co_await std::move(reading);
        co_return snapshot.stamp;
    } catch (const ControllerGone&) {
        throw;
    } catch (...) {
        // Failing to read costs only the device name; the caller still marks the note as deleted.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> NoteEditorController::onStoredNoteChanged(data::NoteSnapshot snapshot,
                                                            int revisionOnArrival) {
    // Both can change while the snapshot waits in the queue: another note may be open, or this
    // editor may have written since, which makes the snapshot out of date.
    if (snapshot.noteId != noteId_ || revisionOnArrival != revision_) co_return true;
    if (status_ != NoteEditorStatus::ready && status_ != NoteEditorStatus::masked &&
        status_ != NoteEditorStatus::inTrash && status_ != NoteEditorStatus::trashedElsewhere)
        co_return true;
    // With unsaved texts out of sight the stored texts are not taken as saved: the pending save compares
    // with what this editor last stored, and showing the note again sorts out what happened meanwhile.
    const bool holdsHidden = status_ == NoteEditorStatus::masked && hiddenTexts_;
    if (!snapshot.note) {
        if (!holdsHidden) markDeletedElsewhere(snapshot.stamp);
        co_return true;
    }
    const data::NoteWithTags& stored = *snapshot.note;
    const TextPair storedTexts{stored.note.title, stored.note.content};
    // Compared before applyStoredNote() overwrites isPrivate_.
    const bool becamePrivate = stored.note.isPrivate && !isPrivate_;
    applyStoredNote(stored);
    updatedAt_ = stored.note.updatedAt;
    const bool inTrashNow = stored.note.trashedAt.has_value();
    if (holdsHidden) {
        // nothing more
    } else if (status_ == NoteEditorStatus::inTrash) {
        savedPair_ = storedTexts;
        replaceTexts(storedTexts.title, storedTexts.content, true);
    } else if (status_ == NoteEditorStatus::masked) {
        savedPair_ = storedTexts;
    } else if (!inTrashNow) {
        if (status_ == NoteEditorStatus::trashedElsewhere) {
            status_ = NoteEditorStatus::ready;  // restored elsewhere
            elsewhereDevice_.reset();
        }
        // Made private on another device while private notes are hidden here: the text on screen
        // is saved first, then the note is masked, keeping the text hidden if the save failed.
        if (becamePrivate && privateHidden()) {
            auto saving = saveLoop();
            const bool saved = co_await std::move(saving);
            if (status_ == NoteEditorStatus::ready) mask(!saved);
            co_return true;
        }
        if (!savedPair_ || *savedPair_ != storedTexts) {
            // Both sides changed. If they arrived at the same text there is nothing to settle;
            // otherwise the other text goes to the notice and this one is written. With "a" saved,
            // "ab" typed and "ac" arriving, the notice holds "ac" and "ab" is stored.
            if (savedPair_ && hasUnsavedChanges()) {
                if (currentTexts() == storedTexts) {
                    savedPair_ = storedTexts;
                } else {
                    notice_ = RemoteChangeNotice{storedTexts.title, storedTexts.content,
                                                 deviceNameForStamp(snapshot.stamp)};
                    // Moved to the incoming text before the save, so that savePass() does not take
                    // the same change for another one.
                    savedPair_ = storedTexts;
                    auto saving = saveLoop();  // writes this computer's text
                    co_await std::move(saving);
                }
            } else {
                savedPair_ = storedTexts;
                // Nothing unsaved here, so the fields follow the store, with the caret kept in
                // place.
                replaceTexts(storedTexts.title, storedTexts.content, true);
                // Emptying the note later must now send it to the trash, not discard it.
                if (!blank(storedTexts)) hadContent_ = true;
            }
        }
        // Catches text whose timer was cancelled, as when the note was trashed elsewhere and then
        // restored there: the text on screen is still unsaved and needs a new timer.
        if (savedPair_ == storedTexts && hasUnsavedChanges() && !autosave_.pending()) restartAutosave();
    } else if (status_ == NoteEditorStatus::ready) {
        markTrashedElsewhere(snapshot.stamp);
    }
    notify();
    co_return true;
}

// ---- synchronous steps ----

void NoteEditorController::reset() {
    autosave_.cancel();
    watch_.reset();
    // Status and flags are cleared before replaceTexts() at the end, which works out the empty
    // hint from them. revision_ is left alone and goes on counting from note to note.
    status_ = NoteEditorStatus::none;
    noteId_.reset();
    failedNoteId_.reset();
    updatedAt_.reset();
    savedPair_.reset();
    lastSavedAt_.reset();
    notice_.reset();
    elsewhereDevice_.reset();
    hiddenTexts_.reset();
    colour_ = data::PostItColor();
    tagIds_.clear();
    tags_.clear();
    pinned_ = isPrivate_ = hadContent_ = createdHere_ = edited_ = false;
    saveState_ = NoteSaveState::idle;
    replaceTexts(QString(), QString());
    notify();
}

// Cuts the tie to the stored note but keeps the texts, status, colour, tags and flags such as
// pinned, so the next pass creates a new note from what is on screen.
void NoteEditorController::restartAsNew() {
    watch_.reset();
    noteId_.reset();
    savedPair_.reset();
    updatedAt_.reset();
    lastSavedAt_.reset();
    notice_.reset();
    hadContent_ = false;
    createdHere_ = edited_ = true;
    saveState_ = NoteSaveState::idle;
    emptyHint_ = false;
}

void NoteEditorController::mask(bool keepUnsaved) {
    autosave_.cancel();
    // Has to come before the status changes and the fields are emptied: hasUnsavedChanges() looks
    // at the status, and the copy is taken from the fields.
    if (keepUnsaved && hasUnsavedChanges()) hiddenTexts_ = currentTexts();
    status_ = NoteEditorStatus::masked;
    notice_.reset();
    replaceTexts(QString(), QString());
    notify();
}

void NoteEditorController::replaceTexts(const QString& title, const QString& content, bool keepSelection) {
    // Without keepSelection the title's caret goes to its end and the content's to its start.
    TextSelection titleSelection = TextSelection::collapsed(static_cast<int>(title.size()));
    TextSelection contentSelection = TextSelection::collapsed(0);
    if (keepSelection) {
        // remapSelection() compares old and new text, so both calls come before the fields are
        // replaced.
        titleSelection = remapSelection(title_.text(), title_.selection(), title);
        contentSelection = remapSelection(content_.text(), content_.selection(), content);
    }
    title_.replace(title, titleSelection);
    content_.replace(content, contentSelection);
    // Recorded as seen, so that the next caret move in the view is not mistaken for an edit.
    lastSeenTitle_ = title;
    lastSeenContent_ = content;
    ++textGeneration_;
    updateEmptyHint();
}

// Takes over the attributes only. Texts, savedPair_ and updatedAt_ are left to the callers, which
// treat them differently while there are unsaved or hidden texts.
void NoteEditorController::applyStoredNote(const data::NoteWithTags& note) {
    colour_ = note.note.color;
    pinned_ = note.note.isPinned;
    isPrivate_ = note.note.isPrivate;
    tags_ = note.tags;
    tagIds_.clear();
    for (const auto& tag : note.tags) tagIds_.push_back(tag.id);
}

void NoteEditorController::watchNote(qint64 noteId) {
    // The old watch ends before the new one starts, so only one note is followed at a time.
    watch_.reset();
    watch_ = services_.watch.watch(
        noteId,
        [this](const data::NoteSnapshot& snapshot) {
            runtime::runGuarded(kArea, u"falha ao acompanhar a anotação", [&] {
                // Read when the snapshot arrives, not when its task runs: a write finished in
                // between raises revision_ and so marks the snapshot as stale.
                const int revision = revision_;
                startQueued("falha ao acompanhar a anotação",
                            [this, snapshot, revision] { return onStoredNoteChanged(snapshot, revision); });
            });
        },
        [](std::exception_ptr error) {
            runtime::logFailure(kArea, u"falha ao acompanhar a anotação", runtime::errorKindName(error));
        });
}

void NoteEditorController::markSaved(std::optional<qint64> updatedAt) {
    saveState_ = NoteSaveState::saved;
    lastSavedAt_ = services_.clock.nowMs();
    updatedAt_ = updatedAt;
    // The footer moves from "just now" to the date.
    savedLabel_.call(runtime::guarded(kArea.toString(), QStringLiteral("falha ao atualizar o rodapé"),
                                      [this] { notify(); }));
}

void NoteEditorController::beginSaving() {
    saving_ = true;
    savingIndicator_.cancel();
    // The indicator appears only if the save outlasts the delay; endSaving() cancels the timer, so
    // a quick save shows nothing.
    savingIndicator_.start(
        runtime::guarded(kArea.toString(), QStringLiteral("falha ao mostrar a gravação"), [this] {
            if (!saving_) return;
            savingShown_ = true;
            notify();
        }));
}

void NoteEditorController::endSaving() {
    saving_ = false;
    savingIndicator_.cancel();
    savingShown_ = false;
    updateEmptyHint();
    notify();
}

// Tells whether the hint changed, so that typing announces a change only when the note becomes
// blank or stops being so. The hint is for stored notes that had content.
bool NoteEditorController::updateEmptyHint() {
    const bool hint = status_ == NoteEditorStatus::ready && noteId_ && hadContent_ && isBlank();
    const bool changedNow = hint != emptyHint_;
    emptyHint_ = hint;
    return changedNow;
}

// The texts and savedPair_ are not touched, so that restoring can write what is on screen. The
// watch stays as well, which is how a restore on another device is noticed.
void NoteEditorController::markTrashedElsewhere(const std::optional<QString>& stamp) {
    autosave_.cancel();
    status_ = NoteEditorStatus::trashedElsewhere;
    elsewhereDevice_ = deviceNameForStamp(stamp);
    emptyHint_ = false;
    notify();
}

void NoteEditorController::markDeletedElsewhere(const std::optional<QString>& stamp) {
    autosave_.cancel();
    // There is no stored note left to follow. The texts stay in the fields, and noteId_ is kept.
    watch_.reset();
    status_ = NoteEditorStatus::deletedElsewhere;
    elsewhereDevice_ = deviceNameForStamp(stamp);
    notice_.reset();
    emptyHint_ = false;
    notify();
    if (!leaving_) focusNote(std::nullopt);
}

void NoteEditorController::restartAutosave() {
    // Each edit starts the delay anew, so a save waits for a pause in typing. Going back to the
    // saved text leaves no timer running.
    autosave_.cancel();
    if (!hasUnsavedChanges()) return;
    autosave_.call(runtime::guarded(kArea.toString(), QStringLiteral("falha ao gravar"), [this] {
        startQueued("falha ao gravar", [this] { return savePass(); });
    }));
}

void NoteEditorController::onTextChanged() {
    if (title_.text() == lastSeenTitle_ && content_.text() == lastSeenContent_) return;  // selection only
    lastSeenTitle_ = title_.text();
    lastSeenContent_ = content_.text();
    // Only edits to an open note count. The texts were recorded above in any case, so the same
    // change is not picked up later.
    if (status_ != NoteEditorStatus::ready) return;
    edited_ = true;
    restartAutosave();
    if (updateEmptyHint()) notify();
}

void NoteEditorController::onShownFlagChanged(bool shown) {
    if (!shown) {
        runtime::startDetached(kArea.toString(), QStringLiteral("falha ao ocultar"), maskIfPrivate());
        return;
    }
    // Private notes are shown again. The task passes false, so if they are hidden once more before
    // it runs, the load masks the note again.
    if (status_ == NoteEditorStatus::masked && noteId_) {
        const qint64 id = *noteId_;
        startQueued("falha ao abrir a anotação", [this, id] { return revealTask(id, false); });
    }
}

void NoteEditorController::notify() {
    if (life_->disposed()) return;
    // Listeners may call back into the controller and queue work, which the assertion in
    // runSerialized() would refuse while a task body is marked as running.
    OutsideTaskBody outside(*life_);
    emit changed();
}

void NoteEditorController::focusNote(std::optional<qint64> noteId) {
    if (!onFocusNote || life_->disposed()) return;
    OutsideTaskBody outside(*life_);
    // The hook belongs to the shell; guarding the call keeps an exception in it from breaking off
    // the task that moved the focus.
    runtime::runGuarded(kArea, u"falha ao focar o cartão", [&] { onFocusNote(noteId); });
}

}  // namespace pebbla::board
