#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pebbla::brisquel {

// A colour with four channels held as doubles from 0 to 1 (sRGB). Palettes are derived through chains
// of interpolations, and rounding each step to 8 bits drifts the result by one step in places where
// the kit's tables fix the exact value, so the rounding happens only when a colour is written out.
struct BqColor {
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    static constexpr BqColor fromArgb8(unsigned alpha, unsigned red, unsigned green, unsigned blue) {
        return {alpha / 255.0, red / 255.0, green / 255.0, blue / 255.0};
    }
    // 0xAARRGGBB.
    static constexpr BqColor fromArgb32(quint32 argb) {
        return fromArgb8((argb >> 24) & 0xFF, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    static constexpr BqColor fromRgb24(quint32 rgb) { return fromArgb32(0xFF000000u | rgb); }
    static BqColor fromQColor(const QColor& color);
    // "#RRGGBB" or "#AARRGGBB" (the "#" may be left out); nullopt for anything else.
    static std::optional<BqColor> fromHexText(QStringView text);

    static constexpr BqColor transparent() { return {0, 0, 0, 0}; }
    static constexpr BqColor black() { return {1, 0, 0, 0}; }
    static constexpr BqColor white() { return {1, 1, 1, 1}; }

    // The same colour with its alpha replaced.
    constexpr BqColor withAlpha(double alpha) const { return {alpha, r, g, b}; }
    // Channel-wise interpolation, clamped to 0..1.
    static BqColor lerp(const BqColor& x, const BqColor& y, double t);
    // `over` laid on top of this colour with source-over compositing.
    BqColor blendedUnder(const BqColor& over) const;

    // Channels times 255 to the nearest integer.
    int alpha8() const;
    int red8() const;
    int green8() const;
    int blue8() const;
    quint32 argb32() const;

    // "#RRGGBB" in upper-case hex, alpha dropped: the colour's text form.
    QString hexText() const;
    // "#RRGGBB" when opaque, else "#AARRGGBB".
    QString argbHexText() const;
    QColor toQColor() const;

    // WCAG 2 relative luminance (alpha ignored).
    double relativeLuminance() const;

    friend bool operator==(const BqColor&, const BqColor&) = default;
};

// WCAG 2 contrast ratio of two colours, from 1 to 21.
double contrastRatio(const BqColor& a, const BqColor& b);

}  // namespace pebbla::brisquel
