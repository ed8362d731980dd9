#pragma once

#include "kits/brisquel/theme/bq_color.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The colour picker's state and rules, free of widgets, so that every rule can be driven and checked
// without painting. The views in bq_color_picker.h and bq_color_chooser.h only translate input into
// calls on this model and draw what it holds.
namespace pebbla::brisquel {

enum class BqColorPickerFormat { hex, rgb, hsb, hsl };
inline constexpr std::array<BqColorPickerFormat, 4> kBqColorPickerFormats = {
    BqColorPickerFormat::hex, BqColorPickerFormat::rgb, BqColorPickerFormat::hsb, BqColorPickerFormat::hsl};
// "hex" ...
QString memberName(BqColorPickerFormat format);
// "BqColorPickerFormat.hex" ...
QString toString(BqColorPickerFormat format);
// "HEX", "RGB", "HSB", "HSL".
QString tabLabel(BqColorPickerFormat format);

// The most favourites a picker keeps.
inline constexpr int kBqFavoriteColorLimit = 16;
// The most recent colours a chooser is handed.
inline constexpr int kBqRecentColorLimit = 8;

// A colour as hue (degrees, 0 <= hue < 360), saturation and value (0..1). The picker keeps this form
// rather than RGB so that the hue survives greys and black.
struct BqHsv {
    double hue = 0;
    double saturation = 0;
    double value = 0;

    static BqHsv fromColor(const BqColor& color);
    // Opaque, each channel rounded to 8 bits: the picker only ever hands out colours that its hex text
    // describes exactly, so equality, the check mark and the favourites agree.
    BqColor toColor() const;
    friend bool operator==(const BqHsv&, const BqHsv&) = default;
};

struct BqHsl {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;

    static BqHsl fromColor(const BqColor& color);
    // Opaque, rounded to 8 bits like BqHsv::toColor.
    BqColor toColor() const;
};

// The opaque 8-bit colour nearest to `color`.
BqColor opaque8(const BqColor& color);
// Whether two colours have the same value at full alpha, compared as the picker shows them.
bool sameOpaqueColor(const BqColor& a, const BqColor& b);

// Lenient entry parse for what a user types or pastes: trims, drops every "#", doubles each character
// of a three-character text, then accepts exactly six hex digits as an opaque colour.
std::optional<BqColor> parseHexColor(QStringView text);
// Strict parse of a stored colour: exactly "#" and six hex digits, nothing around them.
std::optional<BqColor> parseStoredHexColor(QStringView text);

// What the hex field accepts: only "#", digits and a-f/A-F, at most seven characters.
inline constexpr int kBqHexFieldMaxLength = 7;
QString filterHexFieldInput(QStringView text);

// Lists of colours that reach a picker or chooser from stored or synced settings. Other devices write
// them, so nothing in them is trusted: entries that are not strictly "#RRGGBB" are dropped, the
// rest are made opaque, later duplicates are dropped and the list is cut to its limit. Without this a
// peer could flood the favourites row or plant duplicates that the "+" and removal rules cannot undo.
std::vector<BqColor> normalizeFavoriteColors(const QStringList& stored);
std::vector<BqColor> normalizeRecentColors(const QStringList& stored);
// Colours handed over in memory (by the owner): opaque, de-duplicated, cut to `limit`.
std::vector<BqColor> normalizeColorList(const std::vector<BqColor>& colors, int limit);
// The stored form: each colour's "#RRGGBB".
QStringList storedColorList(const std::vector<BqColor>& colors);
// The colour at full alpha first, then the earlier colours without any of equal value, cut to 8.
std::vector<BqColor> pushRecentColor(const std::vector<BqColor>& recents, const BqColor& color);

// The three entry fields of one format.
struct BqChannelSpec {
    QString label;  // "R", "H" ...
    int maximum = 255;
    QString suffix;  // "", "°" or "%"
};
std::array<BqChannelSpec, 3> channelSpecs(BqColorPickerFormat format);
enum class BqChannelName { red, green, blue, hue, saturation, brightness, lightness };
std::array<BqChannelName, 3> channelNames(BqColorPickerFormat format);
// The whole numbers the channel fields show for `hsv` in `format`.
std::array<int, 3> channelValues(BqColorPickerFormat format, const BqHsv& hsv);
// A channel field accepts at most four digits and nothing else.
bool isChannelFieldText(QStringView text);

// Which caption stands under the favourites.
enum class BqFavoritesHint { empty, normal, full };

// The picker's state and its rules.
class BqColorPickerModel {
  public:
    using ColorCallback = std::function<void(const BqColor& color, const std::optional<QString>& source)>;
    using FavoritesCallback = std::function<void(const std::vector<BqColor>& favorites)>;

    // Starts from `initial` at full alpha and a normalised copy of `favorites`, with no source tag and
    // the hex format. The callbacks may be empty.
    BqColorPickerModel(const BqColor& initial, const std::vector<BqColor>& favorites,
                       ColorCallback onColorChanged = {}, FavoritesCallback onFavoritesChanged = {});

    const BqHsv& hsv() const { return hsv_; }
    BqColor color() const { return hsv_.toColor(); }
    QString hexText() const { return color().hexText(); }
    const std::optional<QString>& source() const { return source_; }
    BqColorPickerFormat format() const { return format_; }
    void setFormat(BqColorPickerFormat format) { format_ = format; }
    const std::vector<BqColor>& favorites() const { return favorites_; }

    // Takes `color` at full alpha; when it is grey or black the current hue is kept, so moving out of
    // the grey axis returns to the hue the user had.
    void setColor(const BqColor& color, const std::optional<QString>& source = std::nullopt);
    // Stores `hsv` (hue taken modulo 360, the rest clamped) and reports the colour.
    void setHsv(const BqHsv& hsv, const std::optional<QString>& source = std::nullopt);

    // A press or drag in the saturation and brightness area of the given size.
    void pickInArea(double x, double y, double width, double height);
    // A press or drag on the hue slider of the given width.
    void pickHue(double x, double width);
    // Accessibility steps: brightness by 0.05, hue by 5 degrees.
    void stepBrightness(int direction);
    void stepHue(int direction);
    // The area thumb's centre and the hue thumb's x for the given sizes.
    QPointF areaThumb(double width, double height) const;
    double hueThumbX(double width) const;
    // "Saturation S%, brightness B%" parts as whole percentages, and the hue in whole degrees.
    int saturationPercent() const;
    int brightnessPercent() const;
    int hueDegrees() const;

    // The hex field's text changed: sets the colour when it parses to a different one. Returns
    // whether the colour changed.
    bool hexEdited(QStringView text);
    // One of the channel fields changed; `texts` are all three fields' texts. Returns whether the
    // colour was set.
    bool channelsEdited(const std::array<QString, 3>& texts);

    bool isFavorite(const BqColor& color) const;
    bool canAddFavorite() const;
    // The "+" button: puts the current colour first. Returns false (and reports nothing) when it is
    // already a favourite or the list is full.
    bool addCurrentToFavorites();
    // After a confirmed long press: drops every favourite with that hex text. Returns whether any was.
    bool removeFavorite(const QString& hexText);
    // The owner handed a new list (for example a synced change): taken without reporting it back.
    void replaceFavorites(const std::vector<BqColor>& favorites);
    BqFavoritesHint favoritesHint() const;
    // The favourite that shows the check mark, if any: the one equal to the current colour, unless
    // the last change carried a source tag.
    std::optional<int> checkedFavorite() const;

  private:
    void report();

    BqHsv hsv_;
    std::optional<QString> source_;
    BqColorPickerFormat format_ = BqColorPickerFormat::hex;
    std::vector<BqColor> favorites_;
    ColorCallback onColorChanged_;
    FavoritesCallback onFavoritesChanged_;
};

// The compact chooser's layout: which swatches stand in which row, in order.
enum class BqChooserSwatchKind { none, recent, favorite, more };
struct BqChooserSwatch {
    BqChooserSwatchKind kind = BqChooserSwatchKind::none;
    BqColor color;  // for recent and favourite swatches
    QString key;    // element key
    bool selected = false;
    friend bool operator==(const BqChooserSwatch&, const BqChooserSwatch&) = default;
};
struct BqChooserLayout {
    bool chooseTileOnly = false;               // neither recents nor favourites
    std::vector<BqChooserSwatch> recentRow;    // empty when there are no recents
    std::vector<BqChooserSwatch> favoriteRow;  // empty when there are no favourites
};
// `selected` empty means no colour. Repeated colours are shown once; at most 8 recents and 16
// favourites are shown.
BqChooserLayout chooserLayout(const std::optional<BqColor>& selected, const std::vector<BqColor>& recents,
                              const std::vector<BqColor>& favorites);

// The no-colour mark inside a swatch of the given box: bottom-left to top-right, each end inset by
// 22 % of the shorter side.
QLineF slashMarkLine(const QRectF& box);

// Of two foregrounds, the one that contrasts more with `fill`; a tie keeps `first`.
BqColor higherContrast(const BqColor& fill, const BqColor& first, const BqColor& second);

}  // namespace pebbla::brisquel
