#pragma once

// Qt first: moc cannot read the standard library's <coroutine> unless Qt's headers came before it.
#include <QPointer>

#include "settings/privacy_auto_hide.h"

#include <functional>

namespace pebbla::board {
class NoteEditorController;
class PrivateReveal;
}  // namespace pebbla::board

namespace pebbla::settings {

// Whether the home window shows anything private: the board's private notes, or else a private note
// the editor shows on its own (opened after an access check while the board keeps them hidden).
bool privateContentVisible(const board::PrivateReveal& reveal, const board::NoteEditorController* editor);

// The auto-hide's hold on the home window, for as long as the window lives: attaches on construction
// (re-evaluated on every change of the reveal flag and of the editor) and detaches on destruction, unless
// a later window attached in the meantime. The window reports its own hides through it.
class HomePrivacyAttachment {
  public:
    // `cancelDictation` runs first whenever private content is hidden (none until dictation exists).
    HomePrivacyAttachment(PrivacyAutoHide& autoHide, board::NoteEditorController& editor,
                          std::function<void()> cancelDictation = {});
    ~HomePrivacyAttachment();
    HomePrivacyAttachment(const HomePrivacyAttachment&) = delete;
    HomePrivacyAttachment& operator=(const HomePrivacyAttachment&) = delete;

    // Hides everything private: cancels dictation, clears the reveal flag, masks the editor's note
    // after saving it.
    void hidePrivateContent();
    // The window is closing or no longer shown: hides with reason window when anything private shows.
    void windowGoingAway();
    // Before the window is minimised (reason minimize) and before the session ends (reason account).
    void beforeMinimize() { autoHide_->hideNow(PrivateHideReason::minimize); }
    void beforeSignOut() { autoHide_->hideNow(PrivateHideReason::account); }

    bool visible() const;

  private:
    QPointer<PrivacyAutoHide> autoHide_;
    QPointer<board::NoteEditorController> editor_;
    std::function<void()> cancelDictation_;
    quint64 attachment_ = 0;
};

}  // namespace pebbla::settings
