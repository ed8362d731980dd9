#pragma once

#include <QString>

#include <map>
#include <optional>

namespace pebbla::sync {

// The account photo's download cache: one folder under the application-support folder, an in-memory map
// from photo address to file, and a generation that every clear raises, so a download still running when
// the user signs out or changes cannot store its result.
class ProfilePhotoCache {
  public:
    // `applicationSupport`: the app's application-support folder.
    explicit ProfilePhotoCache(QString applicationSupport);

    QString folder() const { return folder_; }
    quint64 generation() const { return generation_; }
    // Only the in-memory map.
    std::optional<QString> cachedFile(const QString& url) const;
    void remember(const QString& url, const QString& file) { files_[url] = file; }

    // Forgets every file, raises the generation and deletes the folder's files. Never fails: a file that
    // cannot be deleted is left.
    void clear();

  private:
    QString folder_;
    quint64 generation_ = 0;
    std::map<QString, QString> files_;
};

}  // namespace pebbla::sync
