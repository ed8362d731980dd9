#include "kestrune_sync/account/profile_photo_cache.h"

#include <QDir>
#include <QFile>

namespace pebbla::sync {

ProfilePhotoCache::ProfilePhotoCache(QString applicationSupport)
    : folder_(applicationSupport.isEmpty()
                  ? QString()
                  : applicationSupport + QStringLiteral("/kestrune_sync/account_photo")) {}

std::optional<QString> ProfilePhotoCache::cachedFile(const QString& url) const {
    const auto found = files_.find(url);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

void ProfilePhotoCache::clear() {
    ++generation_;
    files_.clear();
    if (folder_.isEmpty()) return;
    QDir dir(folder_);
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

}  // namespace pebbla::sync
