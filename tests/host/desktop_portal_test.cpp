// The desktop's appearance read from a stand-in for the portal's Settings interface on the private
// session bus of dbus-run-session. The stand-in runs in a child process, as the real portal does, so the
// source talks to another bus client exactly as it does on a desktop.

#include "host/host_channels.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace pebbla;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;
using pebbla::test::runTask;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const char* const kPortalChild = "PEBBLA_FAKE_PORTAL";

using Key = std::pair<QString, QString>;
const std::map<QString, Key> kSettings = {
    {QStringLiteral("scheme"),
     {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}},
    {QStringLiteral("contrast"),
     {QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast")}},
    {QStringLiteral("animations"),
     {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}},
};

// "true"/"false" are booleans, digits an unsigned number, anything else a string.
QVariant valueOf(const QString& text) {
    if (text == QStringLiteral("true") || text == QStringLiteral("false"))
        return text == QStringLiteral("true");
    bool number = false;
    const uint value = text.toUInt(&number);
    return number ? QVariant::fromValue(value) : QVariant(text);
}

// Answers Read from its table, the value wrapped in a second variant as the portal does; a setting it
// does not hold is the portal's NotFound error.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

  public:
    std::map<Key, QVariant> values;

    void change(const QString& name, const QString& text) {
        const Key& key = kSettings.at(name);
        values[key] = valueOf(text);
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << key.first << key.second << QVariant::fromValue(QDBusVariant(values[key]));
        QDBusConnection::sessionBus().send(signal);
    }

  public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message) {
        const auto found = values.find({nameSpace, key});
        if (found == values.end()) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found->second)));
    }
};

// The child half: serves the settings named in the environment ("scheme=1;contrast=true"), says "ready",
// then applies each line "<setting> <value>" read from stdin as a change, until stdin closes.
TEST(FakePortalChild, Serves) {
    if (!qEnvironmentVariableIsSet(kPortalChild)) GTEST_SKIP() << "runs only as the child";
    FakePortal portal;
    for (const QString& pair : qEnvironmentVariable(kPortalChild).split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(u'=');
        portal.values[kSettings.at(parts.at(0))] = valueOf(parts.at(1));
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(kService));
    std::printf("ready\n");
    std::fflush(stdout);

    bool open = true;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            open = false;
            return;
        }
        pending.append(buffer, got);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList parts = QString::fromUtf8(pending.left(end)).split(u' ');
            pending.remove(0, end + 1);
            if (parts.size() == 2) portal.change(parts[0], parts[1]);
        }
    });
    (void)QTest::qWaitFor([&] { return !open; }, 60'000);
}

// The stand-in portal in a child process, for the length of one test.
class PortalProcess {
  public:
    explicit PortalProcess(const QString& settings) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPortalChild), settings);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=FakePortalChild.Serves")});
    }
    ~PortalProcess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) process_.kill();
    }
    bool ready() {
        QByteArray output;
        while (!output.contains("ready\n")) {
            if (!process_.waitForReadyRead(10'000)) return false;
            output += process_.readAllStandardOutput();
        }
        return true;
    }
    void change(const char* line) {
        process_.write(line);
        process_.write("\n");
        process_.waitForBytesWritten(5000);
    }

  private:
    QProcess process_;
};

// The App's side of the channel: what the host sent it.
struct AppSide {
    explicit AppSide(embedding::Messenger& messenger)
        : channel(messenger, host::AppearanceChannelHost::kChannel) {
        channel.setCallHandler([this](MethodCall call) -> QCoro::Task<MethodResult> {
            calls.emplace_back(call.method, call.arguments);
            co_return MethodResult::success();
        });
    }
    embedding::MethodChannel channel;
    std::vector<std::pair<std::string, EncodableValue>> calls;
};

EncodableValue flags(bool highContrast, bool reduceMotion) {
    return EncodableMap{{"increaseContrast", highContrast},
                        {"reduceMotion", reduceMotion},
                        {"differentiateWithoutColor", false}};
}

class DesktopPortalTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";
    }
};

TEST_F(DesktopPortalTest, ReadsTheThreeSettingsAndSendsEachChangeOnOnce) {
    PortalProcess portal(QStringLiteral("scheme=1;contrast=true;animations=false"));
    ASSERT_TRUE(portal.ready());
    embedding::MessengerPair link;
    host::DesktopAppearanceSource source;
    host::AppearanceChannelHost appearance(link.host, source);
    AppSide app(link.app);
    embedding::MethodChannel asking(link.app, host::AppearanceChannelHost::kChannel);
    EXPECT_EQ(runTask(asking.invoke("brightness")), EncodableValue("dark"));
    EXPECT_EQ(runTask(asking.invoke("accessibility")), flags(true, true));

    // The desktop turns light: the brightness is sent on (the first change sends the flags along).
    const std::pair<std::string, EncodableValue> light{"brightnessChanged", EncodableValue("light")};
    portal.change("scheme 2");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::count(app.calls.begin(), app.calls.end(), light) == 1; }, 5000))
        << "the change never arrived";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.calls.size() == 2; }, 5000));

    // Animations back on: the accessibility flags are sent on.
    app.calls.clear();
    portal.change("animations true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.calls.empty(); }, 5000));
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls.front(),
              (std::pair<std::string, EncodableValue>{"accessibilityChanged", flags(true, false)}));
    EXPECT_EQ(runTask(asking.invoke("brightness")), EncodableValue("light"));
}

TEST_F(DesktopPortalTest, AMissingNamespaceOrAValueOfAnotherTypeStaysNeutral) {
    // A desktop other than GNOME has only the portal's own colour scheme; a value of the wrong type is
    // ignored.
    PortalProcess portal(QStringLiteral("scheme=dark"));
    ASSERT_TRUE(portal.ready());
    host::DesktopAppearanceSource source;
    EXPECT_EQ(runTask(source.current()), host::DesktopAppearance{});
}

}  // namespace

#include "desktop_portal_test.moc"
