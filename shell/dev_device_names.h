#pragma once

// Developer builds only: the device names the editor's notices show, with a table in front of the account's
// own list, so the developer hooks can name a device they simulate (a remote change from a phone that
// does not exist) and the notice reads as it would for a real one.

#include "board/editor/editor_services.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace pebbla::shell {

class DevDeviceNames final : public board::DeviceNameLookup {
  public:
    using Lookup = std::function<std::optional<QString>(const QString& deviceId)>;

    explicit DevDeviceNames(Lookup normal) : normal_(std::move(normal)) {}

    std::optional<QString> nameFor(const QString& deviceId) override {
        if (const auto found = names_.find(deviceId); found != names_.end()) return found->second;
        return normal_ ? normal_(deviceId) : std::nullopt;
    }

    void setName(const QString& deviceId, const QString& name) { names_[deviceId] = name; }

  private:
    Lookup normal_;
    std::map<QString, QString> names_;
};

}  // namespace pebbla::shell
