/*
 * Sizes a vertical scroll area from its content: the height it asks for is the content's own
 * height at the given width, cut at maxHeight_. A filter on the content answers its layout
 * requests with updateGeometry(), which makes the parent layout ask for that height again.
 */
#include "board/dialogs/bounded_scroll_area.h"

#include "kits/varnholt/panels/vh_panels.h"

#include <QEvent>

#include <algorithm>

namespace pebbla::board {

BoundedScrollArea::BoundedScrollArea(int maxHeight, QWidget* parent)
    : QScrollArea(parent), maxHeight_(maxHeight) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    varnholt::applyKitScrollBehaviour(this);
    viewport()->setAutoFillBackground(false);
}

void BoundedScrollArea::setContent(QWidget* content) {
    setWidget(content);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    updateGeometry();
}

int BoundedScrollArea::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const int needed =
        content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    // With a limit of 240, content that needs 100 gives 100 and content that needs 300 gives 240.
    // The lower bound turns the -1 of an invalid size hint into 0.
    return std::clamp(needed, 0, maxHeight_);
}

QSize BoundedScrollArea::sizeHint() const {
    const QWidget* content = widget();
    const int width = content ? content->sizeHint().width() : 0;
    // The current width decides the height, since wrapped content gets taller as it narrows; the
    // content's own width stands in only while this width is 0.
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize BoundedScrollArea::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool BoundedScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // Rows came or went: the list asks its parent layout again for its height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace pebbla::board
