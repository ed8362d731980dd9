/*
 * Answers method calls on a developer channel, each with an immediate result. Exit and reopen
 * requests are posted to the event loop and acknowledged before they run, while a state query
 * reads the window on the spot. Other method names get the not-implemented reply.
 */
#include "host/dev_channel_host.h"

#include "platform/runtime/event_loop.h"

#include <QGuiApplication>
#include <QWidget>

namespace pebbla::host {

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;

DevChannelHost::DevChannelHost(embedding::Messenger& messenger, QWidget* window, bool backgroundOnly,
                               Actions actions)
    : channel_(messenger, kChannel),
      window_(window),
      backgroundOnly_(backgroundOnly),
      actions_(std::move(actions)) {
    // The handler captures this, so the object must stay at its address while calls can arrive.
    channel_.setCallHandler([this](MethodCall call) -> QCoro::Task<MethodResult> { co_return handle(call); });
}

MethodResult DevChannelHost::handle(const MethodCall& call) {
    if (call.method == "requestExit" || call.method == "reopen") {
        // Answered at once; the request takes its road on a later turn, like one from outside.
        const auto action = call.method == "reopen" ? actions_.reopen : actions_.requestExit;
        // False means no action was supplied; true means it was queued, not that it finished.
        if (!action) return MethodResult::success(EncodableValue(false));
        runtime::post(action);
        return MethodResult::success(EncodableValue(true));
    }
    if (call.method == "state") {
        const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        // Null once the window is destroyed: alpha then reads -1.0 and the other window entries
        // false.
        const QWidget* window = window_.data();
        // A shown window with WA_DontShowOnScreen gives nativeVisible true but onScreen false.
        EncodableMap state{
            {"activationPolicy", std::int64_t{backgroundOnly_ ? 2 : 0}},
            {"active", active},
            {"frontmostIsMe", active},
            {"keyWindow", window && window->isActiveWindow()},
            {"alpha", window ? (backgroundOnly_ ? 0.0 : window->windowOpacity()) : -1.0},
            {"ignoresMouse", window && window->testAttribute(Qt::WA_TransparentForMouseEvents)},
            {"onScreen", window && window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen)},
            {"nativeVisible", window && window->isVisible()},
        };
        return MethodResult::success(EncodableValue(std::move(state)));
    }
    return MethodResult::notImplemented();
}

}  // namespace pebbla::host
