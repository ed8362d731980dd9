#pragma once

#include <QObject>

class QSocketNotifier;

namespace pebbla::host {

// Turns SIGTERM and SIGINT into a clean QCoreApplication::quit() on the event loop. The signal handler
// only writes a byte to a socket pair, the one thing that is safe to do inside a handler.
class QuitOnSignal : public QObject {
    Q_OBJECT
  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pebbla::host
