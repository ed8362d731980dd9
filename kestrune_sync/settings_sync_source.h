#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace pebbla::kestrune_sync {

// Where the settings store reports a local change of one of the synced keys. Settings sync records it
// at once while its engine is attached and remembers the key until then.
class SettingsSyncSource {
  public:
    virtual ~SettingsSyncSource() = default;
    virtual QCoro::Task<void> onLocalSettingChanged(QString key) = 0;
};

}  // namespace pebbla::kestrune_sync
