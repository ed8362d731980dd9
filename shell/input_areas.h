#pragma once

// Qt first: moc cannot read the standard library's <coroutine> unless Qt's headers came before it.
#include <QObject>
#include <QPointF>
#include <QPointer>

#include "platform/runtime/scheduler.h"

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::shell {

// Makes a strip of content that stands where the hidden title bar would be act like one: dragging it
// moves the window (the window manager's move, so snapping keeps working) and two presses close in
// time and place do the title bar's double click. The strip's own controls still get every event.
class TitleBarDragArea : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDoubleClickTime{300};
    static constexpr double kDoubleClickDistance = 100;

    TitleBarDragArea(QWidget* strip, varnholt::VhWindow& window,
                     runtime::Scheduler& scheduler = runtime::systemScheduler());
    ~TitleBarDragArea() override;

    // A press at `position` (logical pixels): the second of a pair within 300 ms and 100 px is a title
    // bar double click; any other press starts a new pair.
    void onPress(QPointF position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> strip_;
    varnholt::VhWindow& window_;
    runtime::Scheduler& scheduler_;
    std::optional<QPointF> lastPress_;
    runtime::TimerHandle pressTimer_;
    std::optional<QPointF> dragFrom_;
};

// One application-wide listener that reports every pointer press, movement, scroll and key event as
// activity (for the idle detector of the private-notes auto-hide). It never takes an event: keys go on
// to the focused control and the key commands as if it were not there.
class ActivityListener : public QObject {
    Q_OBJECT
  public:
    explicit ActivityListener(std::function<void()> onActivity, QObject* parent = nullptr);
    ~ActivityListener() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onActivity_;
};

}  // namespace pebbla::shell
