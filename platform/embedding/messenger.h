#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::embedding {

// One side of the binary channel link between the host program and the App. Each side registers the
// channels it serves and sends to channels the other side serves. Every delivery and every reply is
// queued on the event loop, never run inside the caller's stack, so handlers are never re-entered.
class Messenger : public QObject {
    Q_OBJECT
  public:
    // Answers one message. Call it once; a reply that is dropped unanswered becomes an error reply, so the
    // sender is never left waiting.
    class Reply {
      public:
        void operator()(QByteArray bytes) const;

      private:
        friend class Messenger;
        struct Slot;
        std::shared_ptr<Slot> slot_;
    };
    using Handler = std::function<void(const QByteArray& message, const Reply& reply)>;

    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    // Serves `channel` on this side; an empty handler stops serving it.
    void setHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const;

    // Sends to the other side. nullopt: nothing serves that channel there (or there is no other side).
    QCoro::Task<std::optional<QByteArray>> send(QString channel, QByteArray message);

    // Joins two sides; each then delivers to the other.
    static void link(Messenger& a, Messenger& b);

  private:
    void deliver(const QString& channel, const QByteArray& message, Reply reply);

    QHash<QString, Handler> handlers_;
    QPointer<Messenger> peer_;
};

// The two linked sides of one process's channel link.
struct MessengerPair {
    MessengerPair() { Messenger::link(host, app); }
    Messenger host;
    Messenger app;
};

}  // namespace pebbla::embedding
