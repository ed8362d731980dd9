/*
 * Carries a message to the linked side and its answer back through a shared reply slot. send
 * queues the delivery and waits on the slot's result; deliver looks up the handler and hands it
 * the reply. Each slot is settled once: by an answer, by nullopt when nobody serves the channel,
 * or by an error when its last holder lets go.
 */
#include "platform/embedding/messenger.h"

#include "platform/embedding/method_codec.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"
#include "platform/runtime/shared_result.h"

namespace pebbla::embedding {

struct Messenger::Reply::Slot {
    runtime::SharedResult<std::optional<QByteArray>> result;
    bool answered = false;
    ~Slot() {
        if (!answered) {
            result.setValue(MethodCodec::encodeResult(
                MethodResult::error("no_reply", "the handler dropped the message without replying")));
        }
    }
};

void Messenger::Reply::operator()(QByteArray bytes) const {
    // A second answer is ignored, as is a call on a Reply that has no slot.
    if (!slot_ || slot_->answered) return;
    slot_->answered = true;
    slot_->result.setValue(std::optional<QByteArray>(std::move(bytes)));
}

Messenger::Messenger(QObject* parent) : QObject(parent) {}

Messenger::~Messenger() = default;

void Messenger::setHandler(const QString& channel, Handler handler) {
    // Empty functions are never stored, so a handler found in the table can be called.
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

bool Messenger::hasHandler(const QString& channel) const {
    return handlers_.contains(channel);
}

void Messenger::link(Messenger& a, Messenger& b) {
    a.peer_ = &b;
    b.peer_ = &a;
}

QCoro::Task<std::optional<QByteArray>> Messenger::send(QString channel, QByteArray message) {
    Reply reply;
    reply.slot_ = std::make_shared<Reply::Slot>();
    // Only the result is kept here, while the slot moves into the queued closure. If this
    // coroutine held the slot as well, its destructor could not run during the wait and a dropped
    // message would never be answered.
    auto result = reply.slot_->result;
    runtime::post([peer = peer_, channel, message, reply = std::move(reply)]() mutable {
        if (!peer) {
            // Marked as answered so that the slot's destructor does not set a second value.
            reply.slot_->answered = true;
            reply.slot_->result.setValue(std::nullopt);
            return;
        }
        peer->deliver(channel, message, std::move(reply));
    });
    co_return co_await result.wait();
}

void Messenger::deliver(const QString& channel, const QByteArray& message, Reply reply) {
    // The lookup happens at delivery, so a handler registered after send but before the queued
    // call runs still receives the message.
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        reply.slot_->answered = true;
        reply.slot_->result.setValue(std::nullopt);
        return;
    }
    // A copy, so a handler that replaces itself does not destroy the function it is running in.
    const Handler handler = it.value();
    // A handler that throws leaves its reply unanswered: the sender gets "no_reply".
    runtime::runGuarded(runtime::area::appBloc, u"channel handler failed", [&] { handler(message, reply); });
}

}  // namespace pebbla::embedding
