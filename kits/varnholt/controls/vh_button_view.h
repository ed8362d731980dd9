#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_button_look.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace pebbla::varnholt {

class VhFillAnimation;

// A text button drawn apart from its widget, in the way of the component kit's views: the look's fill
// (easing over 120 ms to each new state), its border, the label cut with an ellipsis after an optional
// 16 px icon, the disabled fade and the focus ring. The look (buttonLook) is the style, read from the
// palette; the widget that handles input owns the view.
class VhButtonView {
  public:
    // Space between the icon and the label, and around the content.
    static constexpr double kIconGap = 6;
    static constexpr double kPadding = 12;
    static constexpr double kRadius = 6;

    // `owner` repaints while the fill eases and places the icon in its scope.
    explicit VhButtonView(QWidget* owner);

    // `accentFill`: the look is the primary (accent) one, on which the accent focus ring needs an inner
    // ring of the background to stay visible.
    void paint(QPainter& painter, const QRectF& box, const QString& label,
               std::optional<brisquel::BqIcons> icon, const brisquel::BqTextStyle& text,
               VhInteractionStates states, const VhButtonLook& look, bool accentFill,
               const brisquel::BqPalette& palette) const;

  private:
    QWidget* owner_;
    VhFillAnimation* fill_;
};

}  // namespace pebbla::varnholt
