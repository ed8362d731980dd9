/*
 * Answers file choices from memory and counts the requests, while the import question and the
 * nothing-new notice go through to the real dialogs.
 */
#include "shell/home/scripted_file_dialogs.h"

#include "shell/home/backup_file_dialogs.h"

namespace pebbla::shell {

// system_file_dialogs.cpp defines this same function, so a program can link only one of the two.
std::shared_ptr<settings::BackupDialogs> makeBackupFileDialogs() {
    return std::make_shared<ScriptedFileDialogs>();
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::chooseSaveFile(QWidget*, QString) {
    ++saves_;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::chooseOpenFile(QWidget*) {
    ++opens_;
    // Taking the path also clears it, so a second open without a new setNextPath answers none.
    std::optional<QString> path = std::exchange(nextPath_, std::nullopt);
    co_return path;
}

QCoro::Task<bool> ScriptedFileDialogs::confirmImport(QWidget* context, const settings::ImportPlan& plan) {
    auto asking = questions_.confirmImport(context, plan);
    co_return co_await std::move(asking);
}

QCoro::Task<void> ScriptedFileDialogs::showNothingNew(QWidget* context, qint64 kept) {
    auto showing = questions_.showNothingNew(context, kept);
    co_await std::move(showing);
}

}  // namespace pebbla::shell
