/*
 * Gives the note commands a widget-backed way to ask and tell: confirmations, choosers and the tag
 * name dialog open over one widget, and toasts go to the window's queue. The widget is held by a
 * QPointer that turns null when it is destroyed, so every call works from the widget's present
 * state, not from the state at construction. Dialog calls are coroutines that hand the dialog's
 * answer on unchanged. Private access is forwarded to the privacy layer, which also supplies the
 * refusal texts and runs the protection offer through callbacks built here.
 */
#include "board/dialogs/widget_command_context.h"

#include "board/dialogs/note_color_dialog.h"
#include "board/dialogs/tag_dialogs.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "settings/private_notes_access.h"
#include "settings/settings_state.h"

namespace pebbla::board {

namespace {

varnholt::VhToastKind kitKind(ActionToastKind kind) {
    switch (kind) {
        case ActionToastKind::info:
            return varnholt::VhToastKind::info;
        case ActionToastKind::success:
            return varnholt::VhToastKind::success;
        case ActionToastKind::error:
            return varnholt::VhToastKind::error;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can still warn when a new kind is added without a case.
    return varnholt::VhToastKind::info;
}

}  // namespace

// settings_ reads from services_, not from the parameter, which has been moved from by then. That
// relies on services_ being declared before settings_ in the class.
WidgetCommandContext::WidgetCommandContext(QWidget* place, WidgetCommandServices services)
    : place_(place), services_(std::move(services)), settings_(services_.settings) {}

CommandContextPtr WidgetCommandContext::of(QWidget* place, WidgetCommandServices services) {
    return std::make_shared<WidgetCommandContext>(place, std::move(services));
}

bool WidgetCommandContext::mounted() const {
    return !place_.isNull();
}

// Once the view is gone no text is shown any more; the English catalogue answers a flow that still asks.
const l10n::AppLocalizations& WidgetCommandContext::appTexts() const {
    return place_ ? l10n::AppLocalizations::of(place_) : l10n::AppLocalizations::english();
}

const l10n::PebblaCoreLocalizations& WidgetCommandContext::coreTexts() const {
    return place_ ? l10n::PebblaCoreLocalizations::of(place_) : l10n::PebblaCoreLocalizations::english();
}

void WidgetCommandContext::showToast(ActionToast toast) {
    if (!place_) return;
    varnholt::VhToastOptions options;
    options.kind = kitKind(toast.kind);
    options.duration = toast.duration;
    // An action needs both its label and its callback; with only one of them the toast is shown
    // without an action.
    if (toast.actionLabel && toast.onAction) {
        options.actionLabel = std::move(toast.actionLabel);
        options.onAction = std::move(toast.onAction);
    }
    services_.toasts.show(place_, std::move(toast.message), std::move(options));
}

void WidgetCommandContext::dismissAllToasts() {
    services_.toasts.dismissAll();
}

QCoro::Task<bool> WidgetCommandContext::confirmDeleteForever(QString confirmLabel, QString title) {
    auto asking = showDeleteForeverConfirmation(place_, std::move(confirmLabel), std::move(title));
    co_return co_await std::move(asking);
}

QCoro::Task<bool> WidgetCommandContext::confirmDeleteTag(QString title, QString message) {
    auto asking = showDeleteTagConfirmation(place_, std::move(title), std::move(message));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<PostItColor>> WidgetCommandContext::chooseNoteColor(PostItColor initial) {
    auto choosing = board::chooseNoteColor(place_, initial, settings_);
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<TagSetChange>> WidgetCommandContext::chooseNoteTags(NoteTagsRequest request) {
    auto choosing = showNoteTagsDialog(place_, std::move(request));
    co_return co_await std::move(choosing);
}

QCoro::Task<void> WidgetCommandContext::openTagNameDialog(std::optional<Tag> tag) {
    auto showing = showTagNameDialog(place_, std::move(tag), services_.saveTag);
    co_await std::move(showing);
}

void WidgetCommandContext::showAccessFailure(PrivateAccess access) {
    if (!place_ || !services_.privacy) return;
    // An access value for which the privacy layer has no text shows no toast.
    const auto text = services_.privacy->accessFailureText(access, appTexts());
    if (!text) return;
    ActionToast toast;
    toast.message = *text;
    toast.kind = ActionToastKind::error;
    showToast(std::move(toast));
}

void WidgetCommandContext::offerProtection() {
    if (!place_ || !services_.privacy) return;
    // The callbacks below copy this pointer and do not capture the context itself, so they can run
    // after the context is gone. They do hold the toast queue by reference, so the queue must
    // outlive the offer.
    const QPointer<QWidget> place = place_;
    auto& toasts = services_.toasts;
    settings::ProtectionOfferUi ui;
    ui.mounted = [place] { return !place.isNull(); };
    ui.confirm = [place](QString title, QString message, QString confirm,
                         QString cancel) -> QCoro::Task<bool> {
        // The capture belongs to the lambda object, not to the coroutine's frame, so `place` is
        // read only before the first wait. The parameters and the dialog live in the frame until
        // the answer comes.
        if (!place) co_return false;
        const varnholt::VhConfirmDialog dialog{std::move(title), std::move(message), std::move(confirm),
                                               std::move(cancel)};
        auto asking = dialog.show(place);
        co_return co_await std::move(asking);
    };
    ui.toast = [place, &toasts](QString message, bool error) {
        if (!place) return;
        varnholt::VhToastOptions options;
        options.kind = error ? varnholt::VhToastKind::error : varnholt::VhToastKind::info;
        toasts.show(place, std::move(message), std::move(options));
    };
    auto offering = services_.privacy->offerProtection(std::move(ui), appTexts());
    // Nobody waits for the offer, so its bool is dropped. The wrapper lambda captures nothing and
    // takes the task as a parameter, which keeps the task in the wrapper's own frame while it
    // runs.
    runtime::startDetached(
        runtime::area::privacidade, u"falha ao oferecer a proteção",
        [](QCoro::Task<bool> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(offering)));
}

QCoro::Task<PrivateAccess> SettingsPrivateNotesAccess::check(QString reason) {
    auto checking = access_.check(std::move(reason));
    co_return co_await std::move(checking);
}

QCoro::Task<PrivateAccess> SettingsPrivateNotesAccess::requestShow(QString reason) {
    auto asking = access_.requestShow(std::move(reason));
    co_return co_await std::move(asking);
}

}  // namespace pebbla::board
