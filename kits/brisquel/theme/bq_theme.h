#pragma once

#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QLocale>
#include <QPalette>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace pebbla::runtime {
class Clock;
}

namespace pebbla::brisquel {

enum class BqBrightness { light, dark };

// The platform a theme is made for. It decides key caps, the Command/Control modifier and the
// Control+click context menu, so tests can exercise the Apple forms on any machine.
enum class BqTargetPlatform { android, fuchsia, iOS, linuxDesktop, macOS, windows };
BqTargetPlatform hostPlatform();
QString platformName(BqTargetPlatform platform);

enum class BqThemeMode { light, dark, system, scheduled };
enum class BqThemeVariant {
    standard,
    ocean,
    sage,
    lavender,
    peach,
    rose,
    mint,
    sand,
    sky,
    terracotta,
    mist,
    midnight,
    abyss,
    forest,
    wine,
    amethyst,
    amber,
    petrol,
    chocolate,
    slate,
    moss,
};
// What the toolkit is asked to show: a fixed brightness or whatever the system shows.
enum class BqEffectiveMode { light, dark, system };

// Member names, the stored form. Reading takes the part after the last "." and falls back to the
// default (system, standard) for an unknown name.
QString memberName(BqThemeMode mode);
QString memberName(BqThemeVariant variant);
QString memberName(BqEffectiveMode mode);
BqThemeMode themeModeFromStored(QStringView text);
BqThemeVariant themeVariantFromStored(QStringView text);
std::optional<BqThemeMode> themeModeFromName(QStringView name);
std::optional<BqThemeVariant> themeVariantFromName(QStringView name);
// "BqThemeMode.light" and likewise.
QString toString(BqThemeMode mode);
QString toString(BqThemeVariant variant);

std::span<const BqThemeMode> allThemeModes();
std::span<const BqThemeVariant> allThemeVariants();
std::span<const BqThemeVariant> lightVariantChoices();
std::span<const BqThemeVariant> darkVariantChoices();

// scheduled: light from 08:00 to 17:59 local time, dark otherwise.
BqEffectiveMode effectiveMode(BqThemeMode mode, const runtime::Clock& clock);
BqEffectiveMode effectiveModeAtHour(BqThemeMode mode, int localHour);

// The ten restyled text roles of a theme, largest first.
enum class BqTextRole {
    headlineSmall,  // 24 px, 600
    titleLarge,     // 20 px, 600
    titleMedium,    // 17 px, 600: dialog titles
    titleSmall,     // 15 px, 600
    bodyLarge,      // 14 px: dialog content, menu items, text buttons
    bodyMedium,     // 14 px
    bodySmall,      // 12 px: tooltips
    labelLarge,     // 14 px, 500
    labelMedium,    // 12 px, 500
    labelSmall,     // 11 px, 600
};
inline constexpr int kBqTextRoleCount = 10;

struct BqSurfaceLook {
    BqColor fill;
    BqColor shadow;
    double elevation = 0;
    double cornerRadius = 0;
    std::optional<BqColor> borderColor;
    double borderWidth = 0;
    double paddingHorizontal = 0;
    double paddingVertical = 0;
};

struct BqMenuItemLook {
    BqColor foreground, disabledForeground, icon, disabledIcon, hoverOverlay, pressedOverlay;
    double iconSize = 16;
    double paddingHorizontal = 12;
    double minimumHeight = 28;
    double cornerRadius = 6;
};

struct BqScrollBarLook {
    BqColor thumb;
    double thickness = 8;
    double radius = 4;
    double crossAxisMargin = 2;
    bool thumbAlwaysShown = true;
};

struct BqTooltipLook {
    BqColor fill, border, text;
    double borderWidth = 1;
    double cornerRadius = 6;
    double paddingHorizontal = 8;
    double paddingVertical = 4;
    int waitMs = 600;
    BqShadow shadow;
};

// A complete theme of one brightness: the palette (absent only in a theme built without the kit's
// extension), the text roles in the chosen family, and the looks of the few stock parts kept.
struct BqTheme {
    BqBrightness brightness = BqBrightness::light;
    std::optional<BqPalette> palette;
    BqTargetPlatform platform = hostPlatform();
    BqFontFamily fontFamily = BqFontFamily::notoSans;
    QLocale locale = QLocale::c();
    bool highContrastTheme = false;

    BqColor scaffoldBackground;
    BqColor caret, selection, selectionHandle;
    // The component theme that carries the window chrome: fill, accent and a 4 px thickness.
    BqColor chromeBackground, chromeAccent;
    double chromeThickness = 4;
    // Interaction colours: hover, focus, highlight, splash.
    BqColor hoverColor, focusColor, highlightColor, splashColor;
    std::array<BqTextStyle, kBqTextRoleCount> textStyles;
    double iconSize = 16;
    BqColor iconColor;
    BqSurfaceLook menu, menuBar, dialog;
    BqMenuItemLook menuItem;
    BqColor dividerColor;
    double dividerThickness = 1;
    BqScrollBarLook scrollBar;
    BqTooltipLook tooltip;
    double visualDensity = -2;

    const BqTextStyle& textStyle(BqTextRole role) const { return textStyles[static_cast<int>(role)]; }
    // The palette for Qt's stock widgets (text edits, scroll areas) of this theme.
    QPalette qtPalette() const;
};

// The same theme with its palette replaced; everything else kept.
BqTheme withPalette(const BqTheme& theme, const BqPalette& palette);

namespace ThemeBuilder {
// The built-in palette of the brightness for `standard`, else the variant's entry whatever the
// brightness (a light variant asked for in dark gives its light palette).
const BqPalette& paletteFor(BqBrightness brightness, BqThemeVariant variant);
BqTheme buildTheme(BqBrightness brightness, BqFontFamily family, const BqPalette& palette);
BqTheme buildHighContrastTheme(BqFontFamily family);
// The same with the locale the theme is built for, kept in the theme. The kit's sizes do not change
// with the language; scripts the family lacks fall back to a system font whatever the locale.
BqTheme buildTheme(BqBrightness brightness, BqFontFamily family, const QLocale& locale,
                   const BqPalette& palette);
BqTheme buildHighContrastTheme(BqFontFamily family, const QLocale& locale);
}  // namespace ThemeBuilder

// Note-colour helpers: `text` unless `background` reads better on the colour (a tie keeps `text`).
BqColor readableTextOn(const BqPalette& palette, const std::optional<BqColor>& noteColour);
// The palette a subtree drawn on the note colour gets; the same palette when `text` stays readable.
BqPalette paletteOnNoteColour(const BqPalette& palette, const std::optional<BqColor>& noteColour,
                              BqBrightness brightness);

// The kit icon record of the application's logo.
struct BqIconData {
    QString asset;
    friend bool operator==(const BqIconData&, const BqIconData&) = default;
};
BqIconData appLogoGlyph();

}  // namespace pebbla::brisquel
