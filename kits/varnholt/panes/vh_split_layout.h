#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pebbla::brisquel {
class BqAnimationController;
}

namespace pebbla::varnholt {

// The strip between two panes that the user drags to resize them. It reports the horizontal movement
// since the last report; the pane decides what the movement means.
class VhResizeHandle : public QWidget {
    Q_OBJECT
  public:
    explicit VhResizeHandle(QWidget* parent = nullptr);

    void setOnDragStart(std::function<void()> callback) { onDragStart_ = std::move(callback); }
    void setOnDragUpdate(std::function<void(double dx)> callback) { onDragUpdate_ = std::move(callback); }
    void setOnDragEnd(std::function<void()> callback) { onDragEnd_ = std::move(callback); }

    bool isDragging() const { return dragging_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::function<void()> onDragStart_;
    std::function<void(double dx)> onDragUpdate_;
    std::function<void()> onDragEnd_;
    void finish();

    bool dragging_ = false;
    double lastX_ = 0;
};

// What the shell wants of the three-pane layout: widths it stored and which side panes are shown.
struct VhSplitSettings {
    double sidebarWidth = 260;
    double inspectorWidth = 480;
    bool sidebarVisible = true;
    bool inspectorVisible = true;
    double contentMinWidth = 360;
    // The layout width from which the inspector may show at all.
    double inspectorMinLayoutWidth = 0;
};

// Pane widths for one layout pass: the wanted widths held to their ranges, then the inspector and
// after it the sidebar give way (down to their minimums) until the content has its minimum width.
struct VhPaneWidths {
    double sidebar = 0;
    double inspector = 0;
};
VhPaneWidths splitPaneWidths(double available, double sidebarWanted, double inspectorWanted,
                             double sidebarFraction, double inspectorFraction, double contentMinWidth);

// The main window's three panes: sidebar, content and an optional inspector, with dividers the user
// drags to resize the side panes or, dragged narrow enough, to collapse them. The shell owns the widths
// and flags: it hands them in with setSettings() and stores what the callbacks report.
class VhSplitLayout : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kSidebarMin = 200;
    static constexpr double kSidebarMax = 480;
    static constexpr double kInspectorMin = 280;
    static constexpr double kInspectorMax = 480;
    // A drag this far below a pane's minimum collapses it.
    static constexpr double kCollapseSlack = 48;
    static constexpr int kHandleWidth = 8;

    // `inspector` may be null: the layout then has no inspector at all. The panes become children.
    VhSplitLayout(QWidget* sidebar, QWidget* content, QWidget* inspector, const VhSplitSettings& settings,
                  QWidget* parent = nullptr);
    ~VhSplitLayout() override;

    // The shell's new wishes: a changed wanted width drops the width held from a drag of that pane,
    // and each side pane animates towards its visibility.
    void setSettings(const VhSplitSettings& settings);
    const VhSplitSettings& settings() const { return settings_; }

    void setOnSidebarWidthChanged(std::function<void(double)> callback) {
        onSidebarWidthChanged_ = std::move(callback);
    }
    void setOnInspectorWidthChanged(std::function<void(double)> callback) {
        onInspectorWidthChanged_ = std::move(callback);
    }
    void setOnSidebarVisibleChanged(std::function<void(bool)> callback) {
        onSidebarVisibleChanged_ = std::move(callback);
    }
    void setOnInspectorVisibleChanged(std::function<void(bool)> callback) {
        onInspectorVisibleChanged_ = std::move(callback);
    }

    // The pane widths of the last layout (full widths; the visible part is width x fraction).
    VhPaneWidths paneWidths() const { return widths_; }
    // The eased shown fractions of the side panes, 0 (hidden) to 1 (shown).
    double sidebarFraction() const;
    double inspectorFraction() const;
    VhResizeHandle* sidebarHandle() const { return sidebarHandle_; }
    VhResizeHandle* inspectorHandle() const { return inspectorHandle_; }
    brisquel::BqAnimationController& sidebarController() const { return *sidebarController_; }
    brisquel::BqAnimationController& inspectorController() const { return *inspectorController_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(double)> onSidebarWidthChanged_;
    std::function<void(double)> onInspectorWidthChanged_;
    std::function<void(bool)> onSidebarVisibleChanged_;
    std::function<void(bool)> onInspectorVisibleChanged_;
    enum class Side { sidebar, inspector };
    void relayout();
    void animateTowardsTargets();
    void animate(brisquel::BqAnimationController& controller, double target);
    void dragStart(Side side);
    void dragUpdate(Side side, double dx);
    void dragEnd(Side side);

    QPointer<QWidget> sidebar_;
    QPointer<QWidget> content_;
    QPointer<QWidget> inspector_;
    VhSplitSettings settings_;
    brisquel::BqAnimationController* sidebarController_;
    brisquel::BqAnimationController* inspectorController_;
    VhResizeHandle* sidebarHandle_;
    VhResizeHandle* inspectorHandle_;
    std::optional<double> liveSidebar_;
    std::optional<double> liveInspector_;
    double dragStartWidth_ = 0;
    double dragAccumulated_ = 0;
    bool collapsedByDrag_ = false;
    bool inspectorMayShow_ = true;
    VhPaneWidths widths_;
    double sidebarDividerX_ = -1;
    double inspectorDividerX_ = -1;
};

// The shell knows the split layout as its pane layout.
using VhPaneLayout = VhSplitLayout;

}  // namespace pebbla::varnholt
