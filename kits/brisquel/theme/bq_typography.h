#pragma once

#include "kits/brisquel/theme/bq_color.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class QWidget;

namespace pebbla::brisquel {

enum class BqFontFamily { notoSans, ibmPlexSans, manrope };

QString memberName(BqFontFamily family);
// "BqFontFamily.notoSans" and likewise.
QString toString(BqFontFamily family);
// The part after the last "."; a name that is not a member gives notoSans.
BqFontFamily fontFamilyFromStored(QStringView text);
std::span<const BqFontFamily> allFontFamilies();
// The font's own family name ("Noto Sans", "IBM Plex Sans", "Manrope").
QString fontFamilyName(BqFontFamily family);

// A text style: the font (pixel size and weight), its colour, and whether it ends in an ellipsis
// when cut.
struct BqTextStyle {
    QFont font;
    BqColor color;
    bool ellipsis = false;

    BqTextStyle copyWith(int pixelSize, std::optional<int> weight, const BqColor& colour) const;
    friend bool operator==(const BqTextStyle& a, const BqTextStyle& b) {
        return a.font == b.font && a.color == b.color && a.ellipsis == b.ellipsis;
    }
};

namespace BqTypography {
// The family's style, with the weight when one is given (CSS weights 100..900, as QFont::Weight).
BqTextStyle styleForFamily(BqFontFamily family, std::optional<int> weight = std::nullopt);
// Process-wide caches, filled on first use and never cleared; the same key gives the same object.
const BqTextStyle& cachedBaseStyle(BqFontFamily family);
const BqTextStyle& cachedWeightedStyle(BqFontFamily family, int weight);

const BqTextStyle& baseStyleOf(const QWidget* place);
// The weighted style of the place's family at `size` px, `weight`, in `colour` (default: the place's
// `text`), cut with an ellipsis.
BqTextStyle style(const QWidget* place, int size, int weight = 400,
                  std::optional<BqColor> colour = std::nullopt);

BqTextStyle regular12(const QWidget* place);
BqTextStyle regular14(const QWidget* place);
BqTextStyle regular16(const QWidget* place);
BqTextStyle muted16(const QWidget* place);
BqTextStyle heading16(const QWidget* place);
BqTextStyle heading18(const QWidget* place);
BqTextStyle small12(const QWidget* place);
BqTextStyle caption12(const QWidget* place);
BqTextStyle label13(const QWidget* place);
BqTextStyle body14(const QWidget* place);
BqTextStyle strong14(const QWidget* place);
BqTextStyle strong15(const QWidget* place);
BqTextStyle heading17(const QWidget* place);
BqTextStyle title20(const QWidget* place);
}  // namespace BqTypography

// The font files shipped with the kit, read from the program's share folder: nothing is fetched.
namespace BqFonts {
// Registers the twelve font files (three families in weights 400, 500, 600 and 700) with Qt's font
// database once per process. Returns how many are usable; a file that fails is logged and skipped, and
// text then falls back to a system font. Scripts the families lack (Japanese) fall back to a system font.
int ensureLoaded();
// The four files of one family, registered by path the first time the family is used (the others stay
// unparsed and unmapped, which keeps start-up and memory down). Returns how many are usable.
int ensureFamilyLoaded(BqFontFamily family);
// Whether the family's files have been registered in this process.
bool familyLoaded(BqFontFamily family);
// The folder the font files are read from: share/pebbla/fonts beside the program's folder, else the
// build tree's copy (for programs that run from elsewhere in the build tree).
QString fontFolder();
// Resource paths of the licence texts ("OFL.txt", "OFL-IBMPlexSans.txt", "OFL-Manrope.txt").
struct Licence {
    BqFontFamily family;
    QString fileName;
    QString resourcePath;
};
std::span<const Licence> licences();
// The licence text of one family (empty when the resource is missing).
QString licenceText(BqFontFamily family);
}  // namespace BqFonts

}  // namespace pebbla::brisquel
