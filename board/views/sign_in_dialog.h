#pragma once

#include "kestrune_sync/account/sign_in.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace pebbla::varnholt {
class VhButton;
}

namespace pebbla::sync {
class AccountService;
}

namespace pebbla::board {

class AccountActions;

// What the sign-in dialog drives: the account service's "google" sign-in and, for the browser flow, its
// cancellation; after a sign-in, the pending-switch decision.
struct SignInDialogPort {
    std::function<QCoro::Task<sync::SignInResult>()> signIn;
    std::function<bool()> isConfigured;
    // Set for the browser flow: ends a waiting sign-in with canceled.
    std::function<void()> cancelBrowser;
    std::function<QCoro::Task<bool>(QWidget* context)> resolvePendingSwitch;
};

// The sign-in dialog's content: intro, the waiting row or the Google button with the Apple note, and the
// message line.
class SignInView : public QWidget {
    Q_OBJECT
  public:
    explicit SignInView(SignInDialogPort port, QWidget* parent = nullptr);
    ~SignInView() override;

    // How many sign-in dialogs are open in the process.
    static int openCount();

    bool busy() const { return busy_; }
    QString message() const;
    void pressGoogle();
    // Cancel and the dialog's own close request: cancels a waiting browser sign-in, closes when idle.
    void requestCancel();
    std::function<void(bool)> onClose;

  protected:
    // Watches the dialog around it: its Escape is the close request, not a dismissal.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<void> runSignIn();
    void refresh();

    SignInDialogPort port_;
    bool busy_ = false;
    QLabel* waiting_;
    varnholt::VhButton* google_;
    QLabel* appleNote_;
    QLabel* notConfigured_;
    QLabel* message_;
};

// The port over the account service and its "google" provider; after a sign-in the actions decide a
// pending switch. A browser provider (`GoogleDesktopSignIn`) can be cancelled from the dialog.
SignInDialogPort makeSignInDialogPort(std::shared_ptr<sync::AccountService> account,
                                      std::shared_ptr<sync::SignInProvider> google,
                                      std::shared_ptr<AccountActions> actions);

// Shows the sign-in dialog; false at once when one is already open, false when dismissed, true when signed
// in (and a pending switch accepted).
QCoro::Task<bool> showSignInDialog(QWidget* context, SignInDialogPort port);

}  // namespace pebbla::board
