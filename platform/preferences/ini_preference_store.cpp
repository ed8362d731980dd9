#include "platform/preferences/ini_preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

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

void IniPreferenceStore::commit(const char* operation) {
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
