/*
 * Renders the gallery of both kits to PNG files and checks the pictures, then builds the gallery
 * entries as live widgets and checks that a fixed list of controls occurs among them. Both tests
 * describe what they want through GalleryOptions. The first judges the finished pixels, the second
 * the object names and class names found in the widget tree.
 */
#include "kits/gallery/gallery.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

using namespace pebbla::gallery;

namespace {

// Renders the sheet of both kits for three colour variants of each brightness (the variants are light
// or dark ones; high contrast has its own palette) in English, German (long) and Japanese to
// build/.../gallery/<variant>-<mode>-<locale>.png: pictures a reviewer can open.
TEST(KitsGalleryTest, RendersThreeVariantsInEveryModeAndLanguage) {
    using pebbla::brisquel::BqThemeVariant;
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    ASSERT_TRUE(QDir().mkpath(dir));
    // 3 + 3 + 1 pairs of variant and mode, times three languages, make 21 files.
    const struct {
        GalleryMode mode;
        std::vector<BqThemeVariant> variants;
    } rows[] = {
        {GalleryMode::light, {BqThemeVariant::standard, BqThemeVariant::ocean, BqThemeVariant::sage}},
        {GalleryMode::dark, {BqThemeVariant::standard, BqThemeVariant::midnight, BqThemeVariant::wine}},
        {GalleryMode::highContrast, {BqThemeVariant::standard}},
    };
    for (const char* locale : {"en", "de", "ja"}) {
        // Starts empty for each language, so a picture is compared with those of its own language
        // alone: two languages may look alike without failing the test.
        std::vector<QImage> pictures;
        for (const auto& row : rows) {
            for (const BqThemeVariant variant : row.variants) {
                GalleryOptions options;
                options.variant = variant;
                options.mode = row.mode;
                options.locale = QString::fromLatin1(locale);
                const QString name = pebbla::brisquel::memberName(variant) + u'-' + memberName(row.mode) +
                                     u'-' + options.locale;
                const QString path = dir + u'/' + name + QStringLiteral(".png");
                // Removes the file of an earlier run, so that an old picture cannot pass for the
                // one to be written now.
                QFile::remove(path);
                // A fatal check, because without a file there is nothing to load; the first
                // failure ends the whole test and leaves the later pictures unrendered.
                ASSERT_TRUE(renderGalleryPng(options, path)) << path.toStdString();
                const QImage image(path);
                ASSERT_FALSE(image.isNull()) << name.toStdString();
                EXPECT_GE(image.width(), 1280) << name.toStdString();
                EXPECT_GE(image.height(), 2000) << name.toStdString();
                // Painted, not blank.
                QSet<QRgb> colours;
                // Reading one pixel in seven in both directions keeps the count cheap; at the
                // minimum size of 1280 x 2000 it still reads 183 * 286 = 52338 pixels. More than
                // 40 colours must turn up among them.
                for (int y = 0; y < image.height(); y += 7) {
                    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
                }
                EXPECT_GT(colours.size(), 40) << name.toStdString();
                // Each variant and mode gives its own picture.
                for (const QImage& other : pictures) EXPECT_NE(image, other) << name.toStdString();
                pictures.push_back(image);
            }
        }
    }
}

// Every control of both kits has a picture: each key below is built by some entry's stage.
TEST(KitsGalleryTest, ShowsEveryControlOfBothKits) {
    GalleryOptions options;
    options.variant = pebbla::brisquel::BqThemeVariant::ocean;
    options.mode = GalleryMode::dark;
    QSet<QString> keys;
    QSet<QString> classes;
    // Each entry gets a fresh stage that is destroyed at the end of its turn, so names go into the
    // sets and no widget pointer is kept. The scope is applied before build, so the controls are
    // created on a stage that already has it. An entry without a build function adds nothing.
    for (const GalleryEntry& entry : galleryEntries(options)) {
        QWidget stage;
        applyGalleryScope(&stage, options);
        if (entry.build) entry.build(&stage);
        for (QWidget* w : stage.findChildren<QWidget*>()) {
            keys.insert(w->objectName());
            // className gives the class of the object itself, not of its bases, so a subclass with
            // its own meta-object does not count for the class it derives from.
            classes.insert(QString::fromLatin1(w->metaObject()->className()));
        }
    }
    for (const char* key :
         {"bq-switch", "bq-checkbox", "bq-option-tile", "bq-icon-button", "bq-section-header",
          "bq-text-field", "bq-number-field", "bq-rounded-image", "bq-flag-text", "bq-accent-scope",
          "bq-skeleton-area", "bq-skeleton-bone", "bq-linear-progress", "bq-segmented-row",
          "bq-confirm-sheet", "app-confirm-bottom-sheet-keep", "app-confirm-bottom-sheet-confirm",
          "sidebar-mural", "sidebar-trash"}) {
        // EXPECT lets the loop go on, so one run names each missing key and not just the first.
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
    }
    for (const char* name : {"pebbla::varnholt::VhButton",         "pebbla::varnholt::VhIconButton",
                             "pebbla::varnholt::VhCloseButton",    "pebbla::varnholt::VhCheckbox",
                             "pebbla::varnholt::RadioOption",      "pebbla::varnholt::VhSwitch",
                             "pebbla::varnholt::VhBadge",          "pebbla::varnholt::VhChip",
                             "pebbla::varnholt::VhSelect",         "pebbla::varnholt::VhTextField",
                             "pebbla::varnholt::VhSearchField",    "pebbla::varnholt::VhDropZone",
                             "pebbla::varnholt::VhShortcutText",   "pebbla::varnholt::VhHeaderBar",
                             "pebbla::varnholt::VhBanner",         "pebbla::varnholt::VhStatusBar",
                             "pebbla::varnholt::VhProfileButton",  "pebbla::varnholt::EmptyStateView",
                             "pebbla::varnholt::SettingsListItem", "pebbla::varnholt::VhSkeletonList",
                             "pebbla::varnholt::VhResizeHandle",   "pebbla::varnholt::VhSplitLayout",
                             "pebbla::varnholt::VhSidebar",        "pebbla::varnholt::VhWindowControlButton",
                             "pebbla::varnholt::WindowMenuBar",    "pebbla::brisquel::BqColorPicker",
                             "pebbla::brisquel::BqColorChooser",   "pebbla::brisquel::BqColorSwatch"}) {
        EXPECT_TRUE(classes.contains(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
