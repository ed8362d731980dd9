/*
 * Checks the sync socket in three steps: the address built from a base URL, the hooks that a
 * single text message sets off, and the connecting, waiting and stopping of a live socket. The
 * first two are tables of cases and need no server, since handleMessage is called directly on a
 * socket that is never started. The reconnect tests run against the fixture's server. There the
 * waits between attempts pass by advancing a fake clock, while real connections are awaited in the
 * event loop.
 */
#include "tests/kestrune_sync/engine/engine_fixture.h"

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;

namespace {

struct UrlCase {
    const char* base;
    const char* socket;
};

class SocketUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(SocketUrls, KeepHostAndPathAndPickTheScheme) {
    EXPECT_EQ(syncSocketUrl(QUrl(QString::fromLatin1(GetParam().base))).toString(),
              QString::fromLatin1(GetParam().socket));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SocketUrls,
    testing::Values(UrlCase{"https://sync.example.com/base", "wss://sync.example.com/base/v1/sync/pebbla/ws"},
                    UrlCase{"http://127.0.0.1:8080", "ws://127.0.0.1:8080/v1/sync/pebbla/ws"},
                    UrlCase{"http://127.0.0.1:8080/", "ws://127.0.0.1:8080/v1/sync/pebbla/ws"}));

struct MessageCase {
    const char* text;
    const char* heard;  // what the hooks heard, "" for nothing
};

class SocketMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(SocketMessages, OnlyWellFormedNoticesReachTheHooks) {
    FakeTime time;
    // Nothing connects to this address, because the socket is not started and the account makes no
    // call.
    TestSyncAccount account(QUrl(QStringLiteral("http://127.0.0.1:1")), "x", QString(32, QLatin1Char('a')));
    std::string heard;
    SyncSocket::Hooks hooks;
    hooks.hello = [&](qint64 seq, qint64 schema) {
        heard += "hello " + std::to_string(seq) + " " + std::to_string(schema);
    };
    hooks.changed = [&](qint64 seq) { heard += "changed " + std::to_string(seq); };
    hooks.mediaChanged = [&](qint64 seq) { heard += "media " + std::to_string(seq); };
    // All hooks append to one string, so the comparison also fixes their order: a hello must
    // report realtime first and its numbers after it.
    hooks.realtime = [&](bool on) { heard += on ? "realtime;" : "offline;"; };
    SyncSocket socket(account, time, hooks);
    socket.handleMessage(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(heard, GetParam().heard);
}

// A hello is accepted without a usable max_schema_version, which then reads as 0, also when it is
// the text "2". A changed notice is stricter: without server_time, or with seq as text, it is
// dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Engine, SocketMessages,
    testing::Values(MessageCase{R"({"type":"hello","seq":4,"server_time":1,"max_schema_version":1})",
                                "realtime;hello 4 1"},
                    MessageCase{R"({"type":"hello","seq":4,"server_time":1})", "realtime;hello 4 0"},
                    MessageCase{R"({"type":"hello","seq":4,"server_time":1,"max_schema_version":"2"})",
                                "realtime;hello 4 0"},
                    MessageCase{R"({"type":"changed","seq":5,"server_time":1})", "changed 5"},
                    MessageCase{R"({"type":"changed","seq":5})", ""},
                    MessageCase{R"({"type":"changed","seq":"5","server_time":1})", ""},
                    MessageCase{R"({"type":"media_changed","seq":7,"server_time":1})", "media 7"},
                    MessageCase{R"({"type":"other","seq":7,"server_time":1})", ""},
                    MessageCase{R"([1,2])", ""}, MessageCase{"pong", ""}, MessageCase{"ping", ""},
                    MessageCase{"", ""}));

class SocketReconnect : public EngineTest {};

TEST_F(SocketReconnect, FailuresWaitLongerUntilAHelloResetsTheWait) {
    std::vector<qint64> waits;
    bool realtime = false;
    SyncSocket::Hooks hooks;
    hooks.realtime = [&](bool on) { realtime = on; };
    a->account.signIn(kUser);
    // While offline, the account throws a network exception when asked for a token, without
    // touching the server.
    a->account.setOffline(true);
    SyncSocket socket(a->account, time, hooks);
    socket.start();
    pumpEvents();
    // Each pass notes the pending wait, lets exactly that much fake time go by and pumps events so
    // that the next attempt can fail. The waits double: 2000, 4000, 8000 ms.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(socket.reconnectPending());
        EXPECT_FALSE(socket.connecting());
        waits.push_back(socket.reconnectDelay().count());
        time.advance(socket.reconnectDelay());
        pumpEvents();
    }
    EXPECT_EQ(waits, (std::vector<qint64>{2000, 4000, 8000}));
    a->account.setOffline(false);
    time.advance(socket.reconnectDelay());
    // The connection is real, so this waits in real time. Once realtime is on, the delay must be
    // back at 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime; }, 5000));
    EXPECT_EQ(socket.reconnectDelay().count(), 0);

    // The server drops the socket: the next wait starts from 2 s again.
    admin("POST", QStringLiteral("close_sockets"), Json{{"user_id", kUser.toStdString()}});
    // Both conditions are awaited together, so the delay is read only once the next attempt has
    // been planned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !realtime && socket.reconnectPending(); }, 5000));
    EXPECT_EQ(socket.reconnectDelay(), 2s);
    socket.stop();
}

TEST_F(SocketReconnect, AConnectionThatCompletesAfterAStopIsClosed) {
    bool realtime = false;
    SyncSocket::Hooks hooks;
    hooks.realtime = [&](bool on) { realtime = on; };
    a->account.signIn(kUser);
    SyncSocket socket(a->account, time, hooks);
    socket.start();
    socket.stop();
    // The attempt still reaches the server, and the late connection is closed from this side.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->openSockets() > 0; }, 5000));
    // The count is 0 before the attempt arrives too, so this check means something only after the
    // wait for an open socket above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->openSockets() == 0; }, 5000));
    EXPECT_FALSE(socket.connected());
    EXPECT_FALSE(realtime);
    EXPECT_FALSE(socket.reconnectPending());
}

}  // namespace
