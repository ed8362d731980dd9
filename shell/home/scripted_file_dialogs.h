#pragma once

#include "settings/views/backup_flow.h"

#include <optional>

namespace pebbla::shell {

// The file dialogs of a developer build: nothing opens on screen, so an automated run never waits for a
// person. The open dialog answers the path the harness set last (once); the save dialog answers none,
// as a cancelled one does. The import question and the nothing-new notice stay the app's own dialogs.
class ScriptedFileDialogs final : public settings::BackupDialogs {
  public:
    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* context, QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget* context) override;
    QCoro::Task<bool> confirmImport(QWidget* context, const settings::ImportPlan& plan) override;
    QCoro::Task<void> showNothingNew(QWidget* context, qint64 kept) override;

    void setNextPath(std::optional<QString> path) { nextPath_ = std::move(path); }
    const std::optional<QString>& nextPath() const { return nextPath_; }
    int openCount() const { return opens_; }
    int saveCount() const { return saves_; }

  private:
    settings::SystemBackupDialogs questions_;
    std::optional<QString> nextPath_;
    int opens_ = 0;
    int saves_ = 0;
};

}  // namespace pebbla::shell
