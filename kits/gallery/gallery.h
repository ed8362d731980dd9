#pragma once

#include "kits/gallery/gallery_stage.h"
#include "kits/gallery/gallery_texts.h"

#include <QImage>
#include <QString>

#include <vector>

namespace pebbla::gallery {

// Every control of the component kit, and of the desktop kit, each in the states and overlays it has.
std::vector<GalleryEntry> brisquelEntries(const GalleryTexts& texts);
std::vector<GalleryEntry> varnholtEntries(const GalleryTexts& texts, QSize window);
// The entries of the kits that `options` asks for, in sheet order.
std::vector<GalleryEntry> galleryEntries(const GalleryOptions& options);

// One sheet: a heading line, then every entry's caption and picture, laid out in columns that fill the
// sheet's width.
QImage renderGallerySheet(const GalleryOptions& options);
// Renders the sheet into a PNG file; false when the file cannot be written.
bool renderGalleryPng(const GalleryOptions& options, const QString& path);

}  // namespace pebbla::gallery
