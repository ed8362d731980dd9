/*
 * Follows an icon from its member name to a file name, an asset path, a styled record and finally
 * pixels. Names are checked against a table and against the shipped resources. The choice between
 * assets/icons and assets/icons16 is checked first with a small fixture package and then with
 * settings read from a widget. The last tests paint records through paintRecord and inspect the
 * image and the log.
 */
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "platform/runtime/log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QWidget>

#include <cmath>
#include <limits>

using namespace pebbla::brisquel;

namespace {

// An underscore goes before each capital and before a run of digits, which stays together:
// aspectRatio169 gives aspect_ratio_169.
TEST(BqIconsTest, FileNameRule) {
    const struct {
        const char* member;
        const char* file;
    } cases[] = {
        {"chevronUpDown", "chevron_up_down.svg"},
        {"aspectRatio169", "aspect_ratio_169.svg"},
        {"aspectRatio43", "aspect_ratio_43.svg"},
        {"editPen2", "edit_pen_2.svg"},
        {"textHeading1", "text_heading_1.svg"},
        {"aIsForAutomatic", "a_is_for_automatic.svg"},
        {"xLogo", "x_logo.svg"},
        {"close", "close.svg"},
        {"calendarSchedule31", "calendar_schedule_31.svg"},
        // Files named before the rule.
        {"calendarDate", "history_calendar_date.svg"},
        {"calendarReturn", "history_calendar_return.svg"},
        {"elpasedTime", "elapsed_time.svg"},
        {"forward10", "forward10.svg"},
        {"replay10", "replay10.svg"},
        {"searchClose", "seach_close.svg"},
    };
    // The last six rows are exceptions that the rule alone would get wrong: forward10 would give
    // forward_10.svg and searchClose search_close.svg. Their spelling is part of the expectation
    // on both sides.
    for (const auto& c : cases) {
        EXPECT_EQ(iconFileNameFor(QString::fromLatin1(c.member)), QString::fromLatin1(c.file)) << c.member;
    }
    // template is a C++ keyword, so the enumerator carries a trailing underscore. The file name,
    // the member name and the lookup by name all go without it.
    EXPECT_EQ(fileName(BqIcons::template_), QStringLiteral("template.svg"));
    EXPECT_EQ(memberName(BqIcons::template_), QStringLiteral("template"));
    EXPECT_EQ(toString(BqIcons::chevronUpDown), QStringLiteral("BqIcons.chevronUpDown"));
    EXPECT_EQ(iconFromName(u"template"), BqIcons::template_);
    EXPECT_EQ(iconFromName(u"nope"), std::nullopt);
}

TEST(BqIconsTest, EveryMemberShipsADrawingAndNamesAreDistinct) {
    QSet<QString> files;
    for (const BqIcons icon : allIcons()) {
        files.insert(fileName(icon));
        EXPECT_TRUE(QFile::exists(resourcePathOf(kBrisquelPackage, assetPath(icon))))
            << fileName(icon).toStdString();
        // The flag says exactly whether the kit ships a small drawing.
        EXPECT_EQ(BqIconAssets::kit().hasSmallVariant(icon),
                  QFile::exists(resourcePathOf(kBrisquelPackage, smallAssetPath(icon))));
    }
    // Two members sharing a file name would collapse into one set entry and leave the size below
    // the count.
    EXPECT_EQ(files.size(), kBqIconCount);
    // The comparison in the loop would also hold if no small drawing were found on either side;
    // this pins one that must exist.
    EXPECT_TRUE(BqIconAssets::kit().hasSmallVariant(BqIcons::close));
    // The logo record belongs to the application, hence the lookup without a package.
    EXPECT_TRUE(QFile::exists(resourcePathOf(std::nullopt, appLogoGlyphRecord().assetPath)));
}

// The fixture holds close in both folders but plus only in assets/icons, so each answer of the
// index can be told apart.
TEST(BqIconsTest, PathIndexOverFixturePackage) {
    const BqIconAssets fixture(QStringLiteral(":/bqfixture/"));
    EXPECT_TRUE(fixture.hasSmallVariant(BqIcons::close));
    EXPECT_FALSE(fixture.hasSmallVariant(BqIcons::plus));
    EXPECT_EQ(fixture.memberAt(QStringLiteral("assets/icons/close.svg")), BqIcons::close);
    // The lookup runs from path to member, and both drawings of close lead back to the same
    // member.
    EXPECT_EQ(fixture.memberAt(QStringLiteral("assets/icons16/close.svg")), BqIcons::close);
    EXPECT_EQ(fixture.memberAt(QStringLiteral("assets/icons/plus.svg")), BqIcons::plus);
    // A valid member is not enough: the fixture has no small plus, so this path belongs to nobody.
    EXPECT_EQ(fixture.memberAt(QStringLiteral("assets/icons16/plus.svg")), std::nullopt);
    EXPECT_EQ(fixture.memberAt(QStringLiteral("assets/icons/unknown.svg")), std::nullopt);
}

TEST(BqIconsTest, StyledPicksTheSmallDrawing) {
    const BqIconAssets fixture(QStringLiteral(":/bqfixture/"));
    // NaN makes every ordered comparison false, so "size <= 16" and "not size > 16" differ for it.
    // The row below expects the full drawing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The small drawing needs the flag on, at least one side given, no given side above 16, and a
    // member that has such a drawing. With 12 and 20 the larger side, 20, rules it out; with 12
    // alone the absent side does not count.
    const struct {
        BqIcons icon;
        bool smallIcons;
        std::optional<double> width, height;
        const char* path;
    } cases[] = {
        {BqIcons::close, true, 16.0, 16.0, "assets/icons16/close.svg"},
        {BqIcons::close, true, 12.0, std::nullopt, "assets/icons16/close.svg"},
        {BqIcons::close, true, std::nullopt, 16.0, "assets/icons16/close.svg"},
        {BqIcons::close, true, 17.0, 17.0, "assets/icons/close.svg"},
        {BqIcons::close, true, 12.0, 20.0, "assets/icons/close.svg"},  // the larger side counts
        {BqIcons::close, true, nan, std::nullopt, "assets/icons/close.svg"},
        {BqIcons::close, false, 16.0, 16.0, "assets/icons/close.svg"},
        {BqIcons::close, true, std::nullopt, std::nullopt, "assets/icons/close.svg"},
        {BqIcons::plus, true, 16.0, 16.0, "assets/icons/plus.svg"},
        {BqIcons::plus, true, 40.0, 40.0, "assets/icons/plus.svg"},
    };
    for (const auto& c : cases) {
        // The height comes before the flag and the width after the rendering, unlike the order in
        // the table.
        const auto rec = BqIcon::styled(BqIcon::record(c.icon), BqColor::black(), c.height, c.smallIcons,
                                        BqIconRendering::vector, c.width, fixture);
        EXPECT_EQ(rec.assetPath, QString::fromLatin1(c.path)) << memberName(c.icon).toStdString();
        EXPECT_EQ(rec.package, kBrisquelPackage);
    }
    // A small record grows back to the full drawing at a large size.
    auto small = BqIcon::styled(BqIcon::record(BqIcons::close), std::nullopt, 16.0, true,
                                BqIconRendering::raster, 16.0, fixture);
    // Styling picks the path anew from the new size: the input points at the icons16 drawing, but
    // 24 is above 16.
    EXPECT_EQ(
        BqIcon::styled(small, std::nullopt, 24.0, true, BqIconRendering::raster, 24.0, fixture).assetPath,
        QStringLiteral("assets/icons/close.svg"));
    // The application's own asset is never redirected.
    auto logo = BqIcon::styled(appLogoGlyphRecord(), std::nullopt, 16.0, true, BqIconRendering::vector, 16.0,
                               fixture);
    EXPECT_EQ(logo.assetPath, QStringLiteral("assets/icons/app_logo_glyph.svg"));
    EXPECT_EQ(logo.package, std::nullopt);
}

TEST(BqIconsTest, BuildAndSizedReadThePlaceSettings) {
    QWidget place;
    // These settings are expected to turn small drawings on and select vector rendering for the
    // place.
    BqScopeProvider::on(&place).setSettings(BqSettings::forApplication(BqFontFamily::notoSans));
    // Without a small close in the kit, the checks at 16 and 17 could not show the switch between
    // drawings.
    ASSERT_TRUE(BqIconAssets::kit().hasSmallVariant(BqIcons::close));
    const auto built = BqIcon::build(&place, BqIcons::close);
    EXPECT_EQ(built.assetPath, QStringLiteral("assets/icons/close.svg"));  // no size: never the small drawing
    EXPECT_EQ(built.rendering, BqIconRendering::vector);
    // No colour was passed, so it comes from the palette in force at the place.
    EXPECT_EQ(built.color, BqPalette::of(&place).icon);
    EXPECT_EQ(BqIcon::sized(&place, BqIcons::close, 16).assetPath,
              QStringLiteral("assets/icons16/close.svg"));
    EXPECT_EQ(BqIcon::sized(&place, BqIcons::close, 17).assetPath, QStringLiteral("assets/icons/close.svg"));
    // The kit default keeps small drawings off and rasterises.
    QWidget plain;
    // This widget has no settings of its own, so size 16 alone does not bring the small drawing.
    // The colour passed here wins over the palette.
    const auto fallback = BqIcon::sized(&plain, BqIcons::close, 16, BqColor::white());
    EXPECT_EQ(fallback.assetPath, QStringLiteral("assets/icons/close.svg"));
    EXPECT_EQ(fallback.rendering, BqIconRendering::raster);
    EXPECT_EQ(fallback.color, BqColor::white());
    // The single size argument sets both width and height.
    EXPECT_EQ(fallback.size(), QSizeF(16, 16));
}

// Paints a record into a transparent image, so any alpha above zero afterwards comes from the
// record. The area handed to paint is the whole image; the record's own size may be smaller.
QImage paintRecord(const BqIconRecord& rec, QSize size = {32, 32}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    rec.paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

TEST(BqIconsTest, PaintTintsTheShapeInOneColour) {
    for (const auto rendering : {BqIconRendering::raster, BqIconRendering::vector}) {
        auto rec = BqIcon::styled(BqIcon::record(BqIcons::close), BqColor::fromRgb24(0xD03020), 24.0, false,
                                  rendering, 24.0);
        const QImage image = paintRecord(rec);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Antialiased edges are partly transparent, and premultiplied storage rounds their
                // colour, so only nearly opaque pixels are compared.
                if (c.alpha() < 250) continue;
                ++inked;
                EXPECT_EQ(c.rgb() & 0xFFFFFF, 0xD03020u);
            }
        }
        // An empty image would skip every colour check in the loop and pass; this count prevents
        // that.
        EXPECT_GT(inked, 20);
        // Drawn inside the 24 px box centred in the 32 px area: the outer 4 px stay empty.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        // The margin is (32 - 24) / 2 = 4, so the box covers pixels 4 to 27 and both probes, at 1
        // and 30, fall outside.
        EXPECT_EQ(image.pixelColor(30, 30).alpha(), 0);
    }
}

TEST(BqIconsTest, MissingAssetDrawsNothingAndLogsOnce) {
    QStringList lines;
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns.
    pebbla::runtime::setLogSink([&](const QString& line) { lines << line; });
    BqIconRecord rec;
    rec.assetPath = QStringLiteral("assets/icons/not_there.svg");
    rec.color = BqColor::black();
    // Painting repeatedly shows that the miss is remembered: three paints, one line in the log.
    for (int i = 0; i < 3; ++i) {
        const QImage image = paintRecord(rec);
        EXPECT_EQ(image, [] {
            QImage empty(32, 32, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }());
    }
    // Reset before the ASSERT below, which could otherwise leave the test with the sink still
    // installed.
    pebbla::runtime::setLogSink({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(u"not_there.svg"));
}

}  // namespace
