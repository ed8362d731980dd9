/*
 * Decides where a setting belongs from its key alone: the synced list marks what follows the
 * account, the secret prefix marks what goes to the vault, and a truncated hash gives the id that
 * stands for a key in sync.
 */
#include "settings/settings_keys.h"

#include <QCryptographicHash>

#include <algorithm>

namespace pebbla::settings {

const std::array<QString, 17>& syncedSettingKeys() {
    static const std::array<QString, 17> list{
        keys::themeMode,           keys::lightThemeVariant,    keys::darkThemeVariant,
        keys::fontFamily,          keys::appLanguage,          keys::scrollingHideFloatingButtons,
        keys::scrollingHideAppBar, keys::editorBarActions,     keys::editorBarHidden,
        keys::editorBarKeepInMenu, keys::editorBarMenuOrder,   keys::accountBarActions,
        keys::accountBarHidden,    keys::accountBarKeepInMenu, keys::accountBarMenuOrder,
        keys::recentColors,        keys::savedColors,
    };
    return list;
}

bool isSyncedSettingKey(QStringView key) {
    const auto& list = syncedSettingKeys();
    return std::any_of(list.begin(), list.end(), [key](const QString& synced) { return synced == key; });
}

bool isSecretSettingKey(QStringView key) {
    return key.startsWith(keys::secretPrefix, Qt::CaseSensitive);
}

QString settingSyncId(QStringView key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    // 32 hex digits keep 16 of the digest's 32 bytes.
    return QString::fromLatin1(digest.toHex().left(32));
}

// A hash can't be reversed, so each listed key is hashed until one matches. The comparison is
// case-sensitive: an id in upper-case hex finds none.
std::optional<QString> syncedSettingKeyForId(QStringView id) {
    for (const QString& key : syncedSettingKeys())
        if (settingSyncId(key) == id) return key;
    return std::nullopt;
}

}  // namespace pebbla::settings
