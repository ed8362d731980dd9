#pragma once

#include "kits/brisquel/theme/bq_color.h"

#include <QPointF>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

// moc cannot expand the token list below; nothing here is a Qt meta-object.
#ifndef Q_MOC_RUN
namespace pebbla::brisquel {

// The 61 colour tokens of a palette, in record order.
#define BQ_PALETTE_TOKENS(X)     \
    X(background)                \
    X(chromeAccent)              \
    X(text)                      \
    X(mutedText)                 \
    X(inputText)                 \
    X(surface)                   \
    X(placeholderText)           \
    X(card)                      \
    X(icon)                      \
    X(buttonForeground)          \
    X(buttonTint)                \
    X(buttonBackground)          \
    X(tint)                      \
    X(accentStrong)              \
    X(onAccentStrong)            \
    X(tileBackground)            \
    X(tileHover)                 \
    X(subtleInk)                 \
    X(accent)                    \
    X(onAccent)                  \
    X(backgroundAlt)             \
    X(divider)                   \
    X(surfaceAlt)                \
    X(surfaceAlt2)               \
    X(neutralTranslucent)        \
    X(accentAlt)                 \
    X(backgroundScrim)           \
    X(backgroundAlt2)            \
    X(sheetBackground)           \
    X(sheetHandle)               \
    X(segmentBackground)         \
    X(segmentText)               \
    X(segmentSelectedBackground) \
    X(segmentSelectedText)       \
    X(accentAlt2)                \
    X(progressBar)               \
    X(toastBackground)           \
    X(toastBorder)               \
    X(surfaceAlt3)               \
    X(surfaceAlt4)               \
    X(borderAlt)                 \
    X(iconAlt)                   \
    X(backgroundScrim2)          \
    X(backgroundAlt3)            \
    X(controlBorder)             \
    X(primaryAlt)                \
    X(tooltipBackground)         \
    X(tooltipBorder)             \
    X(switchTrackOn)             \
    X(switchTrackOff)            \
    X(switchThumb)               \
    X(swatchBorder)              \
    X(dividerStrong)             \
    X(textAlt)                   \
    X(extraPrimary)              \
    X(extraBackground)           \
    X(extraText)                 \
    X(extraSurface)              \
    X(extraMuted)                \
    X(skeletonBase)              \
    X(skeletonHighlight)

enum class BqPaletteToken {
#define BQ_TOKEN_ENUM(name) name,
    BQ_PALETTE_TOKENS(BQ_TOKEN_ENUM)
#undef BQ_TOKEN_ENUM
};
inline constexpr int kBqPaletteTokenCount = 61;
std::string_view tokenName(BqPaletteToken token);
std::optional<BqPaletteToken> tokenFromName(std::string_view name);

// The inputs of the light factory.
struct BqLightInputs {
    BqColor accent, background, icon, primary, card, surface, text;
};
// The inputs of the dark factory.
struct BqDarkInputs {
    BqColor accent, background, icon, onAccent, primary, card, surface, text;
};
// Optional overrides of both factories; an absent one falls back to the factory's rule.
struct BqPaletteOverrides {
    std::optional<BqColor> mutedText, placeholderText, border, secondaryIcon, switchTrackOff, accentStrong,
        onAccentStrong, swatchBorder, dividerStrong, extraPrimary, extraBackground, extraText, extraSurface,
        extraMuted;
};

struct BqShadow {
    BqColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;
    friend bool operator==(const BqShadow&, const BqShadow&) = default;
};

struct BqCornerRadii {
    double topLeft = 6, topRight = 6, bottomRight = 6, bottomLeft = 6;
    static constexpr BqCornerRadii all(double r) { return {r, r, r, r}; }
    friend bool operator==(const BqCornerRadii&, const BqCornerRadii&) = default;
};

// An outline to draw around a focused control: no fill, `width` px, `color`.
struct BqFocusRing {
    BqColor color;
    double width = 2;
    BqCornerRadii radii;
    friend bool operator==(const BqFocusRing&, const BqFocusRing&) = default;
};

// The kit's colour vocabulary: an immutable record of colour tokens and the high-contrast flag.
class BqPalette {
  public:
#define BQ_TOKEN_FIELD(name) BqColor name;
    BQ_PALETTE_TOKENS(BQ_TOKEN_FIELD)
#undef BQ_TOKEN_FIELD
    bool highContrast = false;

    static BqPalette light(const BqLightInputs& in, const BqPaletteOverrides& overrides = {});
    static BqPalette dark(const BqDarkInputs& in, const BqPaletteOverrides& overrides = {});

    // Fixed for the life of the process, computed on first use.
    static const BqPalette& builtInLight();
    static const BqPalette& builtInDark();
    static const BqPalette& highContrastPalette();

    // The palette in force at a widget (its kit scope's theme), else the built-in one of the theme's
    // brightness. The application places its palettes in the themes of its scope.
    static BqPalette of(const QWidget* place);
    static BqColor textColorOf(const QWidget* place);

    const BqColor& token(BqPaletteToken t) const;
    BqColor& token(BqPaletteToken t);

    // Each colour interpolated towards `other`; the flag is the other's from t >= 0.5 (or NaN) on.
    // Without another palette (a theme extension of a different kind) this palette comes back unchanged.
    BqPalette lerp(const BqPalette* other, double t) const;
    BqPalette copyWithTextColours(const BqColor& text, const BqColor& mutedText,
                                  const BqColor& placeholderText, const BqColor& icon,
                                  const BqColor& buttonForeground, const BqColor& tint) const;

    BqColor hoverOverlay() const;
    BqColor pressedOverlay() const;
    BqColor selectionTint() const;
    std::vector<BqShadow> elevationShadows() const;
    BqColor dialogBarrierColor() const;
    BqFocusRing focusRingDecoration(const BqCornerRadii& radii = {}) const;
    static BqFocusRing focusRingDecoration(const QWidget* place, const BqCornerRadii& radii = {});
    // Borders of kit controls: 1 px normally, 1.5 px in high contrast.
    double borderWidth() const {
        return highContrast ? 1.5 : 1.0;
    }

    friend bool operator==(const BqPalette&, const BqPalette&) = default;
};

}  // namespace pebbla::brisquel
#endif  // Q_MOC_RUN
