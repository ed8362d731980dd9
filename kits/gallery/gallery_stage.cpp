/*
 * Renders single gallery entries: each gets its own off-screen window, themed first, then filled,
 * shown, put into its states and grabbed. applyGalleryScope has to come before an entry's build
 * callback, which reads fonts and colours from the scope, and the settle callback has to come
 * after the window is shown and active. stateRow supplies both callbacks for the common case of
 * one control in five states, linking them through a property on each control. The keyboard mode
 * is one instance shared by all entries, so it is reset for each.
 */
#include "kits/gallery/gallery_stage.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace pebbla::gallery {

using brisquel::BqBrightness;
using brisquel::BqTheme;
namespace ThemeBuilder = brisquel::ThemeBuilder;

QString memberName(GalleryMode mode) {
    switch (mode) {
        case GalleryMode::light:
            return QStringLiteral("light");
        case GalleryMode::dark:
            return QStringLiteral("dark");
        case GalleryMode::highContrast:
            return QStringLiteral("highContrast");
    }
    return {};
}

// Parses by comparing with memberName, so both directions share one spelling. The match is
// case-sensitive: "Dark" gives nullopt. A new mode has to be added to this list as well.
std::optional<GalleryMode> galleryModeFromName(QStringView name) {
    for (const auto mode : {GalleryMode::light, GalleryMode::dark, GalleryMode::highContrast}) {
        if (memberName(mode) == name) return mode;
    }
    return std::nullopt;
}

std::optional<GalleryKit> galleryKitFromName(QStringView name) {
    if (name == u"brisquel") return GalleryKit::brisquel;
    if (name == u"varnholt") return GalleryKit::varnholt;
    if (name == u"all") return GalleryKit::all;
    return std::nullopt;
}

QString memberName(GalleryState state) {
    switch (state) {
        case GalleryState::rest:
            return QStringLiteral("rest");
        case GalleryState::hover:
            return QStringLiteral("hover");
        case GalleryState::pressed:
            return QStringLiteral("pressed");
        case GalleryState::focused:
            return QStringLiteral("focused");
        case GalleryState::disabled:
            return QStringLiteral("disabled");
    }
    return {};
}

void applyGalleryScope(QWidget* root, const GalleryOptions& options) {
    brisquel::BqFonts::ensureLoaded();
    const brisquel::BqFontFamily family = brisquel::BqFontFamily::notoSans;
    BqTheme theme;
    if (options.mode == GalleryMode::highContrast) {
        // High contrast has its own theme, so options.variant has no effect in this mode.
        theme = ThemeBuilder::buildHighContrastTheme(family);
    } else {
        const BqBrightness brightness =
            options.mode == GalleryMode::dark ? BqBrightness::dark : BqBrightness::light;
        theme = ThemeBuilder::buildTheme(brightness, family,
                                         ThemeBuilder::paletteFor(brightness, options.variant));
    }
    auto& scope = brisquel::BqScopeProvider::on(root);
    scope.setTheme(theme);
    scope.setSettings(brisquel::BqSettings::forApplication(family));
    scope.setMedia(brisquel::BqMediaFlags{options.mode == GalleryMode::highContrast, options.still});
    root->setPalette(theme.qtPalette());
    root->setAutoFillBackground(true);
    l10n::LocalizationScope::install(root, l10n::AppLocale(options.locale));
}

namespace {

void settleEvents() {
    // Handling one event may post others (a show leads to layout and paint), so one pass may not
    // be enough. The fixed count also ends the wait when a running animation keeps posting events.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
    }
}

}  // namespace

QImage renderEntry(const GalleryEntry& entry, const GalleryOptions& options) {
    auto stage = std::make_unique<QWidget>();
    stage->setObjectName(QStringLiteral("gallery-stage"));
    // Must be set before show(): the stage then gets its layout and show events without appearing
    // on a screen.
    stage->setAttribute(Qt::WA_DontShowOnScreen);
    applyGalleryScope(stage.get(), options);
    stage->resize(entry.size);
    if (entry.build) entry.build(stage.get());
    stage->show();
    QApplication::setActiveWindow(stage.get());
    settleEvents();
    // An earlier entry's focused control may have left the mode on; without this reset, the result
    // would depend on the order of the entries.
    varnholt::VhKeyboardMode::instance().setActive(false);
    if (entry.settle) entry.settle(stage.get());
    settleEvents();
    // grab() paints the stage and the child widgets inside it; a separate top-level window would
    // not be in the picture.
    QImage picture = stage->grab().toImage();
    // Overlays close with their window, as the app's windows do.
    stage->close();
    stage.reset();
    settleEvents();
    // processEvents leaves deleteLater() objects alone, and no event loop may be running yet, so
    // they are deleted here instead of piling up from entry to entry.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return picture;
}

void showState(QWidget* control, GalleryState state) {
    if (!control) return;
    const QPointF centre = QRectF(control->rect()).center();
    switch (state) {
        case GalleryState::rest:
        case GalleryState::disabled:
            return;
        case GalleryState::hover: {
            QEnterEvent enter(centre, control->mapTo(control->window(), centre),
                              control->mapToGlobal(centre));
            QApplication::sendEvent(control, &enter);
            return;
        }
        case GalleryState::pressed: {
            QEnterEvent enter(centre, control->mapTo(control->window(), centre),
                              control->mapToGlobal(centre));
            QApplication::sendEvent(control, &enter);
            QMouseEvent press(QEvent::MouseButtonPress, centre, control->mapTo(control->window(), centre),
                              control->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            // No release follows, so the control is still held down when the stage is grabbed.
            QApplication::sendEvent(control, &press);
            return;
        }
        case GalleryState::focused:
            // Switched on before the focus moves, so that a focus handler asking for the mode
            // already sees it active.
            varnholt::VhKeyboardMode::instance().setActive(true);
            control->setFocus(Qt::TabFocusReason);
            return;
    }
}

GalleryEntry stateRow(QString caption, std::function<QWidget*(QWidget* parent, bool enabled)> make,
                      int height, int cellWidth) {
    static const GalleryState states[] = {GalleryState::rest, GalleryState::hover, GalleryState::pressed,
                                          GalleryState::focused, GalleryState::disabled};
    GalleryEntry entry;
    entry.caption = std::move(caption);
    // Five cells, four gaps between them and two side margins: with the defaults 200 * 5 + 16 * 6
    // = 1096 wide and 64 + 40 = 104 high. The extra 40 holds the top and bottom margins, the
    // state's name and the spacing below it.
    entry.size = QSize(cellWidth * 5 + 16 * 6, height + 40);
    // Runs after stateRow has returned, so make is captured by value; states is static and needs
    // no capture.
    entry.build = [make](QWidget* stage) {
        auto* row = new QHBoxLayout(stage);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        const brisquel::BqTextStyle style = brisquel::BqTypography::caption12(stage);
        for (const GalleryState state : states) {
            auto* cell = new QWidget(stage);
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            auto* name = new QLabel(memberName(state), cell);
            name->setTextFormat(Qt::PlainText);
            name->setFont(style.font);
            QPalette pal = name->palette();
            pal.setColor(QPalette::WindowText, style.color.toQColor());
            name->setPalette(pal);
            column->addWidget(name);
            QWidget* control = make(cell, state != GalleryState::disabled);
            // The mark by which settle finds the control again. make must return a widget, not
            // null.
            control->setProperty("galleryState", int(state));
            column->addWidget(control, 0, Qt::AlignLeft | Qt::AlignTop);
            column->addStretch(1);
            row->addWidget(cell, 1);
        }
    };
    entry.settle = [](QWidget* stage) {
        // Focus last: a press or hover elsewhere would not take it away.
        for (const GalleryState state : states) {
            for (QWidget* w : stage->findChildren<QWidget*>()) {
                const QVariant v = w->property("galleryState");
                // isValid() matters because an unmarked widget's property converts to 0, the same
                // number as rest.
                if (v.isValid() && v.toInt() == int(state)) showState(w, state);
            }
        }
    };
    return entry;
}

}  // namespace pebbla::gallery
