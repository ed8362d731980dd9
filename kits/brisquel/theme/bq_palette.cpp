/*
 * Expands a few input colours into the full set of palette tokens, holds the built-in light, dark
 * and high-contrast palettes, and finds the palette in force at a widget. A lookup goes through
 * the scope's nearest theme and falls back to a built-in palette by brightness. The token list
 * macro generates the names and the switch behind token(), which lets lerp walk a palette by
 * index. Overlays, shadows and focus rings are not stored: they are computed from the tokens on
 * each call, so they follow a palette whose text or accent was replaced.
 */
#include "kits/brisquel/theme/bq_palette.h"

#include "kits/brisquel/scope/bq_scope.h"

#include <cmath>

namespace pebbla::brisquel {

namespace {
constexpr BqColor hex(quint32 rgb) {
    return BqColor::fromRgb24(rgb);
}
constexpr BqColor argb(quint32 value) {
    return BqColor::fromArgb32(value);
}
// Shared by the light and dark palettes, and in dark also the borderAlt colour. Its initialiser is
// a constant expression, so it is ready before any dynamic initialisation can ask for a palette.
const BqColor kNeutralTranslucent = argb(0x40A49F9F);

BqColor mix(const BqColor& x, const BqColor& y, double t) {
    return BqColor::lerp(x, y, t);
}
BqColor orElse(const std::optional<BqColor>& value, const BqColor& fallback) {
    return value ? *value : fallback;
}

// Indexed by the enum's integer value, so the enumerators must count up from 0 in the order of the
// token list.
constexpr std::string_view kTokenNames[] = {
#define BQ_TOKEN_NAME(name) #name,
    BQ_PALETTE_TOKENS(BQ_TOKEN_NAME)
#undef BQ_TOKEN_NAME
};
// Catches a differing number of names, but not a differing order.
static_assert(std::size(kTokenNames) == kBqPaletteTokenCount);
}  // namespace

// The view points at a string literal and stays valid for the whole process. The token must be one
// of the listed ones, as the index is not checked.
std::string_view tokenName(BqPaletteToken token) {
    return kTokenNames[static_cast<int>(token)];
}

// An exact, case-sensitive match by linear search; an empty or unknown name gives nullopt. The
// result is the position in the name table, which makes this the inverse of tokenName().
std::optional<BqPaletteToken> tokenFromName(std::string_view name) {
    for (int i = 0; i < kBqPaletteTokenCount; ++i) {
        if (kTokenNames[i] == name) return static_cast<BqPaletteToken>(i);
    }
    return std::nullopt;
}

// Returns a reference into this palette, so it must not outlive the palette; calling it on a
// temporary leaves it dangling after the full expression.
const BqColor& BqPalette::token(BqPaletteToken t) const {
    // Without a default label, compilers that check enum switches can report an enumerator the
    // list lacks.
    switch (t) {
#define BQ_TOKEN_CASE(name)    \
    case BqPaletteToken::name: \
        return name;
        BQ_PALETTE_TOKENS(BQ_TOKEN_CASE)
#undef BQ_TOKEN_CASE
    }
    // Reached only with a value that is no listed token, such as a bad cast; it keeps the function
    // from running off its end.
    return background;
}

// Reuses the const lookup. Casting const away is allowed here because this overload is only called
// on a palette that is not const.
BqColor& BqPalette::token(BqPaletteToken t) {
    return const_cast<BqColor&>(std::as_const(*this).token(t));
}

// An override replaces more than its own token, since the locals below feed several. An overridden
// border, for example, also changes buttonTint, segmentBackground and borderAlt, and swatchBorder
// and switchTrackOff unless they have overrides of their own.
BqPalette BqPalette::light(const BqLightInputs& in, const BqPaletteOverrides& o) {
    // Black text on white gives 0 + (1 - 0) * 0.25 = 0.25 in each channel, written out as #404040.
    const BqColor mutedText = orElse(o.mutedText, mix(in.text, in.background, 0.25));
    const BqColor border = orElse(o.border, mix(in.surface, in.text, 0.15));
    const BqColor secondaryIcon = orElse(o.secondaryIcon, in.icon);
    const BqColor switchTrackOff = orElse(o.switchTrackOff, mix(border, in.background, 0.3));
    // The skeleton pair takes no override. With the built-in light inputs the base is 245 + (34 -
    // 245) * 0.07 = 230.23 (#E6E6E6). The highlight starts from that unrounded value: 230.23 +
    // (255 - 230.23) * 0.65 = 246.33 (#F6F6F6).
    const BqColor skeletonBase = mix(in.surface, in.text, 0.07);
    const BqColor skeletonHighlight = mix(skeletonBase, in.background, 0.65);
    const BqColor white = BqColor::white();

    // Nothing checks that each token gets a value: one added to the list but not assigned here, in
    // dark() and in highContrastPalette() silently keeps its member default.
    BqPalette p;
    p.background = in.background;
    p.chromeAccent = in.accent;
    p.text = in.text;
    p.mutedText = mutedText;
    p.inputText = in.text;
    p.surface = in.surface;
    p.placeholderText = orElse(o.placeholderText, mutedText);
    p.card = in.card;
    p.icon = in.icon;
    p.buttonForeground = secondaryIcon;
    // withAlpha replaces the alpha and does not multiply it, so a translucent border override
    // loses its own alpha here.
    p.buttonTint = border.withAlpha(0.5);
    p.buttonBackground = in.surface;
    p.tint = BqColor::black().withAlpha(0.06);
    p.accentStrong = orElse(o.accentStrong, in.accent);
    p.onAccentStrong = orElse(o.onAccentStrong, white);
    p.tileBackground = in.surface;
    p.tileHover = in.surface.withAlpha(0.75);
    p.subtleInk = BqColor::black().withAlpha(0.15);
    p.accent = in.accent;
    // Fixed to white whatever the accent is, so a light palette needs an accent dark enough to
    // carry it. Only onAccentStrong can be overridden.
    p.onAccent = white;
    p.backgroundAlt = in.background;
    p.divider = in.surface;
    p.surfaceAlt = in.surface;
    p.surfaceAlt2 = in.surface;
    p.neutralTranslucent = kNeutralTranslucent;
    p.accentAlt = in.primary;
    p.backgroundScrim = in.background.withAlpha(0.5);
    p.backgroundAlt2 = in.background;
    p.sheetBackground = in.background;
    p.sheetHandle = in.surface;
    p.segmentBackground = border.withAlpha(0.4);
    p.segmentText = in.text;
    p.segmentSelectedBackground = in.primary;
    p.segmentSelectedText = in.background;
    p.accentAlt2 = in.primary;
    p.progressBar = in.primary;
    p.toastBackground = in.card;
    p.toastBorder = in.surface;
    p.surfaceAlt3 = in.surface;
    p.surfaceAlt4 = in.surface;
    p.borderAlt = border;
    p.iconAlt = secondaryIcon;
    p.backgroundScrim2 = in.background.withAlpha(0.5);
    p.backgroundAlt3 = in.background;
    p.controlBorder = in.surface;
    p.primaryAlt = in.primary;
    p.tooltipBackground = in.card;
    p.tooltipBorder = in.card;
    p.switchTrackOn = secondaryIcon;
    p.switchTrackOff = switchTrackOff;
    p.switchThumb = in.background;
    p.swatchBorder = orElse(o.swatchBorder, border);
    p.dividerStrong = orElse(o.dividerStrong, in.surface);
    p.textAlt = in.text;
    p.extraPrimary = orElse(o.extraPrimary, in.primary);
    p.extraBackground = orElse(o.extraBackground, in.background);
    p.extraText = orElse(o.extraText, in.text);
    p.extraSurface = orElse(o.extraSurface, in.surface);
    p.extraMuted = orElse(o.extraMuted, mutedText);
    p.skeletonBase = skeletonBase;
    p.skeletonHighlight = skeletonHighlight;
    p.highContrast = false;
    return p;
}

// Works like light() but with other sources for several tokens: chromeAccent is the background,
// accentAlt, accentAlt2 and progressBar take the accent instead of the primary, and onAccent is an
// input. A change to a rule in one of the two usually needs a look at the other.
BqPalette BqPalette::dark(const BqDarkInputs& in, const BqPaletteOverrides& o) {
    const BqColor mutedText = orElse(o.mutedText, mix(in.text, in.background, 0.3));
    const BqColor border = orElse(o.border, mix(in.surface, in.text, 0.25));
    const BqColor secondaryIcon = orElse(o.secondaryIcon, in.icon);
    // Mixed from surface and text, so unlike in light() a border override does not reach the
    // track.
    const BqColor switchTrackOff = orElse(o.switchTrackOff, mix(in.surface, in.text, 0.12));
    const BqColor skeletonBase = mix(in.surface, in.text, 0.1);
    // Mixes towards the text, not the background, because on a dark palette that is the direction
    // that brightens the band. With the built-in dark inputs the base is 23 + (221 - 23) * 0.1 =
    // 42.8 (#2B2B2B) and the highlight 42.8 + (221 - 42.8) * 0.12 = 64.18 (#404040).
    const BqColor skeletonHighlight = mix(skeletonBase, in.text, 0.12);

    BqPalette p;
    p.background = in.background;
    p.chromeAccent = in.background;
    p.text = in.text;
    p.mutedText = mutedText;
    p.inputText = in.text;
    p.surface = in.surface;
    p.placeholderText = orElse(o.placeholderText, mutedText);
    p.card = in.card;
    p.icon = in.icon;
    p.buttonForeground = secondaryIcon;
    p.buttonTint = border.withAlpha(0.5);
    p.buttonBackground = in.surface;
    p.tint = BqColor::white().withAlpha(0.08);
    p.accentStrong = orElse(o.accentStrong, in.accent);
    p.onAccentStrong = orElse(o.onAccentStrong, in.onAccent);
    p.tileBackground = in.surface;
    p.tileHover = in.surface.withAlpha(0.75);
    p.subtleInk = in.icon;
    p.accent = in.accent;
    p.onAccent = in.onAccent;
    p.backgroundAlt = in.background;
    p.divider = in.surface;
    p.surfaceAlt = in.surface;
    p.surfaceAlt2 = in.surface;
    p.neutralTranslucent = kNeutralTranslucent;
    p.accentAlt = in.accent;
    p.backgroundScrim = in.background.withAlpha(0.25);
    p.backgroundAlt2 = in.background;
    p.sheetBackground = in.background;
    p.sheetHandle = in.surface;
    p.segmentBackground = in.surface;
    p.segmentText = in.text;
    p.segmentSelectedBackground = in.primary;
    p.segmentSelectedText = in.surface;
    p.accentAlt2 = in.accent;
    p.progressBar = in.accent;
    p.toastBackground = in.background;
    p.toastBorder = in.surface;
    p.surfaceAlt3 = in.surface;
    p.surfaceAlt4 = in.surface;
    // Not the border local: a border override leaves this token alone in dark palettes.
    p.borderAlt = kNeutralTranslucent;
    p.iconAlt = in.primary;
    p.backgroundScrim2 = in.background.withAlpha(0.25);
    p.backgroundAlt3 = in.surface;
    p.controlBorder = in.surface;
    p.primaryAlt = in.primary;
    p.tooltipBackground = in.card;
    p.tooltipBorder = in.card;
    p.switchTrackOn = in.primary;
    p.switchTrackOff = switchTrackOff;
    p.switchThumb = in.background;
    p.swatchBorder = orElse(o.swatchBorder, border);
    // Falls back to the border here, but to the surface in light().
    p.dividerStrong = orElse(o.dividerStrong, border);
    p.textAlt = in.accent;
    p.extraPrimary = orElse(o.extraPrimary, in.primary);
    p.extraBackground = orElse(o.extraBackground, in.background);
    p.extraText = orElse(o.extraText, in.text);
    p.extraSurface = orElse(o.extraSurface, in.surface);
    p.extraMuted = orElse(o.extraMuted, mutedText);
    p.skeletonBase = skeletonBase;
    p.skeletonHighlight = skeletonHighlight;
    p.highContrast = false;
    return p;
}

// Built on the first call and shared from then on, so the reference stays valid. Each override is
// given, so no fallback in light() applies; without its override mutedText would come out as
// #595959 instead of #454545. The designated initialisers have to stay in the order in which the
// fields are declared.
const BqPalette& BqPalette::builtInLight() {
    static const BqPalette palette = light({.accent = hex(0x0D0D0D),
                                            .background = hex(0xFFFFFF),
                                            .icon = hex(0x323232),
                                            .primary = hex(0x222222),
                                            .card = hex(0xFAFAFA),
                                            .surface = hex(0xF5F5F5),
                                            .text = hex(0x222222)},
                                           {.mutedText = hex(0x454545),
                                            .placeholderText = hex(0x607D8B),
                                            .border = hex(0xD9D9D9),
                                            .secondaryIcon = hex(0x171717),
                                            .switchTrackOff = hex(0xE1E1E1),
                                            .accentStrong = hex(0x000000),
                                            .onAccentStrong = hex(0xFFFFFF),
                                            .swatchBorder = hex(0xC8C8C8),
                                            .dividerStrong = hex(0xF5F5F5),
                                            .extraPrimary = hex(0x1A1A1A),
                                            .extraBackground = hex(0xFFFFFF),
                                            .extraText = hex(0x1A1A1A),
                                            .extraSurface = hex(0xEEEEEE),
                                            .extraMuted = hex(0x888888)});
    return palette;
}

// Fills in each override as well. As swatchBorder and dividerStrong have their own values, the
// border given here shows only through buttonTint. The accent is white, so onAccent has to be
// dark. mutedText equals text, so the two do not differ in this palette.
const BqPalette& BqPalette::builtInDark() {
    static const BqPalette palette = dark({.accent = hex(0xFFFFFF),
                                           .background = hex(0x0D0D0D),
                                           .icon = hex(0xCDCDCD),
                                           .onAccent = hex(0x0D0D0D),
                                           .primary = hex(0xDDDDDD),
                                           .card = hex(0x121212),
                                           .surface = hex(0x171717),
                                           .text = hex(0xDDDDDD)},
                                          {.mutedText = hex(0xDDDDDD),
                                           .placeholderText = hex(0x454545),
                                           .border = hex(0xD9D9D9),
                                           .secondaryIcon = hex(0xCDCDCD),
                                           .switchTrackOff = hex(0x282828),
                                           .accentStrong = hex(0xFFFFFF),
                                           .onAccentStrong = hex(0x000000),
                                           .swatchBorder = hex(0x7D7D7D),
                                           .dividerStrong = hex(0x323232),
                                           .extraPrimary = hex(0xFFFFFF),
                                           .extraBackground = hex(0x1A1A1A),
                                           .extraText = hex(0xFFFFFF),
                                           .extraSurface = hex(0x3A3A3A),
                                           .extraMuted = BqColor::white().withAlpha(0.54)});
    return palette;
}

// Written out token by token instead of going through light(), whose mixes would bring in soft
// greys. The lambda lets the finished palette be a const static. BqPalette::of() does not pick
// this palette by itself: a theme has to carry it.
const BqPalette& BqPalette::highContrastPalette() {
    static const BqPalette palette = [] {
        const BqColor black = hex(0x000000);
        const BqColor white = hex(0xFFFFFF);
        const BqColor grey44 = hex(0x444444);
        const BqColor greyF5 = hex(0xF5F5F5);
        BqPalette p;
        p.background = white;
        p.chromeAccent = black;
        p.text = black;
        p.mutedText = grey44;
        p.inputText = black;
        p.surface = white;
        p.placeholderText = grey44;
        p.card = white;
        p.icon = black;
        p.buttonForeground = black;
        // Written out in 8 bits this is the same as the built-in light palette's buttonTint, as
        // 0.5 * 255 rounds to 0x80.
        p.buttonTint = argb(0x80D9D9D9);
        p.buttonBackground = hex(0xE0E0E0);
        p.tint = argb(0x0F000000);
        p.accentStrong = black;
        p.onAccentStrong = white;
        p.tileBackground = black;
        p.tileHover = hex(0xEFEFEF);
        p.subtleInk = hex(0x595959);
        p.accent = black;
        p.onAccent = white;
        p.backgroundAlt = white;
        p.divider = black;
        p.surfaceAlt = greyF5;
        p.surfaceAlt2 = greyF5;
        // Opaque here, unlike the shared translucent grey. Its contrast on white is about 4.54:1.
        p.neutralTranslucent = hex(0x767676);
        p.accentAlt = black;
        // From here on the values are this kit's own choice: text-like and border-like tokens black,
        // fills white, the two tracks and placeholders in greys the fixed tokens already use.
        p.backgroundScrim = white.withAlpha(0.5);
        p.backgroundAlt2 = white;
        p.sheetBackground = white;
        p.sheetHandle = black;
        p.segmentBackground = white;
        p.segmentText = black;
        p.segmentSelectedBackground = black;
        p.segmentSelectedText = white;
        p.accentAlt2 = black;
        p.progressBar = black;
        p.toastBackground = white;
        p.toastBorder = black;
        p.surfaceAlt3 = greyF5;
        p.surfaceAlt4 = greyF5;
        p.borderAlt = black;
        p.iconAlt = black;
        p.backgroundScrim2 = white.withAlpha(0.5);
        p.backgroundAlt3 = white;
        p.controlBorder = black;
        p.primaryAlt = black;
        p.tooltipBackground = white;
        p.tooltipBorder = black;
        p.switchTrackOn = black;
        p.switchTrackOff = hex(0x767676);
        p.switchThumb = white;
        p.swatchBorder = black;
        p.dividerStrong = black;
        p.textAlt = black;
        p.extraPrimary = black;
        p.extraBackground = white;
        p.extraText = black;
        p.extraSurface = white;
        p.extraMuted = grey44;
        // Placeholders must still be seen: a 3:1 grey with a lighter band.
        p.skeletonBase = hex(0x949494);
        // About 1.74:1 on white, so the base has to supply the visible contrast.
        p.skeletonHighlight = hex(0xC4C4C4);
        p.highContrast = true;
        return p;
    }();
    return palette;
}

// The nearest theme decides even when it has no palette: its brightness then picks a built-in one,
// and a palette in a theme further up is not looked for. A null place or no theme at all gives the
// light palette. The whole palette is copied, so code that needs several colours should call this
// once and keep the result.
BqPalette BqPalette::of(const QWidget* place) {
    const BqTheme* theme = BqScope::findTheme(place);
    if (theme && theme->palette) return *theme->palette;
    return theme && theme->brightness == BqBrightness::dark ? builtInDark() : builtInLight();
}

BqColor BqPalette::textColorOf(const QWidget* place) {
    return of(place).text;
}

// A null other gives an unchanged copy, even at t = 1. t may overshoot 0 to 1; the channels are
// clamped one by one.
BqPalette BqPalette::lerp(const BqPalette* other, double t) const {
    if (!other) return *this;
    BqPalette out;
    for (int i = 0; i < kBqPaletteTokenCount; ++i) {
        const auto token = static_cast<BqPaletteToken>(i);
        out.token(token) = BqColor::lerp(this->token(token), other->token(token), t);
    }
    // A flag cannot be mixed, so it switches halfway: 0.49 keeps this palette's, 0.5 takes the
    // other's. NaN fails any comparison and is tested separately.
    out.highContrast = (std::isnan(t) || t >= 0.5) ? other->highContrast : highContrast;
    return out;
}

// Replaces exactly these six tokens. Others that began as copies of the text or icon, such as
// inputText, segmentText and iconAlt, keep their old colours, while the hover, pressed, shadow and
// barrier colours computed below follow the new text.
BqPalette BqPalette::copyWithTextColours(const BqColor& newText, const BqColor& newMutedText,
                                         const BqColor& newPlaceholderText, const BqColor& newIcon,
                                         const BqColor& newButtonForeground, const BqColor& newTint) const {
    BqPalette out = *this;
    out.text = newText;
    out.mutedText = newMutedText;
    out.placeholderText = newPlaceholderText;
    out.icon = newIcon;
    out.buttonForeground = newButtonForeground;
    out.tint = newTint;
    return out;
}

// Uses the text colour, so the overlay darkens a light palette and lightens a dark one. It stays
// weaker than pressedOverlay() in both contrast modes.
BqColor BqPalette::hoverOverlay() const {
    return text.withAlpha(highContrast ? 0.12 : 0.06);
}
BqColor BqPalette::pressedOverlay() const {
    return text.withAlpha(highContrast ? 0.20 : 0.10);
}
// highContrastPalette() has the same black for text and accent, so there only the stronger alpha
// shows; the colour choice matters for other palettes that carry the flag.
BqColor BqPalette::selectionTint() const {
    return highContrast ? text.withAlpha(0.16) : accent.withAlpha(0.12);
}

// High contrast still returns one entry, fully transparent, so the list has the same length in
// both modes.
std::vector<BqShadow> BqPalette::elevationShadows() const {
    return {BqShadow{text.withAlpha(highContrast ? 0.0 : 0.16), QPointF(0, 4), 16, 0}};
}

// Halfway between background and text is a mid grey for light and dark palettes alike. The alpha
// is set last and replaces whatever the mix produced.
BqColor BqPalette::dialogBarrierColor() const {
    return BqColor::lerp(background, text, 0.5).withAlpha(0.3);
}

BqFocusRing BqPalette::focusRingDecoration(const BqCornerRadii& radii) const {
    return {highContrast ? text : accent, 2.0, radii};
}

// Resolves the palette at the widget first, with the same fallbacks as of(), then uses the member
// overload.
BqFocusRing BqPalette::focusRingDecoration(const QWidget* place, const BqCornerRadii& radii) {
    return of(place).focusRingDecoration(radii);
}

}  // namespace pebbla::brisquel
