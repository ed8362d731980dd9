/*
 * Shows a one-button notice and suspends the calling coroutine until that notice closes, whichever
 * way, and drops the closing value; without a context it completes at once and shows nothing.
 */
#include "kits/varnholt/dialogs/vh_import_dialog.h"

#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "l10n/app_localizations.h"
#include "l10n/varnholt_localizations.h"

#include <QLabel>

namespace pebbla::varnholt {

QCoro::Task<void> showImportNothingNewDialog(QWidget* context, qint64 noteCount) {
    if (!context) co_return;
    const auto& app = l10n::AppLocalizations::of(context);
    auto* text = new QLabel(app.nothingToImportMessage(noteCount));
    text->setObjectName(QStringLiteral("vh-import-nothing-new-message"));
    // Plain text keeps QLabel from detecting markup in the localized message and rendering it as
    // rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(brisquel::BqTypography::body14(context).font);
    VhDialog::Options options;
    options.title = app.nothingToImportTitle();
    options.content = text;
    options.actions = {{l10n::VarnholtLocalizations::of(context).ok(), VhDialogAction::closeWithNoValue(),
                        VhButtonKind::primary, true}};
    brisquel::BqRoute route = pushVhDialog(context, std::move(options));
    // Without a route there is no closing to wait for.
    if (!route) co_return;
    auto result = route.result();
    co_await result;
}

}  // namespace pebbla::varnholt
