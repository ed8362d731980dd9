#pragma once

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/views/bq_motion_views.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pebbla::brisquel {

class BqLoopingAnimation;
class BqAnimationController;

// ---- progress ----

// The part of the track the bar covers, as fractions of its width.
struct BqProgressSegment {
    double start = 0;
    double end = 0;
    friend bool operator==(const BqProgressSegment&, const BqProgressSegment&) = default;
};
// Determinate: 0 to the value. Indeterminate with an animation value t: clamp(1.35t - 0.35) to
// clamp(1.35t). Neither (animations off): the still bar from 0.325 to 0.675.
BqProgressSegment progressSegment(std::optional<double> determinate, std::optional<double> animation);

struct BqProgressLook {
    std::optional<double> value;      // determinate source
    std::optional<double> animation;  // the looping animation's value
    BqColor track;
    BqColor bar;
    std::optional<BqColor> border;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};
// Paints a rounded track and its bar into a box of `size` at the painter's origin.
void paintProgress(QPainter& painter, const QSizeF& size, const BqProgressLook& look);

// The thin indeterminate bar: 4 px high, as wide as allowed, running on the 1.5 s loop.
class BqLinearProgress : public BqControl {
    Q_OBJECT
  public:
    explicit BqLinearProgress(QString label = {}, QWidget* parent = nullptr);
    ~BqLinearProgress() override;
    BqProgressLook look() const;
    QSize sizeHint() const override { return {120, 4}; }
    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    QAccessible::State accessibleState() const override;
    BqLoopingAnimation* loop() const { return view_->loop(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::unique_ptr<BqProgressView> view_;
    BqProgressStyle style_;
};

// ---- skeleton placeholders ----

// Gives the bones below it one travelling shimmer: base `skeletonBase`, highlight `skeletonHighlight`
// and the 1.5 s loop while `animate` is on and animations are allowed. Spoken as one container.
class BqSkeletonArea : public BqControl {
    Q_OBJECT
  public:
    explicit BqSkeletonArea(QString label, bool animate = true, QWidget* parent = nullptr);
    void setAnimate(bool on);
    // The nearest area above `place`, or none.
    static BqSkeletonArea* of(const QWidget* place);

    BqColor base() const;
    BqColor highlight() const;
    // The loop's value, none while there is no loop.
    std::optional<double> animationValue() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QAccessible::State accessibleState() const override { return {}; }

  signals:
    void ticked();

  private:
    BqLoopingAnimation* loop_;
    bool animate_;
};

// One placeholder shape: an optional width (none: as wide as allowed), a height, corner radius 4.
class BqSkeletonBone : public QWidget {
    Q_OBJECT
  public:
    BqSkeletonBone(std::optional<int> width, int height, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {width_.value_or(0), height_}; }

    // The shimmer's rectangle in the bone's coordinates: W wide, starting (2t - 1) W - x from the
    // bone's left edge, where W is the area's width and x the bone's offset in it.
    static QRectF bandRect(double t, double areaWidth, double offsetInArea, double height);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void follow();
    std::optional<int> width_;
    int height_;
    QPointer<BqSkeletonArea> area_;
    QMetaObject::Connection tick_;
};

// ---- segmented row ----

enum class BqTagSweep { toRight, toLeft };
enum class BqCategoriesRowLayout { scroll };
enum class BqCategoriesRowSize { small };
QString toString(BqTagSweep sweep);

// One tab: the selected face sweeps in over 360 ms from the side the selection came from.
class BqSegmentedTab : public BqControl {
    Q_OBJECT
  public:
    static constexpr int kHeight = 36;
    BqSegmentedTab(QString label, bool selected, BqTagSweep sweep, QWidget* parent = nullptr);
    ~BqSegmentedTab() override;

    void setSweep(BqTagSweep sweep) { sweep_ = sweep; }
    void setSelected(bool selected);
    bool isSelected() const { return view_->selected(); }
    bool revealsFromStart() const { return view_->revealsFromStart(); }
    // The eased share of the width the selected face covers (0..1).
    double reveal() const;
    // The selected face's clip inside the tab's rectangle.
    QRectF sweepClip() const;
    QString label() const { return label_; }
    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QAccessible::State accessibleState() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    BqTagSweep sweep_;
    std::unique_ptr<BqSegmentView> view_;
    BqSegmentStyle style_;
};

// A horizontally scrolling row of tabs; the highlight sweeps from the old tab to the new one.
class BqSegmentedRow : public QWidget {
    Q_OBJECT
  public:
    using IsSelected = std::function<bool(int index)>;
    BqSegmentedRow(QStringList labels, IsSelected isSelected, std::function<void(int)> onTap,
                   double sideInset = 0, QWidget* parent = nullptr);

    // The owner's new state (called on every change of labels or selection).
    void refresh(QStringList labels, IsSelected isSelected);
    BqTagSweep sweep() const { return sweep_; }
    BqSegmentedTab* tab(int index) const;
    int count() const { return int(tabs_.size()); }
    QScrollArea* scrollArea() const { return scroll_; }
    QSize sizeHint() const override;

  private:
    void rebuild();
    void scrollToTab(int index, bool animate);

    QStringList labels_;
    IsSelected isSelected_;
    std::function<void(int)> onTap_;
    std::vector<int> lastSelected_;
    BqTagSweep sweep_ = BqTagSweep::toRight;
    QScrollArea* scroll_;
    QWidget* strip_;
    std::vector<BqSegmentedTab*> tabs_;
    BqAnimationController* scrollMotion_;
    int scrollFrom_ = 0;
    int scrollTo_ = 0;
    double sideInset_;
};

}  // namespace pebbla::brisquel
