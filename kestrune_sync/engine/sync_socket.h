#pragma once

#include "kestrune_sync/engine/sync_account.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include <QWebSocket>

namespace pebbla::sync {

// The live connection to the sync server while the engine is bound to an account. It carries no record
// data: the server says hello, announces new changes and changed media, and the engine then pulls.
class SyncSocket : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        std::function<void(qint64 seq, qint64 maxSchemaVersion)> hello;
        std::function<void(qint64 seq)> changed;
        std::function<void(qint64 seq)> mediaChanged;
        std::function<void(bool realtime)> realtime;
    };

    static constexpr std::chrono::milliseconds kPingInterval{30'000};
    static constexpr std::chrono::milliseconds kConnectTimeout{15'000};
    static constexpr std::chrono::milliseconds kFirstReconnectDelay{2'000};
    static constexpr std::chrono::milliseconds kLongestReconnectDelay{60'000};

    SyncSocket(SyncAccount& account, runtime::Scheduler& scheduler, Hooks hooks, QObject* parent = nullptr);
    ~SyncSocket() override;

    void start();
    // A connection that completes after a stop is closed at once.
    void stop();
    // Only when started, not connected and not connecting: connect now with the back-off reset.
    void reconnectNow();

    bool running() const { return running_; }
    bool connecting() const { return connecting_; }
    bool connected() const { return channel_ != nullptr; }
    // The wait before the pending (or last) reconnect.
    std::chrono::milliseconds reconnectDelay() const { return reconnectDelay_; }
    bool reconnectPending() const { return reconnectTimer_.active(); }

    // One text frame from the server; anything unrecognised is ignored.
    void handleMessage(const QString& text);

  private:
    QCoro::Task<void> connectOnce();
    void scheduleReconnect();
    void dropChannel();
    void channelEnded(QWebSocket* socket);

    SyncAccount& account_;
    runtime::Scheduler& scheduler_;
    Hooks hooks_;
    QPointer<QWebSocket> channel_;
    runtime::TimerHandle pingTimer_;
    runtime::TimerHandle reconnectTimer_;
    std::chrono::milliseconds reconnectDelay_{0};
    bool running_ = false;
    bool connecting_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pebbla::sync
