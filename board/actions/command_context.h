#pragma once

#include "board/board_values.h"
#include "board/editor/editor_services.h"
#include "board/private_reveal.h"
#include "data/note_values.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::board {

// The texts of a command's outcome, as the window's toast queue shows them.
enum class ActionToastKind { info, success, error };

inline constexpr std::chrono::milliseconds kActionToastDuration{5000};
inline constexpr std::chrono::milliseconds kUndoToastDuration{6000};

struct ActionToast {
    QString message;
    ActionToastKind kind = ActionToastKind::info;
    std::chrono::milliseconds duration = kActionToastDuration;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
};

// The answer of the note tags dialog: the tag ids to add to every target and those to take off.
struct TagSetChange {
    std::vector<qint64> added;
    std::vector<qint64> removed;
    bool isEmpty() const { return added.empty() && removed.empty(); }
    bool operator==(const TagSetChange&) const = default;
};

// Creates a tag from a name as typed (the store trims and collapses it).
using TagCreator = std::function<QCoro::Task<data::SaveTagResult>(QString name)>;

// What the note tags dialog opens with: the notes it edits (only their ids and tag ids are read), every
// tag in name order and the way to create one.
struct NoteTagsRequest {
    std::vector<NoteSummaryPtr> targets;
    std::vector<Tag> tags;
    TagCreator createTag;
};

// The place a command was started from, as the command flows need it: whether that view still stands
// after each wait, its texts, and the window's dialogs and toasts. The views implement it over a widget;
// tests script it. Shared, so a flow may outlive the view that started it and still ask `mounted`.
class CommandContext {
  public:
    virtual ~CommandContext() = default;

    virtual bool mounted() const = 0;
    virtual const l10n::AppLocalizations& appTexts() const = 0;
    virtual const l10n::PebblaCoreLocalizations& coreTexts() const = 0;

    virtual void showToast(ActionToast toast) = 0;
    virtual void dismissAllToasts() = 0;

    // "This can't be undone." with Cancel (the Enter default, false) and the confirm label (true).
    virtual QCoro::Task<bool> confirmDeleteForever(QString confirmLabel, QString title) = 0;
    // The tag deletion question: Cancel and "Delete tag" (primary, the Enter default, true).
    virtual QCoro::Task<bool> confirmDeleteTag(QString title, QString message) = 0;
    // The note colour dialog; none when dismissed. A custom colour chosen there is already recorded among
    // the recent colours.
    virtual QCoro::Task<std::optional<PostItColor>> chooseNoteColor(PostItColor initial) = 0;
    // The note tags dialog; none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<TagSetChange>> chooseNoteTags(NoteTagsRequest request) = 0;
    // The tag name dialog, for a new tag (none) or a rename; completes when it closes.
    virtual QCoro::Task<void> openTagNameDialog(std::optional<Tag> tag) = 0;

    // The failure notice of a private-notes access check (nothing for granted or a cancelled prompt).
    virtual void showAccessFailure(PrivateAccess access) = 0;
    // The one-time proposal to protect private notes with the system's authentication; never shown on
    // this platform, where that authentication is not available.
    virtual void offerProtection() {}
};
using CommandContextPtr = std::shared_ptr<CommandContext>;

// Plain text on the system clipboard.
class TextClipboard {
  public:
    virtual ~TextClipboard() = default;
    virtual QCoro::Task<void> setText(QString text) = 0;
};

// Runs a long bulk command inside the host's keep-awake activity.
class KeepAwake {
  public:
    virtual ~KeepAwake() = default;
    virtual QCoro::Task<data::BulkNoteResult> runKeepingAwake(QCoro::Task<data::BulkNoteResult> task) = 0;
};

// No host activity: the work simply runs (this platform's activity never stops idle sleep anyway).
class DirectKeepAwake final : public KeepAwake {
  public:
    QCoro::Task<data::BulkNoteResult> runKeepingAwake(QCoro::Task<data::BulkNoteResult> task) override;
};

// The privacy layer's access to private notes as the commands use it: the check alone, and the check
// that shows private notes when granted.
class PrivateNotesAccessPort {
  public:
    virtual ~PrivateNotesAccessPort() = default;
    virtual QCoro::Task<PrivateAccess> check(QString reason) = 0;
    virtual QCoro::Task<PrivateAccess> requestShow(QString reason) = 0;
};

}  // namespace pebbla::board
