#pragma once

#include "settings/views/backup_flow.h"

#include <memory>

namespace pebbla::shell {

// The backups' file dialogs: the system's, or in a developer build the scripted ones, which only the
// developer build contains (each build compiles its own definition).
std::shared_ptr<settings::BackupDialogs> makeBackupFileDialogs();

}  // namespace pebbla::shell
