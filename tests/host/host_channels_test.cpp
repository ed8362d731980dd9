/*
 * Checks the host's side of the activity, microphone, appearance and window channels. Some tests
 * call a handler directly, others go through a linked pair of messengers as the App does, where a
 * refused call arrives as an exception. The tests of the host application replace the real exit
 * with a counter and process events before reading it, because the App's reply arrives
 * asynchronously. Two appearance tests change the process environment before they build their
 * source, and the background test sets its own variable for each row.
 */
#include "host/host_channels.h"
#include "host/host_application.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <memory>

using namespace pebbla;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {
// Tells an unknown method from one that failed or succeeded with an empty value.
bool notImplemented(const MethodResult& result) {
    return result.kind == MethodResult::Kind::notImplemented;
}
}  // namespace

TEST(HostChannels, ActivityTokensCountFromOneAndEndIsForgiving) {
    embedding::MessengerPair link;
    host::ActivityChannelHost activity(link.host);
    EXPECT_EQ(activity.handle({"begin", EncodableMap{{"reason", "Pebbla: trabalho longo"}}}).value,
              EncodableValue(std::int64_t{1}));
    // Arguments of the wrong type still open an activity: the call gets token 2 and counts as
    // open.
    EXPECT_EQ(activity.handle({"begin", EncodableValue("not a map")}).value, EncodableValue(std::int64_t{2}));
    EXPECT_EQ(activity.openActivities(), 2u);
    // Ends token 1 twice. The first call closes it, the second finds nothing, and both answer
    // success with a null value, so the open count drops from 2 to 1 and no further.
    for (int i = 0; i < 2; ++i) {
        const MethodResult ended = activity.handle({"end", EncodableMap{{"token", std::int64_t{1}}}});
        EXPECT_EQ(ended.kind, MethodResult::Kind::success);
        EXPECT_TRUE(ended.value.isNull());
    }
    // The token is text instead of an integer, so nothing is ended and the call still succeeds.
    EXPECT_EQ(activity.handle({"end", EncodableMap{{"token", "7"}}}).kind, MethodResult::Kind::success);
    EXPECT_EQ(activity.openActivities(), 1u);
    EXPECT_EQ(activity.handle({"begin", EncodableMap{}}).value, EncodableValue(std::int64_t{3}))
        << "never reused";
    EXPECT_TRUE(notImplemented(activity.handle({"pause", {}})));

    // The same through the channel, as the App calls it.
    embedding::MethodChannel app(link.app, host::ActivityChannelHost::kChannel);
    // Calls through the channel and direct calls share one counter, so this one continues at 4.
    EXPECT_EQ(runTask(app.invoke("begin", EncodableMap{})), EncodableValue(std::int64_t{4}));
}

TEST(HostChannels, MicrophoneIsAuthorizedAndOtherMethodsAreNotImplemented) {
    EXPECT_EQ(host::MicrophoneChannelHost::handle({"status", {}}).value, EncodableValue("authorized"));
    EXPECT_TRUE(notImplemented(host::MicrophoneChannelHost::handle({"request", {}})));
}

TEST(HostChannels, AppearanceIsNeutralWithoutASessionBus) {
    // Has to come before the source is built, so that it starts without a bus address. The
    // variable is not restored and stays unset for later tests in the same process.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    embedding::MessengerPair link;
    host::DesktopAppearanceSource source;
    host::AppearanceChannelHost appearance(link.host, source);
    embedding::MethodChannel app(link.app, host::AppearanceChannelHost::kChannel);
    EXPECT_EQ(
        runTask(app.invoke("accessibility")),
        (EncodableValue(EncodableMap{
            {"increaseContrast", false}, {"reduceMotion", false}, {"differentiateWithoutColor", false}})));
    EXPECT_EQ(runTask(app.invoke("brightness")), EncodableValue("light"));
    EXPECT_TRUE(runTask(app.invoke("set", EncodableValue("Dark"))).isNull());
    // A value that is not text is refused, and the App sees the refusal as an exception.
    EXPECT_THROW(runTask(app.invoke("set", EncodableValue(true))), embedding::ChannelException);
    EXPECT_THROW(runTask(app.invoke("zoom")), embedding::ChannelException);
    // Both conversions are static and take their values directly, so the results that are not
    // neutral can be checked without a bus.
    EXPECT_EQ(host::AppearanceChannelHost::accessibilityMap({true, true, false})["increaseContrast"],
              EncodableValue(true));
    EXPECT_EQ(host::AppearanceChannelHost::brightnessText({true, false, false}), EncodableValue("dark"));
}

TEST(HostChannels, AppearanceAnswersInItsOwnShapeOnceTheSourceIsGone) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    embedding::MessengerPair link;
    auto source = std::make_unique<host::DesktopAppearanceSource>();
    host::AppearanceChannelHost appearance(link.host, *source);
    // The channel host was given a reference to this source and outlives it here, so it has to
    // notice the loss and answer with neutral values.
    source.reset();
    embedding::MethodChannel app(link.app, host::AppearanceChannelHost::kChannel);
    // A brightness query answered with the accessibility map would make the App's theme unreadable.
    EXPECT_EQ(runTask(app.invoke("brightness")), EncodableValue("light"));
    EXPECT_EQ(
        runTask(app.invoke("accessibility")),
        (EncodableValue(EncodableMap{
            {"increaseContrast", false}, {"reduceMotion", false}, {"differentiateWithoutColor", false}})));
}

// Only a developer build reads the switch; a delivered program always shows its window.
TEST(HostApplication, BackgroundOnlyNeedsExactlyTheTextOne) {
#ifdef PEBBLA_TEST_DEVELOPER_BUILD
    constexpr bool kReads = true;
#else
    constexpr bool kReads = false;
#endif
    // The text must be exactly "1": a leading zero or space already makes it false, and a build
    // that does not read the switch gives false in every row.
    const struct {
        const char* value;
        bool on;
    } rows[] = {{"1", kReads}, {"01", false}, {" 1", false}, {"yes", false}, {"", false}};
    for (const auto& row : rows) {
        qputenv("PEBBLA_PROVA_FUNDO", row.value);
        EXPECT_EQ(host::HostApplication::backgroundOnly(), row.on) << '"' << row.value << '"';
    }
    // A variable that is not set is a case of its own, apart from the empty text in the last row.
    qunsetenv("PEBBLA_PROVA_FUNDO");
    EXPECT_FALSE(host::HostApplication::backgroundOnly());
}

// The exit request goes to the App; only "cancel" keeps the process.
TEST(HostApplication, OnlyTheAnswerCancelKeepsTheProcess) {
    // The comparison respects case, so "Cancel" and even an empty answer let the process end.
    const struct {
        const char* answer;
        bool exits;
    } rows[] = {{"cancel", false}, {"Cancel", true}, {"exit", true}, {"", true}};
    for (const auto& row : rows) {
        embedding::MessengerPair link;
        QWidget window;
        host::HostApplication host(window, link.host, false);
        int exits = 0;
        host.setExit([&exits] { ++exits; });
        embedding::MethodChannel app(link.app, QStringLiteral("varnholt/window"));
        int asked = 0;
        // A copy of its own, which the handler then captures by value.
        const std::string reply = row.answer;
        app.setCallHandler([&asked, reply](MethodCall call) -> QCoro::Task<MethodResult> {
            if (call.method == "exitRequested") ++asked;
            co_return MethodResult::success(EncodableValue(reply));
        });
        host.requestExit();
        // Comes while the first request still waits for its answer, so it must neither ask the App
        // again nor cause a second exit.
        host.requestExit();  // one request at a time
        pumpEvents();
        EXPECT_EQ(asked, 1) << row.answer;
        EXPECT_EQ(exits, row.exits ? 1 : 0) << row.answer;
    }
    // An App that serves no window channel consents.
    embedding::MessengerPair link;
    QWidget window;
    host::HostApplication host(window, link.host, false);
    int exits = 0;
    host.setExit([&exits] { ++exits; });
    // No handler is set on the App's side of this new link, so the request finds nobody to ask.
    // Waiting for an answer here would leave a process that cannot be closed.
    host.requestExit();
    pumpEvents();
    EXPECT_EQ(exits, 1);
}
