/*
 * Supplies the backup flow with the system's own file dialogs.
 */
#include "shell/home/backup_file_dialogs.h"

namespace pebbla::shell {

std::shared_ptr<settings::BackupDialogs> makeBackupFileDialogs() {
    return std::make_shared<settings::SystemBackupDialogs>();
}

}  // namespace pebbla::shell
