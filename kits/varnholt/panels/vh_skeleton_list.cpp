// The loading placeholder list.
#include "kits/varnholt/panels/vh_panels.h"

#include "kits/varnholt/panels/vh_panel_parts.h"
#include "l10n/retranslate.h"

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;
using namespace panels_detail;

// --- VhSkeletonList ---

VhSkeletonList::VhSkeletonList(int rowCount, int rowHeight, bool animate, QWidget* parent)
    : QWidget(parent),
      rowCount_(std::max(0, rowCount)),
      rowHeight_(std::max(0, rowHeight)),
      area_(new brisquel::BqSkeletonArea(l10n::VarnholtLocalizations::of(this).loading(), animate, this)) {
    l10n::retranslateOnChange(this,
                              [this] { setAccessibleName(l10n::VarnholtLocalizations::of(this).loading()); });
    for (int j = 0; j < rowCount_; ++j) {
        // The bones are children of the area, which resizeEvent stretches over the whole list, so
        // the coordinates from bones() fit them unchanged.
        auto* square = new brisquel::BqSkeletonBone(16, 16, area_);
        auto* bar = new brisquel::BqSkeletonBone(std::nullopt, 10, area_);
        boneWidgets_.emplace_back(square, bar);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VhSkeletonList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    area_->setGeometry(rect());
    const auto rects = bones();
    for (std::size_t j = 0; j < rects.size() && j < boneWidgets_.size(); ++j) {
        boneWidgets_[j].first->setGeometry(rects[j].first.toAlignedRect());
        boneWidgets_[j].second->setGeometry(rects[j].second.toRect());
    }
}

double VhSkeletonList::barFraction(int row) {
    static constexpr std::array<double, 6> kFractions{0.72, 0.5, 0.86, 0.6, 0.4, 0.78};
    // The remainder of a negative number is negative in C++, hence the second step: row -1 gives 5
    // and 0.78, row 7 gives 1 and 0.5.
    return kFractions[std::size_t(((row % 6) + 6) % 6)];
}

int VhSkeletonList::boardRowCount(double availableHeight) {
    // A height of 500 gives 468 / 140 = 3.34 and so 3 rows; 100 gives 0, raised to 1; 2000 gives
    // 14, held to 6.
    return std::clamp(int(std::floor((availableHeight - 32) / 140)), 1, 6);
}

void VhSkeletonList::setAnimate(bool animate) {
    area_->setAnimate(animate);
}

QSize VhSkeletonList::sizeHint() const {
    return {200, rowCount_ * rowHeight_};
}

std::vector<std::pair<QRectF, QRectF>> VhSkeletonList::bones() const {
    std::vector<std::pair<QRectF, QRectF>> out;
    // Takes off the padding on both sides, the square and the gap, and stops at zero for a narrow
    // list. A width of 240 leaves 200, so the bar of row 0 runs 144 px from x = 32.
    const double available = std::max(0.0, width() - 16.0 - 16.0 - 8.0);
    for (int j = 0; j < rowCount_; ++j) {
        // Square and bar share the row's centre line: with 40 px rows, row 0 has its square at y =
        // 12 and its bar at y = 15.
        const double cy = j * rowHeight_ + rowHeight_ / 2.0;
        const QRectF square(8, cy - 8, 16, 16);
        const QRectF bar(8 + 16 + 8, cy - 5, available * barFraction(j), 10);
        out.emplace_back(square, bar);
    }
    return out;
}

}  // namespace pebbla::varnholt
