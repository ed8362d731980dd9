#pragma once

#include "platform/embedding/method_channel.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace pebbla::shell {

// The system's wish for more contrast and less motion.
struct AccessibilityFlags {
    bool increaseContrast = false;
    bool reduceMotion = false;

    // Build-time overrides: comma-separated items, trimmed, matched exactly against "contrast" and "motion".
    static AccessibilityFlags fromOverrides(const QString& text);
    // The host's map; only the boolean true turns a flag on.
    static AccessibilityFlags fromHostMap(const embedding::EncodableValue& value);
    // Either side can turn a flag on; nothing turns an override off.
    static AccessibilityFlags merge(const AccessibilityFlags& a, const AccessibilityFlags& b);
    friend bool operator==(const AccessibilityFlags&, const AccessibilityFlags&) = default;
};

// The flags in force, with the build-time flags they were created with. Equal values tell nobody.
class AccessibilityFlagsHolder : public QObject {
    Q_OBJECT
  public:
    explicit AccessibilityFlagsHolder(AccessibilityFlags buildTime = {}, QObject* parent = nullptr);
    const AccessibilityFlags& value() const { return value_; }
    const AccessibilityFlags& buildTime() const { return buildTime_; }
    void setValue(const AccessibilityFlags& flags);

  signals:
    void changed(const pebbla::shell::AccessibilityFlags& flags);

  private:
    AccessibilityFlags buildTime_;
    AccessibilityFlags value_;
};

// The system brightness that the "system" theme mode follows. The host reads it from the desktop; with
// no answer it stays light.
class SystemBrightness : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    bool dark() const { return dark_; }
    void setDark(bool dark);

  signals:
    void changed(bool dark);

  private:
    bool dark_ = false;
};

// The app's side of "pebbla/appearance".
class AppearanceChannelClient {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/appearance");

    explicit AppearanceChannelClient(embedding::Messenger& messenger);

    // Serves the host's "accessibilityChanged" and "brightnessChanged", then asks for both once. A host
    // without the channel, or one that answers with an error, leaves the values as they are, silently.
    QCoro::Task<void> listenAndQuery(AccessibilityFlagsHolder& flags, SystemBrightness& brightness);
    // "dark" or "light"; a missing handler or an error reply is ignored.
    QCoro::Task<void> setAppearance(bool dark);

  private:
    embedding::MethodChannel channel_;
};

// The app's side of "pebbla/activity".
class ActivityClient {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/activity");

    explicit ActivityClient(embedding::Messenger& messenger);
    // The host's token, or none (no host channel, or an error reply, which is logged).
    QCoro::Task<std::optional<std::int64_t>> begin(QString reason);
    QCoro::Task<void> end(std::int64_t token);

  private:
    embedding::MethodChannel channel_;
};

// Runs long work inside a host activity, ending every granted activity exactly once.
class KeepAwakeBridge {
  public:
    static inline const QString kReason = QStringLiteral("Pebbla: trabalho longo");

    explicit KeepAwakeBridge(std::shared_ptr<ActivityClient> client) : client_(std::move(client)) {}

    template <typename T>
    QCoro::Task<T> runKeepingAwake(QCoro::Task<T> task) {
        const auto client = client_;
        auto beginning = client->begin(kReason);
        const std::optional<std::int64_t> token = co_await std::move(beginning);
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (token) {
            auto ending = client->end(*token);
            co_await std::move(ending);
        }
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) co_return std::move(*value);
    }

  private:
    std::shared_ptr<ActivityClient> client_;
};

enum class MicrophoneStatus { authorized, notDetermined, denied, restricted, unknown };
QString memberName(MicrophoneStatus status);

// The app's side of "pebbla/microphone".
class MicrophoneBridge {
  public:
    static inline const QString kChannel = QStringLiteral("pebbla/microphone");
    // Every status() call, for the developer hooks.
    static std::atomic<int> channelCalls;

    explicit MicrophoneBridge(embedding::Messenger& messenger);
    // Never fails: an error is logged and gives unknown.
    QCoro::Task<MicrophoneStatus> status();

  private:
    embedding::MethodChannel channel_;
};

}  // namespace pebbla::shell
