/*
 * Renders the gallery to PNG files, reads them back from disk and compares what was painted; a
 * second test builds the widget tree itself and finds the controls in it by object name. Both work
 * with real widgets, so a QApplication has to exist before they run.
 */
#include "kits/brisquel/gallery/bq_gallery.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSet>

#include <memory>

using namespace pebbla::brisquel;

namespace {

// Renders the gallery of the standard variant in every mode to build/.../gallery/*.png: pictures a
// reviewer can open.
TEST(BqGalleryTest, RendersEveryModeOfOneVariant) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    ASSERT_TRUE(QDir().mkpath(dir));
    // A failed ASSERT leaves the test, so the indexing after the loop runs only when all three
    // pictures are present.
    std::vector<QImage> pictures;
    for (const auto mode : {BqGalleryMode::light, BqGalleryMode::dark, BqGalleryMode::highContrast}) {
        const QString path = dir + QStringLiteral("/standard-") + memberName(mode) + QStringLiteral(".png");
        // Without this, a picture from an earlier run could be loaded below and hide a render that
        // wrote nothing.
        QFile::remove(path);
        ASSERT_TRUE(renderGalleryPng(BqThemeVariant::standard, mode, path)) << path.toStdString();
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 1000);
        EXPECT_GE(image.height(), 600);
        // Painted, not blank.
        pictures.push_back(image);
        // Every seventh pixel both ways is enough: 1000 x 600 gives 143 x 86 samples, and a plain
        // fill would yield one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 20) << memberName(mode).toStdString();
    }
    // Three modes, three different pictures.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
}

TEST(BqGalleryTest, ShowsEveryControlByKey) {
    // The page has no parent, so the pointer owns it and deletes the controls with it.
    std::unique_ptr<QWidget> page(buildGallery(BqThemeVariant::ocean, BqGalleryMode::dark, true));
    for (const char* key :
         {"bq-switch", "bq-checkbox", "bq-option-tile", "bq-icon-button", "bq-section-header",
          "bq-text-field", "bq-number-field", "bq-rounded-image", "bq-flag-text", "bq-accent-scope",
          "bq-skeleton-area", "bq-skeleton-bone", "bq-linear-progress", "bq-segmented-row",
          "bq-confirm-sheet", "app-confirm-bottom-sheet-keep", "app-confirm-bottom-sheet-confirm"}) {
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
    }
}

}  // namespace
