/*
 * Ties the reveal flag and one window's editor to the auto-hide. The constructor hands over a
 * visibility test and a hide action, and the window's own hide on going away runs through the
 * auto-hide too, so that its reason is recorded. The attachment number taken at construction later
 * tells the destructor whether the hold is still this object's.
 */
#include "settings/home_privacy.h"

#include "board/editor/note_editor_controller.h"
#include "board/private_reveal.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "settings/private_notes_access.h"

namespace pebbla::settings {

// A null editor is accepted and counts as showing nothing private.
bool privateContentVisible(const board::PrivateReveal& reveal, const board::NoteEditorController* editor) {
    if (reveal.shown()) return true;
    return editor && editor->status() == board::NoteEditorStatus::ready && editor->isPrivate();
}

HomePrivacyAttachment::HomePrivacyAttachment(PrivacyAutoHide& autoHide, board::NoteEditorController& editor,
                                             std::function<void()> cancelDictation)
    : autoHide_(&autoHide), editor_(&editor), cancelDictation_(std::move(cancelDictation)) {
    autoHide.attach(
        &editor, &board::NoteEditorController::changed, [this] { return visible(); },
        [this] { hidePrivateContent(); });
    attachment_ = autoHide.attachment();
}

HomePrivacyAttachment::~HomePrivacyAttachment() {
    // If this object holds number 1 and a later window has raised it to 2, detaching here would
    // drop the later window's callbacks.
    if (autoHide_ && autoHide_->attachment() == attachment_) autoHide_->detach();
}

bool HomePrivacyAttachment::visible() const {
    if (!autoHide_) return false;
    return privateContentVisible(autoHide_->access().reveal(), editor_.data());
}

void HomePrivacyAttachment::hidePrivateContent() {
    if (cancelDictation_) cancelDictation_();
    if (autoHide_) autoHide_->access().reveal().hide();
    // The editor masks its note itself when the flag goes off; a note opened on its own after an access
    // check (the flag already off) is masked here.
    if (editor_ && !editor_->disposed())
        runtime::startDetached(runtime::area::privacidade, u"falha ao mascarar a nota",
                               editor_->maskIfPrivate());
}

void HomePrivacyAttachment::windowGoingAway() {
    if (autoHide_ && visible()) autoHide_->hideNow(PrivateHideReason::window);
}

}  // namespace pebbla::settings
