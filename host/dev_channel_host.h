#pragma once

// Developer-harness builds only: the delivered build neither compiles nor links it.

#include "platform/embedding/method_channel.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pebbla::host {

// "pebbla/dev", served only in developer-harness builds: quit and reopen along the same roads as the
// outside ones, and a probe of the window's state.
class DevChannelHost {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/dev");
    struct Actions {
        std::function<void()> requestExit;
        std::function<void()> reopen;
    };

    DevChannelHost(embedding::Messenger& messenger, QWidget* window, bool backgroundOnly, Actions actions);
    embedding::MethodResult handle(const embedding::MethodCall& call);

  private:
    embedding::MethodChannel channel_;
    QPointer<QWidget> window_;
    bool backgroundOnly_;
    Actions actions_;
};

}  // namespace pebbla::host
