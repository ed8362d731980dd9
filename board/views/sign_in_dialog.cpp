/*
 * Runs a modal sign-in and reports its outcome as a bool. showSignInDialog puts a SignInView in a
 * dialog, hooks the view's onClose to the route and then waits for the route's result. A press on
 * the button starts runSignIn, a detached coroutine that awaits the port's sign-in and then either
 * closes the dialog through onClose or writes a message and lets the user try again. busy_ marks
 * that stretch, and refresh derives the widgets' state from it, so refresh must follow a change of
 * busy_ or of the message text for the view to show it.
 */
#include "board/views/sign_in_dialog.h"

#include "board/views/account_actions.h"
#include "board/views/view_parts.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/account/session_store.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "l10n/catalogues.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using sync::SignInStatus;

namespace {
// Shared by the whole process; the Counted guard in showSignInDialog raises and lowers it, and a
// non-zero value makes a second showSignInDialog return false.
int openDialogs = 0;
}  // namespace

int SignInView::openCount() {
    return openDialogs;
}

SignInView::SignInView(SignInDialogPort port, QWidget* parent) : QWidget(parent), port_(std::move(port)) {
    const auto& app = l10n::AppLocalizations::of(this);
    const auto& sync = l10n::KestruneSyncLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(themedLabel(
        app.signInDialogBody(), this, [](const QWidget* w) { return Ty::body14(w); }, true));
    waiting_ = themedLabel(
        app.signInBrowserOpened(), this, [](const QWidget* w) { return Ty::body14(w); }, true);
    waiting_->setObjectName(QStringLiteral("sign-in-waiting"));
    column->addWidget(waiting_);
    google_ = new varnholt::VhButton(sync.signInWithGoogle(), {}, varnholt::VhButtonKind::secondary, this);
    google_->setObjectName(QStringLiteral("sign-in-google"));
    column->addWidget(google_);
    appleNote_ = themedLabel(
        app.signInAppleNote(), this,
        [](const QWidget* w) { return Ty::style(w, 12, 400, brisquel::BqPalette::of(w).mutedText); }, true);
    appleNote_->setObjectName(QStringLiteral("sign-in-apple-note"));
    column->addWidget(appleNote_);
    notConfigured_ = themedLabel(
        sync.signInProviderNotAvailable(sync.providerNameGoogle()), this,
        [](const QWidget* w) { return Ty::body14(w); }, true);
    notConfigured_->setObjectName(QStringLiteral("sign-in-not-configured"));
    column->addWidget(notConfigured_);
    message_ = themedLabel(
        QString(), this, [](const QWidget* w) { return Ty::strong14(w); }, true);
    message_->setObjectName(QStringLiteral("sign-in-message"));
    column->addWidget(message_);
    refresh();
}

SignInView::~SignInView() {
    // The dialog went away while the browser was still out: the sign-in ends as canceled.
    if (busy_ && port_.cancelBrowser) port_.cancelBrowser();
}

// isVisible is also false while an ancestor is hidden, so a set message reads as empty until the
// dialog is on screen.
QString SignInView::message() const {
    return message_->isVisible() ? message_->text() : QString();
}

void SignInView::refresh() {
    // The waiting row needs a running sign-in that can be cancelled. With a provider that has no
    // cancelBrowser, a busy view keeps the button on display instead, with the signing-in label
    // and no action.
    const bool browserWait = busy_ && port_.cancelBrowser;
    const bool configured = port_.isConfigured && port_.isConfigured();
    waiting_->setVisible(browserWait);
    google_->setVisible(!browserWait);
    appleNote_->setVisible(!browserWait);
    notConfigured_->setVisible(!browserWait && !configured);
    const auto& sync = l10n::KestruneSyncLocalizations::of(this);
    google_->setLabel(busy_ ? sync.signingIn() : sync.signInWithGoogle());
    QPointer<SignInView> self(this);
    // An empty function leaves the button without an action, while busy as well as when nothing is
    // configured. The QPointer covers a press delivered after the view is gone.
    google_->setAction(busy_ || !configured ? std::function<void()>() : [self] {
        if (self) self->pressGoogle();
    });
    message_->setVisible(!message_->text().isEmpty());
}

void SignInView::pressGoogle() {
    if (busy_) return;
    // Set before the coroutine starts, so a second press returns early instead of starting a
    // parallel sign-in.
    busy_ = true;
    message_->setText(QString());
    refresh();
    runtime::startDetached(runtime::area::conta, u"falha ao entrar", runSignIn());
}

QCoro::Task<void> SignInView::runSignIn() {
    // The view can be deleted while the coroutine is suspended, so self is tested after each wait
    // before any member is touched.
    QPointer<SignInView> self(this);
    sync::SignInResult result;
    std::optional<QString> keyringCode;
    try {
        auto signingIn = port_.signIn();
        result = co_await std::move(signingIn);
    } catch (const sync::KeychainException& error) {
        keyringCode = error.code();
    } catch (...) {
        runtime::logFailure(runtime::area::conta, u"falha ao entrar",
                            runtime::errorKindName(std::current_exception()));
        result.status = SignInStatus::failed;
    }
    // The refusal is logged before self is tested, so it reaches the log even when the dialog has
    // already gone.
    if (keyringCode) {
        runtime::logFailure(runtime::area::conta, u"o cofre da sessão recusou", *keyringCode);
        if (!self) co_return;
        busy_ = false;
        message_->setText(l10n::AppLocalizations::of(this).signInNeedsKeyring());
        refresh();
        co_return;
    }
    if (!self) co_return;
    if (result.status == SignInStatus::ok) {
        // busy_ stays true through this second wait, so the button remains inactive and
        // requestCancel does not close the dialog. Without a resolver the sign-in counts as
        // accepted; a declined switch closes the dialog with false although the sign-in itself
        // succeeded.
        bool accepted = true;
        if (port_.resolvePendingSwitch) {
            auto resolving = port_.resolvePendingSwitch(this);
            accepted = co_await std::move(resolving);
        }
        if (self && onClose) onClose(accepted);
        co_return;
    }
    // From here on the dialog stays open for another attempt. The text is set before the final
    // refresh, because refresh shows the message line only when it has text.
    busy_ = false;
    const auto& sync = l10n::KestruneSyncLocalizations::of(this);
    switch (result.status) {
        case SignInStatus::canceled:
            message_->setText(sync.signInCanceled());
            break;
        case SignInStatus::notConfigured:
            message_->setText(sync.signInProviderNotAvailable(sync.providerNameGoogle()));
            break;
        case SignInStatus::offline:
            message_->setText(sync.noConnectionTryAgain());
            break;
        default:
            message_->setText(sync.signInFailed());
            break;
    }
    refresh();
}

bool SignInView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so Escape counts with or without it, while Shift+Escape
        // or another modified press goes on to the base filter.
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            runtime::runGuarded(runtime::area::conta, u"escape no diálogo de entrar",
                                [&] { requestCancel(); });
            // Returning true keeps the key press from reaching the dialog, which would otherwise
            // dismiss itself.
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SignInView::requestCancel() {
    // While busy this only asks the browser flow to stop. The dialog stays open until runSignIn
    // resumes, clears busy_ and shows the outcome; a second Cancel then closes it. Without
    // cancelBrowser a busy request has no effect.
    if (busy_) {
        if (port_.cancelBrowser) port_.cancelBrowser();
        return;
    }
    if (onClose) onClose(false);
}

SignInDialogPort makeSignInDialogPort(std::shared_ptr<sync::AccountService> account,
                                      std::shared_ptr<sync::SignInProvider> google,
                                      std::shared_ptr<AccountActions> actions) {
    SignInDialogPort port;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine frame. The
    // captured account is therefore used only before the wait, as the view that holds the port may
    // be deleted during it.
    port.signIn = [account]() -> QCoro::Task<sync::SignInResult> {
        auto signingIn = account->signIn(QStringLiteral("google"));
        co_return co_await std::move(signingIn);
    };
    port.isConfigured = [google] { return google && google->isConfigured(); };
    // For another kind of provider, or a null one, the cast gives null and cancelBrowser stays
    // empty, which turns off the waiting row and the cancellation.
    if (auto browser = std::dynamic_pointer_cast<sync::GoogleDesktopSignIn>(google))
        port.cancelBrowser = [browser] { browser->cancel(); };
    port.resolvePendingSwitch = [actions](QWidget* context) -> QCoro::Task<bool> {
        // With no actions there is nobody to ask about a switch, so the sign-in is accepted.
        if (!actions) co_return true;
        auto resolving = actions->resolvePendingSwitch(context);
        co_return co_await std::move(resolving);
    };
    return port;
}

QCoro::Task<bool> showSignInDialog(QWidget* context, SignInDialogPort port) {
    if (!context || SignInView::openCount() > 0) co_return false;
    // Built inside the window so it reads the window's catalogues; the dialog takes it over.
    auto* view = new SignInView(std::move(port), context);
    QPointer<SignInView> guard(view);
    varnholt::VhDialog::Options options;
    options.title = l10n::AppLocalizations::of(context).signInDialogTitle();
    options.content = view;
    options.size = varnholt::VhDialogSize::medium;
    options.showCloseButton = false;
    options.actions = {{l10n::VarnholtLocalizations::of(context).cancel(),
                        [guard](const brisquel::BqRoute&) {
                            if (guard) guard->requestCancel();
                        },
                        varnholt::VhButtonKind::secondary}};
    // Escape and the barrier do not close it while a sign-in runs: Cancel decides.
    brisquel::BqRoute route = varnholt::pushVhDialog(context, std::move(options), false);
    if (!route) co_return false;
    // Counted from shown to closed (not to the view's deletion, which comes later), so a dialog reopened
    // right after closing opens.
    struct Counted {
        Counted() { ++openDialogs; }
        ~Counted() { --openDialogs; }
    } counted;
    // The lambda holds its own copy of the route and is mutable so that it can call close on it.
    // The value passed here is what the wait below receives.
    view->onClose = [route](bool value) mutable { route.close(value); };
    // The dialog's own Escape would dismiss it even while the browser is out; it asks the view instead.
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<varnholt::VhDialog*>(w)) {
            dialog->installEventFilter(view);
            break;
        }
    }
    auto result = route.result();
    const std::optional<QVariant> answer = co_await result;
    // A route that ends without a value counts as false, the same as a cancel.
    co_return answer && answer->toBool();
}

}  // namespace pebbla::board
