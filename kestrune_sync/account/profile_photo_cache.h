#pragma once

#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pebbla::sync {

// What a photo download answered, as far as the cache judges it.
struct ProfilePhotoResponse {
    int status = 0;
    QByteArray contentType;
    qint64 size = 0;
};

// The reason a photo answer is refused: "status_" + the status, "not_image", "empty" or "too_large";
// none when it can be stored.
std::optional<QString> profilePhotoProblem(const ProfilePhotoResponse& response);

// The account photo's download cache: one folder under the application-support folder, an in-memory map
// from photo address to file, and a generation that every clear raises, so a download still running when
// the user signs out or changes cannot store its result.
class ProfilePhotoCache {
  public:
    static constexpr std::chrono::milliseconds kDownloadLimit{20000};
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;

    struct Inputs {
        // The app's application-support folder; empty: nothing is downloaded.
        QString applicationSupport;
        // The HTTP client to fetch through; none: the cache makes its own.
        std::shared_ptr<QNetworkAccessManager> network;
        runtime::Scheduler* scheduler = nullptr;  // the system scheduler when none
    };
    explicit ProfilePhotoCache(QString applicationSupport);
    explicit ProfilePhotoCache(Inputs inputs);
    ~ProfilePhotoCache();
    ProfilePhotoCache(const ProfilePhotoCache&) = delete;
    ProfilePhotoCache& operator=(const ProfilePhotoCache&) = delete;

    QString folder() const { return state_->folder; }
    quint64 generation() const { return state_->generation; }
    // Only the in-memory map.
    std::optional<QString> cachedFile(const QString& url) const;
    void remember(const QString& url, const QString& file) { state_->files[url] = file; }

    // The photo's file: from memory, from the folder, or downloaded (https with a host only, within the
    // time limit, an image of at most kMaxBytes). Concurrent callers for one address share one download.
    // None on any failure; never throws.
    QCoro::Task<std::optional<QString>> fileFor(QString url);

    // Forgets every file and every running download, raises the generation and deletes the folder's
    // files. Never fails: a file that cannot be deleted is left.
    void clear();

    // The folder's file for an address: the SHA-256 of its UTF-8 bytes in lower-case hex.
    QString fileNameFor(const QString& url) const;

  private:
    struct Download {
        quint64 id = 0;
        runtime::SharedResult<std::optional<QString>> result;
    };
    // Shared with the downloads in flight, which may outlive the cache.
    struct State {
        QString folder;
        std::shared_ptr<QNetworkAccessManager> network;
        runtime::Scheduler* scheduler = nullptr;
        quint64 generation = 0;
        quint64 nextDownload = 1;
        std::map<QString, QString> files;
        std::map<QString, Download> downloads;
    };
    static QCoro::Task<void> run(std::shared_ptr<State> state, QString url, Download download);
    static QCoro::Task<std::optional<QString>> download(std::shared_ptr<State> state, QString url,
                                                        quint64 generation);

    std::shared_ptr<State> state_;
};

}  // namespace pebbla::sync
