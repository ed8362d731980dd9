#pragma once

#include "kits/varnholt/controls/vh_interactive.h"

#include <QPointer>
#include <QWidget>

class QWindow;

namespace pebbla::varnholt {

class TooltipHint;
class VhFillAnimation;
class VhWidgetNativeWindow;

enum class VhWindowControlKind { minimize, maximize, close };

// Which edges of a window of `size` a point lies on, within `margin` pixels; none for a maximised
// window (it has no edge to drag).
Qt::Edges vhResizeEdgesAt(QSize size, QPoint pos, int margin, bool maximized);

// One of the window's own control buttons, drawn in the kit palette: a thin glyph on a round hover fill;
// the close button turns red under the pointer, as desktop users expect.
class VhWindowControlButton : public VhInteractive {
    Q_OBJECT
  public:
    VhWindowControlButton(VhWindowControlKind kind, QWidget* parent = nullptr);

    VhWindowControlKind kind() const { return kind_; }
    // Maximise shows the restore glyph and label while the window is maximised.
    void setShowsRestore(bool restore);
    void setLabel(const QString& label);

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    VhWindowControlKind kind_;
    bool showsRestore_ = false;
    TooltipHint* hint_;
    VhFillAnimation* fill_;
};

// The minimise, maximise/restore and close buttons of a window whose title bar is hidden (the Linux form
// of the hidden title bar). Close goes through the window's close request, so the close guards run.
// The row shows only while the native window is frameless and its control buttons are visible.
class VhWindowControls : public QWidget {
    Q_OBJECT
  public:
    explicit VhWindowControls(VhWidgetNativeWindow* native, QWidget* parent = nullptr);

    VhWindowControlButton* button(VhWindowControlKind kind) const;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void retranslate();
    void refresh();

    QPointer<VhWidgetNativeWindow> native_;
    VhWindowControlButton* minimize_;
    VhWindowControlButton* maximize_;
    VhWindowControlButton* close_;
};

// The invisible edge margin of a frameless window: the pointer shows a resize cursor over it and a press
// there hands the resize to the window manager, which keeps its snapping and tiling.
class VhEdgeResizer : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMargin = 6;
    explicit VhEdgeResizer(QWidget* window);
    ~VhEdgeResizer() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool active() const;
    void showCursorFor(Qt::Edges edges);

    QPointer<QWidget> window_;
    bool cursorOverridden_ = false;
};

}  // namespace pebbla::varnholt
