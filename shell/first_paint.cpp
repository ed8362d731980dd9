#include "shell/first_paint.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace pebbla::shell {

namespace {

class FirstPaintWatch final : public QObject {
  public:
    FirstPaintWatch(QWidget* widget, std::function<void()> then) : QObject(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        // After the paint has been handled, so the frame really holds it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const auto then = std::move(then_);
                deleteLater();
                then();
            },
            Qt::QueuedConnection);
        return false;
    }

  private:
    std::function<void()> then_;
};

}  // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> then) {
    if (widget) new FirstPaintWatch(widget, std::move(then));
}

}  // namespace pebbla::shell
