/*
 * Turns a photo address into a local image file, looking in the in-memory map, then in the folder,
 * then on the network. A request passes from fileFor() to a detached run(), which calls download()
 * and hands its outcome to everyone waiting on the same address. All of them work on one shared
 * state, so a download can finish after the cache object is gone. The generation in that state is
 * read when a download starts and compared again before its result is stored; a difference means
 * the result is dropped.
 */
#include "kestrune_sync/account/profile_photo_cache.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <cstdio>

namespace pebbla::sync {

namespace {

// Deletion goes through the event loop because the reply may still be delivering one of its own
// signals when the download lets go of it.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) reply->deleteLater();
    }
};

// What the timer and the reply's signals share while one download runs.
struct Exchange {
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    runtime::TimerHandle timer;
};

void removeQuietly(const QString& path) {
    QFile::remove(path);
}

}  // namespace

// The checks run in order and the first failure names the reason: an HTML page sent with 404 gives
// "status_404", not "not_image". A type such as " Image/PNG" passes, since case and outer spaces
// are ignored.
std::optional<QString> profilePhotoProblem(const ProfilePhotoResponse& response) {
    if (response.status != 200) return QStringLiteral("status_") + QString::number(response.status);
    if (!response.contentType.trimmed().toLower().startsWith("image/")) return QStringLiteral("not_image");
    if (response.size <= 0) return QStringLiteral("empty");
    if (response.size > ProfilePhotoCache::kMaxBytes) return QStringLiteral("too_large");
    return std::nullopt;
}

ProfilePhotoCache::ProfilePhotoCache(QString applicationSupport)
    : ProfilePhotoCache(Inputs{.applicationSupport = std::move(applicationSupport)}) {}

ProfilePhotoCache::ProfilePhotoCache(Inputs inputs) : state_(std::make_shared<State>()) {
    // Without a support folder the path stays empty instead of becoming one at the file system's
    // root; download() and clear() both treat empty as "no disk".
    if (!inputs.applicationSupport.isEmpty())
        state_->folder = inputs.applicationSupport + QStringLiteral("/kestrune_sync/account_photo");
    state_->network = std::move(inputs.network);
    // The state keeps a plain pointer, so a scheduler passed in must outlive the downloads still
    // running, not just the cache.
    state_->scheduler = inputs.scheduler ? inputs.scheduler : &runtime::systemScheduler();
}

ProfilePhotoCache::~ProfilePhotoCache() {
    // Downloads still running finish without a cache to store into.
    ++state_->generation;
    state_->downloads.clear();
}

std::optional<QString> ProfilePhotoCache::cachedFile(const QString& url) const {
    const auto found = state_->files.find(url);
    if (found == state_->files.end()) return std::nullopt;
    return found->second;
}

// Returns the full path, not just the name. download() builds the same path on its own, so the two
// must change together.
QString ProfilePhotoCache::fileNameFor(const QString& url) const {
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return state_->folder + QLatin1Char('/') + QString::fromLatin1(hash);
}

void ProfilePhotoCache::clear() {
    ++state_->generation;
    // Memory is emptied before the folder check, so entries added through remember() go even when
    // there is no folder.
    state_->files.clear();
    // A download of the old generation cannot store its result; a new request starts afresh instead of
    // joining it.
    state_->downloads.clear();
    if (state_->folder.isEmpty()) return;
    QDir dir(state_->folder);
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

QCoro::Task<std::optional<QString>> ProfilePhotoCache::fileFor(QString url) {
    if (auto cached = cachedFile(url)) co_return cached;
    // This coroutine may resume after the cache is destroyed, so from here on it uses its own
    // reference and not the member.
    std::shared_ptr<State> state = state_;
    runtime::SharedResult<std::optional<QString>> result;
    const auto running = state->downloads.find(url);
    if (running != state->downloads.end()) {
        result = running->second.result;
    } else {
        Download download{state->nextDownload++, result};
        // The entry must exist before run() is called: a QCoro task starts at once, and a refused
        // address can end it without suspending. Added afterwards, the entry would never be
        // erased, and later callers would join a finished failure.
        state->downloads.emplace(url, download);
        runtime::startDetached(runtime::area::conta, u"foto do perfil", run(state, url, download));
    }
    co_return co_await result;
}

QCoro::Task<void> ProfilePhotoCache::run(std::shared_ptr<State> state, QString url, Download download) {
    const quint64 generation = state->generation;
    std::optional<QString> file;
    try {
        auto fetching = ProfilePhotoCache::download(state, url, generation);
        file = co_await std::move(fetching);
    } catch (...) {
        // An exception becomes an empty result, so control still reaches setValue() and nobody is
        // left waiting.
        file.reset();
    }
    // Looked up again because the map may have changed during the wait. If download 1 was dropped
    // by clear() and download 2 now runs for the same address, 1 must leave that entry alone.
    const auto entry = state->downloads.find(url);
    if (state->generation == generation && entry != state->downloads.end() && entry->second.id == download.id)
        state->downloads.erase(entry);
    download.result.setValue(file);
}

QCoro::Task<std::optional<QString>> ProfilePhotoCache::download(std::shared_ptr<State> state, QString url,
                                                                quint64 generation) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        co_return std::nullopt;
    if (state->folder.isEmpty()) co_return std::nullopt;
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString file = state->folder + QLatin1Char('/') + hash;
    const QFileInfo existing(file);
    // An empty file does not count as a photo and is downloaded again.
    if (existing.isFile() && existing.size() > 0) {
        if (state->generation == generation) state->files[url] = file;
        co_return file;
    }

    if (!state->network) state->network = std::make_shared<QNetworkAccessManager>();
    QNetworkRequest request(parsed);
    // A redirect could lead anywhere, plain http included: its answer is refused like any other non-200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(state->network->get(request));
    QNetworkReply* raw = reply.get();
    auto exchange = std::make_shared<Exchange>();
    const QPointer<QNetworkReply> watched(raw);
    // One limit for the whole download, not per step: a server that trickles the body is cut off too.
    exchange->timer = state->scheduler->singleShot(kDownloadLimit, [exchange, watched] {
        // The flag is set before abort(), which emits finished and may resume the download; the
        // size limits below keep the same order.
        exchange->timedOut = true;
        if (watched) watched->abort();
    });
    // Refuses an answer by its declared length before the body arrives. One without Content-Length
    // is left to the cap in the readyRead handler.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                     runtime::guarded(runtime::area::conta, u"foto do perfil", [exchange, watched] {
                         if (!watched) return;
                         const QVariant length = watched->header(QNetworkRequest::ContentLengthHeader);
                         if (length.isValid() && length.toLongLong() > kMaxBytes) {
                             exchange->tooLarge = true;
                             watched->abort();
                         }
                     }));
    // The body is read as it comes, so an endless one is stopped at the cap instead of filling memory.
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
                     runtime::guarded(runtime::area::conta, u"foto do perfil", [exchange, watched] {
                         if (!watched || exchange->tooLarge) return;
                         // Reads at most one byte past the cap, enough to tell "full" from "too
                         // large": with 5,242,000 bytes held, up to 881 more are taken, and
                         // 5,242,881 exceeds the limit of 5,242,880.
                         exchange->body += watched->read(kMaxBytes + 1 - exchange->body.size());
                         if (exchange->body.size() > kMaxBytes) {
                             exchange->tooLarge = true;
                             watched->abort();
                         }
                     }));
    // A reply that is already finished will not signal again, so waiting for it would never end.
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    exchange->timer.cancel();
    // A redirect is no network error under the manual policy, so a 302 gets past this check and is
    // refused below as "status_302".
    if (exchange->timedOut || exchange->tooLarge || raw->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    exchange->body += raw->read(kMaxBytes + 1 - exchange->body.size());
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const ProfilePhotoResponse response{status.isValid() ? status.toInt() : 0, raw->rawHeader("Content-Type"),
                                        exchange->body.size() + (raw->bytesAvailable() > 0 ? 1 : 0)};
    if (profilePhotoProblem(response)) co_return std::nullopt;
    // clear() or the destructor may have run during the wait; a stale download stops here before
    // it touches the disk.
    if (state->generation != generation) co_return std::nullopt;

    if (!QDir().mkpath(state->folder)) co_return std::nullopt;
    // The bytes go to a side file first, because the check at the top of this function accepts any
    // non-empty file under the final name, even one cut short.
    const QString part = file + QStringLiteral(".part");
    {
        QFile out(part);
        // A short write, as on a full disk, counts as failure, and flush() brings out errors the
        // buffer would otherwise hide until close.
        const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             out.write(exchange->body) == exchange->body.size() && out.flush();
        out.close();
        if (!written) {
            removeQuietly(part);
            co_return std::nullopt;
        }
    }
    if (state->generation != generation) {
        removeQuietly(part);
        co_return std::nullopt;
    }
    // rename(2) replaces a file left by an earlier run; QFile::rename would refuse to.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        removeQuietly(part);
        co_return std::nullopt;
    }
    // The folder holds one photo: the account's current one.
    const QDir dir(state->folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name != hash) QFile::remove(dir.filePath(name));
    if (state->generation != generation) {
        removeQuietly(file);
        co_return std::nullopt;
    }
    // The other files were just removed from the folder, so their map entries would point at
    // nothing.
    state->files.clear();
    state->files[url] = file;
    co_return file;
}

}  // namespace pebbla::sync
