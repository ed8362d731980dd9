#pragma once

#include <QMimeData>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace pebbla::varnholt {

// One item dropped on the window: a local path, and whether it names a folder.
struct VhDroppedFile {
    QString path;
    bool isDirectory = false;

    QString toString() const { return QStringLiteral("VhDroppedFile(") + path + QStringLiteral(")"); }
    friend bool operator==(const VhDroppedFile&, const VhDroppedFile&) = default;
};

// The local files among dragged data: only `file:` URLs count. Other URLs are never fetched or
// resolved; text that merely looks like a path is not a file either.
std::vector<VhDroppedFile> localDroppedFiles(const QMimeData* data);

// The dashes of the drop zone's border along one contour of `length` px: one starts every 10 px (while
// its start lies on the contour) and is 6 px long, the last cut at the contour's end. Pairs of start
// and end.
std::vector<std::pair<double, double>> dropZoneDashes(double length);

// Fills the area inset by 2 px (corners of radius 8) and strokes its outline in 2 px dashes.
struct DropZoneBorderPainter {
    QColor border;
    QColor fill;
    void paint(QPainter& painter, const QRectF& area) const;
};

// The window-wide target for files dragged in from the file manager. While local files are dragged over
// it, a dashed border and a label lie over its child; dropped files go to the callback in the order of
// the drop. Drags that carry files are taken here even over text fields inside the zone, which would
// otherwise insert the file's URL as text.
class VhDropZone : public QWidget {
    Q_OBJECT
  public:
    // The zone takes the child and makes it fill the zone.
    VhDropZone(QWidget* child, QString label, QWidget* parent = nullptr);
    ~VhDropZone() override;

    // Receives the dropped files in the order of the drop and the drop point in the zone.
    void setOnDrop(std::function<void(const std::vector<VhDroppedFile>&, QPointF position)> callback) {
        onDrop_ = std::move(callback);
    }
    // Receives true when files start being dragged over the zone and false when they leave or drop.
    void setOnDraggingChanged(std::function<void(bool dragging)> callback) {
        onDraggingChanged_ = std::move(callback);
    }

    void setEnabledZone(bool enabled);
    bool isEnabledZone() const { return enabled_; }
    bool isDragging() const { return dragging_; }
    const QString& label() const { return label_; }
    QWidget* child() const { return child_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Overlay;
    bool handleDragEvent(QWidget* target, QEvent* event);
    void setDragging(bool dragging);

    QWidget* child_;
    QString label_;
    Overlay* overlay_;
    bool enabled_ = true;
    bool dragging_ = false;
    std::function<void(const std::vector<VhDroppedFile>&, QPointF)> onDrop_;
    std::function<void(bool)> onDraggingChanged_;
};

}  // namespace pebbla::varnholt
