#pragma once

#include "platform/embedding/messenger.h"
#include "platform/embedding/method_codec.h"
#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace pebbla::embedding {

// Why a method call did not produce a value.
class ChannelException : public runtime::NamedError {
  public:
    enum class Kind { missingHandler, notImplemented, errorReply, malformedReply };

    ChannelException(Kind kind, QString channel, std::string method, std::string code = {},
                     std::string message = {}, EncodableValue details = {});

    QString typeName() const override { return QStringLiteral("ChannelException"); }
    // "missingHandler: pebbla/appearance.getFlags" and likewise; an error reply adds its code.
    QString detail() const override;

    Kind kind() const { return kind_; }
    const QString& channel() const { return channel_; }
    const std::string& method() const { return method_; }
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const EncodableValue& details() const { return details_; }

  private:
    Kind kind_;
    QString channel_;
    std::string method_;
    std::string code_;
    std::string message_;
    EncodableValue details_;
};

// A named method channel over a messenger: calls the other side's methods and serves this side's.
class MethodChannel {
  public:
    using CallHandler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;

    MethodChannel(Messenger& messenger, QString name);

    const QString& name() const { return name_; }

    // The value of a success reply; throws ChannelException for everything else.
    QCoro::Task<EncodableValue> invoke(std::string method, EncodableValue arguments = {});

    // Serves calls arriving on this channel. A handler that throws answers with an error reply
    // (code "internal"); an empty handler stops serving.
    void setCallHandler(CallHandler handler);

  private:
    QPointer<Messenger> messenger_;
    QString name_;
};

}  // namespace pebbla::embedding
