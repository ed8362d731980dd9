#include "settings/privacy_notices.h"

#include "kits/varnholt/vh_toasts.h"
#include "l10n/app_localizations.h"

namespace pebbla::settings {

void showAccessFailure(QWidget* context, varnholt::VhToastQueue& toasts, const PrivateNotesAccess& access,
                       PrivateAccess result) {
    const l10n::AppLocalizations* texts = l10n::AppLocalizations::maybeOf(context);
    if (!texts) texts = &l10n::AppLocalizations::english();
    const auto message = access.accessFailureText(result, *texts);
    if (!message) return;
    varnholt::VhToastOptions options;
    options.kind = varnholt::VhToastKind::error;
    toasts.show(context, *message, options);
}

QCoro::Task<bool> requestPrivateAccess(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                       PrivateNotesAccess& access, QString reason) {
    auto asking = access.check(std::move(reason));
    const PrivateAccess result = co_await std::move(asking);
    if (result != PrivateAccess::granted && context) showAccessFailure(context, toasts, access, result);
    co_return result == PrivateAccess::granted;
}

}  // namespace pebbla::settings
