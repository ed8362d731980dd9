// Built only with the developer harness: the host's side of "pebbla/dev".
#include "host/dev_channel_host.h"
#include "host/host_application.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace pebbla;
using embedding::EncodableValue;
using embedding::MethodResult;
using pebbla::test::pumpEvents;

TEST(HostChannels, TheDeveloperChannelProbesTheWindowAndTakesTheOutsideRoads) {
    embedding::MessengerPair link;
    QWidget window;
    // Called before the window is shown, so it is never visible to the user, not even for a
    // moment.
    host::HostApplication::makeBackgroundOnly(window);
    window.show();
    int exits = 0, reopens = 0;
    // The two callbacks only count, which lets the test ask for an exit without ending its own
    // process.
    host::DevChannelHost dev(link.host, &window, true, {[&] { ++exits; }, [&] { ++reopens; }});
    const MethodResult state = dev.handle({"state", {}});
    EXPECT_EQ(state.value["activationPolicy"], EncodableValue(std::int64_t{2}));
    EXPECT_EQ(state.value["alpha"], EncodableValue(0.0));
    EXPECT_EQ(state.value["ignoresMouse"], EncodableValue(true));
    // The window counts as shown to the system but not as on screen: it is fully transparent and
    // lets the mouse through.
    EXPECT_EQ(state.value["onScreen"], EncodableValue(false));
    EXPECT_EQ(state.value["nativeVisible"], EncodableValue(true));
    EXPECT_EQ(dev.handle({"requestExit", {}}).value, EncodableValue(true));
    EXPECT_EQ(dev.handle({"reopen", {}}).value, EncodableValue(true));
    EXPECT_EQ(exits + reopens, 0) << "answered first, acted on a later turn";
    // The callbacks run only in this round of events, after both answers were returned, so the
    // caller gets its reply before an exit can cut it off.
    pumpEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(reopens, 1);
}
