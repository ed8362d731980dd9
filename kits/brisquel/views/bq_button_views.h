#pragma once

#include "kits/brisquel/controls/bq_interactive.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace pebbla::brisquel {

// The option tile and the icon button drawn apart from their widgets, in the way of the toggle views:
// a view paints one visual into a rectangle from its input states and a plain style read from the
// palette once per theme change; the widget that handles input owns it and paints its focus ring.

struct BqOptionTileStyle {
    BqColor fill;
    BqColor ink;
    BqColor selectedFill;
    BqColor selectedInk;
    // The trailing icon of an unselected tile.
    BqColor icon;
    // Share of the ink laid over the tile while hovered, pressed or focused.
    double hoverOverlay;
    double pressedOverlay;
    double focusOverlay;
    // Laid over the whole tile while it cannot be pressed.
    BqColor disabledVeil;
    static BqOptionTileStyle of(const BqPalette& palette);
};

// A full-width rounded tile of a label (semi-bold when selected) and an optional trailing icon.
class BqOptionTileView {
  public:
    static constexpr double kRadius = 10;
    static constexpr double kIconSize = 20;
    static constexpr double kIconGap = 12;

    // `owner` is the place the icon is drawn for (its pixel ratio and icon settings).
    explicit BqOptionTileView(const QWidget* owner) : owner_(owner) {}

    void paint(QPainter& painter, const QRectF& rect, BqInteractionStates states, bool selected,
               const QString& label, const std::optional<BqIcons>& icon, double padding, BqTextStyle text,
               Qt::LayoutDirection direction, const BqOptionTileStyle& style) const;

  private:
    const QWidget* owner_;
};

struct BqIconButtonStyle {
    BqColor fill;
    BqColor ink;
    BqColor hoverOverlay;
    BqColor pressedOverlay;
    // Share of the ink's opacity kept while the button cannot be pressed.
    double disabledInk;
    static BqIconButtonStyle of(const BqPalette& palette);
};

// A rounded square with the icon at 60 % of its side.
class BqIconButtonView {
  public:
    static constexpr double kRadius = 12;

    explicit BqIconButtonView(const QWidget* owner) : owner_(owner) {}

    void paint(QPainter& painter, const QRectF& rect, BqInteractionStates states, BqIcons icon,
               const BqIconButtonStyle& style) const;

  private:
    const QWidget* owner_;
};

}  // namespace pebbla::brisquel
