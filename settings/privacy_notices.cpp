/*
 * Puts the access rules of PrivateNotesAccess on screen: each request runs there, or in the
 * board's opening helper, and the outcome returns here to become a toast. The coroutines hold the
 * view as a QPointer because it may be destroyed during a wait, so it is tested again after the
 * wait before anything is drawn. The toast queue, the access object and the editor are held by
 * plain reference and must outlive the wait.
 */
#include "settings/privacy_notices.h"

#include "board/editor/note_editor_controller.h"
#include "board/editor/private_note_open.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"

namespace pebbla::settings {

namespace {

// The window's language, or English for a view outside any window (tests, a view being torn down).
const l10n::AppLocalizations& appTexts(QWidget* context) {
    // The null test comes first, so a view that is already gone still gets a usable language.
    const l10n::AppLocalizations* texts = context ? l10n::AppLocalizations::maybeOf(context) : nullptr;
    return texts ? *texts : l10n::AppLocalizations::english();
}

const l10n::PebblaCoreLocalizations& coreTexts(QWidget* context) {
    const l10n::PebblaCoreLocalizations* texts =
        context ? l10n::PebblaCoreLocalizations::maybeOf(context) : nullptr;
    return texts ? *texts : l10n::PebblaCoreLocalizations::english();
}

}  // namespace

// For a denied result the message depends on the last failure recorded by the authentication
// service, not on `result` alone. Call this right after the request it reports, before another
// prompt can replace that record.
void showAccessFailure(QWidget* context, varnholt::VhToastQueue& toasts, const PrivateNotesAccess& access,
                       PrivateAccess result) {
    const auto message = access.accessFailureText(result, appTexts(context));
    if (!message) return;
    varnholt::VhToastOptions options;
    options.kind = varnholt::VhToastKind::error;
    toasts.show(context, *message, options);
}

QCoro::Task<bool> requestPrivateAccess(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                       PrivateNotesAccess& access, QString reason) {
    auto asking = access.check(std::move(reason));
    const PrivateAccess result = co_await std::move(asking);
    // The grant itself does not depend on the view: if it closes during the prompt, the caller
    // still gets true, and only a refusal goes untold.
    if (result != PrivateAccess::granted && context) showAccessFailure(context, toasts, access, result);
    co_return result == PrivateAccess::granted;
}

QCoro::Task<PrivateAccess> showPrivateNotes(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                            PrivateNotesAccess& access) {
    auto asking = access.requestShow(coreTexts(context).authReasonShowPrivate());
    const PrivateAccess result = co_await std::move(asking);
    if (context) showAccessFailure(context, toasts, access, result);
    co_return result;
}

QCoro::Task<bool> confirmMakePublic(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                    PrivateNotesAccess& access) {
    // The prompt's wording is picked before the first wait, while the caller's view is normally
    // still there.
    auto asking = access.check(coreTexts(context).authReasonMakePublic());
    const PrivateAccess result = co_await std::move(asking);
    // Unlike requestPrivateAccess(), a grant counts for nothing once the view is gone.
    if (!context) co_return false;
    showAccessFailure(context, toasts, access, result);
    co_return result == PrivateAccess::granted;
}

QCoro::Task<PrivateAccess> unmaskPrivateNote(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                             PrivateNotesAccess& access, board::NoteEditorController& editor,
                                             qint64 noteId) {
    auto opening = board::requestPrivateNoteOpen(editor, access, coreTexts(context), noteId);
    const PrivateAccess result = co_await std::move(opening);
    if (context) showAccessFailure(context, toasts, access, result);
    co_return result;
}

QCoro::Task<bool> offerProtection(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                  PrivateNotesAccess& access) {
    ProtectionOfferUi ui;
    ui.mounted = [context] { return !context.isNull(); };
    // This lambda is itself a coroutine, and its captured `context` lives in the closure, not in
    // the coroutine frame. The closure must therefore outlive the dialog, which holds because
    // offerProtection() of the access object keeps `ui` by value in its own frame while it waits.
    ui.confirm = [context](QString title, QString message, QString confirm,
                           QString cancel) -> QCoro::Task<bool> {
        if (!context) co_return false;
        const varnholt::VhConfirmDialog dialog{std::move(title), std::move(message), std::move(confirm),
                                               std::move(cancel)};
        auto answering = dialog.show(context);
        co_return co_await std::move(answering);
    };
    ui.toast = [context, &toasts](QString message, bool error) {
        if (!context) return;
        varnholt::VhToastOptions options;
        options.kind = error ? varnholt::VhToastKind::error : varnholt::VhToastKind::success;
        toasts.show(context, message, options);
    };
    // The texts object chosen here serves the whole offer by reference, through all its waits.
    auto offering = access.offerProtection(std::move(ui), appTexts(context));
    co_return co_await std::move(offering);
}

}  // namespace pebbla::settings
