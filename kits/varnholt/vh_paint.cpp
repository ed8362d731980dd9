/*
 * Draws rounded shapes, focus rings and single text lines, and measures text with the font of the
 * same style. The fill, stroke and text helpers return early on empty input and otherwise save and
 * restore the painter, so the caller's pen, brush, font and clip survive. The focus ring is a
 * stroke in the palette's colour and width.
 */
#include "kits/varnholt/vh_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pebbla::varnholt {

using brisquel::BqColor;

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Both points are control points that pull the curve; it starts at (0, 0) implicitly and must
    // end at (1, 1).
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

namespace vhpaint {

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const BqColor& color) {
    if (color.a <= 0 || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const BqColor& color, double width) {
    if (color.a <= 0 || width <= 0 || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.toQColor(), width));
    painter.setBrush(Qt::NoBrush);
    const double h = width / 2;
    // The pen straddles its path: with width 2, a rect from 0 to 100 is drawn along 1 to 99, and
    // the left stroke covers 0 to 2.
    painter.drawRoundedRect(rect.adjusted(h, h, -h, -h), radius, radius);
    painter.restore();
}

void focusRing(QPainter& painter, const QWidget* place, const QRectF& rect, double radius) {
    const brisquel::BqFocusRing ring =
        brisquel::BqPalette::focusRingDecoration(place, brisquel::BqCornerRadii::all(radius));
    strokeRounded(painter, rect, radius, ring.color, ring.width);
}

void text(QPainter& painter, const QRectF& rect, const QString& value, const brisquel::BqTextStyle& style,
          Qt::Alignment align) {
    if (value.isEmpty() || rect.width() <= 0) return;
    painter.save();
    painter.setFont(style.font);
    painter.setPen(style.color.toQColor());
    const QFontMetricsF metrics(style.font);
    const QString shown = style.ellipsis ? metrics.elidedText(value, Qt::ElideRight, rect.width()) : value;
    // Text without an ellipsis may be wider than the rect and is cut here; intersecting keeps the
    // caller's clip in force.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, int(align | Qt::TextSingleLine), shown);
    painter.restore();
}

double textWidth(const QString& value, const brisquel::BqTextStyle& style) {
    return QFontMetricsF(style.font).horizontalAdvance(value);
}

double lineHeight(const brisquel::BqTextStyle& style) {
    // One line of "Ag" is as tall as the font's line: ascent, descent and leading.
    return QFontMetricsF(style.font).height();
}

}  // namespace vhpaint

}  // namespace pebbla::varnholt
