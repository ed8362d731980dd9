/*
 * Keeps secrets as string entries of one JSON object on disk. Nothing is cached: read loads the
 * whole file, while write and remove load it, change one entry and save everything again. A save
 * goes through a temporary file that replaces the real one; its failures surface as
 * VaultUnavailableException, which probe turns into a status.
 */
#include "platform/vault/file_vault.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace pebbla::platform {

FileSecretVault::FileSecretVault(QString filePath) : filePath_(std::move(filePath)) {}

QHash<QString, QString> FileSecretVault::load() const {
    ++VaultCounters::fileVaultReads;
    QHash<QString, QString> entries;
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    // With exceptions turned off, text that does not parse yields a discarded value, which fails
    // the is_object test and gives an empty map.
    const nlohmann::json decoded = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!decoded.is_object()) return entries;
    for (const auto& [key, value] : decoded.items()) {
        if (value.is_string()) {
            entries.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
    return entries;
}

void FileSecretVault::save(const QHash<QString, QString>& entries) const {
    nlohmann::json object = nlohmann::json::object();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        object[it.key().toStdString()] = it.value().toStdString();
    }
    const std::string text = object.dump();
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(folder)) throw VaultUnavailableException();
    // Written beside the file with 0600 and renamed over it, so a crash never leaves half a file.
    const QByteArray target = QFile::encodeName(filePath_);
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw VaultUnavailableException();
    // A short write counts as a failure: if 40 of 100 bytes are written, the temporary file is
    // dropped and the old file stays.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Synced before the rename, so that the new contents reach the disk before they take over the
    // file's name.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        throw VaultUnavailableException();
    }
}

QCoro::Task<std::optional<QString>> FileSecretVault::read(QString key) {
    const auto entries = load();
    const auto found = entries.constFind(key);
    if (found == entries.constEnd()) co_return std::nullopt;
    co_return *found;
}

QCoro::Task<void> FileSecretVault::write(QString key, QString value) {
    auto entries = load();
    entries.insert(key, value);
    save(entries);
    co_return;
}

// An absent key is no error, yet the file is still rewritten, so a failed save reaches the awaiter
// here too.
QCoro::Task<void> FileSecretVault::remove(QString key) {
    auto entries = load();
    entries.remove(key);
    save(entries);
    co_return;
}

// Tests the whole round trip: saves a marker entry, reads it back from disk and removes it. A
// failed save at either step gives `unavailable` instead of an exception.
QCoro::Task<VaultStatus> FileSecretVault::probe() {
    try {
        auto entries = load();
        entries.insert(kProbeKey, QStringLiteral("ok"));
        save(entries);
        const bool ok = load().value(kProbeKey) == QStringLiteral("ok");
        // Loaded afresh, so the marker is removed from what the file holds now.
        entries = load();
        entries.remove(kProbeKey);
        save(entries);
        co_return ok ? VaultStatus{} : VaultStatus{VaultProblem::unavailable};
    } catch (const VaultUnavailableException&) {
    }
    co_return VaultStatus{VaultProblem::unavailable};
}

}  // namespace pebbla::platform
