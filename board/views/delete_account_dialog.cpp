/*
 * Shows a dialog that asks for a typed text and gives true only when that text matched the
 * expected one. The coroutine builds the content, pushes the dialog and then finds the dialog
 * widget from the content, because both signal handlers need it. Each edit replaces the dialog's
 * actions, Enter closes the route directly, and the coroutine stays suspended until the route
 * gives its result.
 */
#include "board/views/delete_account_dialog.h"

#include "board/views/view_parts.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "l10n/catalogues.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using varnholt::VhButtonKind;
using varnholt::VhDialog;
using varnholt::VhDialogAction;

// Only outer whitespace and case are forgiven: "  AbC " matches "abc", while "a bc" does not.
bool deleteAccountTextMatches(const QString& typed, const QString& expected) {
    return typed.trimmed().toLower() == expected.trimmed().toLower();
}

// expected is taken by value so that the coroutine frame keeps its own copy across the co_await;
// context and the localization references are used only before it.
QCoro::Task<bool> showDeleteAccountDialog(QWidget* context, QString expected) {
    if (!context) co_return false;
    const auto& app = l10n::AppLocalizations::of(context);
    const auto& sync = l10n::KestruneSyncLocalizations::of(context);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(themedLabel(
        app.deleteAccountWarning(), content, [](const QWidget* w) { return Ty::body14(w); }, true));
    column->addWidget(themedLabel(
        app.deleteAccountConfirmPrompt(expected), content, [](const QWidget* w) { return Ty::body14(w); },
        true));
    auto* field = new varnholt::VhTextField(nullptr, content);
    field->setObjectName(QStringLiteral("account-delete-email"));
    field->setSemanticLabel(app.accountEmailLabel());
    field->setHintText(app.accountEmailLabel());
    field->setAutofocus(true);
    column->addWidget(field);

    const QString keep = sync.keepAccountAction();
    const QString remove = sync.deleteAccountAction();
    // The button list is built whole for each state. Without a match the delete action has a null
    // callback, which leaves it disabled.
    const auto actionsFor = [keep, remove](bool matches) {
        std::vector<VhDialogAction> actions;
        actions.push_back({keep, VhDialogAction::closeWith(false), VhButtonKind::secondary});
        actions.push_back(
            {remove, matches ? VhDialogAction::closeWith(true) : nullptr, VhButtonKind::primary, true});
        return actions;
    };
    VhDialog::Options options;
    options.title = sync.deleteAccountConfirmTitle();
    options.content = content;
    options.size = varnholt::VhDialogSize::medium;
    options.actions = actionsFor(false);
    brisquel::BqRoute route = varnholt::pushVhDialog(context, std::move(options));
    if (!route) co_return false;
    QPointer<VhDialog> dialog;
    // The push returns a route, not the widget, so the dialog is looked up among the content's
    // ancestors once it is on screen.
    for (QWidget* w = content->parentWidget(); w && !dialog; w = w->parentWidget())
        dialog = qobject_cast<VhDialog*>(w);
    QObject::connect(
        field->lineEdit(), &QLineEdit::textChanged, content,
        runtime::guarded(runtime::area::conta, u"texto da exclusão da conta",
                         [dialog, expected, actionsFor](const QString& text) {
                             if (dialog)
                                 dialog->setActions(actionsFor(deleteAccountTextMatches(text, expected)));
                         }));
    QObject::connect(
        field->lineEdit(), &QLineEdit::returnPressed, content,
        runtime::guarded(runtime::area::conta, u"enter na exclusão da conta", [dialog, field, expected] {
            // Enter does not pass through the button, so the match is tested again here.
            if (dialog && deleteAccountTextMatches(field->lineEdit()->text(), expected)) {
                brisquel::BqRoute shown = dialog->route();
                shown.close(true);
            }
        }));
    auto result = route.result();
    const std::optional<QVariant> answer = co_await result;
    // A route that ends without a value gives an empty answer, which counts as keeping the
    // account.
    co_return answer && answer->toBool();
}

}  // namespace pebbla::board
