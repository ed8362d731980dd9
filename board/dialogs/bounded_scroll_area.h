#pragma once

#include <QScrollArea>

namespace pebbla::board {

// A list that grows with its rows (wrapped rows included) up to a height, then scrolls with the kit's
// scroll bar.
class BoundedScrollArea : public QScrollArea {
    Q_OBJECT
  public:
    BoundedScrollArea(int maxHeight, QWidget* parent = nullptr);

    // Takes over `content` as the scrolled widget.
    void setContent(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int maxHeight_;
};

}  // namespace pebbla::board
