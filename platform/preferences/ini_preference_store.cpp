#include "platform/preferences/ini_preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pebbla::platform {

namespace {

PreferenceStoreException failure(const char* operation, const char* reason) {
    return PreferenceStoreException(std::string("preferences: ") + operation + " failed: " + reason);
}

const char* statusText(QSettings::Status status) {
    switch (status) {
        case QSettings::NoError:
            return "no error";
        case QSettings::AccessError:
            return "the preferences file cannot be accessed";
        case QSettings::FormatError:
            return "the preferences file is malformed";
    }
    return "unknown error";
}

// What a rewrite does to a file. QSettings reads key=value lines under [General] and writes them again;
// a line that does not parse and a comment are gone after it; another section is written back, but its
// keys are none of the app's, so its settings were never in force.
enum class FileShape { clean, otherSections, dropsLines };

FileShape shapeOf(const QByteArray& bytes) {
    FileShape shape = FileShape::clean;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith('[')) {
            if (line != "[General]") shape = FileShape::otherSections;
            continue;
        }
        if (line.startsWith(';') || line.startsWith('#') || !line.contains('=')) return FileShape::dropsLines;
    }
    return shape;
}

// Write-then-rename, so a copy is either whole or not there; 0600 like the file it keeps.
bool writePrivateCopy(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.constData(), target.constData()) == 0) return true;
    ::unlink(temporary.constData());
    return false;
}

}  // namespace

IniPreferenceStore::IniPreferenceStore(QString filePath) : filePath_(std::move(filePath)) {
    open();
}

IniPreferenceStore::~IniPreferenceStore() = default;

QString IniPreferenceStore::defaultFilePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return {};
    return config + QStringLiteral("/Pebbla/preferences.ini");
}

void IniPreferenceStore::open() {
    settings_.reset();
    if (filePath_.isEmpty()) return;
    // Created by us, the folder is the user's alone; an existing one keeps the mode its owner gave it.
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    settings_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
    settings_->setFallbacksEnabled(false);
}

std::optional<QString> IniPreferenceStore::read(const QString& key) {
    if (!settings_) throw failure("read", "no preferences folder");
    if (settings_->status() == QSettings::AccessError)
        throw failure("read", statusText(QSettings::AccessError));
    const QVariant value = settings_->value(key);
    if (!value.isValid()) return std::nullopt;
    // A hand-edited line with an unquoted comma reads as a list: it was one text.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

void IniPreferenceStore::write(const QString& key, const QString& text) {
    if (!settings_) throw failure("write", "no preferences folder");
    settings_->setValue(key, text);
    commit("write");
}

void IniPreferenceStore::remove(const QString& key) {
    if (!settings_) throw failure("remove", "no preferences folder");
    settings_->remove(key);
    commit("remove");
}

void IniPreferenceStore::keepUncleanFileOnce() {
    // Checked on what the disk holds at this store's first write, not at its opening: another store may
    // have rewritten the file since, and its backup must not be replaced by the clean file.
    if (checkedBeforeRewrite_) return;
    checkedBeforeRewrite_ = true;
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    file.close();
    const FileShape shape = shapeOf(bytes);
    if (shape == FileShape::clean) return;
    const QString backup = filePath_ + QStringLiteral(".bak");
    // Lines a rewrite drops are gone after it, so this is the file's first rewrite. Other sections stay
    // through every rewrite: one copy of them is enough.
    if (shape == FileShape::otherSections && QFileInfo::exists(backup)) return;
    if (writePrivateCopy(backup, bytes)) {
        runtime::logFailure(
            runtime::area::configuracoes, u"preferências guardadas antes de regravar",
            u"preferences.ini held lines or sections that do not parse; kept as preferences.ini.bak");
    } else {
        runtime::logFailure(runtime::area::configuracoes, u"preferências guardadas antes de regravar",
                            QString::fromUtf8(std::strerror(errno)));
    }
}

void IniPreferenceStore::commit(const char* operation) {
    keepUncleanFileOnce();
    settings_->sync();
    // A malformed file (FormatError) loses only its unreadable lines; the rest is rewritten as usual.
    const QSettings::Status status = settings_->status();
    if (status != QSettings::AccessError) return;
    // QSettings keeps a failed status and the unsaved change: start again from what the disk holds, so
    // the store never reports a value that is not stored and a later write can succeed.
    open();
    throw failure(operation, statusText(status));
}

}  // namespace pebbla::platform
