/*
 * Turns the editor controller's state into plain values for the footer line and the banners, with
 * no widgets and no state of its own. Both builders only read the controller, and the texts come
 * from the localizations passed in. The footer is a single choice, where the order of the tests
 * sets the priority, while banners add up: one at most for the note's status, then one for a
 * remote change.
 */
#include "board/views/editor_view_models.h"

#include "board/note_card_model.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"

namespace pebbla::board {

EditorFooterModel buildEditorFooter(const NoteEditorController& editor, const QDateTime& now,
                                    const l10n::AppLocalizations& app,
                                    const l10n::PebblaCoreLocalizations& core) {
    using Kind = EditorFooterModel::Kind;
    const bool ready = editor.status() == NoteEditorStatus::ready;
    // The failure text counts only while the note is ready; a failed save of a trashed note falls
    // through to the rules below.
    if (editor.saveState() == NoteSaveState::failed && ready)
        return {Kind::saveFailed, app.couldNotSaveTextStillHere(), true};
    if (editor.savingShown()) return {Kind::saving, app.savingEllipsis(), false};
    if (editor.emptyHint()) return {Kind::emptyHint, app.emptyNoteGoesToTrash(), false};
    // A ready note without an id has not been created yet, so this comes before the rules about
    // recent saves and dates.
    if (ready && !editor.noteId()) return {Kind::newNote, app.newNoteCreatedWhenWriting(), false};
    if (editor.savedRecently()) return {Kind::savedRecently, app.editedJustNow(), false};
    if (!editor.updatedAt()) return {Kind::none, QString(), false};
    // The same calendar rule as the cards' date line (a date in the future reads "Edited on").
    NoteSummary edited;
    // noteDateLine takes a whole summary, so one is made with just the date filled in.
    edited.updatedAt = *editor.updatedAt();
    return {Kind::editDate, noteDateLine(edited, now, core), false};
}

std::vector<EditorBannerModel> buildEditorBanners(const NoteEditorController& editor,
                                                  const l10n::AppLocalizations& app) {
    using Kind = EditorBannerModel::Kind;
    std::vector<EditorBannerModel> out;
    const auto& device = editor.elsewhereDevice();
    switch (editor.status()) {
        case NoteEditorStatus::inTrash: {
            EditorBannerModel b;
            b.kind = Kind::inTrash;
            b.message = app.inTrashRestoreToEdit();
            b.restore = true;
            out.push_back(b);
            break;
        }
        case NoteEditorStatus::trashedElsewhere: {
            EditorBannerModel b;
            b.kind = Kind::trashedElsewhere;
            b.message =
                device ? app.noteMovedToTrashOnDevice(*device) : app.noteMovedToTrashOnAnotherDevice();
            b.warning = true;
            b.restore = true;
            b.copyText = true;
            b.liveRegion = true;
            b.key = QStringLiteral("editor-notice");
            out.push_back(b);
            break;
        }
        // Unlike the trashed case, this one offers no restore, only a copy of the text.
        case NoteEditorStatus::deletedElsewhere: {
            EditorBannerModel b;
            b.kind = Kind::deletedElsewhere;
            b.message = device ? app.noteDeletedOnDevice(*device) : app.noteDeletedOnAnotherDevice();
            b.warning = true;
            b.copyText = true;
            b.liveRegion = true;
            b.key = QStringLiteral("editor-notice");
            out.push_back(b);
            break;
        }
        default:
            break;
    }
    // This does not depend on the status: a note trashed elsewhere that also has a notice gives
    // two banners, the trash one first.
    if (const auto& notice = editor.notice()) {
        EditorBannerModel b;
        b.kind = Kind::remoteChange;
        b.message = notice->deviceName ? app.noteAlsoChangedOnDevice(*notice->deviceName)
                                       : app.noteAlsoChangedOnAnotherDevice();
        b.info = true;
        b.copyOther = true;
        b.dismissible = true;
        b.liveRegion = true;
        b.key = QStringLiteral("editor-notice");
        out.push_back(b);
    }
    return out;
}

}  // namespace pebbla::board
