#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/menus/vh_menus.h"

#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#ifndef Q_MOC_RUN
#include "platform/runtime/scheduler.h"
#endif

class QAbstractScrollArea;
class QBoxLayout;
class QLabel;

namespace pebbla::brisquel {
class BqAnimationController;
class BqLoopingAnimation;
class BqSkeletonArea;
}  // namespace pebbla::brisquel

namespace pebbla::varnholt {

// The height of one laid-out line of "Ag" in the style at the place.
double lineHeightOf(const QWidget* place, const brisquel::BqTextStyle& style);

// Opens `entries` as the control's context menu on a secondary click or the keyboard's menu request;
// no entries: no context menu.
void attachContextMenu(VhInteractive* control, std::vector<VhMenuEntry> entries);

// A row of a settings list: an optional leading icon, a title and optional subtitle, an optional
// trailing element; pressing runs the action. Context menus come through setOnContextMenu.
class SettingsListItem : public VhInteractive {
    Q_OBJECT
  public:
    SettingsListItem(QString title, std::optional<QString> subtitle, QWidget* leading, QWidget* trailing,
                     std::function<void()> action, QWidget* parent = nullptr);

    QWidget* leading() const { return leading_; }
    QWidget* trailing() const { return trailing_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The box the leading element is centred in.
    QRectF leadingBox() const;

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    double titleLine() const;
    QString title_;
    std::optional<QString> subtitle_;
    QWidget* leading_;
    QWidget* trailing_;
};

// An icon, a title and a message centred in the free space, with optional actions under them.
class EmptyStateView : public QWidget {
    Q_OBJECT
  public:
    EmptyStateView(QString title, QString message, brisquel::BqIcons icon, std::vector<QWidget*> actions = {},
                   QWidget* parent = nullptr);
    QWidget* column() const { return column_; }
    // The actions, in lines of their own under the message, each line centred.
    QWidget* actionsArea() const;

  private:
    QWidget* column_;
};

// A panel's 44 px header: leading elements, the title, trailing elements. Dragging its empty part
// moves the window.
class VhHeaderBar : public QWidget {
    Q_OBJECT
  public:
    VhHeaderBar(QString title, std::vector<QWidget*> leading, std::vector<QWidget*> trailing,
                QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    // Runs when the user starts dragging the bar (default: the window's system move).
    void setOnStartMove(std::function<void()> callback) { onStartMove_ = std::move(callback); }
    void setOnDoubleClick(std::function<void()> callback) { onDoubleClick_ = std::move(callback); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    std::function<void()> onStartMove_;
    std::function<void()> onDoubleClick_;
    QString title_;
    bool pressed_ = false;
    QPoint pressAt_;
};

// One action of a banner: a text button with its element key.
struct VhBannerAction {
    QString label;
    std::function<void()> action;
    QString key;
};

// An inline notice: an icon, the message, text buttons and an optional close button. Narrower than
// 520 px with actions, the actions wrap onto their own line under the message.
class VhBanner : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStackBelow = 520;
    VhBanner(QString message, brisquel::BqIcons icon, std::vector<VhBannerAction> actions,
             std::function<void()> onDismiss, bool liveRegion, QWidget* parent = nullptr);

    bool isStacked() const { return stacked_; }
    QWidget* dismissButton() const { return dismiss_; }
    const std::vector<QWidget*>& actionButtons() const { return buttons_; }
    QLabel* messageLabel() const { return message_; }
    bool isLiveRegion() const { return liveRegion_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void arrange(int width);

    QWidget* icon_;
    QLabel* message_;
    std::vector<QWidget*> buttons_;
    QWidget* dismiss_ = nullptr;
    bool liveRegion_;
    bool stacked_ = false;
    bool arranged_ = false;
};

struct VhStatusItem {
    QString text;
    bool liveRegion = false;
};

// The window's status line: leading items on the left, trailing items on the right (at most 60% of
// the width), items of a group separated by a dot.
class VhStatusBar : public QWidget {
    Q_OBJECT
  public:
    VhStatusBar(std::vector<VhStatusItem> leading, std::vector<VhStatusItem> trailing,
                QWidget* parent = nullptr);

    QWidget* leadingGroup() const { return leadingGroup_; }
    QWidget* trailingGroup() const { return trailingGroup_; }
    int separatorCount(const QWidget* group) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildGroup(const std::vector<VhStatusItem>& items);
    QWidget* leadingGroup_;
    QWidget* trailingGroup_ = nullptr;
};

// The account button: an avatar tile, the label and an optional subtitle. Pressing reports the
// button's bottom-left corner in global coordinates, for a menu to open under it.
class VhProfileButton : public VhInteractive {
    Q_OBJECT
  public:
    VhProfileButton(QString label, std::optional<QString> subtitle, std::function<void(QPoint)> onPress,
                    QWidget* avatar = nullptr, brisquel::BqIcons icon = brisquel::BqIcons::person,
                    QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The bottom-left corner in global coordinates; the origin before the button is laid out.
    QPoint anchorPoint() const;

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString label_;
    std::optional<QString> subtitle_;
    QWidget* avatar_;
    brisquel::BqIcons icon_;
};

// A loading placeholder list: rows of a square bone and a bar whose width cycles through six fractions.
class VhSkeletonList : public QWidget {
    Q_OBJECT
  public:
    VhSkeletonList(int rowCount, int rowHeight, bool animate, QWidget* parent = nullptr);

    static double barFraction(int row);
    // The board's row count for its free height: (height - 32) / 140, held to 1..6.
    static int boardRowCount(double availableHeight);
    // The bones of every row, in the list's coordinates: for each row its square and its bar.
    std::vector<std::pair<QRectF, QRectF>> bones() const;
    void setAnimate(bool animate);
    brisquel::BqSkeletonArea* area() const { return area_; }
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int rowCount_;
    int rowHeight_;
    brisquel::BqSkeletonArea* area_;
    std::vector<std::pair<QWidget*, QWidget*>> boneWidgets_;
};

// The kit's scroll bar for vertical scrolling on desktops: a thin rounded thumb in the muted text colour
// at 40%, which fades out 2 s after the last scroll and back in when the view scrolls or is hovered.
class VhScrollbar : public QScrollBar {
    Q_OBJECT
  public:
    static constexpr int kThickness = 8;
    static constexpr int kMinThumbLength = 18;
    static constexpr int kCrossMargin = 2;
    explicit VhScrollbar(QWidget* parent = nullptr);
    ~VhScrollbar() override;

    double opacity() const;
    // A bar without length would count as empty, and Qt would never show it.
    QSize sizeHint() const override {
        return {kThickness + 2 * kCrossMargin, kMinThumbLength + 2 * kCrossMargin};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRectF thumbRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

  private:
    void wake();
    brisquel::BqAnimationController* fade_;
    runtime::TimerHandle idle_;
    bool hovered_ = false;
    std::optional<double> grabOffset_;
};

// Gives a scrolling view the kit's scroll behaviour: on Linux, macOS and Windows its vertical bar becomes
// a VhScrollbar; other platforms and horizontal bars keep the toolkit's own.
void applyKitScrollBehaviour(QAbstractScrollArea* area);

}  // namespace pebbla::varnholt
