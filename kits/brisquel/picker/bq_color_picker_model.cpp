/*
 * Holds the picked colour as hue, saturation and value, and converts it to and from RGB, HSL, hex
 * text and the whole numbers of the entry fields. Pointer picks, steps and typed text all end in
 * setHsv, directly or through setColor; it normalises the values, replaces the source tag and then
 * calls the colour callback. Colours are handed out through an 8-bit rounding, and comparisons
 * ignore alpha. Favourites sit beside the colour, kept free of repeats and within their limit,
 * with a callback of their own. The chooser layout and the drawing helpers at the end are free
 * functions that work only on their arguments.
 */
#include "kits/brisquel/picker/bq_color_picker_model.h"

#include <algorithm>
#include <cmath>

namespace pebbla::brisquel {

namespace {

double clamp01(double v) {
    // std::clamp returns NaN unchanged because its comparisons are all false, so NaN has to be
    // caught first. Infinities need no such test: they clamp to 0 or 1.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// Degrees in [0, 360); NaN and infinities become 0.
double wrapHue(double hue) {
    if (!std::isfinite(hue)) return 0.0;
    // fmod keeps the sign of its first argument, so -30 stays -30 here and becomes 330 on the next
    // line.
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360.0;
    // fmod of a tiny negative number plus 360 can round up to exactly 360.
    if (h >= 360.0) h = 0.0;
    return h;
}

// Integer counterpart of wrapHue, used after rounding and on typed numbers: 360 gives 0, 725 gives
// 5 and -5 gives 355.
int wrapDegrees(long value) {
    long m = value % 360;
    if (m < 0) m += 360;
    return static_cast<int>(m);
}

int percent(double fraction) {
    return static_cast<int>(std::lround(clamp01(fraction) * 100.0));
}

// Red, green and blue from hue, chroma and the amount added to every channel.
BqColor fromHueChroma(double hue, double chroma, double match) {
    const double sector = wrapHue(hue) / 60.0;
    // The second-strongest channel rises and falls linearly across each pair of sectors. Hue 90
    // gives sector 1.5, so second is chroma * (1 - |1.5 - 1|), half the chroma, and case 1 yields
    // full green with half red.
    const double second = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector)) {
        case 0:
            r = chroma;
            g = second;
            break;
        case 1:
            r = second;
            g = chroma;
            break;
        case 2:
            g = chroma;
            b = second;
            break;
        case 3:
            g = second;
            b = chroma;
            break;
        case 4:
            r = second;
            b = chroma;
            break;
        // Only sector 5 (hue 300 up to 360) lands here, because wrapHue keeps the sector in [0,
        // 6).
        default:
            r = chroma;
            b = second;
            break;
    }
    return opaque8({1.0, r + match, g + match, b + match});
}

// The figures that HSV and HSL both need from a colour: the largest and smallest channel, their
// difference and the hue, which the two forms share.
struct Extremes {
    double max, min, delta, hue;
};

Extremes extremesOf(const BqColor& c) {
    const double r = clamp01(c.r), g = clamp01(c.g), b = clamp01(c.b);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    double hue = 0;
    // A grey has no hue and would divide by zero below, so it reports hue 0. setColor relies on
    // its own saturation and value test, not on this 0, to tell a grey from a true red.
    if (delta > 0) {
        // Exact comparison is sound because max is a copy of one of the three. On a tie the
        // earlier branch wins with the same angle: yellow (1, 1, 0) gives 60 from either formula.
        // Red 1, green 0, blue 0.5 gives -30, which wrapHue turns into 330.
        if (max == r)
            hue = 60.0 * std::fmod((g - b) / delta, 6.0);
        else if (max == g)
            hue = 60.0 * ((b - r) / delta + 2.0);
        else
            hue = 60.0 * ((r - g) / delta + 4.0);
    }
    return {max, min, delta, wrapHue(hue)};
}

// Accepts ASCII only, so text that passes can be handed to toUInt with base 16 without a failure
// check.
bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool allHexDigits(QStringView text) {
    // True for empty text, so callers test the length as well.
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

std::optional<int> parseChannel(const QString& text) {
    // Nine digits are at most 999999999, which fits an int; ten could overflow. An empty field
    // counts as not yet a number rather than as 0.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    return text.toInt();
}

std::vector<BqColor> normalizeStored(const QStringList& stored, int limit) {
    std::vector<BqColor> out;
    for (const QString& entry : stored) {
        // The limit counts colours kept, not entries read, so malformed entries and repeats do not
        // use up places. The first of several equal colours keeps its position.
        if (static_cast<int>(out.size()) >= limit) break;
        const auto color = parseStoredHexColor(entry);
        if (!color) continue;
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](const BqColor& c) { return sameOpaqueColor(c, *color); });
        if (!seen) out.push_back(*color);
    }
    return out;
}

}  // namespace

QString memberName(BqColorPickerFormat format) {
    switch (format) {
        case BqColorPickerFormat::hex:
            return QStringLiteral("hex");
        case BqColorPickerFormat::rgb:
            return QStringLiteral("rgb");
        case BqColorPickerFormat::hsb:
            return QStringLiteral("hsb");
        case BqColorPickerFormat::hsl:
            return QStringLiteral("hsl");
    }
    return QString();
}

QString toString(BqColorPickerFormat format) {
    return QStringLiteral("BqColorPickerFormat.") + memberName(format);
}

QString tabLabel(BqColorPickerFormat format) {
    switch (format) {
        case BqColorPickerFormat::hex:
            return QStringLiteral("HEX");
        case BqColorPickerFormat::rgb:
            return QStringLiteral("RGB");
        case BqColorPickerFormat::hsb:
            return QStringLiteral("HSB");
        case BqColorPickerFormat::hsl:
            return QStringLiteral("HSL");
    }
    return QString();
}

// ---- conversions -------------------------------------------------------------------------------

BqHsv BqHsv::fromColor(const BqColor& color) {
    const Extremes e = extremesOf(color);
    // Black has max 0, so its saturation is set to 0 instead of dividing by zero. For (1, 0.5,
    // 0.5) the result is saturation 0.5 and value 1.
    return {e.hue, e.max > 0 ? e.delta / e.max : 0.0, e.max};
}

BqColor BqHsv::toColor() const {
    const double v = clamp01(value);
    // Chroma is the distance between the strongest and weakest channel; the rest of the value is
    // added to all three. Value 0.8 with saturation 0.5 gives chroma 0.4 and match 0.4, so the
    // channels run from 0.4 to 0.8.
    const double chroma = v * clamp01(saturation);
    return fromHueChroma(hue, chroma, v - chroma);
}

BqHsl BqHsl::fromColor(const BqColor& color) {
    const Extremes e = extremesOf(color);
    const double lightness = (e.max + e.min) / 2.0;
    // The widest channel difference possible at this lightness: 1 at lightness 0.5, 0.5 at 0.75,
    // and 0 at black and white, where the test below avoids the division. The clamp absorbs
    // floating-point overshoot.
    const double spread = 1.0 - std::fabs(2.0 * lightness - 1.0);
    const double saturation = (e.delta > 0 && spread > 0) ? clamp01(e.delta / spread) : 0.0;
    return {e.hue, saturation, lightness};
}

BqColor BqHsl::toColor() const {
    const double l = clamp01(lightness);
    const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * clamp01(saturation);
    // Lightness is the midpoint of the strongest and weakest channel, so half the chroma is taken
    // off to find the weakest.
    return fromHueChroma(hue, chroma, l - chroma / 2.0);
}

BqColor opaque8(const BqColor& color) {
    // Alpha is replaced, not blended: a half-transparent red becomes full red.
    return BqColor::fromArgb8(255, static_cast<unsigned>(color.red8()), static_cast<unsigned>(color.green8()),
                              static_cast<unsigned>(color.blue8()));
}

bool sameOpaqueColor(const BqColor& a, const BqColor& b) {
    // The mask drops the alpha byte, so only the 24 colour bits decide.
    return (a.argb32() & 0xFFFFFFu) == (b.argb32() & 0xFFFFFFu);
}

// ---- hex text ----------------------------------------------------------------------------------

std::optional<BqColor> parseHexColor(QStringView text) {
    QString digits = text.trimmed().toString();
    // Removes "#" wherever it stands. " #0f8 " becomes "0f8", is doubled to "00ff88" and then
    // parsed.
    digits.remove(u'#');
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : digits) doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6 || !allHexDigits(digits)) return std::nullopt;
    return BqColor::fromRgb24(digits.toUInt(nullptr, 16));
}

std::optional<BqColor> parseStoredHexColor(QStringView text) {
    // The length test must come first, since front() may not be called on an empty view.
    if (text.size() != 7 || text.front() != u'#') return std::nullopt;
    const QStringView digits = text.mid(1);
    if (!allHexDigits(digits)) return std::nullopt;
    return BqColor::fromRgb24(digits.toString().toUInt(nullptr, 16));
}

QString filterHexFieldInput(QStringView text) {
    QString out;
    for (QChar c : text) {
        // Length is counted on the characters kept, so a paste with separators still fills the
        // field: "#12 34 56 78" gives "#123456".
        if (out.size() >= kBqHexFieldMaxLength) break;
        if (c == u'#' || isHexDigit(c)) out.append(c);
    }
    return out;
}

// ---- colour lists ------------------------------------------------------------------------------

std::vector<BqColor> normalizeFavoriteColors(const QStringList& stored) {
    return normalizeStored(stored, kBqFavoriteColorLimit);
}

std::vector<BqColor> normalizeRecentColors(const QStringList& stored) {
    return normalizeStored(stored, kBqRecentColorLimit);
}

std::vector<BqColor> normalizeColorList(const std::vector<BqColor>& colors, int limit) {
    std::vector<BqColor> out;
    for (const BqColor& color : colors) {
        if (static_cast<int>(out.size()) >= limit) break;
        // Made opaque before the comparison, so colours that differ only in alpha collapse into
        // the first one.
        const BqColor c = opaque8(color);
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](const BqColor& o) { return sameOpaqueColor(o, c); });
        if (!seen) out.push_back(c);
    }
    return out;
}

QStringList storedColorList(const std::vector<BqColor>& colors) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(colors.size()));
    for (const BqColor& c : colors) out.append(c.hexText());
    return out;
}

std::vector<BqColor> pushRecentColor(const std::vector<BqColor>& recents, const BqColor& color) {
    // The new colour takes the first place and counts towards the limit, so a full list loses its
    // last entry unless the colour was already in it; in that case it just moves to the front.
    std::vector<BqColor> out{color.withAlpha(1.0)};
    for (const BqColor& c : recents) {
        if (static_cast<int>(out.size()) >= kBqRecentColorLimit) break;
        if (!sameOpaqueColor(c, color)) out.push_back(c);
    }
    return out;
}

// ---- channels ----------------------------------------------------------------------------------

std::array<BqChannelSpec, 3> channelSpecs(BqColorPickerFormat format) {
    // The order of the three entries must match channelNames, channelValues and channelsEdited,
    // which pair them by index. Hex shares the red, green and blue set. Hue stops at 359 because
    // 360 wraps to 0.
    const QString deg = QStringLiteral("\u00B0");
    const QString pct = QStringLiteral("%");
    switch (format) {
        case BqColorPickerFormat::hsb:
            return {{{QStringLiteral("H"), 359, deg},
                     {QStringLiteral("S"), 100, pct},
                     {QStringLiteral("B"), 100, pct}}};
        case BqColorPickerFormat::hsl:
            return {{{QStringLiteral("H"), 359, deg},
                     {QStringLiteral("S"), 100, pct},
                     {QStringLiteral("L"), 100, pct}}};
        case BqColorPickerFormat::hex:
        case BqColorPickerFormat::rgb:
            break;
    }
    return {{{QStringLiteral("R"), 255, {}}, {QStringLiteral("G"), 255, {}}, {QStringLiteral("B"), 255, {}}}};
}

std::array<BqChannelName, 3> channelNames(BqColorPickerFormat format) {
    switch (format) {
        case BqColorPickerFormat::hsb:
            return {BqChannelName::hue, BqChannelName::saturation, BqChannelName::brightness};
        case BqColorPickerFormat::hsl:
            return {BqChannelName::hue, BqChannelName::saturation, BqChannelName::lightness};
        case BqColorPickerFormat::hex:
        case BqColorPickerFormat::rgb:
            break;
    }
    return {BqChannelName::red, BqChannelName::green, BqChannelName::blue};
}

std::array<int, 3> channelValues(BqColorPickerFormat format, const BqHsv& hsv) {
    // Taken from the stored hue even for HSL, because a hue recomputed from a grey or black colour
    // would read 0. The rounding can reach 360 (359.6 does), hence the wrap.
    const int hue = wrapDegrees(std::lround(hsv.hue));
    switch (format) {
        case BqColorPickerFormat::hsb:
            return {hue, percent(hsv.saturation), percent(hsv.value)};
        case BqColorPickerFormat::hsl: {
            const BqHsl hsl = BqHsl::fromColor(hsv.toColor());
            return {hue, percent(hsl.saturation), percent(hsl.lightness)};
        }
        case BqColorPickerFormat::hex:
        case BqColorPickerFormat::rgb:
            break;
    }
    const BqColor c = hsv.toColor();
    return {c.red8(), c.green8(), c.blue8()};
}

bool isChannelFieldText(QStringView text) {
    // Empty text passes so that a field can be cleared while typing; channelsEdited then leaves
    // the colour alone. Four digits may exceed the channel's maximum, and channelsEdited clamps or
    // wraps them.
    if (text.size() > 4) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// ---- the model ---------------------------------------------------------------------------------

BqColorPickerModel::BqColorPickerModel(const BqColor& initial, const std::vector<BqColor>& favorites,
                                       ColorCallback onColorChanged, FavoritesCallback onFavoritesChanged)
    : hsv_(BqHsv::fromColor(initial.withAlpha(1.0))),
      favorites_(normalizeColorList(favorites, kBqFavoriteColorLimit)),
      onColorChanged_(std::move(onColorChanged)),
      onFavoritesChanged_(std::move(onFavoritesChanged)) {}

void BqColorPickerModel::setColor(const BqColor& color, const std::optional<QString>& source) {
    BqHsv next = BqHsv::fromColor(color.withAlpha(1.0));
    // fromColor gives greys and black hue 0. With hue 210 current, setting #808080 keeps 210 and
    // drops only the saturation, so the hue thumb stays where it was.
    if (next.saturation == 0.0 || next.value == 0.0) next.hue = hsv_.hue;
    setHsv(next, source);
}

void BqColorPickerModel::setHsv(const BqHsv& hsv, const std::optional<QString>& source) {
    // Apart from the constructor, this is the only place that writes the colour, so the ranges
    // hold for all readers. Colour and source are both stored before the report, letting the
    // callback read the new state from the model. A call without a source clears the earlier tag.
    hsv_ = {wrapHue(hsv.hue), clamp01(hsv.saturation), clamp01(hsv.value)};
    source_ = source;
    report();
}

void BqColorPickerModel::report() {
    if (onColorChanged_) onColorChanged_(color(), source_);
}

void BqColorPickerModel::pickInArea(double x, double y, double width, double height) {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!(width > 0) || !(height > 0)) return;
    // y grows downwards while brightness grows upwards, hence the subtraction. In a 300 by 200
    // area the point (75, 50) gives saturation 0.25 and value 0.75. A drag beyond the edge sticks
    // to that edge.
    setHsv({hsv_.hue, clamp01(x / width), 1.0 - clamp01(y / height)});
}

void BqColorPickerModel::pickHue(double x, double width) {
    if (!(width > 0)) return;
    // Scaled to 359.9, not 360: a full 360 would wrap to 0 and throw the thumb from the right end
    // back to the left.
    setHsv({clamp01(x / width) * 359.9, hsv_.saturation, hsv_.value});
}

void BqColorPickerModel::stepBrightness(int direction) {
    // Stops at the ends: 0.98 stepped up gives 1.0.
    setHsv({hsv_.hue, hsv_.saturation, clamp01(hsv_.value + 0.05 * direction)});
}

void BqColorPickerModel::stepHue(int direction) {
    // Runs round the circle instead of stopping: 358 stepped up gives 3, and 2 stepped down gives
    // 357.
    setHsv({wrapHue(hsv_.hue + 5.0 * direction), hsv_.saturation, hsv_.value});
}

QPointF BqColorPickerModel::areaThumb(double width, double height) const {
    // Inverse of pickInArea, so the thumb lands under the pointer that picked it.
    return {hsv_.saturation * width, (1.0 - hsv_.value) * height};
}

double BqColorPickerModel::hueThumbX(double width) const {
    return hsv_.hue / 360.0 * width;
}

int BqColorPickerModel::saturationPercent() const {
    return percent(hsv_.saturation);
}
int BqColorPickerModel::brightnessPercent() const {
    return percent(hsv_.value);
}
int BqColorPickerModel::hueDegrees() const {
    return wrapDegrees(std::lround(hsv_.hue));
}

bool BqColorPickerModel::hexEdited(QStringView text) {
    const auto parsed = parseHexColor(text);
    // Half-typed text leaves the colour as it is. An equal colour is ignored too, since setting it
    // would replace the finer stored values with ones derived from 8 bits and clear the source
    // tag. Three digits already count as a colour, so typing 123456 passes through #112233.
    if (!parsed || sameOpaqueColor(*parsed, color())) return false;
    setColor(*parsed);
    return true;
}

bool BqColorPickerModel::channelsEdited(const std::array<QString, 3>& texts) {
    std::array<int, 3> v{};
    // All three texts are parsed before anything is set, so one empty or invalid field leaves the
    // colour untouched.
    for (int i = 0; i < 3; ++i) {
        const auto parsed = parseChannel(texts[i]);
        if (!parsed) return false;
        v[i] = *parsed;
    }
    auto fraction = [](int value) { return std::clamp(value, 0, 100) / 100.0; };
    BqColor next;
    // The current format decides what the numbers mean, so setFormat has to be called before the
    // texts of a new format arrive.
    switch (format_) {
        case BqColorPickerFormat::hsb:
            // Stored directly, without a detour through RGB, which would lose the hue and
            // saturation typed for a black colour. There is no equality test, so the callback also
            // runs when the visible colour stays the same.
            setHsv({static_cast<double>(wrapDegrees(v[0])), fraction(v[1]), fraction(v[2])});
            return true;
        case BqColorPickerFormat::hsl:
            next = BqHsl{static_cast<double>(wrapDegrees(v[0])), fraction(v[1]), fraction(v[2])}.toColor();
            break;
        case BqColorPickerFormat::hex:
        case BqColorPickerFormat::rgb:
            next = BqColor::fromArgb8(255, static_cast<unsigned>(std::clamp(v[0], 0, 255)),
                                      static_cast<unsigned>(std::clamp(v[1], 0, 255)),
                                      static_cast<unsigned>(std::clamp(v[2], 0, 255)));
            break;
    }
    // Same reason as in hexEdited: an equal 8-bit colour must not overwrite the more exact stored
    // hue and saturation.
    if (sameOpaqueColor(next, color())) return false;
    setColor(next);
    return true;
}

bool BqColorPickerModel::isFavorite(const BqColor& color) const {
    return std::any_of(favorites_.begin(), favorites_.end(),
                       [&](const BqColor& c) { return sameOpaqueColor(c, color); });
}

bool BqColorPickerModel::canAddFavorite() const {
    return static_cast<int>(favorites_.size()) < kBqFavoriteColorLimit && !isFavorite(color());
}

bool BqColorPickerModel::addCurrentToFavorites() {
    if (!canAddFavorite()) return false;
    // canAddFavorite has already ruled out a full list and a repeat, so the insertion keeps both
    // rules without normalising again.
    favorites_.insert(favorites_.begin(), color());
    if (onFavoritesChanged_) onFavoritesChanged_(favorites_);
    return true;
}

bool BqColorPickerModel::removeFavorite(const QString& hexText) {
    const auto before = favorites_.size();
    // Matches by text, not index, so a list replaced while the confirmation was open cannot lead
    // to the wrong colour being removed.
    std::erase_if(favorites_, [&](const BqColor& c) { return c.hexText() == hexText; });
    // Reported even when nothing matched; only the return value tells the two cases apart.
    if (onFavoritesChanged_) onFavoritesChanged_(favorites_);
    return favorites_.size() != before;
}

void BqColorPickerModel::replaceFavorites(const std::vector<BqColor>& favorites) {
    // The callback is not run, so an owner may call this in response to a favourites report
    // without starting a loop. The current colour and its source stay as they are.
    favorites_ = normalizeColorList(favorites, kBqFavoriteColorLimit);
}

BqFavoritesHint BqColorPickerModel::favoritesHint() const {
    if (favorites_.empty()) return BqFavoritesHint::empty;
    if (static_cast<int>(favorites_.size()) >= kBqFavoriteColorLimit) return BqFavoritesHint::full;
    return BqFavoritesHint::normal;
}

std::optional<int> BqColorPickerModel::checkedFavorite() const {
    // A tagged colour shows no check mark even if an equal favourite exists. Favourites hold no
    // repeats, so the first match below is the only one.
    if (source_) return std::nullopt;
    const QString hex = hexText();
    for (size_t i = 0; i < favorites_.size(); ++i) {
        if (favorites_[i].hexText() == hex) return static_cast<int>(i);
    }
    return std::nullopt;
}

// ---- chooser -----------------------------------------------------------------------------------

BqChooserLayout chooserLayout(const std::optional<BqColor>& selected, const std::vector<BqColor>& recents,
                              const std::vector<BqColor>& favorites) {
    // The lists come from synced settings. Keys are built from the hex text, so a repeated colour would
    // give two swatches one key, and a list longer than any device writes would flood the rows.
    const auto recent = normalizeColorList(recents, kBqRecentColorLimit);
    const auto saved = normalizeColorList(favorites, kBqFavoriteColorLimit);
    BqChooserLayout layout;
    // With nothing to list, the rows stay empty, without even the "none" and "more" swatches.
    if (recent.empty() && saved.empty()) {
        layout.chooseTileOnly = true;
        return layout;
    }
    const BqChooserSwatch none{
        BqChooserSwatchKind::none, {}, QStringLiteral("bq-color-chooser-none"), !selected};
    const BqChooserSwatch more{BqChooserSwatchKind::more, {}, QStringLiteral("bq-color-chooser-more"), false};
    // The word in the key keeps a colour that is both recent and favourite under two different
    // keys; both swatches are then marked as selected. The test of selected guards the dereference
    // after it.
    auto swatch = [&](BqChooserSwatchKind kind, const QString& word, const BqColor& c) {
        return BqChooserSwatch{kind, c, QStringLiteral("bq-color-chooser-") + word + u'-' + c.hexText(),
                               selected && sameOpaqueColor(*selected, c)};
    };
    // "None" opens the first row present and "more" closes the last, so each appears once. With
    // both lists filled the rows are none and the recents, then the favourites and more; with only
    // one list, its row carries both.
    if (!recent.empty()) {
        layout.recentRow.push_back(none);
        for (const BqColor& c : recent)
            layout.recentRow.push_back(swatch(BqChooserSwatchKind::recent, QStringLiteral("recent"), c));
        if (saved.empty()) layout.recentRow.push_back(more);
    }
    if (!saved.empty()) {
        if (recent.empty()) layout.favoriteRow.push_back(none);
        for (const BqColor& c : saved)
            layout.favoriteRow.push_back(
                swatch(BqChooserSwatchKind::favorite, QStringLiteral("favorite"), c));
        layout.favoriteRow.push_back(more);
    }
    return layout;
}

QLineF slashMarkLine(const QRectF& box) {
    // A box of 20 by 40 at the origin gives an inset of 4.4 and a line from (4.4, 35.6) to (15.6,
    // 4.4).
    const double inset = 0.22 * std::min(box.width(), box.height());
    return {QPointF(box.left() + inset, box.bottom() - inset),
            QPointF(box.right() - inset, box.top() + inset)};
}

BqColor higherContrast(const BqColor& fill, const BqColor& first, const BqColor& second) {
    return contrastRatio(second, fill) > contrastRatio(first, fill) ? second : first;
}

}  // namespace pebbla::brisquel
