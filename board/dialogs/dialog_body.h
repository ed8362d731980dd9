#pragma once

#include <QWidget>

namespace pebbla::board {

// The content of a kit dialog whose height changes while it is open (a message under a field, rows
// rebuilt in another language). The dialog's body scrolls, so the content's new height would stop
// there: this tells the dialog, which sizes itself to its body.
class DialogBody : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    bool event(QEvent* event) override;
};

}  // namespace pebbla::board
