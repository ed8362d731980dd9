/*
 * Converts colours between Qt colours, hex text, 8-bit numbers and four double channels, and
 * mixes, composites and measures them. Interpolation, the 8-bit and text output, the QColor output
 * and the luminance all pass their channels through one clamp, so values outside 0 to 1 are cut
 * there and not where a colour is built. The contrast ratio rests on the luminance.
 */
#include "kits/brisquel/theme/bq_color.h"

#include <algorithm>
#include <cmath>

namespace pebbla::brisquel {

namespace {
double clamp01(double v) {
    // std::clamp hands a NaN back unchanged, because its comparisons are false, and lround has no
    // defined result for one.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}
int to8(double channel) {
    return static_cast<int>(std::lround(clamp01(channel) * 255.0));
}

double linearised(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
}  // namespace

BqColor BqColor::fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.alphaF(), rgb.redF(), rgb.greenF(), rgb.blueF()};
}

std::optional<BqColor> BqColor::fromHexText(QStringView text) {
    if (text.startsWith(u'#')) text = text.mid(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    quint32 value = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        // The length check above keeps this within 32 bits: at most eight digits of four bits.
        value = (value << 4) | static_cast<quint32>(d);
    }
    return text.size() == 6 ? fromRgb24(value) : fromArgb32(value);
}

BqColor BqColor::lerp(const BqColor& x, const BqColor& y, double t) {
    // Alpha is mixed like the other channels, without premultiplying, and t itself is not limited.
    auto mix = [t](double p, double q) { return clamp01(p + (q - p) * t); };
    return {mix(x.a, y.a), mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b)};
}

BqColor BqColor::blendedUnder(const BqColor& over) const {
    const double outA = over.a + a * (1.0 - over.a);
    // Two fully transparent colours would otherwise divide by zero below.
    if (outA <= 0.0) return transparent();
    // Half-opaque black over opaque white: outA is 1 and each channel is (0 * 0.5 + 1 * 1 * 0.5) /
    // 1 = 0.5.
    auto channel = [&](double dst, double src) { return (src * over.a + dst * a * (1.0 - over.a)) / outA; };
    return {outA, channel(r, over.r), channel(g, over.g), channel(b, over.b)};
}

int BqColor::alpha8() const {
    return to8(a);
}
int BqColor::red8() const {
    return to8(r);
}
int BqColor::green8() const {
    return to8(g);
}
int BqColor::blue8() const {
    return to8(b);
}

quint32 BqColor::argb32() const {
    return (static_cast<quint32>(alpha8()) << 24) | (static_cast<quint32>(red8()) << 16) |
           (static_cast<quint32>(green8()) << 8) | static_cast<quint32>(blue8());
}

QString BqColor::hexText() const {
    return QStringLiteral("#%1").arg(argb32() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString BqColor::argbHexText() const {
    // Tests the rounded alpha, so 0.999 (254.7, rounded to 255) already counts as opaque.
    if (alpha8() == 255) return hexText();
    return QStringLiteral("#%1").arg(argb32(), 8, 16, QLatin1Char('0')).toUpper();
}

QColor BqColor::toQColor() const {
    return QColor::fromRgbF(static_cast<float>(clamp01(r)), static_cast<float>(clamp01(g)),
                            static_cast<float>(clamp01(b)), static_cast<float>(clamp01(a)));
}

double BqColor::relativeLuminance() const {
    return 0.2126 * linearised(clamp01(r)) + 0.7152 * linearised(clamp01(g)) +
           0.0722 * linearised(clamp01(b));
}

double contrastRatio(const BqColor& a, const BqColor& b) {
    const double la = a.relativeLuminance();
    const double lb = b.relativeLuminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace pebbla::brisquel
