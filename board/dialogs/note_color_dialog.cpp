/*
 * Runs the note colour dialog as a coroutine: it fills a chooser with the recent and saved
 * colours, pushes the dialog and waits for the result of its route. A choice closes that route
 * with the colour's storage text, which is parsed back at the end, and a custom colour is then
 * recorded as recent. The full picker is a second dialog with a wait of its own, whose answer
 * closes the first. The handlers share the route through a pointer that is filled only after the
 * push.
 */
#include "board/dialogs/note_color_dialog.h"

#include "board/dialogs/note_colours.h"
#include "kits/brisquel/picker/bq_color_chooser.h"
#include "kits/brisquel/picker/bq_color_picker.h"
#include "kits/brisquel/picker/bq_color_picker_model.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "l10n/brisquel_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "settings/settings_state.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pebbla::board {

using brisquel::BqColor;
using varnholt::VhButtonKind;
using varnholt::VhDialogAction;

namespace {

// The dialog closes with the colour's storage text: "none", or "#RRGGBB" for a custom colour.
QVariant answerOf(const data::PostItColor& colour) {
    return colour.toStorageText();
}

data::PostItColor customOf(const BqColor& colour) {
    return data::PostItColor::custom(colour.argb32());
}

// The full picker in a second dialog; answers the picked colour, none when cancelled.
QCoro::Task<std::optional<BqColor>> pickCustomColor(QWidget* context, BqColor initial,
                                                    QPointer<settings::SettingsBloc> settings) {
    // Shared by the change handler and this coroutine, so the last colour reported while the
    // dialog is up is the one returned. It starts at `initial`, so confirming without a change
    // answers that colour.
    auto picked = std::make_shared<BqColor>(initial);
    brisquel::BqColorPicker::Config config;
    config.initialColor = initial;
    if (settings) config.favorites = brisquel::normalizeFavoriteColors(settings->state().savedColors);
    config.onColorChanged = [picked](const BqColor& colour, const std::optional<QString>&) {
        *picked = colour;
    };
    config.onFavoritesChanged = runtime::guarded(
        runtime::area::editor, u"falha ao guardar as cores",
        [settings](const std::vector<BqColor>& favourites) {
            // Tested on each change, since the settings object can go away while the picker is
            // open. The list is stored right here, so cancelling the picker afterwards does not
            // bring back the former favourites.
            if (settings) settings->add(settings::SavedColorsChanged{brisquel::storedColorList(favourites)});
        });
    auto* picker = new brisquel::BqColorPicker(std::move(config));
    picker->setObjectName(QStringLiteral("note-color-picker"));

    const auto& kit = l10n::VarnholtLocalizations::of(context);
    const auto& colours = l10n::BrisquelLocalizations::ofOrEnglish(context);
    varnholt::VhDialog::Options options;
    options.title = l10n::PebblaCoreLocalizations::of(context).chooseColor();
    options.content = picker;
    options.size = varnholt::VhDialogSize::medium;
    options.actions = {
        {kit.cancel(), VhDialogAction::closeWithNoValue(), VhButtonKind::secondary},
        {colours.useThisColor(), VhDialogAction::closeWith(true), VhButtonKind::primary, true}};
    auto showing = varnholt::showVhDialog(context, std::move(options));
    const auto answer = co_await std::move(showing);
    // Cancel closes with no value, so only the confirming action's true lets the picked colour
    // out.
    if (!answer || !answer->toBool()) co_return std::nullopt;
    co_return *picked;
}

}  // namespace

QCoro::Task<std::optional<data::PostItColor>> chooseNoteColor(QWidget* context, data::PostItColor current,
                                                              settings::SettingsBloc* settingsBloc) {
    if (!context) co_return std::nullopt;
    // Both pointers are watched ones, because the widget and the settings may be destroyed while
    // this coroutine waits for the dialog.
    const QPointer<QWidget> place(context);
    const QPointer<settings::SettingsBloc> settings(settingsBloc);
    const auto theme = brisquel::BqScope::themeOf(context);
    // Empty for a note without a colour: the chooser then starts with nothing selected and the
    // picker with the fallback colour below.
    const std::optional<BqColor> shown = noteColorFor(current, theme.brightness);
    std::vector<BqColor> recents;
    std::vector<BqColor> saved;
    if (settings) {
        recents = brisquel::normalizeRecentColors(settings->state().recentColors);
        saved = brisquel::normalizeFavoriteColors(settings->state().savedColors);
    }

    // The dialog's own route, known once it is pushed; the chooser's answers close that route only.
    auto route = std::make_shared<brisquel::BqRoute>();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("note-color-dialog"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    brisquel::BqColorChooser::Config config;
    config.selected = shown;
    config.recents = recents;
    config.favorites = saved;
    config.onColorChosen =
        runtime::guarded(runtime::area::editor, u"falha ao escolher a cor", [route](const BqColor& colour) {
            // The route may already be closed when a handler runs, and only an open one can take
            // an answer.
            if (route->isOpen()) route->close(answerOf(customOf(colour)));
        });
    config.onNoColor = runtime::guarded(runtime::area::editor, u"falha ao escolher a cor", [route] {
        if (route->isOpen()) route->close(answerOf(data::PostItColor()));
    });
    // The picker opens over this dialog; cancelling it leaves this dialog open.
    const BqColor pickerStart = shown.value_or(BqColor::fromArgb32(0xFFFFF3A6u));
    config.onMoreColors = runtime::guarded(runtime::area::editor, u"falha ao escolher a cor", [=] {
        // The picker needs a living widget to open from; without one the click does nothing.
        if (!place) return;
        // The coroutine gets its values as parameters and not as captures. Parameters are copied
        // into its frame and last until it ends, while captures live in the lambda object, which
        // is gone after the first suspension.
        runtime::startDetached(
            runtime::area::editor, u"falha ao escolher a cor",
            [](QPointer<QWidget> place, std::shared_ptr<brisquel::BqRoute> route, BqColor start,
               QPointer<settings::SettingsBloc> settings) -> QCoro::Task<void> {
                auto picking = pickCustomColor(place, start, settings);
                const auto colour = co_await std::move(picking);
                // This dialog may have closed while the picker was open, so the route is tested
                // again after the wait.
                if (colour && route->isOpen()) route->close(answerOf(customOf(*colour)));
            }(place, route, pickerStart, settings));
    });
    auto* chooser = new brisquel::BqColorChooser(std::move(config), content);
    chooser->setObjectName(QStringLiteral("note-color-chooser"));
    column->addWidget(chooser);

    // Gives a way back to no colour while both lists are empty. A note that already has none gets
    // no button, as there is nothing to clear.
    if (recents.empty() && saved.empty() && current != data::PostItColor()) {
        auto* none =
            new varnholt::VhButton(l10n::BrisquelLocalizations::ofOrEnglish(context).noColor(),
                                   runtime::guarded(runtime::area::editor, u"falha ao escolher a cor",
                                                    [route] {
                                                        if (route->isOpen())
                                                            route->close(answerOf(data::PostItColor()));
                                                    }),
                                   VhButtonKind::secondary, content);
        none->setObjectName(QString::fromLatin1(kNoteColorNoneKey));
        column->addWidget(none, 0, Qt::AlignLeft);
    }

    const auto& core = l10n::PebblaCoreLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = core.postItColorTitle();
    options.message = core.postItColorDescription();
    options.content = content;
    options.size = varnholt::VhDialogSize::small;
    options.actions = {{l10n::VarnholtLocalizations::of(context).cancel(), VhDialogAction::closeWithNoValue(),
                        VhButtonKind::secondary}};
    *route = varnholt::pushVhDialog(context, std::move(options));
    // The push gave no route, so there is no result to wait for and the call ends as if dismissed.
    if (!*route) co_return std::nullopt;
    auto waiting = route->result();
    const auto answer = co_await waiting;
    if (!answer) co_return std::nullopt;
    // Undoes answerOf(): "none" becomes the named colour none, and a text such as "#FF0000" a
    // custom colour.
    const data::PostItColor chosen = data::PostItColor::parse(answer->toString());
    if (chosen.isCustom() && settings) {
        // Named colours are never recorded; a custom one goes to the front, without repeats, at most 8.
        const auto colour = BqColor::fromArgb32(*chosen.customArgb());
        // Reads the recent colours from the state as it is now, not from the list taken at
        // opening, so a change made while the dialog was up is kept.
        settings->add(settings::RecentColorsChanged{
            settings::RecentColors::push(settings->state().recentColors, colour)});
    }
    // The colour none is an answer too, and differs from the nullopt of a dismissed dialog: the
    // first clears the note's colour, the second means no choice was made.
    co_return chosen;
}

}  // namespace pebbla::board
