#pragma once

#include "kits/brisquel/theme/bq_theme.h"

#include <QProxyStyle>

class QApplication;

namespace pebbla::brisquel {

// The application style for the few stock Qt widgets the kit keeps (text edits, scroll areas): thin
// always-visible scroll bars with a rounded thumb in the palette's muted text, no arrow buttons, and
// tooltips after a 600 ms hover. Colours come from the kit scope of the widget being drawn.
class BqProxyStyle : public QProxyStyle {
    Q_OBJECT
  public:
    BqProxyStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

// Installs the style and the theme's palette application-wide (the root of every window).
void applyThemeToApplication(QApplication& app, const BqTheme& theme);

}  // namespace pebbla::brisquel
