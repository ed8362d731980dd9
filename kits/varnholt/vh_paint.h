#pragma once

#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QEasingCurve>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace pebbla::varnholt {

// The kit's one height scale for controls that share a row (toolbars, form rows, dialog footers):
// buttons, selects, text and search fields are kVhRowHeight tall, so their edges and text lines meet;
// icon buttons and chips are kVhCompactHeight and sit centred in such a row (their layouts centre them).
inline constexpr int kVhRowHeight = 32;
inline constexpr int kVhCompactHeight = 28;

// A cubic timing curve through (0, 0), (x1, y1), (x2, y2) and (1, 1).
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);

// Small drawing steps shared by the panes, rows and inputs of the kit.
namespace vhpaint {
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const brisquel::BqColor& color);
// A border drawn inside `rect` (inset by half its width so it is not clipped).
void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const brisquel::BqColor& color,
                   double width);
// The keyboard focus ring of the palette around `rect`.
void focusRing(QPainter& painter, const QWidget* place, const QRectF& rect, double radius);
// One line of text, cut with an ellipsis when the style asks for it, vertically centred in `rect`.
void text(QPainter& painter, const QRectF& rect, const QString& text, const brisquel::BqTextStyle& style,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Width of one line of text in the style.
double textWidth(const QString& text, const brisquel::BqTextStyle& style);
// Height of one laid-out line of "Ag" in the style.
double lineHeight(const brisquel::BqTextStyle& style);
}  // namespace vhpaint

}  // namespace pebbla::varnholt
