/*
 * Draws and measures scroll bars itself and leaves the other controls to Fusion. Geometry has a
 * single source, subControlRect(): hit testing and painting both ask it for the thumb, so what is
 * drawn and what can be grabbed agree. applyThemeToApplication() installs the style and then hands
 * the theme's palette and font to the application.
 */
#include "kits/brisquel/theme/bq_style.h"

#include "kits/brisquel/scope/bq_scope.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace pebbla::brisquel {

namespace {
constexpr int kThumbThickness = 8;
constexpr int kCrossMargin = 2;
// Half of kThumbThickness, which makes the thumb's ends full half circles.
constexpr int kThumbRadius = 4;
constexpr int kMinimumThumbLength = 24;

BqScrollBarLook scrollLookFor(const QWidget* widget) {
    const BqTheme theme = BqScope::themeOf(widget);
    BqScrollBarLook look = theme.scrollBar;
    // A theme built without the kit's builder carries a default look; colour it from the palette.
    look.thumb = BqPalette::of(widget).mutedText.withAlpha(0.4);
    return look;
}
}  // namespace

// The proxy takes ownership of the Fusion style it wraps.
BqProxyStyle::BqProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int BqProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            // 8 + 2 * 2 = 12 px across; drawComplexControl() takes the margins off again and
            // paints 8.
            return kThumbThickness + 2 * kCrossMargin;
        case PM_ScrollBarSliderMin:
            return kMinimumThumbLength;
        case PM_ScrollView_ScrollBarOverlap:
            // No overlap means a scroll area gives the bar its own strip beside the content.
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int BqProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return 600;
        case SH_ScrollBar_Transient:
            // Non-transient bars stay visible instead of fading out after scrolling.
            return 0;
        case SH_ScrollBar_ContextMenu:
            return 0;
        case SH_ScrollBar_LeftClickAbsolutePosition:
            // A left click beside the thumb scrolls by a page; it does not jump to the clicked
            // place.
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect BqProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const int range = bar->maximum - bar->minimum;
    // With nothing to scroll (range 0) the thumb fills the whole groove and both page areas are
    // empty.
    int thumbLength = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        // The thumb's share of the groove is page / (range + page). Length 200, range 300 and page
        // 100 give 100 * 200 / 400 = 50. With range 9900 the share is 2, raised to 24. The product
        // is taken in 64 bits because page steps and lengths can both be large.
        thumbLength =
            static_cast<int>(std::max<qint64>(kMinimumThumbLength, (page * length) / (range + page)));
        // In a groove shorter than 24 px the minimum would stick out, and the travel length -
        // thumbLength would turn negative.
        thumbLength = std::min(thumbLength, length);
    }
    // The thumb travels over the groove less its own length: in the example above, position 150 of
    // 0 to 300 lands at 75 of 150. The page areas are then 0 to 75 and 125 to 200.
    const int thumbStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                   length - thumbLength, bar->upsideDown);
    auto along = [&](int start, int len) {
        return horizontal ? QRect(r.x() + start, r.y(), len, r.height())
                          : QRect(r.x(), r.y() + start, r.width(), len);
    };
    switch (sub) {
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSlider:
            return along(thumbStart, thumbLength);
        case SC_ScrollBarSubPage:
            return along(0, thumbStart);
        case SC_ScrollBarAddPage:
            return along(thumbStart + thumbLength, length - thumbStart - thumbLength);
        default:
            return {};  // no arrow buttons
    }
}

QStyle::SubControl BqProxyStyle::hitTestComplexControl(ComplexControl control,
                                                       const QStyleOptionComplex* option, const QPoint& pos,
                                                       const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // The three rectangles tile the groove without overlap, so the order of the tests does not
    // affect the result.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
    }
    return SC_None;
}

void BqProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A bar with nothing to scroll paints nothing at all, though it keeps its space.
    if (!bar || bar->maximum <= bar->minimum) return;
    const BqScrollBarLook look = scrollLookFor(widget);
    QRectF thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    if (bar->orientation == Qt::Horizontal) {
        // Trims across the bar only; the length stays that of the hit-test rectangle.
        thumb.adjust(0, kCrossMargin, 0, -kCrossMargin);
    } else {
        thumb.adjust(kCrossMargin, 0, -kCrossMargin, 0);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(look.thumb.toQColor());
    painter->drawRoundedRect(thumb, kThumbRadius, kThumbRadius);
    painter->restore();
}

void applyThemeToApplication(QApplication& app, const BqTheme& theme) {
    // Installed once and kept on later theme changes; the application owns the style. The palette
    // follows it, so the theme's colours are the ones set last.
    if (!qobject_cast<BqProxyStyle*>(app.style())) app.setStyle(new BqProxyStyle);
    app.setPalette(theme.qtPalette());
    if (!theme.textStyles.empty()) app.setFont(theme.textStyle(BqTextRole::bodyLarge).font);
}

}  // namespace pebbla::brisquel
