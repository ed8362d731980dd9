#pragma once

#include "kestrune_sync/json.h"

#include <QString>

#include <optional>

namespace pebbla::sync {

enum class DevicePlatform { android, ios, macos, windows, linux };
QString memberName(DevicePlatform platform);

// This device as the server lists it among the account's devices; built once per process.
struct DeviceDescriptor {
    static inline const QString kAppId = QStringLiteral("pebbla");
    static inline const QString kAppVersion = QStringLiteral("0.1.0");
    static constexpr int kMaxNameUnits = 80;

    QString appId = kAppId;
    DevicePlatform platform = DevicePlatform::linux;
    QString name;
    QString appVersion = kAppVersion;

    // From the computer's own name, else the host name, else the platform's name.
    static DeviceDescriptor forThisDevice(const std::optional<QString>& computerName,
                                          const QString& hostName);

    // The "device" object of the sign-in exchange, keys in their fixed order.
    Json toJson(const QString& deviceId) const;
};

// The name cleaning: white space runs made one space; a host name loses ".local" (any case) and its "-"
// and "_" runs; "Linux" when both are empty; then cut to 80 UTF-16 units on a grapheme boundary.
QString deviceName(const std::optional<QString>& computerName, const QString& hostName);
// Whole user-perceived characters from the start while they fit in `units`, trailing white space removed.
QString cutToGraphemes(const QString& text, int units);

}  // namespace pebbla::sync
