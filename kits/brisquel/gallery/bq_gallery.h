#pragma once

#include "kits/brisquel/bq_theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace pebbla::brisquel {

enum class BqGalleryMode { light, dark, highContrast };
QString memberName(BqGalleryMode mode);
std::optional<BqGalleryMode> galleryModeFromName(QStringView name);

// A page that shows every basic control of the kit in one variant and mode, for a developer's eye and
// for the review pictures. `still` switches animations off so a picture is the same on every run.
QWidget* buildGallery(BqThemeVariant variant, BqGalleryMode mode, bool still, QWidget* parent = nullptr);

// Renders the page offscreen into a PNG file; false when the file cannot be written.
bool renderGalleryPng(BqThemeVariant variant, BqGalleryMode mode, const QString& path);

}  // namespace pebbla::brisquel
