#pragma once

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/overlays/bq_overlay.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QWidget>

#include <functional>

namespace pebbla::brisquel {

// A sheet that rises from the bottom of the window: drag handle, a header row (title, text, close
// button) and the owner's content. Dragging it down far enough dismisses it, like the close button.
class BqBottomSheet : public QWidget {
    Q_OBJECT
  public:
    BqBottomSheet(QString title, QString text, QWidget* content, QWidget* parent = nullptr);
    // Called by the close button and by a dismissing drag.
    void setCloseCallback(std::function<void()> callback);
    BqIconButton* closeButton() const { return close_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The sheet's tallest size in an overlay of `overlayHeight`: the height minus the top safe area
    // (none on the desktop) minus 32.
    static int maxHeightIn(int overlayHeight);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void close();
    void restyle();
    QLabel* title_;
    QLabel* text_;
    BqIconButton* close_;
    std::function<void()> onClose_;
    std::optional<QPointF> dragFrom_;
    double dragOffset_ = 0;
};

// Opens a bottom sheet over the window of `place` as a sheet route; its close button and a dismissing
// drag dismiss the route.
BqRoute showBottomSheet(QWidget* place, BqBottomSheet* sheet);

// The yes/no sheet: a keep tile (selected style) and a confirm tile. True only through the confirm
// tile; keep, close, Escape, the barrier and a dismissing drag give false.
class BqConfirmSheet : public BqBottomSheet {
    Q_OBJECT
  public:
    BqConfirmSheet(QString title, QString message, QString keepLabel, QString confirmLabel,
                   QWidget* parent = nullptr);
    BqOptionTile* keepTile() const { return keep_; }
    BqOptionTile* confirmTile() const { return confirm_; }

    // Run with true from the confirm tile and false from the keep tile.
    void setOnAnswered(std::function<void(bool confirmed)> action) { onAnswered_ = std::move(action); }

  private:
    void answer(bool confirmed);

    BqOptionTile* keep_;
    BqOptionTile* confirm_;
    std::function<void(bool)> onAnswered_;
};

BqRoute openConfirmSheet(QWidget* place, const QString& title, const QString& message,
                         const QString& keepLabel, const QString& confirmLabel);
QCoro::Task<bool> showConfirmSheet(QWidget* place, QString title, QString message, QString keepLabel,
                                   QString confirmLabel);

}  // namespace pebbla::brisquel
