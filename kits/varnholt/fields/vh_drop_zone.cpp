/*
 * Wraps a child widget so that local files can be dropped anywhere on it. A filter on the
 * application sees drag events for the zone and its descendants before they do, and takes over
 * those that carry local files. An accepted enter sets the dragging state, which shows the overlay
 * and lets the following move, leave and drop events be handled; without it they pass through
 * untouched. A drop clears that state and then reports the files with their position in the zone.
 */
#include "kits/varnholt/fields/vh_drop_zone.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/vh_paint.h"
#include "l10n/retranslate.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace pebbla::varnholt {

// Returns the usable files in the order of the URLs, duplicates included. An empty result means
// the drag is not for the zone, which is how a drag of text or web links is told apart.
std::vector<VhDroppedFile> localDroppedFiles(const QMimeData* data) {
    std::vector<VhDroppedFile> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // Only a plain local path: a remote "file://host/..." and every other scheme are refused.
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost")))
            continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        files.push_back({path, QFileInfo(path).isDir()});
    }
    return files;
}

// Dashes of 6 with gaps of 4, the last one cut at the end: a length of 25 gives 0 to 6, 10 to 16
// and 20 to 25. A length of zero gives none.
std::vector<std::pair<double, double>> dropZoneDashes(double length) {
    std::vector<std::pair<double, double>> dashes;
    for (double start = 0; start < length; start += 10)
        dashes.emplace_back(start, std::min(start + 6, length));
    return dashes;
}

void DropZoneBorderPainter::paint(QPainter& painter, const QRectF& area) const {
    // The 2 px pen reaches 1 px to each side of the outline, so the inset keeps the border inside
    // the area.
    const QRectF rect = area.adjusted(2, 2, -2, -2);
    if (rect.isEmpty()) return;
    QPainterPath outline;
    outline.addRoundedRect(rect, 8, 8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, fill);
    QPen pen(border, 2);
    // Qt's default square cap would lengthen each dash by 1 px at both ends and shrink the gaps
    // from 4 px to 2.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Walk each flattened contour, cutting it into the dashes by distance along it.
    for (const QPolygonF& contour : outline.toSubpathPolygons()) {
        // Holds the distance along the contour at which each point lies, so the last entry is the
        // contour's whole length.
        std::vector<double> at{0};
        for (int k = 1; k < contour.size(); ++k) {
            const QPointF d = contour[k] - contour[k - 1];
            at.push_back(at.back() + std::hypot(d.x(), d.y()));
        }
        // Finds the segment that contains the distance and interpolates on it. With distances 0, 4
        // and 10, a distance of 7 falls in the second segment at t = 3 / 6 = 0.5. The clamp keeps
        // the full length on the last segment, where the search runs past the end, and a segment
        // of no length yields its start.
        auto pointAt = [&](double distance) {
            auto it = std::upper_bound(at.begin(), at.end(), distance);
            const int k = std::clamp(int(it - at.begin()), 1, int(contour.size()) - 1);
            const double span = at[k] - at[k - 1];
            const double t = span > 0 ? (distance - at[k - 1]) / span : 0;
            return contour[k - 1] + (contour[k] - contour[k - 1]) * t;
        };
        for (const auto& [from, to] : dropZoneDashes(at.back())) {
            QPolygonF dash{pointAt(from)};
            for (int k = 0; k < int(at.size()); ++k) {
                // Points strictly inside the dash are kept so that it bends with the rounded
                // corners; the two ends are added separately.
                if (at[k] > from && at[k] < to) dash << contour[k];
            }
            dash << pointAt(to);
            painter.drawPolyline(dash);
        }
    }
    painter.restore();
}

// Drawn over the child while files are dragged over the window; never takes the pointer.
class VhDropZone::Overlay : public QWidget {
  public:
    explicit Overlay(VhDropZone* zone) : QWidget(zone), zone_(zone) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const brisquel::BqPalette palette = brisquel::BqPalette::of(this);
        DropZoneBorderPainter{(palette.highContrast ? palette.text : palette.accent).toQColor(),
                              palette.selectionTint().toQColor()}
            .paint(painter, QRectF(rect()));
        const brisquel::BqTextStyle style = brisquel::BqTypography::strong14(this);
        const QSizeF text(vhpaint::textWidth(zone_->label(), style), vhpaint::lineHeight(style));
        // The added 24 by 16 is the 12 and 8 px of padding that the text call below takes off
        // again.
        QRectF box(QPointF(0, 0), text + QSizeF(24, 16));
        box.moveCenter(QRectF(rect()).center());
        for (const brisquel::BqShadow& shadow : palette.elevationShadows()) {
            // The blur as a few widening layers that together add up to the shadow's colour.
            const int layers = std::max(1, int(std::ceil(shadow.blurRadius / 2)));
            const brisquel::BqColor layer = shadow.color.withAlpha(shadow.color.a / layers);
            for (int i = layers; i >= 1; --i) {
                const double grow = shadow.spreadRadius + shadow.blurRadius * i / (2.0 * layers);
                vhpaint::fillRounded(painter,
                                     box.translated(shadow.offset).adjusted(-grow, -grow, grow, grow),
                                     8 + grow, layer);
            }
        }
        vhpaint::fillRounded(painter, box, 8, palette.card);
        vhpaint::text(painter, box.adjusted(12, 8, -12, -8), zone_->label(), style, Qt::AlignCenter);
    }

  private:
    VhDropZone* zone_;
};

// Takes the child into the zone; it must not be null.
VhDropZone::VhDropZone(QWidget* child, QString label, QWidget* parent)
    : QWidget(parent), child_(child), label_(std::move(label)), overlay_(new Overlay(this)) {
    child_->setParent(this);
    setAcceptDrops(true);
    l10n::retranslateOnChange(
        this, [this] { setAccessibleName(l10n::VarnholtLocalizations::of(this).dropZoneLabel()); });
    // Installed on the application because drag events go to the widget under the pointer, which
    // may be a field deep inside the child.
    qApp->installEventFilter(this);
    // The overlay was created before the child was moved in, so it has to be raised above it.
    overlay_->raise();
}

VhDropZone::~VhDropZone() {
    qApp->removeEventFilter(this);
}

void VhDropZone::setEnabledZone(bool enabled) {
    enabled_ = enabled;
    setAcceptDrops(enabled);
    // Disabling during a drag hides the overlay at once, and the rest of that drag is no longer
    // handled.
    if (!enabled) setDragging(false);
}

void VhDropZone::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    child_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

void VhDropZone::setDragging(bool dragging) {
    // Repeated enter events leave the state as it is, so the callback hears of changes only.
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    overlay_->setVisible(dragging);
    if (dragging) overlay_->raise();
    // Runs a copy, so the callback may be replaced while it is running.
    if (const auto changed = onDraggingChanged_)
        runtime::runGuarded(runtime::area::varnholt, u"drop zone dragging", [&] { changed(dragging); });
}

bool VhDropZone::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: {
            auto* target = qobject_cast<QWidget*>(watched);
            // The filter sees the whole application's events; those for widgets outside the zone
            // go on unchanged.
            if (!target || (target != this && !isAncestorOf(target))) return false;
            return handleDragEvent(target, event);
        }
        default:
            return false;
    }
}

// Returning true consumes the event, so the target widget never sees it; false lets it through.
bool VhDropZone::handleDragEvent(QWidget* target, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            if (!enabled_ || localDroppedFiles(enter->mimeData()).empty()) {
                // Not ours: a text drag goes on to the field under the pointer; the zone itself refuses.
                if (target == this) enter->ignore();
                return target == this;
            }
            // Copy is set even when the source proposes a move, so the source isn't told that its
            // files were moved away.
            enter->setDropAction(Qt::CopyAction);
            enter->accept();
            setDragging(true);
            return true;
        }
        case QEvent::DragMove: {
            // The flag stands for an accepted enter, so the files needn't be read again on each
            // move.
            if (!dragging_) return false;
            auto* move = static_cast<QDragMoveEvent*>(event);
            move->setDropAction(Qt::CopyAction);
            move->accept();
            return true;
        }
        case QEvent::DragLeave:
            if (!dragging_) return false;
            setDragging(false);
            event->accept();
            return true;
        case QEvent::Drop: {
            if (!dragging_) return false;
            auto* drop = static_cast<QDropEvent*>(event);
            // Cleared before the drop callback, so the overlay is already hidden if that callback
            // opens something.
            setDragging(false);
            const std::vector<VhDroppedFile> files = localDroppedFiles(drop->mimeData());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (!files.empty() && onDrop_) {
                // The position is relative to the widget that got the event. For a field at (100,
                // 40) in the zone, a drop at (5, 6) is reported as (105, 46).
                const QPointF at(target->mapTo(this, drop->position().toPoint()));
                runtime::runGuarded(runtime::area::varnholt, u"file drop", [&] { onDrop_(files, at); });
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pebbla::varnholt
