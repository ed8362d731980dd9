#pragma once

#include "platform/embedding/method_channel.h"
#include "platform/runtime/shared_result.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QDBusMessage;
class QDBusVariant;
class QWidget;

namespace pebbla::host {

// What the desktop tells about its appearance: the colour scheme and the accessibility options.
struct DesktopAppearance {
    bool dark = false;
    bool highContrast = false;
    bool reduceMotion = false;
    friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;
};

// Reads the desktop's appearance from the XDG desktop portal's Settings interface on the session bus and
// follows its change signal. Without a bus, a portal or a key, each value is neutral (light, no high
// contrast, animations on); that is no error.
class DesktopAppearanceSource : public QObject {
    Q_OBJECT
  public:
    explicit DesktopAppearanceSource(QObject* parent = nullptr);

    // Completes once the first reading is in (at once when there is no session bus).
    QCoro::Task<DesktopAppearance> current();

  signals:
    void changed(const pebbla::host::DesktopAppearance& appearance);

  private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

  private:
    QCoro::Task<void> readAll();
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);

    DesktopAppearance appearance_;
    runtime::SharedResult<void> firstReading_;
};

// The host's side of "pebbla/appearance": "set" (validated; the window follows the app's own palette on
// Linux, so nothing changes), "accessibility" and "brightness" answered from the desktop, and
// "accessibilityChanged" and "brightnessChanged" sent to the App when the desktop changes.
class AppearanceChannelHost : public QObject {
    Q_OBJECT
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/appearance");

    AppearanceChannelHost(embedding::Messenger& messenger, DesktopAppearanceSource& source,
                          QObject* parent = nullptr);

    static embedding::EncodableValue accessibilityMap(const DesktopAppearance& appearance);
    static embedding::EncodableValue brightnessText(const DesktopAppearance& appearance);

  private:
    void onChanged(const DesktopAppearance& appearance);

    embedding::MethodChannel channel_;
    QPointer<DesktopAppearanceSource> source_;
    std::optional<DesktopAppearance> lastSent_;
};

// "pebbla/activity": tokens counted from 1 per run and never reused. On Linux the activity only marks
// long work; it does not keep the computer from sleeping.
class ActivityChannelHost {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/activity");

    explicit ActivityChannelHost(embedding::Messenger& messenger);
    embedding::MethodResult handle(const embedding::MethodCall& call);
    std::size_t openActivities() const { return activities_.size(); }

  private:
    embedding::MethodChannel channel_;
    std::map<std::int64_t, QString> activities_;
    std::int64_t next_ = 1;
};

// "pebbla/microphone": native programs on Linux need no permission for the microphone.
class MicrophoneChannelHost {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/microphone");
    explicit MicrophoneChannelHost(embedding::Messenger& messenger);
    static embedding::MethodResult handle(const embedding::MethodCall& call);

  private:
    embedding::MethodChannel channel_;
};

}  // namespace pebbla::host
