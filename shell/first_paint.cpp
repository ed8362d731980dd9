/*
 * Runs a callback after a widget's first paint or on an object's first emission of a signal looked
 * up by name. Both paths hang a small helper on the watched object as its child, so the helper
 * dies with it and a callback that has not run by then is dropped. When its moment comes, the
 * helper moves the callback out, schedules its own deletion and then makes the call.
 */
#include "shell/first_paint.h"

#include <QByteArray>
#include <QEvent>
#include <QMetaMethod>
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
        // Removed at once, since a second paint before the queued call runs would queue it again.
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

class SignalOnce final : public QObject {
    Q_OBJECT

  public:
    SignalOnce(QObject* sender, std::function<void()> then) : QObject(sender), then_(std::move(then)) {}

  public slots:
    void fire() {
        const auto then = std::move(then_);
        deleteLater();
        disconnect();
        if (then) then();
    }

  private:
    std::function<void()> then_;
};

}  // namespace

bool onSignalOnce(QObject* sender, const char* signature, std::function<void()> then) {
    if (!sender) return false;
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    const int index = sender->metaObject()->indexOfSignal(normalized.constData());
    if (index < 0) return false;
    // Made only when the signal is known to exist, so a failed lookup leaves no helper on the
    // sender.
    auto* once = new SignalOnce(sender, std::move(then));
    const QMetaMethod signal = sender->metaObject()->method(index);
    const QMetaMethod slot = once->metaObject()->method(once->metaObject()->indexOfSlot("fire()"));
    QObject::connect(sender, signal, once, slot);
    return true;
}

void afterFirstPaint(QWidget* widget, std::function<void()> then) {
    if (widget) new FirstPaintWatch(widget, std::move(then));
}

}  // namespace pebbla::shell

#include "first_paint.moc"
