#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace pebbla::board {

enum class PrivateAccess { granted, notConfigured, denied };

// Asks for access to private content with a reason shown by the system's authentication. The privacy
// layer's private-notes access answers it; tests script their own.
class PrivateAccessGate {
  public:
    virtual ~PrivateAccessGate() = default;
    virtual QCoro::Task<PrivateAccess> check(QString reason) = 0;
};

// The name of the device with a sync node id (32 lower-case hex digits), or none when it is not known.
class DeviceNameLookup {
  public:
    virtual ~DeviceNameLookup() = default;
    virtual std::optional<QString> nameFor(const QString& deviceId) = 0;
};

// Knows no device: the answer of a computer that is not signed in, until sync provides the account's list.
class NoDeviceNames final : public DeviceNameLookup {
  public:
    std::optional<QString> nameFor(const QString&) override { return std::nullopt; }
};

}  // namespace pebbla::board
