/*
 * Serves plain text through two clipboards, one passing it to Qt's clipboard, the other keeping it
 * as UTF-8 in a file; neither awaits anything.
 */
#include "shell/clipboard_service.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <stdexcept>

namespace pebbla::shell {

QCoro::Task<void> SystemClipboard::setText(QString text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    co_return;
}

QCoro::Task<std::optional<QString>> SystemClipboard::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) co_return std::nullopt;
    co_return clipboard->text();
}

QCoro::Task<void> FileClipboard::setText(QString text) {
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // QSaveFile writes to a temporary file that commit() renames into place, so a failed write
    // leaves the former text intact.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        throw std::runtime_error("file clipboard: cannot write the clipboard file");
    }
    co_return;
}

QCoro::Task<std::optional<QString>> FileClipboard::text() {
    QFile file(filePath_);
    // A file not yet written reads as none, an empty one as an empty string.
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return QString::fromUtf8(file.readAll());
}

}  // namespace pebbla::shell
