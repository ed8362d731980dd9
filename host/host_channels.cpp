/*
 * Answers the App's calls on three method channels and keeps one of them fed from the desktop
 * portal over D-Bus. The appearance source starts with neutral values; the first reads and the
 * later change signals both overwrite them through apply. Queries wait for the first reading,
 * which itself emits no changed signal, while later changes are pushed to the App. Activity and
 * microphone calls are answered at once, from a token table and a fixed text.
 */
#include "host/host_channels.h"

#include "platform/runtime/boundary.h"

#include <QCoro/QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>

namespace pebbla::host {

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResult;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
// Bounds one Read. The reads run one after another, so a portal that never replies holds up
// current() for about 3 x 2000 = 6000 ms.
constexpr int kPortalTimeoutMs = 2000;

// Names a setting both in the Read request and when apply matches a value, so the two cannot drift
// apart.
struct Setting {
    QString nameSpace;
    QString key;
};
// The colour scheme is the portal's own; high contrast and animations are GNOME's keys, which the portal
// passes through from the desktop's settings.
const Setting kColorScheme{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")};
const Setting kHighContrast{QStringLiteral("org.gnome.desktop.a11y.interface"),
                            QStringLiteral("high-contrast")};
const Setting kAnimations{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")};

// The portal wraps the value in one variant (Read even in two).
QVariant unwrap(QVariant value) {
    // Peels until the held type is no longer a variant: a Read reply of variant(variant(1)) takes
    // two passes and ends as 1, and a plain value comes back unchanged.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// No reply is expected; an App that serves nothing on the channel is no failure.
QCoro::Task<void> notify(embedding::MethodChannel channel, std::string method, EncodableValue argument) {
    // The parameters are taken by value because the coroutine frame must keep them alive after the
    // caller has returned. Only channel errors are swallowed; other exceptions leave the task.
    try {
        auto call = channel.invoke(std::move(method), std::move(argument));
        co_await std::move(call);
    } catch (const embedding::ChannelException&) {
    }
}

}  // namespace

DesktopAppearanceSource::DesktopAppearanceSource(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // No reading will ever arrive without a bus, so the result is completed here; otherwise
        // current() would wait for ever.
        firstReading_.setValue();
        return;
    }
    // QtDBus finds the slot's parameter types by name, and QDBusVariant has a name only once registered
    // (the first reply carrying one registers it, too late here): unregistered, the connection fails
    // without a word and the desktop's changes are never followed.
    qRegisterMetaType<QDBusVariant>();
    // Connected before the first Read goes out, so a change made while the readings are under way
    // is still delivered.
    const bool following =
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (!following)
        runtime::logFailure(runtime::area::sistema, u"aparência do sistema", u"SettingChanged não ligado");
    runtime::startDetached(runtime::area::sistema, QStringLiteral("aparência do sistema"), readAll());
}

QCoro::Task<DesktopAppearance> DesktopAppearanceSource::current() {
    // The source may be destroyed while this waits. The guard and the local copy of the result are
    // all that is used after the wait, and a vanished source yields neutral values.
    QPointer<DesktopAppearanceSource> self(this);
    const runtime::SharedResult<void> reading = firstReading_;
    auto waiting = reading.wait();
    co_await waiting;
    co_return self ? self->appearance_ : DesktopAppearance{};
}

QCoro::Task<void> DesktopAppearanceSource::readAll() {
    QPointer<DesktopAppearanceSource> self(this);
    runtime::SharedResult<void> reading = firstReading_;
    for (const Setting& setting : {kColorScheme, kHighContrast, kAnimations}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                              QStringLiteral("Read"));
        message << setting.nameSpace << setting.key;
        QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message, kPortalTimeoutMs);
        const QDBusMessage reply = co_await call;
        // Leaves the loop rather than the function, so that the result below is still completed
        // and callers waiting in current() are released.
        if (!self) break;
        // No portal, no namespace, no key: the neutral value stays.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            self->apply(setting.nameSpace, setting.key, unwrap(reply.arguments().constFirst()));
        }
    }
    // Reached after failed or timed-out reads too: current() then returns whatever was read, with
    // neutral values for the rest.
    reading.setValue();
}

void DesktopAppearanceSource::onSettingChanged(const QString& nameSpace, const QString& key,
                                               const QDBusVariant& value) {
    runtime::runGuarded(runtime::area::sistema, u"aparência do sistema", [&] {
        // Comparing the whole state filters out foreign keys and changes without effect: a scheme
        // going from 0 to 2 leaves dark false, so nothing is emitted.
        const DesktopAppearance before = appearance_;
        apply(nameSpace, key, unwrap(value.variant()));
        if (appearance_ != before) emit changed(appearance_);
    });
}

// Overwrites the one field that the pair names and ignores other pairs. It does not notify; that
// is left to onSettingChanged.
void DesktopAppearanceSource::apply(const QString& nameSpace, const QString& key, const QVariant& value) {
    if (nameSpace == kColorScheme.nameSpace && key == kColorScheme.key) {
        // 0 no preference, 1 prefer dark, 2 prefer light.
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        appearance_.dark = ok && scheme == 1;
    } else if (nameSpace == kHighContrast.nameSpace && key == kHighContrast.key) {
        // The type must be exactly bool, because toBool would also accept numbers and strings.
        // Anything else resets the field to its neutral false.
        appearance_.highContrast = value.metaType() == QMetaType::fromType<bool>() && value.toBool();
    } else if (nameSpace == kAnimations.nameSpace && key == kAnimations.key) {
        // The key has the opposite sense: enable-animations false gives reduceMotion true.
        appearance_.reduceMotion = value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
    }
}

AppearanceChannelHost::AppearanceChannelHost(embedding::Messenger& messenger, DesktopAppearanceSource& source,
                                             QObject* parent)
    : QObject(parent), channel_(messenger, kChannel), source_(&source) {
    QPointer<AppearanceChannelHost> self(this);
    channel_.setCallHandler([self](MethodCall call) -> QCoro::Task<MethodResult> {
        if (call.method == "set") {
            // Validated as on macOS; the window draws the app's palette itself, so nothing else changes.
            if (!call.arguments.is<std::string>()) co_return MethodResult::notImplemented();
            co_return MethodResult::success();
        }
        if (call.method == "accessibility" || call.method == "brightness") {
            const bool brightness = call.method == "brightness";
            // With the host or the source gone, the App still gets an answer of the usual shape,
            // with neutral values.
            if (!self || !self->source_)
                co_return MethodResult::success(brightness ? brightnessText({}) : accessibilityMap({}));
            QPointer<DesktopAppearanceSource> source = self->source_;
            auto reading = source->current();
            // A lambda coroutine's captures live in the closure, not in the coroutine frame, so
            // after this suspension only locals and static functions are used, never self.
            const DesktopAppearance appearance = co_await std::move(reading);
            co_return MethodResult::success(brightness ? brightnessText(appearance)
                                                       : accessibilityMap(appearance));
        }
        co_return MethodResult::notImplemented();
    });
    connect(&source, &DesktopAppearanceSource::changed, this,
            runtime::guarded(runtime::area::sistema, QStringLiteral("aparência do sistema"),
                             [this](const DesktopAppearance& appearance) { onChanged(appearance); }));
}

EncodableValue AppearanceChannelHost::accessibilityMap(const DesktopAppearance& appearance) {
    return EncodableMap{{"increaseContrast", appearance.highContrast},
                        {"reduceMotion", appearance.reduceMotion},
                        {"differentiateWithoutColor", false}};
}

EncodableValue AppearanceChannelHost::brightnessText(const DesktopAppearance& appearance) {
    return EncodableValue(appearance.dark ? "dark" : "light");
}

void AppearanceChannelHost::onChanged(const DesktopAppearance& appearance) {
    // Stores the new state and keeps the old one for comparison. The first change has nothing to
    // compare with and sends both messages; later, a switch from light to dark alone sends only
    // brightnessChanged.
    const std::optional<DesktopAppearance> before = std::exchange(lastSent_, appearance);
    const bool accessibility = !before || before->highContrast != appearance.highContrast ||
                               before->reduceMotion != appearance.reduceMotion;
    const bool brightness = !before || before->dark != appearance.dark;
    if (accessibility)
        runtime::startDetached(runtime::area::sistema, QStringLiteral("aparência do sistema"),
                               notify(channel_, "accessibilityChanged", accessibilityMap(appearance)));
    if (brightness)
        runtime::startDetached(runtime::area::sistema, QStringLiteral("aparência do sistema"),
                               notify(channel_, "brightnessChanged", brightnessText(appearance)));
}

ActivityChannelHost::ActivityChannelHost(embedding::Messenger& messenger) : channel_(messenger, kChannel) {
    channel_.setCallHandler([this](MethodCall call) -> QCoro::Task<MethodResult> { co_return handle(call); });
}

MethodResult ActivityChannelHost::handle(const MethodCall& call) {
    static const EncodableValue kNone;
    // Arguments that are not a map are replaced by an empty value, so the lookups below need no
    // check of their own. The static gives the reference something lasting to bind to.
    const EncodableValue& arguments = call.arguments.is<EncodableMap>() ? call.arguments : kNone;
    if (call.method == "begin") {
        // The counter only moves forward, so a repeated "end" for token 1 cannot close the
        // activity that got token 2.
        const std::int64_t token = next_++;
        const std::optional<QString> reason = arguments["reason"].toQString();
        activities_.emplace(token, reason.value_or(QStringLiteral("Pebbla")));
        return MethodResult::success(EncodableValue(token));
    }
    if (call.method == "end") {
        // A missing, unknown or already ended token removes nothing and still counts as success,
        // so "end" may be repeated.
        if (const std::optional<std::int64_t> token = arguments["token"].toInt64()) activities_.erase(*token);
        return MethodResult::success();
    }
    return MethodResult::notImplemented();
}

MicrophoneChannelHost::MicrophoneChannelHost(embedding::Messenger& messenger)
    : channel_(messenger, kChannel) {
    channel_.setCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> { co_return handle(call); });
}

MethodResult MicrophoneChannelHost::handle(const MethodCall& call) {
    // A fixed answer: no device or permission service is asked.
    if (call.method == "status") return MethodResult::success(EncodableValue("authorized"));
    return MethodResult::notImplemented();
}

}  // namespace pebbla::host
