#pragma once

#include "board/editor/note_editor_controller.h"

#include <QString>

#include <optional>
#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
class PebblaCoreLocalizations;
}  // namespace pebbla::l10n

namespace pebbla::board {

// What the editor's footer shows, the first rule that applies.
struct EditorFooterModel {
    enum class Kind {
        saveFailed,
        saving,
        emptyHint,
        newNote,
        savedRecently,
        none,
        editDate
    } kind = Kind::none;
    QString text;
    bool alignStart = false;  // only the failure sits at the start
    friend bool operator==(const EditorFooterModel&, const EditorFooterModel&) = default;
};

EditorFooterModel buildEditorFooter(const NoteEditorController& editor, const QDateTime& now,
                                    const l10n::AppLocalizations& app,
                                    const l10n::PebblaCoreLocalizations& core);

// One banner of the editor face, in the order they show.
struct EditorBannerModel {
    enum class Kind { inTrash, trashedElsewhere, deletedElsewhere, remoteChange } kind = Kind::inTrash;
    QString message;
    bool warning = false;
    bool info = false;
    bool restore = false;    // "Restore" (key "editor-restore")
    bool copyText = false;   // the note's own text (key "editor-copy-text")
    bool copyOther = false;  // the other version's text (key "editor-copy-other")
    bool dismissible = false;
    bool liveRegion = false;
    QString key;  // "editor-notice" for the remote-change banners
    friend bool operator==(const EditorBannerModel&, const EditorBannerModel&) = default;
};

std::vector<EditorBannerModel> buildEditorBanners(const NoteEditorController& editor,
                                                  const l10n::AppLocalizations& app);

}  // namespace pebbla::board
