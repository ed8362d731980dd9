#pragma once

#include <QObject>

class QSocketNotifier;

namespace pebbla::host {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the event loop. The handler only writes a byte to a
// socket pair, the one thing that is safe to do inside a handler; the quit itself goes through the App's
// guards like any other.
class QuitOnSignal : public QObject {
    Q_OBJECT
  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

  signals:
    void terminateRequested();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pebbla::host
