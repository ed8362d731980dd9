#pragma once

// The looks and languages the pictures are taken in, and a shown top-level widget in one of them.

#include "kits/gallery/gallery_stage.h"
#include "tests/support/fake_time.h"

#include <QApplication>
#include <QWidget>

namespace pebbla::test {

struct GalleryLook {
    const char* name;
    gallery::GalleryMode mode;
};
inline constexpr GalleryLook kGalleryLooks[] = {{"light", gallery::GalleryMode::light},
                                                {"dark", gallery::GalleryMode::dark},
                                                {"hc", gallery::GalleryMode::highContrast}};
// English, a long language and a wide-glyph one.
inline constexpr const char* kGalleryLocales[] = {"en", "de", "ja"};

// Puts `root` in the look and language, shows it at `size` and makes it the active window.
inline void showGalleryRoot(QWidget* root, const QString& locale, gallery::GalleryMode mode, QSize size) {
    gallery::GalleryOptions options;
    options.mode = mode;
    options.locale = locale;
    gallery::applyGalleryScope(root, options);
    root->resize(size);
    root->show();
    QApplication::setActiveWindow(root);
    pumpEvents();
}

}  // namespace pebbla::test
