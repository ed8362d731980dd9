/*
 * Turns a theme mode, a variant and a brightness into a finished BqTheme and its Qt palette.
 * Stored text is parsed into enum values with a default for unknown input, and the mode with the
 * local hour gives an effective brightness. paletteFor() picks a built-in palette or one from a
 * table computed once from seed colours, and buildTheme() stores the palette it is given and
 * derives the colours of text, menus and dialogs from it. The closing functions adapt a palette to
 * a coloured note.
 */
#include "kits/brisquel/theme/bq_theme.h"

#include "platform/runtime/clock.h"

#include <QDateTime>

#include <map>

namespace pebbla::brisquel {

namespace {
constexpr BqColor hex(quint32 rgb) {
    return BqColor::fromRgb24(rgb);
}

constexpr BqThemeMode kModes[] = {BqThemeMode::light, BqThemeMode::dark, BqThemeMode::system,
                                  BqThemeMode::scheduled};
// Search list of themeVariantFromName() and the content of allThemeVariants(). A variant left out
// here cannot be read back from its name, even if it has a name and a palette.
constexpr BqThemeVariant kVariants[] = {
    BqThemeVariant::standard, BqThemeVariant::ocean,      BqThemeVariant::sage,      BqThemeVariant::lavender,
    BqThemeVariant::peach,    BqThemeVariant::rose,       BqThemeVariant::mint,      BqThemeVariant::sand,
    BqThemeVariant::sky,      BqThemeVariant::terracotta, BqThemeVariant::mist,      BqThemeVariant::midnight,
    BqThemeVariant::abyss,    BqThemeVariant::forest,     BqThemeVariant::wine,      BqThemeVariant::amethyst,
    BqThemeVariant::amber,    BqThemeVariant::petrol,     BqThemeVariant::chocolate, BqThemeVariant::slate,
    BqThemeVariant::moss,
};
// Indexed by the enumerator's numeric value, so the order must be that of BqThemeVariant. An entry
// inserted in the wrong place shifts the names after it, both when writing and when reading. These
// words are also the stored form: renaming one makes earlier stored text fall back to the default.
constexpr const char* kVariantNames[] = {"standard",  "ocean",  "sage", "lavender",   "peach", "rose",
                                         "mint",      "sand",   "sky",  "terracotta", "mist",  "midnight",
                                         "abyss",     "forest", "wine", "amethyst",   "amber", "petrol",
                                         "chocolate", "slate",  "moss"};
// Indexed by the value of BqThemeMode, under the same ordering rule as the variant names.
constexpr const char* kModeNames[] = {"light", "dark", "system", "scheduled"};
// The light and the dark list share only `standard`, which stands for the built-in palette of
// either brightness. The other ten in each list match the rows of kVariantRows with the same light
// flag.
constexpr BqThemeVariant kLightChoices[] = {
    BqThemeVariant::standard, BqThemeVariant::ocean,      BqThemeVariant::sage, BqThemeVariant::lavender,
    BqThemeVariant::peach,    BqThemeVariant::rose,       BqThemeVariant::mint, BqThemeVariant::sand,
    BqThemeVariant::sky,      BqThemeVariant::terracotta, BqThemeVariant::mist};
constexpr BqThemeVariant kDarkChoices[] = {
    BqThemeVariant::standard,  BqThemeVariant::midnight, BqThemeVariant::abyss, BqThemeVariant::forest,
    BqThemeVariant::wine,      BqThemeVariant::amethyst, BqThemeVariant::amber, BqThemeVariant::petrol,
    BqThemeVariant::chocolate, BqThemeVariant::slate,    BqThemeVariant::moss};

// Reduces "BqThemeMode.dark" to "dark": the dot is at index 11, so the text from 12 on remains.
// Text without a dot passes unchanged, and text ending in a dot becomes empty. The result is a
// view into the caller's characters and must not outlive them.
QStringView afterLastDot(QStringView text) {
    const auto dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

// Seed colours of one variant. The rows are filled by position and the six colours have the same
// type, so two swapped values compile without complaint.
struct VariantRow {
    BqThemeVariant variant;
    bool light;
    quint32 accent, background, icon, card, surface, text;
};
// `standard` has no row on purpose; paletteFor() answers it before looking here. The light flag
// decides which palette factory receives the row.
constexpr VariantRow kVariantRows[] = {
    {BqThemeVariant::ocean, true, 0x1D6FB8, 0xF6FAFD, 0x2C4A63, 0xEEF5FA, 0xE2EDF5, 0x13293D},
    {BqThemeVariant::sage, true, 0x4F7942, 0xF7FAF6, 0x3A4D36, 0xEFF5EC, 0xE4EDDF, 0x1E2B1C},
    {BqThemeVariant::lavender, true, 0x6A4FB8, 0xFAF8FD, 0x453563, 0xF3F0FA, 0xEAE4F5, 0x241B38},
    {BqThemeVariant::peach, true, 0xA85B1D, 0xFDF9F5, 0x5C4326, 0xFAF1E9, 0xF4E5D7, 0x33220F},
    {BqThemeVariant::rose, true, 0xB84A6E, 0xFDF8F9, 0x5F3242, 0xF9EFF2, 0xF3E2E8, 0x351721},
    {BqThemeVariant::mint, true, 0x177863, 0xF5FBF9, 0x2A5348, 0xEBF6F2, 0xDEEEE8, 0x10322A},
    {BqThemeVariant::sand, true, 0x866B3A, 0xFBF8F2, 0x55492E, 0xF6F1E6, 0xEEE6D4, 0x2E2718},
    {BqThemeVariant::sky, true, 0x1D74B3, 0xF4FAFE, 0x2A4E6E, 0xE9F4FC, 0xDBEBF8, 0x0F2A40},
    {BqThemeVariant::terracotta, true, 0xB25438, 0xFCF8F6, 0x5E3B2C, 0xF8EFEA, 0xF1E1D9, 0x351F16},
    {BqThemeVariant::mist, true, 0x3B4754, 0xF8F9FA, 0x343A42, 0xF1F3F5, 0xE7EAEE, 0x1B1F24},
    {BqThemeVariant::midnight, false, 0x6FA8E8, 0x0A1220, 0xB7C7DD, 0x101A2B, 0x16233A, 0xD6E1F0},
    {BqThemeVariant::abyss, false, 0x4FC3D9, 0x071417, 0xAECDD2, 0x0C1B1F, 0x122529, 0xD2E6E9},
    {BqThemeVariant::forest, false, 0x6FBF73, 0x0B140D, 0xB4CBB7, 0x101B12, 0x162419, 0xD8E5D9},
    {BqThemeVariant::wine, false, 0xD96A8B, 0x170B10, 0xD4B6C0, 0x1F1016, 0x2A161E, 0xEBD9DF},
    {BqThemeVariant::amethyst, false, 0xA17FE0, 0x120D1C, 0xC5B8DA, 0x191226, 0x221933, 0xE2DAEE},
    {BqThemeVariant::amber, false, 0xE0A458, 0x121110, 0xC8C2B8, 0x181715, 0x201E1B, 0xE0DCD5},
    {BqThemeVariant::petrol, false, 0x3FB8AF, 0x0A1416, 0xAFC9CC, 0x101D20, 0x15272B, 0xD4E4E6},
    {BqThemeVariant::chocolate, false, 0xC88A5E, 0x150F0B, 0xD0BFB1, 0x1D1510, 0x271C15, 0xE8DDD4},
    {BqThemeVariant::slate, false, 0x8FA6C2, 0x10141A, 0xB9C1CC, 0x161B23, 0x1E252F, 0xD9DEE6},
    {BqThemeVariant::moss, false, 0x9CB868, 0x10130C, 0xBEC7AD, 0x161A11, 0x1D2317, 0xDCE2D2},
};

// Built on the first call and kept for the rest of the process, which is what lets paletteFor()
// hand out references into it. Initialisation of a local static is thread-safe.
const std::map<BqThemeVariant, BqPalette>& variantTable() {
    static const std::map<BqThemeVariant, BqPalette> table = [] {
        std::map<BqThemeVariant, BqPalette> t;
        for (const VariantRow& row : kVariantRows) {
            if (row.light) {
                // The accent serves as primary too, as a row has no separate value for it.
                t.emplace(row.variant, BqPalette::light({.accent = hex(row.accent),
                                                         .background = hex(row.background),
                                                         .icon = hex(row.icon),
                                                         .primary = hex(row.accent),
                                                         .card = hex(row.card),
                                                         .surface = hex(row.surface),
                                                         .text = hex(row.text)}));
            } else {
                // The dark factory also wants a colour to put on the accent. The row's own
                // background fills that place: midnight writes 0x0A1220 on 0x6FA8E8, dark on
                // bright.
                t.emplace(row.variant, BqPalette::dark({.accent = hex(row.accent),
                                                        .background = hex(row.background),
                                                        .icon = hex(row.icon),
                                                        .onAccent = hex(row.background),
                                                        .primary = hex(row.accent),
                                                        .card = hex(row.card),
                                                        .surface = hex(row.surface),
                                                        .text = hex(row.text)}));
            }
        }
        return t;
    }();
    return table;
}

BqTextStyle restyled(const BqTextStyle& base, int size, std::optional<int> weight, const BqColor& colour) {
    return base.copyWith(size, weight, colour);
}
}  // namespace

// Decided at compile time. Fuchsia is never reported here, and a system without a branch of its
// own counts as linuxDesktop.
BqTargetPlatform hostPlatform() {
#if defined(Q_OS_MACOS)
    return BqTargetPlatform::macOS;
#elif defined(Q_OS_IOS)
    return BqTargetPlatform::iOS;
#elif defined(Q_OS_WIN)
    return BqTargetPlatform::windows;
#elif defined(Q_OS_ANDROID)
    return BqTargetPlatform::android;
#else
    return BqTargetPlatform::linuxDesktop;
#endif
}

QString platformName(BqTargetPlatform platform) {
    switch (platform) {
        case BqTargetPlatform::android:
            return QStringLiteral("android");
        case BqTargetPlatform::fuchsia:
            return QStringLiteral("fuchsia");
        case BqTargetPlatform::iOS:
            return QStringLiteral("iOS");
        case BqTargetPlatform::linuxDesktop:
            return QStringLiteral("linux");
        case BqTargetPlatform::macOS:
            return QStringLiteral("macOS");
        case BqTargetPlatform::windows:
            return QStringLiteral("windows");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

QString memberName(BqThemeMode mode) {
    return QString::fromLatin1(kModeNames[static_cast<int>(mode)]);
}
QString memberName(BqThemeVariant variant) {
    return QString::fromLatin1(kVariantNames[static_cast<int>(variant)]);
}
QString memberName(BqEffectiveMode mode) {
    switch (mode) {
        case BqEffectiveMode::light:
            return QStringLiteral("light");
        case BqEffectiveMode::dark:
            return QStringLiteral("dark");
        case BqEffectiveMode::system:
            return QStringLiteral("system");
    }
    return {};
}

// The match is exact and case-sensitive: "dark" is found, "Dark" is not.
std::optional<BqThemeMode> themeModeFromName(QStringView name) {
    for (BqThemeMode m : kModes) {
        if (name == QLatin1String(kModeNames[static_cast<int>(m)])) return m;
    }
    return std::nullopt;
}

std::optional<BqThemeVariant> themeVariantFromName(QStringView name) {
    for (BqThemeVariant v : kVariants) {
        if (name == QLatin1String(kVariantNames[static_cast<int>(v)])) return v;
    }
    return std::nullopt;
}

// Accepts the bare name as well as the qualified form toString() writes. The part before the dot
// is not checked. Empty or unknown text gives `system`, so a damaged setting never blocks the
// start of a theme.
BqThemeMode themeModeFromStored(QStringView text) {
    return themeModeFromName(afterLastDot(text)).value_or(BqThemeMode::system);
}
// Reads like its mode counterpart, with `standard` as the fallback.
BqThemeVariant themeVariantFromStored(QStringView text) {
    return themeVariantFromName(afterLastDot(text)).value_or(BqThemeVariant::standard);
}

// The counterpart of themeModeFromStored(): dark becomes "BqThemeMode.dark", and reading that back
// gives dark.
QString toString(BqThemeMode mode) {
    return QStringLiteral("BqThemeMode.") + memberName(mode);
}
QString toString(BqThemeVariant variant) {
    return QStringLiteral("BqThemeVariant.") + memberName(variant);
}

std::span<const BqThemeMode> allThemeModes() {
    return kModes;
}
std::span<const BqThemeVariant> allThemeVariants() {
    return kVariants;
}
std::span<const BqThemeVariant> lightVariantChoices() {
    return kLightChoices;
}
std::span<const BqThemeVariant> darkVariantChoices() {
    return kDarkChoices;
}

BqEffectiveMode effectiveModeAtHour(BqThemeMode mode, int localHour) {
    switch (mode) {
        case BqThemeMode::light:
            return BqEffectiveMode::light;
        case BqThemeMode::dark:
            return BqEffectiveMode::dark;
        case BqThemeMode::system:
            // Passed through unresolved; which brightness the system has is not decided here.
            return BqEffectiveMode::system;
        case BqThemeMode::scheduled:
            // Hour 17 is included, so 17:59 is still light and 18:00 is dark.
            // BqScheduledThemeTimer::nextSwitchMs() uses the same bounds; change both together, or
            // the timer wakes at moments when nothing switches.
            return localHour >= 8 && localHour <= 17 ? BqEffectiveMode::light : BqEffectiveMode::dark;
    }
    return BqEffectiveMode::system;
}

// The hour is taken in the machine's local time zone, from the injected clock, so a test can set
// the time of day.
BqEffectiveMode effectiveMode(BqThemeMode mode, const runtime::Clock& clock) {
    const int hour = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toLocalTime().time().hour();
    return effectiveModeAtHour(mode, hour);
}

QPalette BqTheme::qtPalette() const {
    // A theme without a palette still yields usable colours: the built-in set of its brightness.
    const BqPalette p =
        palette ? *palette
                : (brightness == BqBrightness::dark ? BqPalette::builtInDark() : BqPalette::builtInLight());
    QPalette q;
    // Writes the active, inactive and disabled groups in one go.
    auto set = [&q](QPalette::ColorRole role, const BqColor& c) {
        q.setColor(QPalette::All, role, c.toQColor());
    };
    auto setDisabled = [&q](QPalette::ColorRole role, const BqColor& c) {
        q.setColor(QPalette::Disabled, role, c.toQColor());
    };
    set(QPalette::Window, p.background);
    set(QPalette::WindowText, p.text);
    set(QPalette::Base, p.background);
    set(QPalette::AlternateBase, p.surface);
    set(QPalette::Text, p.inputText);
    set(QPalette::PlaceholderText, p.placeholderText);
    set(QPalette::Button, p.tileBackground);
    set(QPalette::ButtonText, p.text);
    set(QPalette::BrightText, p.onAccent);
    set(QPalette::Highlight, p.highContrast ? p.text.withAlpha(0.25) : p.accent.withAlpha(0.25));
    set(QPalette::HighlightedText, p.text);
    set(QPalette::ToolTipBase, p.tooltipBackground);
    set(QPalette::ToolTipText, p.text);
    set(QPalette::Link, p.accent);
    set(QPalette::LinkVisited, p.accent);
    set(QPalette::Light, p.surface);
    set(QPalette::Midlight, p.surface);
    set(QPalette::Mid, p.highContrast ? p.dividerStrong : p.divider);
    set(QPalette::Dark, p.mutedText);
    set(QPalette::Shadow, p.text.withAlpha(0.3));
    // These must follow the general assignments, which also write the disabled group and would
    // otherwise overwrite the muted text.
    setDisabled(QPalette::WindowText, p.mutedText);
    setDisabled(QPalette::Text, p.mutedText);
    setDisabled(QPalette::ButtonText, p.mutedText);
    return q;
}

// Replaces the palette field alone. Colours that buildTheme() already copied out, such as the
// caret, the menus and the text styles, keep their old values, while qtPalette() follows the new
// palette. Call buildTheme() when the whole theme has to change.
BqTheme withPalette(const BqTheme& theme, const BqPalette& palette) {
    BqTheme out = theme;
    out.palette = palette;
    return out;
}

namespace ThemeBuilder {

// The brightness selects between the built-in palettes only. A variant with a row brings its own:
// dark with ocean still returns the light ocean palette, so callers should pair them as the two
// choice lists do. The reference stays valid because both sources are kept for the life of the
// process.
const BqPalette& paletteFor(BqBrightness brightness, BqThemeVariant variant) {
    const BqPalette& builtIn =
        brightness == BqBrightness::dark ? BqPalette::builtInDark() : BqPalette::builtInLight();
    if (variant == BqThemeVariant::standard) return builtIn;
    const auto& table = variantTable();
    const auto it = table.find(variant);
    // A variant without a row falls back to the built-in palette instead of failing.
    return it == table.end() ? builtIn : it->second;
}

BqTheme buildTheme(BqBrightness brightness, BqFontFamily family, const BqPalette& p) {
    // High contrast comes from the palette, not from an argument. It drops the menu and dialog
    // shadows and marks edges with solid 1.5 px borders in the text colour instead.
    const bool hc = p.highContrast;
    BqTheme t;
    t.brightness = brightness;
    t.palette = p;
    t.fontFamily = family;
    t.scaffoldBackground = p.background;
    t.caret = p.inputText;
    t.selection = p.accent.withAlpha(0.25);
    t.selectionHandle = p.accent;
    t.chromeBackground = p.background;
    t.chromeAccent = p.chromeAccent;
    t.chromeThickness = 4;

    t.hoverColor = p.hoverOverlay();
    t.splashColor = p.pressedOverlay();
    // Transparent, which leaves hover and splash as the visible feedback of a press.
    t.highlightColor = BqColor::transparent();
    t.focusColor = hc ? p.text.withAlpha(0.12) : p.accent.withAlpha(0.12);

    // One base style per family; the entries below vary its size, weight and colour. Each has the
    // palette's text colour baked in.
    const BqTextStyle& base = BqTypography::cachedBaseStyle(family);
    t.textStyles = {
        restyled(base, 24, 600, p.text),          restyled(base, 20, 600, p.text),
        restyled(base, 17, 600, p.text),          restyled(base, 15, 600, p.text),
        restyled(base, 14, std::nullopt, p.text), restyled(base, 14, std::nullopt, p.text),
        restyled(base, 12, std::nullopt, p.text), restyled(base, 14, 500, p.text),
        restyled(base, 12, 500, p.text),          restyled(base, 11, 600, p.text),
    };
    t.iconSize = 16;
    t.iconColor = p.icon;

    t.menu = {.fill = p.background,
              .shadow = hc ? BqColor::transparent() : p.text.withAlpha(0.3),
              .elevation = 8,
              .cornerRadius = 8,
              .borderColor = hc ? p.text : p.text.withAlpha(0.14),
              .borderWidth = hc ? 1.5 : 1.0,
              .paddingHorizontal = 4,
              .paddingVertical = 4};
    t.menuBar = {.fill = p.background,
                 .shadow = BqColor::transparent(),
                 .elevation = 0,
                 .cornerRadius = 0,
                 .borderColor = std::nullopt,
                 .borderWidth = 0,
                 .paddingHorizontal = 4,
                 .paddingVertical = 0};
    t.menuItem = {.foreground = p.text,
                  .disabledForeground = p.mutedText,
                  .icon = p.icon,
                  .disabledIcon = p.mutedText,
                  .hoverOverlay = p.hoverOverlay(),
                  .pressedOverlay = p.pressedOverlay()};
    // A normal dialog has no border at all and relies on its shadow; in high contrast the two
    // change places.
    t.dialog = {.fill = p.background,
                .shadow = hc ? BqColor::transparent() : p.text.withAlpha(0.3),
                .elevation = 12,
                .cornerRadius = 12,
                .borderColor = hc ? std::optional<BqColor>(p.text) : std::nullopt,
                .borderWidth = hc ? 1.5 : 0.0,
                .paddingHorizontal = 0,
                .paddingVertical = 0};
    t.dividerColor = hc ? p.dividerStrong : p.divider;
    t.dividerThickness = 1;
    t.scrollBar = {.thumb = p.mutedText.withAlpha(0.4)};
    // front() needs elevationShadows() to return at least one entry, for the high-contrast palette
    // as well.
    t.tooltip = {.fill = p.tooltipBackground,
                 .border = hc ? p.tooltipBorder : p.controlBorder,
                 .text = p.text,
                 .shadow = p.elevationShadows().front()};
    t.visualDensity = -2;
    return t;
}

// Built as a light theme first; the assignments after it must stay there, since buildTheme() fills
// the same background and accent fields from the palette. It also sets highContrastTheme, which
// buildTheme() leaves alone even when given the high-contrast palette.
BqTheme buildHighContrastTheme(BqFontFamily family) {
    BqTheme t = buildTheme(BqBrightness::light, family, BqPalette::highContrastPalette());
    t.highContrastTheme = true;
    t.scaffoldBackground = BqColor::white();
    t.chromeBackground = BqColor::white();
    t.chromeAccent = BqColor::black();
    return t;
}

// The locale is attached afterwards and has no influence on fonts or colours.
BqTheme buildTheme(BqBrightness brightness, BqFontFamily family, const QLocale& locale,
                   const BqPalette& palette) {
    BqTheme t = buildTheme(brightness, family, palette);
    t.locale = locale;
    return t;
}

BqTheme buildHighContrastTheme(BqFontFamily family, const QLocale& locale) {
    BqTheme t = buildHighContrastTheme(family);
    t.locale = locale;
    return t;
}

}  // namespace ThemeBuilder

// Chooses between the palette's text and its background, whichever contrasts more with the note. A
// tie goes to the text colour, and without a note colour the text colour is returned directly.
// Ocean on a black note picks its pale background 0xF6FAFD over its dark text 0x13293D.
BqColor readableTextOn(const BqPalette& palette, const std::optional<BqColor>& noteColour) {
    if (!noteColour) return palette.text;
    return contrastRatio(palette.text, *noteColour) >= contrastRatio(palette.background, *noteColour)
               ? palette.text
               : palette.background;
}

BqPalette paletteOnNoteColour(const BqPalette& palette, const std::optional<BqColor>& noteColour,
                              BqBrightness brightness) {
    const BqColor chosen = readableTextOn(palette, noteColour);
    // The normal text is readable on this note, so the palette keeps its own muted, placeholder
    // and icon colours.
    if (chosen == palette.text) return palette;
    // Writing in the background colour reverses light and dark, so the tint is borrowed from the
    // built-in palette of the opposite brightness.
    const BqPalette other =
        brightness == BqBrightness::dark ? BqPalette::builtInLight() : BqPalette::builtInDark();
    // Muted text and placeholder become the chosen colour at 85% and 50% opacity, letting the note
    // show through. Surfaces, dividers and accents stay as they were.
    return palette.copyWithTextColours(chosen, chosen.withAlpha(0.85), chosen.withAlpha(0.5), chosen, chosen,
                                       other.tint);
}

BqIconData appLogoGlyph() {
    return {QStringLiteral("assets/icons/app_logo_glyph.svg")};
}

}  // namespace pebbla::brisquel
