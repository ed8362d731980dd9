/*
 * Lets the app talk to its host over named method channels about appearance, long-running
 * activities and microphone permission. Values from the host go into holders that signal only real
 * changes, so repeated messages cause no extra work. The clients differ in how they fail:
 * appearance ignores a missing channel or an error reply, activity logs the error reply, and the
 * microphone turns every failure into an unknown status. Calls are coroutines that work on their
 * own copy of the channel, so they need not read the client again after a suspension.
 */
#include "shell/host_channels.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QSet>
#include <QStringList>

namespace pebbla::shell {

using embedding::ChannelException;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;

namespace {

// A host without the channel (or without the method) is the neutral case, not a failure.
bool hostLacksIt(const ChannelException& error) {
    return error.kind() == ChannelException::Kind::missingHandler ||
           error.kind() == ChannelException::Kind::notImplemented;
}

// A missing or differently typed value counts as false, so a string "true" does not turn a flag
// on.
bool isTrue(const EncodableValue& value) {
    const bool* flag = value.tryAs<bool>();
    return flag && *flag;
}

}  // namespace

// Matching is case-sensitive and unknown items are ignored: "contrast, Motion" turns on contrast
// only.
AccessibilityFlags AccessibilityFlags::fromOverrides(const QString& text) {
    QSet<QString> items;
    for (const QString& item : text.split(u',')) items.insert(item.trimmed());
    return {items.contains(QStringLiteral("contrast")), items.contains(QStringLiteral("motion"))};
}

AccessibilityFlags AccessibilityFlags::fromHostMap(const EncodableValue& value) {
    return {isTrue(value["increaseContrast"]), isTrue(value["reduceMotion"])};
}

AccessibilityFlags AccessibilityFlags::merge(const AccessibilityFlags& a, const AccessibilityFlags& b) {
    return {a.increaseContrast || b.increaseContrast, a.reduceMotion || b.reduceMotion};
}

// The build-time flags are also the starting value, so they are in force before the host has
// answered.
AccessibilityFlagsHolder::AccessibilityFlagsHolder(AccessibilityFlags buildTime, QObject* parent)
    : QObject(parent), buildTime_(buildTime), value_(buildTime) {}

// Stores the flags as given. Callers must merge in buildTime() first, or a host message could
// switch an override off.
void AccessibilityFlagsHolder::setValue(const AccessibilityFlags& flags) {
    if (flags == value_) return;
    value_ = flags;
    emit changed(value_);
}

// Starts as light, so a first report of light emits nothing.
void SystemBrightness::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed(dark_);
}

AppearanceChannelClient::AppearanceChannelClient(embedding::Messenger& messenger)
    : channel_(messenger, kChannel) {}

QCoro::Task<void> AppearanceChannelClient::listenAndQuery(AccessibilityFlagsHolder& flags,
                                                          SystemBrightness& brightness) {
    // The holders may be destroyed while a reply is pending or before a later host message. The
    // guarded pointers then become null and the update is skipped.
    QPointer<AccessibilityFlagsHolder> flagsHolder(&flags);
    QPointer<SystemBrightness> brightnessHolder(&brightness);
    // Registered before the queries, so a change the host reports while they are pending is not
    // missed. Unknown methods also get a success reply.
    channel_.setCallHandler([flagsHolder, brightnessHolder](MethodCall call) -> QCoro::Task<MethodResult> {
        if (call.method == "accessibilityChanged" && flagsHolder) {
            flagsHolder->setValue(AccessibilityFlags::merge(AccessibilityFlags::fromHostMap(call.arguments),
                                                            flagsHolder->buildTime()));
        } else if (call.method == "brightnessChanged" && brightnessHolder) {
            // Anything other than exactly "dark", including a value that gives no string, means
            // light.
            brightnessHolder->setDark(call.arguments.toQString() == QStringLiteral("dark"));
        }
        co_return MethodResult::success();
    });
    embedding::MethodChannel channel = channel_;
    try {
        auto asking = channel.invoke("accessibility");
        const EncodableValue reply = co_await std::move(asking);
        if (flagsHolder) {
            flagsHolder->setValue(
                AccessibilityFlags::merge(AccessibilityFlags::fromHostMap(reply), flagsHolder->buildTime()));
        }
    } catch (const ChannelException& error) {
        // Swallowing these kinds lets the brightness query still run. Any other kind leaves the
        // coroutine here, and brightness is not asked for.
        if (!hostLacksIt(error) && error.kind() != ChannelException::Kind::errorReply) throw;
    }
    try {
        auto asking = channel.invoke("brightness");
        const EncodableValue reply = co_await std::move(asking);
        if (brightnessHolder) brightnessHolder->setDark(reply.toQString() == QStringLiteral("dark"));
    } catch (const ChannelException& error) {
        if (!hostLacksIt(error) && error.kind() != ChannelException::Kind::errorReply) throw;
    }
}

QCoro::Task<void> AppearanceChannelClient::setAppearance(bool dark) {
    embedding::MethodChannel channel = channel_;
    try {
        auto setting = channel.invoke("set", EncodableValue(dark ? "dark" : "light"));
        co_await std::move(setting);
    } catch (const ChannelException& error) {
        if (!hostLacksIt(error) && error.kind() != ChannelException::Kind::errorReply) throw;
    }
}

ActivityClient::ActivityClient(embedding::Messenger& messenger) : channel_(messenger, kChannel) {}

// A host that lacks the channel or method gives none without a log entry, and an error reply gives
// none with one. Other channel errors reach the caller. The token has to be handed back to end()
// to close the activity.
QCoro::Task<std::optional<std::int64_t>> ActivityClient::begin(QString reason) {
    embedding::MethodChannel channel = channel_;
    try {
        auto beginning = channel.invoke("begin", EncodableMap{{"reason", EncodableValue(reason)}});
        const EncodableValue token = co_await std::move(beginning);
        co_return token.toInt64();
    } catch (const ChannelException& error) {
        if (hostLacksIt(error)) co_return std::nullopt;
        if (error.kind() != ChannelException::Kind::errorReply) throw;
        runtime::logFailure(runtime::area::sistema, u"o pedido para não dormir falhou",
                            QString::fromStdString(error.code()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> ActivityClient::end(std::int64_t token) {
    embedding::MethodChannel channel = channel_;
    try {
        auto ending = channel.invoke("end", EncodableMap{{"token", EncodableValue(token)}});
        co_await std::move(ending);
    } catch (const ChannelException& error) {
        // Sorts failures as begin() does, but has nothing to return: after a logged error reply
        // the caller carries on as if the activity had ended.
        if (hostLacksIt(error)) co_return;
        if (error.kind() != ChannelException::Kind::errorReply) throw;
        runtime::logFailure(runtime::area::sistema, u"o fim do pedido para não dormir falhou",
                            QString::fromStdString(error.code()));
    }
}

// Shared by all instances and raised before the host is asked, so failed calls count too.
std::atomic<int> MicrophoneBridge::channelCalls{0};

// These strings are also what status() compares the host's reply with, so changing one changes
// which replies are recognised.
QString memberName(MicrophoneStatus status) {
    switch (status) {
        case MicrophoneStatus::authorized:
            return QStringLiteral("authorized");
        case MicrophoneStatus::notDetermined:
            return QStringLiteral("notDetermined");
        case MicrophoneStatus::denied:
            return QStringLiteral("denied");
        case MicrophoneStatus::restricted:
            return QStringLiteral("restricted");
        case MicrophoneStatus::unknown:
            return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can still
    // warn about a new one left out.
    return QStringLiteral("unknown");
}

MicrophoneBridge::MicrophoneBridge(embedding::Messenger& messenger) : channel_(messenger, kChannel) {}

QCoro::Task<MicrophoneStatus> MicrophoneBridge::status() {
    ++channelCalls;
    embedding::MethodChannel channel = channel_;
    try {
        auto asking = channel.invoke("status");
        const EncodableValue reply = co_await std::move(asking);
        const QString text = reply.toQString().value_or(QString());
        // The unknown member is left out because any unmatched text, including an empty or absent
        // reply, ends there anyway.
        for (MicrophoneStatus status : {MicrophoneStatus::authorized, MicrophoneStatus::notDetermined,
                                        MicrophoneStatus::denied, MicrophoneStatus::restricted}) {
            if (text == memberName(status)) co_return status;
        }
        // An unrecognised reply is not logged; only a thrown error is.
        co_return MicrophoneStatus::unknown;
    } catch (...) {
        // Catches everything, not just channel errors, so a host without this channel is logged
        // here, unlike in the other clients.
        runtime::logFailure(runtime::area::microfone, u"a permissão não foi lida",
                            runtime::errorKindName(std::current_exception()));
    }
    co_return MicrophoneStatus::unknown;
}

}  // namespace pebbla::shell
