/*
 * Turns a messenger's byte exchange into awaitable method calls in both directions. Going out,
 * invoke encodes the call, awaits the reply bytes, then returns the decoded value or throws a
 * ChannelException whose kind tells the failures apart. Coming in, setCallHandler registers a
 * callback that starts serveCall detached for each message; serveCall decodes it, awaits the
 * handler and answers through the reply callback.
 */
#include "platform/embedding/method_channel.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::embedding {

ChannelException::ChannelException(Kind kind, QString channel, std::string method, std::string code,
                                   std::string message, EncodableValue details)
    : kind_(kind),
      channel_(std::move(channel)),
      method_(std::move(method)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

QString ChannelException::detail() const {
    // Indexed by the numeric value of Kind, so the entries must stay in the order of its
    // enumerators.
    static const char* const names[] = {"missingHandler", "notImplemented", "errorReply", "malformedReply"};
    QString text = QString::fromLatin1(names[int(kind_)]);
    text += u": ";
    text += channel_;
    text += u'.';
    text += QString::fromStdString(method_);
    if (!code_.empty()) {
        text += u": ";
        text += QString::fromStdString(code_);
    }
    return text;
}

MethodChannel::MethodChannel(Messenger& messenger, QString name)
    : messenger_(&messenger), name_(std::move(name)) {}

QCoro::Task<EncodableValue> MethodChannel::invoke(std::string method, EncodableValue arguments) {
    using Kind = ChannelException::Kind;
    // Copied into the coroutine frame: nothing after co_await reads a member, so the MethodChannel
    // may be destroyed while the reply is pending.
    const QString channel = name_;
    QPointer<Messenger> messenger = messenger_;
    if (!messenger) throw ChannelException(Kind::missingHandler, channel, method);
    const QByteArray request = MethodCodec::encodeCall({method, std::move(arguments)});
    const std::optional<QByteArray> reply = co_await messenger->send(channel, request);
    // No reply at all is different from an empty one, which decodeResult turns into
    // notImplemented.
    if (!reply) throw ChannelException(Kind::missingHandler, channel, method);
    MethodResult result;
    try {
        result = MethodCodec::decodeResult(*reply);
    } catch (const CodecException& error) {
        throw ChannelException(Kind::malformedReply, channel, method, {}, error.detail().toStdString());
    }
    switch (result.kind) {
        case MethodResult::Kind::success:
            co_return std::move(result.value);
        case MethodResult::Kind::notImplemented:
            throw ChannelException(Kind::notImplemented, channel, method);
        case MethodResult::Kind::error:
            break;
    }
    throw ChannelException(Kind::errorReply, channel, method, result.errorCode, result.errorMessage,
                           result.errorDetails);
}

namespace {
// The parameters are values so that they live in the coroutine frame; references could dangle once
// the messenger's callback has returned at the first suspension. Holding the handler here also
// keeps a lambda's captures alive while its task runs.
QCoro::Task<void> serveCall(MethodChannel::CallHandler handler, QByteArray message, Messenger::Reply reply) {
    MethodCall call;
    try {
        call = MethodCodec::decodeCall(message);
    } catch (const CodecException& error) {
        reply(MethodCodec::encodeResult(MethodResult::error("bad_call", error.detail().toStdString())));
        co_return;
    }
    MethodResult result;
    try {
        // The call itself sits inside the try, so a handler that throws before returning a task is
        // answered like one whose task fails.
        auto pending = handler(std::move(call));
        result = co_await std::move(pending);
    } catch (...) {
        // The caller still gets an answer; the log line names only the kind.
        const std::exception_ptr error = std::current_exception();
        runtime::logCurrentException(runtime::area::appBloc, u"channel handler failed");
        result = MethodResult::error("internal", runtime::describeError(error).toStdString());
    }
    reply(MethodCodec::encodeResult(result));
}
}  // namespace

void MethodChannel::setCallHandler(CallHandler handler) {
    if (!messenger_) return;
    if (!handler) {
        messenger_->setHandler(name_, {});
        return;
    }
    const QString channel = name_;
    // Captures the handler but not this, so serving a call does not need the MethodChannel to be
    // alive.
    messenger_->setHandler(channel, [handler = std::move(handler)](const QByteArray& message,
                                                                   const Messenger::Reply& reply) {
        runtime::startDetached(runtime::area::appBloc, u"channel call", serveCall(handler, message, reply));
    });
}

}  // namespace pebbla::embedding
