// The account photo's download cache against a local https server that the test trusts.
#include "kestrune_sync/account/profile_photo_cache.h"
#include "tests/kestrune_sync/account/account_fixtures.h"
#include "tests/kestrune_sync/account/photo_server.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

using namespace pebbla::sync;
using namespace pebbla::test::account;
using pebbla::test::FakeTime;
using pebbla::test::TempXdg;

namespace {

// Members are built in this order and destroyed in reverse. The cache comes last because it takes
// the folder, network and clock declared above it, and the certificate trust goes last, after
// everything that may use it.
struct CacheRig {
    TrustTestCertificate trust;
    FakeTime time;
    PhotoServer server;
    std::shared_ptr<QNetworkAccessManager> network = directNetwork();
    // Each rig has a folder of its own, also several in one test.
    QString support = TempXdg::current().dataHome() + QStringLiteral("/rig-") + QString::number(++rigs());
    ProfilePhotoCache cache{ProfilePhotoCache::Inputs{support, network, &time}};

    // The count is shared by all rigs in the process and raised before use, so the first folder
    // ends in "/rig-1".
    static int& rigs() {
        static int count = 0;
        return count;
    }

    // The pending value has two layers: whether the call has produced a result, and whether that
    // result is a file. Both an unfinished call and a finished one without a photo come back as
    // nullopt; the wait's failed check tells the first apart.
    std::optional<QString> fetch(const QString& url) {
        auto pending = start(cache.fileFor(url));
        EXPECT_TRUE(waitFor([&] { return pending->done; })) << url.toStdString();
        return pending->value ? *pending->value : std::nullopt;
    }
    // Hidden and system files are listed too, so a leftover partial file would not escape the
    // checks.
    QStringList folderFiles() const {
        return QDir(cache.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// These bytes are no real picture. The cache stores them all the same when the content type says
// image, so it goes by the header and does not decode.
QByteArray bytes(qint64 n) {
    return QByteArray(n, 'p');
}

}  // namespace

// Each row gives an address, the server's answer, whether a file must result and how many requests
// may reach the server. Refused addresses must cost none, while refused answers cost one.
TEST(ProfilePhotoCache, StoresOnlyHttpsImagesUpToFiveMebibytes) {
    struct Case {
        const char* name;
        // A function and not a text, because the port is known only once the row's own server is
        // listening.
        std::function<QString(PhotoServer&)> url;
        PhotoServer::Answer answer;
        bool stored;
        int requests;
    };
    const auto photo = [](PhotoServer& s) { return s.url(QStringLiteral("/photo.png")); };
    // 5 MiB is 5 × 1,048,576 = 5,242,880 bytes: that size is stored and 5,242,881 is refused. In
    // the row without a length no header gives the size away, so the bytes themselves have to be
    // counted.
    const std::vector<Case> cases = {
        {"plain http",
         [](PhotoServer& s) { return s.url(QStringLiteral("/p")).replace("https:", "http:"); },
         {},
         false,
         0},
        {"no host", [](PhotoServer&) { return QStringLiteral("https:///photo.png"); }, {}, false, 0},
        {"another scheme", [](PhotoServer&) { return QStringLiteral("file:///etc/passwd"); }, {}, false, 0},
        {"not an address", [](PhotoServer&) { return QStringLiteral("photo .png"); }, {}, false, 0},
        {"exactly 5 MiB", photo, {200, "image/png", bytes(5'242'880)}, true, 1},
        {"one byte more", photo, {200, "image/png", bytes(5'242'881)}, false, 1},
        {"one byte more, no length", photo, {200, "image/jpeg", bytes(5'242'881), false}, false, 1},
        {"not an image", photo, {200, "text/html", bytes(100)}, false, 1},
        {"no content type", photo, {200, "", bytes(100)}, false, 1},
        {"empty", photo, {200, "image/png", {}}, false, 1},
        {"not found", photo, {404, "image/png", bytes(100)}, false, 1},
        {"a redirect", photo, {302, "image/png", bytes(100)}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row starts with an empty folder and a request count of 0, so no row
        // can pass on another's file.
        CacheRig rig;
        rig.server.next = c.answer;
        const QString url = c.url(rig.server);
        const std::optional<QString> file = rig.fetch(url);
        EXPECT_EQ(rig.server.requests, c.requests);
        EXPECT_EQ(file.has_value(), c.stored);
        if (c.stored) {
            ASSERT_TRUE(file);
            EXPECT_EQ(*file, rig.cache.fileNameFor(url));
            EXPECT_EQ(QFileInfo(*file).size(), c.answer.body.size());
            // The photo is the one file in the folder, so a finished download leaves no temporary
            // file beside it.
            EXPECT_EQ(rig.folderFiles(), QStringList{QFileInfo(*file).fileName()});
            EXPECT_EQ(rig.cache.cachedFile(url), file);
            // The next request is answered from memory.
            EXPECT_EQ(rig.fetch(url), file);
            EXPECT_EQ(rig.server.requests, 1);
        } else {
            // A refused answer must leave nothing on disk, not even the part that had arrived.
            EXPECT_TRUE(rig.folderFiles().isEmpty());
            EXPECT_FALSE(rig.cache.cachedFile(url));
        }
    }
}

// The server holds its answer so that two calls for one address overlap for certain. Later steps
// reuse the folder, and the request count runs on through the whole test.
TEST(ProfilePhotoCache, ConcurrentCallersShareOneDownloadAndTheFolderKeepsOnePhoto) {
    CacheRig rig;
    rig.server.hold = true;
    rig.server.next = {200, "image/png", bytes(64)};
    const QString url = rig.server.url(QStringLiteral("/a.png"));
    auto first = start(rig.cache.fileFor(url));
    auto second = start(rig.cache.fileFor(url));
    ASSERT_TRUE(waitFor([&] { return rig.server.requests == 1; }));
    rig.server.release();
    ASSERT_TRUE(waitFor([&] { return first->done && second->done; }));
    // Checks both layers: the call has ended, and it ended with a file. The next line reads
    // through both.
    ASSERT_TRUE(first->value && *first->value);
    EXPECT_EQ(*first->value, *second->value);
    EXPECT_EQ(rig.server.requests, 1);

    // A new photo replaces the old one on disk and in memory.
    const QString other = rig.server.url(QStringLiteral("/b.png"));
    // release() also switched holding off, so this request is answered at once.
    const auto replaced = rig.fetch(other);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(rig.folderFiles(), QStringList{QFileInfo(*replaced).fileName()});
    EXPECT_FALSE(rig.cache.cachedFile(url));

    // A file already in the folder is taken without a request.
    ProfilePhotoCache again(ProfilePhotoCache::Inputs{rig.support, rig.network, &rig.time});
    // The second cache has the same folder but an empty memory, so a hit here can come only from
    // the disk.
    auto found = start(again.fileFor(other));
    ASSERT_TRUE(waitFor([&] { return found->done; }));
    EXPECT_EQ(*found->value, replaced);
    // One request for /a.png and one for /b.png; the new cache added none.
    EXPECT_EQ(rig.server.requests, 2);
}

// Clearing while a download runs, as when the account changes, must keep its late answer from
// storing a photo again. The caller still gets an end to its call, without a file.
TEST(ProfilePhotoCache, AClearDuringADownloadKeepsItsResultOut) {
    CacheRig rig;
    rig.server.hold = true;
    rig.server.next = {200, "image/png", bytes(64)};
    const QString url = rig.server.url(QStringLiteral("/a.png"));
    auto pending = start(rig.cache.fileFor(url));
    // The request has to be at the server before the clear, or there would be no running download
    // to drop.
    ASSERT_TRUE(waitFor([&] { return rig.server.requests == 1; }));
    rig.cache.clear();
    // The count starts at 0 and the clear raises it to 1, so work begun before the clear can be
    // told from later work.
    EXPECT_EQ(rig.cache.generation(), 1u);
    rig.server.release();
    ASSERT_TRUE(waitFor([&] { return pending->done; }));
    EXPECT_EQ(*pending->value, std::nullopt);
    EXPECT_TRUE(rig.folderFiles().isEmpty());
    EXPECT_FALSE(rig.cache.cachedFile(url));
    // The next request downloads afresh instead of joining the dropped one.
    EXPECT_TRUE(rig.fetch(url));
    // The dropped download and the fresh one; joining the old one would have left the count at 1.
    EXPECT_EQ(rig.server.requests, 2);
}

// The server never releases its answer, so nothing but the fake clock can end this download.
TEST(ProfilePhotoCache, TheWholeDownloadHasTwentySeconds) {
    CacheRig rig;
    rig.server.hold = true;
    const QString url = rig.server.url(QStringLiteral("/slow.png"));
    auto pending = start(rig.cache.fileFor(url));
    ASSERT_TRUE(waitFor([&] { return rig.server.requests == 1; }));
    // Stops one millisecond short of the limit; the step below adds that last millisecond and
    // lands exactly on it.
    rig.time.advance(ProfilePhotoCache::kDownloadLimit - std::chrono::milliseconds(1));
    // Real time for the event loop, so that a limit that fired too early would show in the next
    // check.
    QTest::qWait(20);
    EXPECT_FALSE(pending->done);
    rig.time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return pending->done; }));
    EXPECT_EQ(*pending->value, std::nullopt);
    EXPECT_TRUE(rig.folderFiles().isEmpty());
}

// Each refused answer breaks one condition and meets the others, so the name returned points to
// that condition alone. The last two cases sit on both sides of the size limit, which itself is
// still allowed.
TEST(ProfilePhotoCache, NamesTheProblemOfAnAnswer) {
    EXPECT_EQ(profilePhotoProblem({404, "image/png", 10}), QStringLiteral("status_404"));
    EXPECT_EQ(profilePhotoProblem({200, "text/plain", 10}), QStringLiteral("not_image"));
    EXPECT_EQ(profilePhotoProblem({200, "image/png", 0}), QStringLiteral("empty"));
    EXPECT_EQ(profilePhotoProblem({200, "image/png", ProfilePhotoCache::kMaxBytes + 1}),
              QStringLiteral("too_large"));
    EXPECT_EQ(profilePhotoProblem({200, "image/png", ProfilePhotoCache::kMaxBytes}), std::nullopt);
}
