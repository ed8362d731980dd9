#pragma once

#include "kits/brisquel/theme/bq_theme.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pebbla::gallery {

enum class GalleryMode { light, dark, highContrast };
QString memberName(GalleryMode mode);
std::optional<GalleryMode> galleryModeFromName(QStringView name);

// Which kit's pictures a sheet shows.
enum class GalleryKit { brisquel, varnholt, all };
std::optional<GalleryKit> galleryKitFromName(QStringView name);

struct GalleryOptions {
    brisquel::BqThemeVariant variant = brisquel::BqThemeVariant::standard;
    GalleryMode mode = GalleryMode::light;
    // A catalogue locale ("en", "de", "ja", ...); the gallery's own sample texts exist in en, de and ja.
    QString locale = QStringLiteral("en");
    // The window behind the overlays and layouts (dialogs, toasts, menus, the split layout); a short
    // one shows how they scroll and shrink.
    QSize size{720, 460};
    GalleryKit kit = GalleryKit::all;
    // Only the entries whose caption contains one of these texts, separated by "|" (any case); empty: all.
    QString only;
    // Switches animations off, so every run gives the same picture.
    bool still = true;
};

// Puts the theme, the kit settings, the media flags and the catalogues of `options` on `root`.
void applyGalleryScope(QWidget* root, const GalleryOptions& options);

// One picture: a top-level stage of `size` in the gallery's scope. `build` fills it before it is shown;
// `settle` runs once it is shown and active (hover, press and focus states, overlays).
struct GalleryEntry {
    QString caption;
    QSize size;
    std::function<void(QWidget* stage)> build;
    std::function<void(QWidget* stage)> settle;
};

// Builds the entry's stage, shows it offscreen, lets it settle and grabs it.
QImage renderEntry(const GalleryEntry& entry, const GalleryOptions& options);

// The interaction states a state row shows, in this order.
enum class GalleryState { rest, hover, pressed, focused, disabled };
QString memberName(GalleryState state);
// Puts a control into a state the way the pointer and the keyboard would (the stage must be shown).
void showState(QWidget* control, GalleryState state);
// An entry with one control per state, side by side under the state's name. `make` builds a control
// into `parent`; `enabled` false asks for the disabled form.
GalleryEntry stateRow(QString caption, std::function<QWidget*(QWidget* parent, bool enabled)> make,
                      int height = 64, int cellWidth = 200);

}  // namespace pebbla::gallery
