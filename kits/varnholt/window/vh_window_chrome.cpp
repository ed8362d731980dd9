/*
 * Draws the window buttons and makes a frameless window resizable by its edges. The button row
 * reads its state from the native window object: a visibility signal, a state change or a show of
 * the top-level widget leads to a refresh, which sets the row's visibility, the glyph and the
 * labels. Clicks go back to the native object or the top-level widget, and the row changes only
 * when the resulting events arrive. Separately, an application-wide event filter turns pointer
 * positions into edges, a resize cursor and a system resize. Both parts hold their window through
 * a guarded pointer and check it before use.
 */
#include "kits/varnholt/window/vh_window_chrome.h"

#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;

// For a 100 by 80 window and a margin of 6, x from 0 to 5 is the left edge and x from 94 to 99 the
// right one. The horizontal and vertical tests are independent, so a corner such as (2, 78) gives
// left and bottom together.
Qt::Edges vhResizeEdgesAt(QSize size, QPoint pos, int margin, bool maximized) {
    Qt::Edges edges;
    if (maximized || margin <= 0) return edges;
    // Without this check a point left of the window, with a negative x, would pass the left edge
    // test below.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) return edges;
    if (pos.x() < margin) edges |= Qt::LeftEdge;
    if (pos.x() >= size.width() - margin) edges |= Qt::RightEdge;
    if (pos.y() < margin) edges |= Qt::TopEdge;
    if (pos.y() >= size.height() - margin) edges |= Qt::BottomEdge;
    return edges;
}

// ---- VhWindowControlButton ----

namespace {
// The red of a close button under the pointer; white reads on it in every theme.
constexpr BqColor kCloseHover = BqColor::fromRgb24(0xC42B1C);
constexpr BqColor kClosePressed = BqColor::fromRgb24(0x9E2316);

const char* keyOf(VhWindowControlKind kind) {
    switch (kind) {
        case VhWindowControlKind::minimize:
            return "vh-window-minimize";
        case VhWindowControlKind::maximize:
            return "vh-window-maximize";
        case VhWindowControlKind::close:
            return "vh-window-close";
    }
    return "";
}
}  // namespace

VhWindowControlButton::VhWindowControlButton(VhWindowControlKind kind, QWidget* parent)
    : VhInteractive(parent),
      kind_(kind),
      hint_(new TooltipHint(this, {}, std::nullopt, true)),
      fill_(new VhFillAnimation(this)) {
    setObjectName(QString::fromLatin1(keyOf(kind)));
    setFixedSize(28, 28);
    brisquel::BqThemeHub::repaintOnChange(this);
}

// Refresh calls this on every state change or show, so an unchanged value returns before asking
// for a repaint.
void VhWindowControlButton::setShowsRestore(bool restore) {
    if (showsRestore_ == restore) return;
    showsRestore_ = restore;
    update();
}

void VhWindowControlButton::setLabel(const QString& label) {
    setSemanticLabel(label);
    hint_->setMessage(label);
}

// Pressed wins over hovered in choosing the fill. The fill painted is the colour that track
// returns for the chosen target, so even an idle button passes its transparent target through it.
void VhWindowControlButton::paintInteractive(QPainter& p, VhInteractionStates s) {
    const BqPalette palette = BqPalette::of(this);
    const bool hovered = s.testFlag(VhInteractionState::hovered) && !s.testFlag(VhInteractionState::disabled);
    const bool pressed = s.testFlag(VhInteractionState::pressed);
    const bool danger = kind_ == VhWindowControlKind::close && (hovered || pressed);
    BqColor fill = BqColor::transparent();
    if (kind_ == VhWindowControlKind::close) {
        if (pressed)
            fill = kClosePressed;
        else if (hovered)
            fill = kCloseHover;
    } else if (pressed) {
        fill = palette.pressedOverlay();
    } else if (hovered) {
        fill = palette.hoverOverlay();
    }
    // The 28 pixel button leaves 2 pixels on each side, which gives a 24 pixel circle centred on
    // (14, 14).
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_->track(fill).toQColor());
    p.drawEllipse(box);

    // The ink follows the same pressed or hovered test as the red fill, so the white glyph appears
    // only with a red target.
    const QColor ink = danger ? QColor(Qt::white) : palette.icon.toQColor();
    p.setPen(QPen(ink, palette.highContrast ? 1.5 : 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    constexpr double h = 4.5;  // half the glyph's side
    switch (kind_) {
        case VhWindowControlKind::minimize:
            // With the centre at 14 the line runs from x 9.5 to 18.5 at y 14.5. The half pixel
            // offset lets a pen 1 wide cover exactly one pixel row instead of blurring over two.
            p.drawLine(QPointF(c.x() - h, c.y() + 0.5), QPointF(c.x() + h, c.y() + 0.5));
            break;
        case VhWindowControlKind::maximize:
            if (showsRestore_) {
                // The front square spans 9.5 to 16.5 across and 11.5 to 18.5 down. The open line
                // after it starts on that square's top edge at (11.5, 11.5), goes round by (18.5,
                // 9.5) and ends on its right edge at (16.5, 16.5), so only the uncovered part of
                // the back square is drawn.
                p.drawRect(QRectF(c.x() - h, c.y() - h + 2, 2 * h - 2, 2 * h - 2));
                p.drawPolyline(
                    QPolygonF({QPointF(c.x() - h + 2, c.y() - h + 2), QPointF(c.x() - h + 2, c.y() - h),
                               QPointF(c.x() + h, c.y() - h), QPointF(c.x() + h, c.y() + h - 2),
                               QPointF(c.x() + h - 2, c.y() + h - 2)}));
            } else {
                p.drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
            }
            break;
        case VhWindowControlKind::close:
            p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
            p.drawLine(QPointF(c.x() + h, c.y() - h), QPointF(c.x() - h, c.y() + h));
            break;
    }
    if (s.testFlag(VhInteractionState::focused)) paintFocusRing(p, box, box.height() / 2, palette);
}

// ---- VhWindowControls ----

VhWindowControls::VhWindowControls(VhWidgetNativeWindow* native, QWidget* parent)
    : QWidget(parent),
      native_(native),
      minimize_(new VhWindowControlButton(VhWindowControlKind::minimize, this)),
      maximize_(new VhWindowControlButton(VhWindowControlKind::maximize, this)),
      close_(new VhWindowControlButton(VhWindowControlKind::close, this)) {
    setObjectName(QStringLiteral("vh-window-controls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (auto* button : {minimize_, maximize_, close_}) row->addWidget(button);

    minimize_->setOnPressed([this] {
        // The top-level widget is looked up at each click, so the button still acts on the right
        // window after the row is reparented.
        if (QWidget* top = window()) top->showMinimized();
    });
    maximize_->setOnPressed([this] {
        if (!native_) return;
        if (native_->isMaximized()) {
            native_->unmaximize();
        } else {
            native_->maximize();
        }
    });
    // A close request like the window manager's, so the held close and the close guards decide.
    close_->setOnPressed([this] {
        if (QWidget* top = window()) top->close();
    });
    if (native_) {
        connect(
            native_, &VhWidgetNativeWindow::controlButtonsVisibleChanged, this,
            runtime::guarded(runtime::area::varnholt, u"window controls visibility", [this] { refresh(); }));
        if (QWidget* top = native_->widget()) top->installEventFilter(this);
    }
    retranslate();
    refresh();
}

VhWindowControlButton* VhWindowControls::button(VhWindowControlKind kind) const {
    switch (kind) {
        case VhWindowControlKind::minimize:
            return minimize_;
        case VhWindowControlKind::maximize:
            return maximize_;
        case VhWindowControlKind::close:
            return close_;
    }
    return nullptr;
}

bool VhWindowControls::event(QEvent* event) {
    // The texts are looked up through this widget, so they are read again after a new parent as
    // well as after a language change.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) retranslate();
    return QWidget::event(event);
}

bool VhWindowControls::eventFilter(QObject* watched, QEvent* event) {
    // The window's flags and state decide what the row shows: frameless or not, maximised or not.
    if (native_ && watched == native_->widget() &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)) {
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void VhWindowControls::retranslate() {
    const auto& texts = l10n::VarnholtLocalizations::of(this);
    minimize_->setLabel(texts.menuMinimize());
    // The label depends on the window state as well as the language, which is why refresh ends by
    // calling this method.
    const bool maximized = native_ && native_->isMaximized();
    maximize_->setLabel(maximized ? texts.windowRestore() : texts.windowMaximize());
    close_->setLabel(texts.close());
}

void VhWindowControls::refresh() {
    // A native window that is gone counts as not frameless, so the row hides, and the short
    // circuit on the next line keeps the null pointer from being used.
    const bool frameless = native_ && native_->titleBarStyle() == VhTitleBarStyle::hidden;
    setVisible(frameless && native_->controlButtonsVisible());
    maximize_->setShowsRestore(native_ && native_->isMaximized());
    retranslate();
}

// ---- VhEdgeResizer ----

VhEdgeResizer::VhEdgeResizer(QWidget* window) : QObject(window), window_(window) {
    // Children cover the window's edges, so the margin is watched for every widget of the window.
    qApp->installEventFilter(this);
}

VhEdgeResizer::~VhEdgeResizer() {
    // The override cursor belongs to the whole application, so one left behind would outlast this
    // object.
    showCursorFor({});
    if (qApp) qApp->removeEventFilter(this);
}

// Evaluated for each mouse event that gets that far, so a change of flags or state needs no
// notification here.
bool VhEdgeResizer::active() const {
    return window_ && window_->windowFlags().testFlag(Qt::FramelessWindowHint) && !window_->isMaximized() &&
           !window_->isFullScreen();
}

// Keeps at most one entry of its own on the application's cursor stack. Going from the left edge
// to the top left corner pushes the horizontal cursor and then changes it in place, so a single
// restore on leaving the margin is enough.
void VhEdgeResizer::showCursorFor(Qt::Edges edges) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right share the diagonal that falls to the right; the other two
        // corners use the rising one.
        const bool falling = (edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
                             (edges & Qt::RightEdge && edges & Qt::BottomEdge);
        shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    } else if (horizontal) {
        shape = Qt::SizeHorCursor;
    } else if (vertical) {
        shape = Qt::SizeVerCursor;
    }
    if (shape == Qt::ArrowCursor) {
        if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
        return;
    }
    if (cursorOverridden_) {
        QGuiApplication::changeOverrideCursor(shape);
    } else {
        QGuiApplication::setOverrideCursor(shape);
        cursorOverridden_ = true;
    }
}

bool VhEdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // The filter sees the events of the whole application, so the other types are dropped before
    // any cast or geometry work.
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window_ || widget->window() != window_) return false;
    if (type == QEvent::Leave) {
        // Moving between child widgets also sends leave events; only the window's own means the
        // pointer is gone.
        if (widget == window_) showCursorFor({});
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() & ~Qt::LeftButton) return false;
    const Qt::Edges edges =
        active() ? vhResizeEdgesAt(window_->size(), window_->mapFromGlobal(mouse->globalPosition().toPoint()),
                                   kMargin, false)
                 : Qt::Edges();
    if (type == QEvent::MouseMove) {
        // While the left button is held the cursor stays as it is, so a drag begun inside the
        // content does not flicker when it crosses the margin.
        if (!(mouse->buttons() & Qt::LeftButton)) showCursorFor(edges);
        return false;
    }
    if (edges == Qt::Edges() || mouse->button() != Qt::LeftButton) return false;
    QWindow* handle = window_->windowHandle();
    // When the platform refuses the resize, the press goes on to the widget under the pointer as
    // an ordinary click.
    if (!handle || !handle->startSystemResize(edges)) return false;
    // The cursor is given back now because the moves and the release of this drag may never reach
    // the application.
    showCursorFor({});
    return true;  // the window manager owns this drag now
}

}  // namespace pebbla::varnholt
