/*
 * Turns settings events into one published state. A start or a reload reads each setting from the
 * store with its own fallback, builds a whole new state and publishes it once. A colour change
 * takes the other way round: the new list is published first and then written in the background,
 * so a failed write is only logged and does not undo what is shown.
 */
#include "settings/settings_state.h"

#include "kits/brisquel/picker/bq_color_picker_model.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "settings/settings_keys.h"
#include "settings/startup_appearance.h"

#include <QPointer>

#include <exception>
#include <vector>

namespace pebbla::settings {

using brisquel::BqThemeMode;
using brisquel::BqThemeVariant;

namespace RecentColors {
// Works on parsed colours rather than on text, so two spellings of one colour, such as "#abc" and
// "AABBCC", count as the same entry.
QStringList push(const QStringList& colors, const brisquel::BqColor& color) {
    std::vector<brisquel::BqColor> recents;
    for (const QString& text : colors)
        if (auto parsed = brisquel::parseHexColor(text)) recents.push_back(*parsed);
    return brisquel::storedColorList(brisquel::pushRecentColor(recents, color));
}
}  // namespace RecentColors

SettingsBloc::SettingsBloc(SettingsStore store, runtime::Clock& clock, QObject* parent)
    : QObject(parent), store_(std::move(store)), clock_(clock) {}

void SettingsBloc::add(const SettingsEvent& event) {
    if (const auto* started = std::get_if<SettingsStarted>(&event)) {
        // At startup the event serves as both fallbacks, so a missing theme mode or language and
        // one that can't be read end in the same value.
        load(*started, *started);
    } else if (std::holds_alternative<SettingsReloadRequested>(event)) {
        // A value that is no longer stored (signed out, removed by another device) falls back as at a
        // fresh start: the device's theme and the platform's language. Only a read that fails keeps
        // what is in force, so a passing store error does not flip the windows.
        SettingsStarted absent;
        absent.themeMode = BqThemeMode::system;
        absent.language = platformAppLanguage();
        SettingsStarted failed;
        // The state's fields are still empty when a reload comes before the first load, hence a
        // second fallback for each.
        failed.themeMode = state_.themeMode.value_or(absent.themeMode);
        failed.language = state_.language.value_or(absent.language);
        failed.lightThemeVariant = state_.lightThemeVariant.value_or(BqThemeVariant::standard);
        failed.darkThemeVariant = state_.darkThemeVariant.value_or(BqThemeVariant::standard);
        failed.fontFamily = state_.fontFamily.value_or(brisquel::BqFontFamily::notoSans);
        load(absent, failed);
    } else if (const auto* recent = std::get_if<RecentColorsChanged>(&event)) {
        SettingsState next = state_;
        next.recentColors = recent->colors;
        publish(std::move(next));
        // Runs even when publish dropped the state as unchanged, so sending the same list again
        // also retries a write that failed.
        storeColors(keys::recentColors, recent->colors);
    } else if (const auto* saved = std::get_if<SavedColorsChanged>(&event)) {
        SettingsState next = state_;
        next.savedColors = saved->colors;
        publish(std::move(next));
        storeColors(keys::savedColors, saved->colors);
    }
}

namespace {
// One read with its own fallback: a failure of the store is logged with its text and replaced.
template <typename T, typename Read>
T readOr(Read read, const T& fallback) {
    try {
        return read();
    } catch (...) {
        runtime::logFailure(runtime::area::appBloc, u"falha ao ler uma preferência",
                            std::current_exception());
        return fallback;
    }
}
}  // namespace

// Only the theme mode and language of `absent` are used, because the other readers give a value of
// their own when nothing is stored. All reads finish before the state is built, so listeners get
// one change instead of one per setting.
void SettingsBloc::load(const SettingsStarted& absent, const SettingsStarted& failed) {
    const SettingsState& current = state_;
    const BqThemeMode themeMode =
        readOr([&] { return store_.readThemeMode().value_or(absent.themeMode); }, failed.themeMode);
    const BqThemeVariant light =
        readOr([&] { return store_.readLightThemeVariant(); }, failed.lightThemeVariant);
    const BqThemeVariant dark =
        readOr([&] { return store_.readDarkThemeVariant(); }, failed.darkThemeVariant);
    const l10n::AppLanguages language =
        readOr([&] { return store_.readAppLanguage().value_or(absent.language); }, failed.language);
    const brisquel::BqFontFamily font = readOr([&] { return store_.readFontFamily(); }, failed.fontFamily);
    // From here on the fallback is the current state, as SettingsStarted has no field for these.
    // On the first load that means the defaults of SettingsState.
    const ScrollHidePrefs scrolling = readOr([&] { return store_.readScrollHidePrefs(); }, current.scrolling);
    const ToolbarLayoutPrefs editorBar =
        readOr([&] { return store_.readEditorBarPrefs(); }, current.editorBar);
    const ToolbarLayoutPrefs accountBar =
        readOr([&] { return store_.readAccountBarPrefs(); }, current.accountBar);
    const QStringList recent = readOr([&] { return store_.readRecentColors(); }, current.recentColors);
    const QStringList saved = readOr([&] { return store_.readSavedColors(); }, current.savedColors);

    SettingsState next = state_;
    next.status = SettingsLoadStatus::loaded;
    // Resolved against the clock only here, so a scheduled mode moves on only with another load.
    // The stored mode may be the same as before, yet the state then differs in this field and is
    // published.
    next.resolvedThemeMode = brisquel::effectiveMode(themeMode, clock_);
    next.themeMode = themeMode;
    next.lightThemeVariant = light;
    next.darkThemeVariant = dark;
    next.language = language;
    next.fontFamily = font;
    next.scrolling = scrolling;
    next.editorBar = editorBar;
    next.accountBar = accountBar;
    next.recentColors = recent;
    next.savedColors = saved;
    publish(std::move(next));
}

void SettingsBloc::publish(SettingsState next) {
    // The flag lets the first state through even if it equals the default one.
    if (published_ && next == state_) return;
    published_ = true;
    // The state is swapped before the signal goes out, so a slot that calls state() already sees
    // the new one.
    SettingsState previous = std::exchange(state_, std::move(next));
    emit stateChanged(previous, state_);
}

namespace {
// Takes everything by value: the coroutine may still be suspended after the caller has returned,
// and writeSynced runs on this copy of the store. The copy still points to the same preferences,
// vault and notifier, which must outlive the write.
QCoro::Task<void> writeColors(SettingsStore store, QString key, QStringList colors) {
    try {
        auto write = store.writeSynced(key, SettingsStore::encodeTextList(colors));
        co_await std::move(write);
    } catch (...) {
        // The published list stays: the screen and the stored value differ until the next reload.
        runtime::logFailure(runtime::area::appBloc, u"falha ao gravar uma preferência",
                            std::current_exception());
    }
}
}  // namespace

void SettingsBloc::storeColors(const QString& key, const QStringList& colors) {
    runtime::startDetached(runtime::area::appBloc.toString(),
                           QStringLiteral("falha ao gravar uma preferência"),
                           writeColors(store_, key, colors));
}

}  // namespace pebbla::settings
