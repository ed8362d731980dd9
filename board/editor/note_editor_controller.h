#pragma once

#include "board/editor/editor_services.h"
#include "board/editor/editor_text.h"
#include "board/life_token.h"
#include "board/private_reveal.h"
#include "data/use_cases.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/debouncer.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/serial_queue.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pebbla::board {

enum class NoteEditorStatus {
    none,
    loading,
    ready,
    masked,
    inTrash,
    trashedElsewhere,
    deletedElsewhere,
    failed
};
enum class NoteSaveState { idle, saved, failed };
QString statusName(NoteEditorStatus status);  // "ready"
QString saveStateName(NoteSaveState state);   // "saved"

enum class EditorField { title, content };
// The names the view gives the two fields' focus.
inline const QString kTitleFocusLabel = QStringLiteral("editor-título");
inline const QString kContentFocusLabel = QStringLiteral("editor-texto");

// What another device made of the open note while this computer had it open.
struct RemoteChangeNotice {
    QString title;
    QString content;
    std::optional<QString> deviceName;
    bool operator==(const RemoteChangeNotice&) const = default;
};

// Any subset of a note's attributes; an absent value keeps the current one.
struct EditorAttributeChange {
    std::optional<data::PostItColor> colour;
    std::optional<bool> pinned;
    std::optional<bool> isPrivate;
    std::optional<std::vector<qint64>> tagIds;
};

struct TextPair {
    QString title;
    QString content;
    bool operator==(const TextPair&) const = default;
};

// What the controller is built with (the service registry's shared services).
struct NoteEditorServices {
    data::NoteRepository& notes;
    data::WatchNoteUseCase& watch;
    data::SaveNoteUseCase& save;
    data::UpdateNoteAttributesUseCase& attributes;
    data::TrashNoteUseCase& trash;
    data::RestoreNoteUseCase& restore;
    data::DiscardBlankNoteUseCase& discardBlank;
    data::ListTagsUseCase& listTags;
    PrivateReveal& privateReveal;
    DeviceNameLookup& deviceNames;
    platform::PreferenceStore& preferences;
    runtime::Clock& clock;
    runtime::Scheduler& scheduler;
};

inline const QString kEditorTextScaleKey = QStringLiteral("desktop_editor_text_scale");
inline constexpr double kMinTextScale = 0.85;
inline constexpr double kMaxTextScale = 1.6;
// A stored text scale: a finite real number, clamped and rounded to two decimals; none when unparsable.
std::optional<double> parseTextScale(const QString& stored);
double clampTextScale(double scale);

// The state behind the editor panel: the working copy of the open note, its loading, autosave and save
// pass, the watch of the stored note, the empty-note rule, the masking of private notes and the text
// scale. Every multi-step operation runs as one task of the editor's own serial queue, so none interleaves
// with another; the views read the state and listen to `changed`.
class NoteEditorController : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kAutosaveDelay{600};
    static constexpr std::chrono::milliseconds kSavingIndicatorDelay{500};
    static constexpr std::chrono::milliseconds kSavedLabelTime{60000};

    explicit NoteEditorController(NoteEditorServices services, QObject* parent = nullptr);
    ~NoteEditorController() override;

    // After construction (the hooks set first) and before the window closes.
    void init();
    void dispose();

    // Set by the shell: the board focuses the card of this id, or clears its focus; an emptied note was
    // moved to the Trash.
    std::function<void(std::optional<qint64>)> onFocusNote;
    std::function<void(qint64)> onEmptyNoteTrashed;

    // ---- state ----
    NoteEditorStatus status() const { return status_; }
    std::optional<qint64> noteId() const { return noteId_; }
    std::optional<qint64> failedNoteId() const { return failedNoteId_; }
    EditorText& titleText() { return title_; }
    EditorText& contentText() { return content_; }
    const EditorText& titleText() const { return title_; }
    const EditorText& contentText() const { return content_; }
    const data::PostItColor& colour() const { return colour_; }
    const std::vector<qint64>& tagIds() const { return tagIds_; }
    const std::vector<data::Tag>& tags() const { return tags_; }
    bool pinned() const { return pinned_; }
    bool isPrivate() const { return isPrivate_; }
    std::optional<qint64> updatedAt() const { return updatedAt_; }  // Unix seconds
    const std::optional<TextPair>& savedPair() const { return savedPair_; }
    bool hadContent() const { return hadContent_; }
    bool createdHere() const { return createdHere_; }
    bool edited() const { return edited_; }
    NoteSaveState saveState() const { return saveState_; }
    bool saving() const { return saving_; }
    bool savingShown() const { return savingShown_; }
    std::optional<qint64> lastSavedAt() const { return lastSavedAt_; }  // clock milliseconds
    const std::optional<RemoteChangeNotice>& notice() const { return notice_; }
    const std::optional<QString>& elsewhereDevice() const { return elsewhereDevice_; }
    double textScale() const { return textScale_; }
    int textGeneration() const { return textGeneration_; }
    int focusRequest() const { return focusRequest_; }
    bool emptyHint() const { return emptyHint_; }
    int revision() const { return revision_; }
    int pendingTasks() const;
    bool leaving() const { return leaving_; }
    bool disposed() const;
    // Unsaved texts of a private note that was masked although its save failed: out of the view, kept
    // until a save succeeds or the note is shown again.
    bool holdsHiddenTexts() const { return hiddenTexts_.has_value(); }

    // The field that last gained the keyboard focus (content until either had it): dictation inserts
    // there. The view reports each focus gain.
    EditorField lastFocusedField() const { return lastFocusedField_; }
    void fieldFocused(EditorField field) { lastFocusedField_ = field; }

    // ---- queries ----
    bool isBlank() const;
    bool hasUnsavedChanges() const;
    bool isSettled() const;
    TextPair currentTexts() const;
    bool savedRecently() const;
    std::optional<QString> deviceNameForStamp(const std::optional<QString>& stamp) const;

    // ---- operations (queued ones run on the editor's serial queue) ----
    QCoro::Task<bool> open(qint64 noteId);
    QCoro::Task<bool> newNote();
    QCoro::Task<bool> close();
    QCoro::Task<bool> commitBeforeLeaving();
    QCoro::Task<bool> flushPendingSave();
    QCoro::Task<void> settle();
    QCoro::Task<bool> saveAndClear();
    QCoro::Task<void> retry();
    QCoro::Task<void> maskIfPrivate();
    QCoro::Task<void> openRevealed(qint64 noteId);
    QCoro::Task<void> focusContent(qint64 noteId);
    QCoro::Task<void> updateAttributes(EditorAttributeChange change);
    QCoro::Task<void> restoreTrashedElsewhere();
    void dismissRemoteChangeNotice();
    // +1 or -1 from the text size commands; none resets to 1.0.
    void stepTextScale(std::optional<int> step);

  signals:
    void changed();

  private:
    struct Life;
    using Body = std::function<QCoro::Task<bool>()>;
    static QCoro::Task<bool> runSerialized(std::shared_ptr<Life> life, Body body);
    static QCoro::Task<bool> runBody(std::shared_ptr<Life> life, Body body);
    template <typename T>
    static QCoro::Task<T> awaitStore(std::shared_ptr<Life> life, QCoro::Task<T> task);
    QCoro::Task<bool> queue(Body body) { return runSerialized(life_, std::move(body)); }
    void startQueued(const char* what, Body body);

    // Steps that run inside a task of the queue.
    QCoro::Task<bool> load(qint64 noteId, bool reveal);
    QCoro::Task<bool> leave();
    QCoro::Task<bool> saveUntilSettled();
    QCoro::Task<bool> saveLoop();
    QCoro::Task<bool> savePass();
    QCoro::Task<bool> applyEmptyNoteRule(qint64 noteId);
    QCoro::Task<bool> onStoredNoteChanged(data::NoteSnapshot snapshot, int revisionOnArrival);
    QCoro::Task<std::optional<QString>> freshStamp(qint64 noteId);

    // Bodies of the queued operations.
    QCoro::Task<bool> openTask(qint64 noteId);
    QCoro::Task<bool> newNoteTask();
    QCoro::Task<bool> closeTask();
    QCoro::Task<bool> commitTask();
    QCoro::Task<bool> saveAndClearTask();
    QCoro::Task<bool> maskTask();
    QCoro::Task<bool> revealTask(qint64 noteId, bool reveal);
    QCoro::Task<bool> updateAttributesTask(EditorAttributeChange change);
    QCoro::Task<bool> restoreTask();

    void reset();
    void restartAsNew();
    void mask(bool keepUnsaved);
    void replaceTexts(const QString& title, const QString& content, bool keepSelection = false);
    void applyStoredNote(const data::NoteWithTags& note);
    void watchNote(qint64 noteId);
    void markSaved(std::optional<qint64> updatedAt);
    void beginSaving();
    void endSaving();
    bool updateEmptyHint();
    void markTrashedElsewhere(const std::optional<QString>& stamp);
    void markDeletedElsewhere(const std::optional<QString>& stamp);
    void restartAutosave();
    void onTextChanged();
    void onShownFlagChanged(bool shown);
    void readTextScale();
    void notify();
    void focusNote(std::optional<qint64> noteId);

    // The texts a save writes: those on screen, or the hidden ones of a masked note.
    TextPair workingTexts() const;
    // A save may run: the note is editable, or masked with hidden unsaved texts.
    bool canSave() const;
    bool privateHidden() const { return !services_.privateReveal.shown(); }

    NoteEditorServices services_;
    LifeToken lifeToken_;
    std::shared_ptr<Life> life_;

    NoteEditorStatus status_ = NoteEditorStatus::none;
    std::optional<qint64> noteId_;
    std::optional<qint64> failedNoteId_;
    EditorText title_;
    EditorText content_;
    data::PostItColor colour_;
    std::vector<qint64> tagIds_;
    std::vector<data::Tag> tags_;
    bool pinned_ = false;
    bool isPrivate_ = false;
    std::optional<qint64> updatedAt_;
    std::optional<TextPair> savedPair_;
    bool hadContent_ = false;
    bool createdHere_ = false;
    bool edited_ = false;
    NoteSaveState saveState_ = NoteSaveState::idle;
    bool saving_ = false;
    bool savingShown_ = false;
    std::optional<qint64> lastSavedAt_;
    std::optional<RemoteChangeNotice> notice_;
    std::optional<QString> elsewhereDevice_;
    double textScale_ = 1.0;
    int textGeneration_ = 0;
    int focusRequest_ = 0;
    bool emptyHint_ = false;
    int revision_ = 0;
    bool leaving_ = false;
    QString lastSeenTitle_;
    QString lastSeenContent_;
    std::optional<TextPair> hiddenTexts_;
    EditorField lastFocusedField_ = EditorField::content;

    runtime::Debouncer autosave_;
    runtime::OneShotDelay savingIndicator_;
    runtime::Debouncer savedLabel_;
    std::unique_ptr<data::NoteWatch> watch_;
    QMetaObject::Connection revealConnection_;
};

}  // namespace pebbla::board
