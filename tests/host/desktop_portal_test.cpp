// The desktop's appearance read from a stand-in for the portal's Settings interface on the private
// session bus of dbus-run-session, as the real portal serves it.

#include "host/host_channels.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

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

// Answers Read from its table, the value wrapped in a second variant as the portal does; a namespace it
// does not hold is the portal's NotFound error.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

  public:
    explicit FakePortal(std::map<std::pair<QString, QString>, QVariant> values)
        : values_(std::move(values)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))) {}
    ~FakePortal() override {
        bus_.unregisterObject(kPath);
        bus_.unregisterService(kService);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    bool publish() {
        return bus_.isConnected() && bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService(kService);
    }
    void change(const QString& nameSpace, const QString& key, const QVariant& value) {
        values_[{nameSpace, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

  public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message) {
        const auto found = values_.find({nameSpace, key});
        if (found == values_.end()) {
            message.setDelayedReply(true);
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found->second)));
    }

  private:
    std::map<std::pair<QString, QString>, QVariant> values_;
    QDBusConnection bus_;
};

const std::pair<QString, QString> kScheme{QStringLiteral("org.freedesktop.appearance"),
                                          QStringLiteral("color-scheme")};
const std::pair<QString, QString> kContrast{QStringLiteral("org.gnome.desktop.a11y.interface"),
                                            QStringLiteral("high-contrast")};
const std::pair<QString, QString> kAnimations{QStringLiteral("org.gnome.desktop.interface"),
                                              QStringLiteral("enable-animations")};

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

class DesktopPortalTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";
    }
};

TEST_F(DesktopPortalTest, ReadsTheThreeSettingsAndFollowsTheirChanges) {
    FakePortal portal({{kScheme, QVariant::fromValue(uint(1))},
                       {kContrast, QVariant(true)},
                       {kAnimations, QVariant(false)}});
    ASSERT_TRUE(portal.publish());
    embedding::MessengerPair link;
    host::DesktopAppearanceSource source;
    host::AppearanceChannelHost appearance(link.host, source);
    AppSide app(link.app);
    embedding::MethodChannel asking(link.app, host::AppearanceChannelHost::kChannel);
    EXPECT_EQ(runTask(asking.invoke("brightness")), EncodableValue("dark"));
    EXPECT_EQ(
        runTask(asking.invoke("accessibility")),
        (EncodableValue(EncodableMap{
            {"increaseContrast", true}, {"reduceMotion", true}, {"differentiateWithoutColor", false}})));

    // The desktop turns light: only the brightness is sent on.
    QSignalSpy changed(&source, &host::DesktopAppearanceSource::changed);
    portal.change(kScheme.first, kScheme.second, QVariant::fromValue(uint(2)));
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.calls.empty(); }, 5000));
    EXPECT_EQ(app.calls.back(),
              (std::pair<std::string, EncodableValue>{"brightnessChanged", EncodableValue("light")}));

    // Animations back on: only the accessibility flags are sent on.
    app.calls.clear();
    portal.change(kAnimations.first, kAnimations.second, QVariant(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.calls.empty(); }, 5000));
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls.front().first, "accessibilityChanged");
    EXPECT_EQ(app.calls.front().second, (EncodableValue(EncodableMap{{"increaseContrast", true},
                                                                     {"reduceMotion", false},
                                                                     {"differentiateWithoutColor", false}})));
}

TEST_F(DesktopPortalTest, AMissingNamespaceOrAValueOfAnotherTypeStaysNeutral) {
    // A desktop other than GNOME has only the portal's own colour scheme; a key of the wrong type is
    // ignored.
    FakePortal portal({{kScheme, QVariant(QStringLiteral("dark"))}});
    ASSERT_TRUE(portal.publish());
    host::DesktopAppearanceSource source;
    const host::DesktopAppearance read = runTask(source.current());
    EXPECT_FALSE(read.dark);
    EXPECT_FALSE(read.highContrast);
    EXPECT_FALSE(read.reduceMotion);
}

}  // namespace

#include "desktop_portal_test.moc"
