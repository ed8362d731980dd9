/*
 * Checks how messages travel between the two ends of a MessengerPair and how method calls behave
 * on top of that. What the host sends reaches the app's handler later, from the event loop, and
 * the reply completes the sender's task. For method calls, a server and a client with the same
 * channel name sit on opposite ends, and each outcome must reach the client as a value or as its
 * own kind of ChannelException.
 */
#include "platform/embedding/method_channel.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

using namespace pebbla::embedding;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

TEST(Messenger, DeliveryIsQueuedAndHandlersAreNeverReentered) {
    MessengerPair pair;
    int depth = 0;
    int maxDepth = 0;
    std::vector<std::string> seen;
    pair.app.setHandler("echo", [&](const QByteArray& message, const Messenger::Reply& reply) {
        // If the nested send were delivered on the spot, depth would reach 2 here and maxDepth
        // would keep it.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        seen.push_back(message.toStdString());
        if (message == "first") {
            // A message sent from inside a handler waits for this handler to return.
            auto nested = pair.host.send("echo", "second");
            // `nested` is never awaited and ends with this block, yet "second" must still be
            // delivered, as the final list shows.
            EXPECT_EQ(seen.size(), 1u);
        }
        reply(message + "!");
        --depth;
    });

    auto task = pair.host.send("echo", "first");
    EXPECT_TRUE(seen.empty()) << "delivered inside the sender's call";
    const auto reply = runTask(std::move(task));
    // runTask needs only the first reply; pumping lets the nested message arrive as well.
    pumpEvents();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "first!");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(maxDepth, 1);
}

TEST(Messenger, MissingHandlerAndDroppedReply) {
    MessengerPair pair;
    // No handler at all gives nullopt, whereas a handler that never replies gives an envelope with
    // an error code. Callers can tell the two apart.
    EXPECT_FALSE(runTask(pair.host.send("nobody", "x")).has_value());

    pair.app.setHandler("forgetful", [](const QByteArray&, const Messenger::Reply&) {});
    const auto reply = runTask(pair.host.send("forgetful", "x"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(MethodCodec::decodeResult(*reply).errorCode, "no_reply");
}

TEST(MethodChannel, ValuesAndEveryKindOfFailureReachTheCaller) {
    MessengerPair pair;
    MethodChannel server(pair.app, "varnholt/window");
    // The call is taken by value, so the coroutine frame owns it for as long as the handler runs.
    server.setCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> {
        if (call.method == "exitRequested") co_return MethodResult::success("exit");
        if (call.method == "deny") co_return MethodResult::error("denied", "not now");
        if (call.method == "boom") throw std::runtime_error("secret note text");
        co_return MethodResult::notImplemented();
    });
    MethodChannel client(pair.host, "varnholt/window");

    EXPECT_EQ(runTask(client.invoke("exitRequested")).as<std::string>(), "exit");

    // Returns the kind together with a copy of the exception, since the caught reference ends with
    // the catch block. The malformedReply pair at the end only satisfies the return type after the
    // failure has been recorded.
    auto kindOf = [&](MethodChannel& channel, const char* method) {
        try {
            runTask(channel.invoke(method));
        } catch (const ChannelException& error) {
            return std::make_pair(error.kind(), error);
        }
        ADD_FAILURE() << method << " did not fail";
        return std::make_pair(ChannelException::Kind::malformedReply,
                              ChannelException(ChannelException::Kind::malformedReply, {}, {}));
    };
    const auto [denyKind, deny] = kindOf(client, "deny");
    EXPECT_EQ(denyKind, ChannelException::Kind::errorReply);
    EXPECT_EQ(deny.code(), "denied");
    EXPECT_EQ(deny.message(), "not now");
    // The text names kind, channel, method and code but leaves out the message "not now".
    EXPECT_EQ(deny.toString(), "ChannelException(errorReply: varnholt/window.deny: denied)");

    const auto [boomKind, boom] = kindOf(client, "boom");
    EXPECT_EQ(boomKind, ChannelException::Kind::errorReply);
    // An exception thrown by the handler becomes the fixed code "internal".
    EXPECT_EQ(boom.code(), "internal");
    EXPECT_EQ(boom.message().find("secret"), std::string::npos) << "a foreign message leaked into the reply";

    EXPECT_EQ(kindOf(client, "other").first, ChannelException::Kind::notImplemented);

    // No handler is registered under this name, which is a different failure from a handler that
    // answers "not implemented".
    MethodChannel nobody(pair.host, "pebbla/appearance");
    const auto [missingKind, missing] = kindOf(nobody, "getFlags");
    EXPECT_EQ(missingKind, ChannelException::Kind::missingHandler);
    EXPECT_EQ(missing.toString(), "ChannelException(missingHandler: pebbla/appearance.getFlags)");
}
