/*
 * Plays the desktop host on one end of a linked messenger pair and runs the app's channel clients
 * on the other, so queries, pushed changes, refusals and a silent host can be scripted without a
 * real embedder. The host double records calls and arguments, and the fixture collects log lines,
 * so tests can tell a reported failure from one swallowed on purpose. The link launcher tests need
 * no channel: they start a small shell script as the opener, or use the logging launcher, and then
 * read back the file that was written.
 */
#include "shell/host_channels.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/log.h"
#include "shell/link_launcher.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <stdexcept>

using namespace pebbla;
using namespace pebbla::shell;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

// The host's side in a test: answers each call with a scripted result and records what was called.
struct ScriptedHost {
    // The handler captures `this`, so the host must stay where it was built for as long as calls
    // can reach it.
    ScriptedHost(embedding::Messenger& messenger, QString name) : channel(messenger, std::move(name)) {
        channel.setCallHandler([this](MethodCall call) -> QCoro::Task<MethodResult> {
            // Recorded before answering, so a call that ends in an error or goes unanswered still
            // counts.
            calls.push_back(call.method);
            arguments.push_back(call.arguments);
            co_return answer ? answer(call) : MethodResult::notImplemented();
        });
    }
    embedding::MethodChannel channel;
    // Looked up at each call, so a test can swap the script midway; while empty, the host replies
    // "not implemented".
    std::function<MethodResult(const MethodCall&)> answer;
    std::vector<std::string> calls;
    // Entry i belongs to `calls[i]` until a test clears one list without the other.
    std::vector<EncodableValue> arguments;
};

class HostChannelsTest : public testing::Test {
  protected:
    HostChannelsTest() {
        runtime::setLogSink([this](const QString& line) { log << line; });
    }
    // The sink outlives the fixture and points into it, so it is reset before `log` is destroyed.
    ~HostChannelsTest() override { runtime::setLogSink({}); }
    embedding::MessengerPair link;
    QStringList log;
};

// Being a coroutine, it keeps the exception in its task: `work(true)` itself does not throw,
// awaiting it does.
QCoro::Task<int> work(bool fail) {
    if (fail) throw std::runtime_error("export failed");
    co_return 7;
}

}  // namespace

TEST(AccessibilityFlagsTest, OverridesAndHostMapsOnlyTurnFlagsOn) {
    // Spaces around a name and the empty entry after the last comma are ignored.
    EXPECT_EQ(AccessibilityFlags::fromOverrides(" contrast , motion,"), (AccessibilityFlags{true, true}));
    // Names match whole and case-sensitively: "Contrast" and "motions" each miss by one letter.
    EXPECT_EQ(AccessibilityFlags::fromOverrides("Contrast,motions"), (AccessibilityFlags{}));
    // A flag needs a real boolean: the text "yes" leaves motion off.
    EXPECT_EQ(
        AccessibilityFlags::fromHostMap(EncodableMap{{"increaseContrast", true}, {"reduceMotion", "yes"}}),
        (AccessibilityFlags{true, false}));
    EXPECT_EQ(AccessibilityFlags::fromHostMap(EncodableValue("nonsense")), (AccessibilityFlags{}));
}

TEST_F(HostChannelsTest, AppearanceFollowsTheHostAndKeepsBuildTimeOverrides) {
    // The host has to be listening before `listenAndQuery`, which asks for the current values.
    ScriptedHost host(link.host, AppearanceChannelClient::kChannel);
    host.answer = [](const MethodCall& call) {
        if (call.method == "accessibility")
            return MethodResult::success(EncodableMap{{"increaseContrast", false}, {"reduceMotion", true}});
        if (call.method == "brightness") return MethodResult::success(EncodableValue("dark"));
        return MethodResult::success();
    };
    AccessibilityFlagsHolder flags(AccessibilityFlags::fromOverrides("contrast"));
    SystemBrightness brightness;
    AppearanceChannelClient client(link.app);
    runTask(client.listenAndQuery(flags, brightness));
    // Contrast comes from the override although the host said false; motion comes from the host's
    // answer.
    EXPECT_EQ(flags.value(), (AccessibilityFlags{true, true}));
    EXPECT_TRUE(brightness.dark());

    // An empty map counts as both flags off. Motion, which the host had turned on, drops; contrast
    // stays because the override is combined with each host value.
    runTask(host.channel.invoke("accessibilityChanged", EncodableMap{}));
    EXPECT_EQ(flags.value(), (AccessibilityFlags{true, false})) << "the host never clears an override";
    runTask(host.channel.invoke("brightnessChanged", EncodableValue("light")));
    EXPECT_FALSE(brightness.dark());

    runTask(client.setAppearance(true));
    EXPECT_EQ(host.calls.back(), "set");
    // The boolean travels as a brightness name, not as true or false.
    EXPECT_EQ(host.arguments.back(), EncodableValue("dark"));
    EXPECT_TRUE(log.isEmpty());
}

// Two stages on one link: first nobody handles the channels, then a host answers with errors. Both
// must leave the override flags as they were and write no log line.
TEST_F(HostChannelsTest, AHostWithoutChannelsOrWithErrorsIsNeutralAndSilent) {
    AccessibilityFlagsHolder flags(AccessibilityFlags::fromOverrides("motion"));
    SystemBrightness brightness;
    AppearanceChannelClient appearance(link.app);
    runTask(appearance.listenAndQuery(flags, brightness));
    runTask(appearance.setAppearance(false));
    EXPECT_EQ(flags.value(), (AccessibilityFlags{false, true}));

    ActivityClient activity(link.app);
    EXPECT_EQ(runTask(activity.begin("Pebbla: trabalho longo")), std::nullopt);
    // Ending a token with no host there must complete without throwing.
    runTask(activity.end(3));
    EXPECT_TRUE(log.isEmpty());

    ScriptedHost host(link.host, AppearanceChannelClient::kChannel);
    host.answer = [](const MethodCall&) { return MethodResult::error("boom"); };
    runTask(appearance.listenAndQuery(flags, brightness));
    EXPECT_EQ(flags.value(), (AccessibilityFlags{false, true}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(HostChannelsTest, KeepAwakeEndsEveryGrantedActivityOnceAndPassesErrorsOn) {
    ScriptedHost host(link.host, ActivityClient::kChannel);
    // Tokens are handed out as 1, 2 and so on, so an "end" can be matched to its "begin".
    std::int64_t next = 1;
    host.answer = [&](const MethodCall& call) {
        if (call.method == "begin") return MethodResult::success(EncodableValue(next++));
        return MethodResult::success();
    };
    KeepAwakeBridge bridge(std::make_shared<ActivityClient>(link.app));
    EXPECT_EQ(runTask(bridge.runKeepingAwake(work(false))), 7);
    // The work's exception reaches the caller, yet the "end" is still sent, as the call list below
    // shows.
    EXPECT_THROW(runTask(bridge.runKeepingAwake(work(true))), std::runtime_error);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    EXPECT_EQ(host.arguments[0], (EncodableValue(EncodableMap{{"reason", "Pebbla: trabalho longo"}})));
    // Index 3 is the "end" of the failed second run, so it carries the second token.
    EXPECT_EQ(host.arguments[3], (EncodableValue(EncodableMap{{"token", std::int64_t{2}}})));

    host.calls.clear();
    host.answer = [](const MethodCall& call) {
        return call.method == "begin" ? MethodResult::error("denied") : MethodResult::success();
    };
    // A refused request must not stop the work: it still returns 7, and the refusal is only
    // logged.
    EXPECT_EQ(runTask(bridge.runKeepingAwake(work(false))), 7);
    EXPECT_EQ(host.calls, std::vector<std::string>{"begin"}) << "no token, no end";
    EXPECT_EQ(log, QStringList{"sistema: o pedido para não dormir falhou: denied"});
}

TEST_F(HostChannelsTest, MicrophoneStatusMapsTheAnswerByName) {
    MicrophoneBridge bridge(link.app);
    // Nobody handles the channel yet, so the status is unknown and the failure is logged by its
    // exception type.
    EXPECT_EQ(runTask(bridge.status()), MicrophoneStatus::unknown);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], "microfone: a permissão não foi lida: ChannelException");

    log.clear();
    ScriptedHost host(link.host, MicrophoneBridge::kChannel);
    QString reply = "authorized";
    host.answer = [&](const MethodCall&) { return MethodResult::success(EncodableValue(reply)); };
    // The counter is static and shared between tests, so the difference is checked, not the total.
    const int before = MicrophoneBridge::channelCalls;
    EXPECT_EQ(runTask(bridge.status()), MicrophoneStatus::authorized);
    // The match is case-sensitive; an unrecognised answer gives the same status as a failure but
    // no log line.
    reply = "Authorized";
    EXPECT_EQ(runTask(bridge.status()), MicrophoneStatus::unknown);
    EXPECT_EQ(MicrophoneBridge::channelCalls - before, 2);
    EXPECT_TRUE(log.isEmpty()) << "another text is no failure";
}

TEST(LinkLauncherTest, HandsOneEncodedArgumentToTheOpenerAndAnswersItsVerdict) {
    const QString root = pebbla::test::TempXdg::current().root();
    const QString record = root + "/args.txt";
    const QString opener = root + "/opener.sh";
    {
        // The inner scope closes the script before it is run: its buffered text must be on disk,
        // and Linux can refuse to execute a file still open for writing.
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends its argument count and first argument, then exits with 4 for the
        // nohandler scheme. A count of 1 shows that the address was not split.
        script.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + record.toUtf8() +
                     "\"\ncase \"$1\" in nohandler:*) exit 4;; esac\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SystemLinkLauncher launcher(opener);
    EXPECT_TRUE(runTask(launcher.openFolder(root + "/My Notes")));
    // The space and semicolon would split or end a command if a shell parsed the address; here
    // they must arrive inside one argument.
    EXPECT_TRUE(runTask(launcher.openLink(QUrl("https://example.org/a b?q=1;rm -rf"))));
    // The opener's non-zero exit becomes false. Its line is written before the exit, hence three
    // lines below.
    EXPECT_FALSE(runTask(launcher.openLink(QUrl("nohandler:thing"))));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The root is encoded too, slashes kept, so the check holds wherever the temporary folder
    // lies.
    EXPECT_EQ(lines[0], "1|file://" + QString::fromUtf8(QUrl::toPercentEncoding(root, "/")) + "/My%20Notes");
    EXPECT_EQ(lines[1], "1|https://example.org/a%20b?q=1;rm%20-rf");

    QStringList log;
    // No fixture here, so the sink is set by hand and must be reset before the local `log` goes
    // away.
    runtime::setLogSink([&](const QString& line) { log << line; });
    SystemLinkLauncher missing(root + "/no-such-opener");
    EXPECT_FALSE(runTask(missing.openLink(QUrl("https://example.org"))));
    runtime::setLogSink({});
    // The line names the exception type and leaves the address out.
    EXPECT_EQ(log, QStringList{"lançador: o link não abriu (LauncherException)"});
}

TEST(LinkLauncherTest, TheDeveloperLogRecordsInsteadOfOpening) {
    // The test does not create the "dev" folder; the launcher has to.
    const QString path = pebbla::test::TempXdg::current().root() + "/dev/launcher.log";
    LauncherLog launcher(path);
    EXPECT_TRUE(runTask(launcher.openLink(QUrl("https://example.org/x"))));
    // Folder paths are logged as given, with the space unencoded, unlike addresses.
    EXPECT_TRUE(runTask(launcher.openFolder("/tmp/with space")));
    // A space in an address is encoded, so every line stays "url" and one address.
    EXPECT_TRUE(runTask(launcher.openLink(QUrl("https://example.org/auth?scope=openid email&state=s"))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "url https://example.org/x\nfolder /tmp/with space\n"
              "url https://example.org/auth?scope=openid%20email&state=s\n");
    EXPECT_EQ(launcher.linesWritten(), 3);
    // Only its owner reads the log, in a folder only its owner enters; a log an older build left
    // readable is tightened at its next line.
    const auto mode = [](const QString& of) {
        // Keeps the nine permission bits; -1 for a failed stat matches no expected mode.
        struct stat info {};
        return ::stat(QFile::encodeName(of).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(QFileInfo(path).absolutePath()), 0700);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(runTask(launcher.openFolder("/tmp")));
    EXPECT_EQ(mode(path), 0600);
}
