#pragma once

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"

#include <QList>
#include <QRectF>

#include <array>

class QPainter;

namespace pebbla::brisquel {
class BqAnimationController;
}

namespace pebbla::dictation {

struct DictationLevelMeterStyle {
    // The colour the popover also draws its icons and spinner in.
    brisquel::BqColor bar;
    static DictationLevelMeterStyle of(const brisquel::BqPalette& palette);
};

// The recording's loudness as a row of bars, the newest at the end. Paints into any rectangle, aligned to
// its trailing edge; a change of levels eases every bar to its new height over 60 ms, or jumps there when
// the owner's place asks for no animations.
class DictationLevelMeterView {
  public:
    static constexpr int kBars = 25;
    static constexpr int kBarWidth = 3;
    static constexpr int kGap = 2;
    static constexpr int kHeight = 24;
    static constexpr double kRadius = 2;
    static constexpr int kWidth = kBars * (kBarWidth + kGap);

    // Level 0..1 → 3..24 px.
    static double barHeight(double level);
    // The height bar i heads for with these levels (0 beyond the levels given).
    static double targetHeight(const QList<double>& levels, int bar);

    explicit DictationLevelMeterView(QWidget* owner);

    void setLevels(const QList<double>& levels);
    // The height bar i is drawn with now.
    double shownHeight(int bar) const;
    bool isAnimating() const;
    void paint(QPainter& painter, const QRectF& rect, Qt::LayoutDirection direction,
               const DictationLevelMeterStyle& style) const;

  private:
    QWidget* owner_;
    std::array<double, kBars> from_{};
    std::array<double, kBars> to_{};
    brisquel::BqAnimationController* motion_;
};

// The widget around the view: decorative, so assistive technology skips it.
class DictationLevelMeter : public brisquel::BqControl {
    Q_OBJECT
  public:
    explicit DictationLevelMeter(QWidget* parent = nullptr);

    void setLevels(const QList<double>& levels) { view_.setLevels(levels); }
    const DictationLevelMeterView& view() const { return view_; }
    bool accessibleHidden() const override { return true; }
    QSize sizeHint() const override {
        return {DictationLevelMeterView::kWidth, DictationLevelMeterView::kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

  private:
    DictationLevelMeterView view_;
};

}  // namespace pebbla::dictation
