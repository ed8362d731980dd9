/*
 * Shows a dictation in a popover hung on the editor's dictate control and turns the way that
 * popover closed into an optional result; provider problems get a modal dialog instead. `show`
 * finds an anchor, builds the content while the popover is pushed, hands it the route and waits
 * for that route to close. With no window to hang on, it waits on the session itself, so the
 * dictation still gets an answer. Both member functions look the window up when they are called,
 * and `route_` holds the popover's route until the wait is over.
 */
#include "dictation/views/dictation_popover_presenter.h"

#include "dictation/views/dictation_popover.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QLabel>

namespace pebbla::dictation {

namespace {

constexpr int kPopoverWidth = 360;

// Several widgets may carry the same object name, for example one per tab, so the first one shown
// relative to the window wins and hidden namesakes are skipped.
QWidget* visibleChild(QWidget* window, const QString& key) {
    const auto found = window->findChildren<QWidget*>(key);
    for (QWidget* widget : found)
        if (widget->isVisibleTo(window)) return widget;
    return nullptr;
}

// The session's own result: what a dictation without a window answers.
QCoro::Task<std::optional<DictationResult>> resultOf(std::shared_ptr<DictationSession> session) {
    // The session pointer is a by-value parameter, so the coroutine frame keeps the session alive
    // until the wait ends.
    auto result = session->result();
    auto waiting = result.wait();
    std::optional<DictationResult> answer = co_await waiting;
    co_return answer;
}

}  // namespace

QWidget* dictationPopoverAnchor(QWidget* window) {
    if (!window) return nullptr;
    for (const QString& key :
         {QStringLiteral("editor-dictate"), QStringLiteral("editor-more"), QStringLiteral("editor")})
        if (QWidget* found = visibleChild(window, key)) return found;
    return window;
}

QCoro::Task<bool> showProviderProblem(QWidget* context, AiClientErrorKind kind,
                                      std::function<void()> openSettings) {
    // The kind decides before the context is looked at: a cancelled dictation answers true even
    // without a window. Kinds without a case of their own go on to the dialog.
    switch (kind) {
        case AiClientErrorKind::cancelled:
            co_return true;
        case AiClientErrorKind::noConnection:
        case AiClientErrorKind::timedOut:
        case AiClientErrorKind::requestFailed:
        case AiClientErrorKind::sttNotSupported:
            co_return false;
        default:
            break;
    }
    if (!context) co_return false;
    const auto& app = l10n::AppLocalizations::of(context);
    const auto& core = l10n::PebblaCoreLocalizations::of(context);
    QString title, message, action;
    if (kind == AiClientErrorKind::providerKeyRejected) {
        title = core.dictationKeyRejectedTitle();
        message = core.dictationKeyRejectedMessage(app.dictationSettingsPath());
        action = core.reviewProvidersAction();
    } else if (kind == AiClientErrorKind::providerLimitReached) {
        title = core.dictationLimitTitle();
        message = core.dictationLimitMessage();
        action = core.reviewProvidersAction();
    } else {
        title = core.dictationNoProviderTitle();
        message = core.dictationNoProviderMessage();
        action = core.dictationSetUpAction();
    }
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("dictation-provider-problem"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(message);
    brisquel::BqThemeHub::restyleOnChange(text, [text] {
        const brisquel::BqTextStyle s = brisquel::BqTypography::body14(text);
        text->setFont(s.font);
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, s.color.toQColor());
        text->setPalette(p);
    });
    varnholt::VhDialog::Options options;
    options.title = title;
    options.content = text;
    options.actions = {
        {l10n::VarnholtLocalizations::of(context).close(), varnholt::VhDialogAction::closeWith(false),
         varnholt::VhButtonKind::secondary, false},
        {action, varnholt::VhDialogAction::closeWith(true), varnholt::VhButtonKind::primary, true},
    };
    auto showing = varnholt::showVhDialog(context, std::move(options));
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Closing without an answer, the close button's false and an empty `openSettings` all skip the
    // action. The result stays true, because the problem has been shown.
    if (answer && answer->toBool() && openSettings)
        runtime::runGuarded(runtime::area::ditado, u"abrir os ajustes do ditado", [&] { openSettings(); });
    co_return true;
}

DictationPopoverPresenter::DictationPopoverPresenter(WindowFinder window) : window_(std::move(window)) {}

QWidget* DictationPopoverPresenter::window() const {
    if (window_) return window_();
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow() && !top->inherits("QMenu")) return top;
    return nullptr;
}

QCoro::Task<std::optional<DictationResult>> DictationPopoverPresenter::show(
    std::shared_ptr<DictationSession> session, QStringList missingTools,
    std::function<void(DictationNotice)> privacyPage) {
    QWidget* anchor = dictationPopoverAnchor(window());
    if (!anchor) {
        auto waiting = resultOf(session);
        std::optional<DictationResult> answer = co_await std::move(waiting);
        co_return answer;
    }
    QPointer<DictationPopover> popover;
    // The builder captures locals by reference, so it has to run during this call. If it does not,
    // `popover` stays null and the attach and focus below are skipped.
    brisquel::BqRoute route = varnholt::pushAnchoredPopover(
        anchor, std::nullopt,
        [&](const brisquel::BqRoute&) {
            // Built under the window, so it reads the window's catalogues before the frame takes it in.
            popover = new DictationPopover(session, missingTools, privacyPage, anchor->window());
            return popover.data();
        },
        l10n::AppLocalizations::of(anchor).dictateAction(), kPopoverWidth);
    route_ = route;
    if (popover) {
        popover->attach(route);
        popover->setFocus(Qt::PopupFocusReason);
    }
    auto result = route.result();
    auto waiting = result.wait();
    const brisquel::BqRoute::Result closed = co_await waiting;
    // Another `show` may have stored its own route during the wait; that one must stay.
    if (route_ == route) route_ = {};
    // A route closed without a value, or with one of another type, counts as no result.
    if (!closed || !closed->canConvert<std::optional<DictationResult>>()) co_return std::nullopt;
    co_return closed->value<std::optional<DictationResult>>();
}

QCoro::Task<void> DictationPopoverPresenter::showProviderProblem(AiClientErrorKind kind,
                                                                 std::function<void()> openSettings) {
    // The qualifier picks the free function; the bare name would find this two-argument member
    // first.
    auto showing = dictation::showProviderProblem(window(), kind, std::move(openSettings));
    co_await std::move(showing);
}

}  // namespace pebbla::dictation
