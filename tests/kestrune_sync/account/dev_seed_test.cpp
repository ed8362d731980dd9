// The developer seed: how its text is read, and the rules that plant it into the file-backed store at
// most once per token and never over a session that is there.
#include "kestrune_sync/account/dev_seed.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/log.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <optional>

using namespace pebbla::sync;
using pebbla::test::runTask;

namespace {

const char* const kDevice = "0123456789abcdef0123456789abcdef";

QString encode(const Json& value) {
    return QString::fromLatin1(QByteArray::fromStdString(value.dump())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Json seedObject(const char* token) {
    return Json{{"device_id", kDevice}, {"user_id", "user-1"}, {"refresh_token", token}};
}

QString seedText(const char* token) {
    return encode(seedObject(token));
}

SessionRecord otherSession() {
    SessionRecord record;
    record.accessToken = QStringLiteral("acc");
    record.refreshToken = QStringLiteral("signed-in-by-hand");
    record.user = AccountUser{QStringLiteral("user-2"), std::nullopt, std::nullopt};
    record.provider = QStringLiteral("google");
    return record;
}

// A start of the developer build: the seed text, parsed and planted as start-up does; what happened.
struct Start {
    std::optional<bool> planted;  // none: no seed to plant
    QString refusal;              // the DevSeedException's detail
};

Start startWith(JsonFileStore& store, const QString& text, const pebbla::runtime::Clock& clock) {
    try {
        std::optional<DevSeed> seed = parseDevSeed(text);
        if (!seed) return {};
        return {runTask(applyDevSessionSeed(store, std::move(*seed), clock)), {}};
    } catch (const DevSeedException& error) {
        return {std::nullopt, error.detail()};
    }
}

class DevSeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pebbla::runtime::setLogSink([this](const QString& line) { log.push_back(line); });
    }
    void TearDown() override { pebbla::runtime::setLogSink({}); }

    QTemporaryDir dir;
    JsonFileStore store{dir.path() + QStringLiteral("/dev/session.json")};
    pebbla::test::FakeTime clock{1780315200123};
    QStringList log;
};

const QString kPlanted = QStringLiteral("conta: a sessão de prova foi gravada na pasta de prova");

TEST_F(DevSeedTest, PlantsOnceAndNeverReplacesASession) {
    struct Row {
        const char* what;
        std::function<void(JsonFileStore&)> before;  // what the store holds from earlier runs
        QString text;
        std::optional<bool> planted;
        QString refusal;
        QString refreshTokenAfter;  // of the stored session; empty: none stored
    };
    const auto plantFirst = [this](JsonFileStore& s) {
        ASSERT_EQ(startWith(s, seedText("tok-1"), clock).planted, true);
    };
    const std::vector<Row> rows = {
        {"no seed", {}, QString(), std::nullopt, {}, {}},
        {"a blank seed", {}, QStringLiteral(" \n\t"), std::nullopt, {}, {}},
        {"a malformed seed",
         {},
         QStringLiteral("no*base64!"),
         std::nullopt,
         QStringLiteral("a semente não é base64url"),
         {}},
        {"a valid seed, the first time", {}, seedText("tok-1"), true, {}, QStringLiteral("tok-1")},
        {"the same seed again", plantFirst, seedText("tok-1"), false, {}, QStringLiteral("tok-1")},
        // The fingerprint follows the token, not the text: the same token with a name is the same seed.
        {"the same token in another text",
         plantFirst,
         encode(Json{
             {"refresh_token", "tok-1"}, {"user_id", "user-1"}, {"device_id", kDevice}, {"name", "Ana"}}),
         false,
         {},
         QStringLiteral("tok-1")},
        {"a different seed over the planted session",
         plantFirst,
         seedText("tok-2"),
         false,
         {},
         QStringLiteral("tok-1")},
        {"a different seed over a session signed in by hand",
         [](JsonFileStore& s) { runTask(s.writeSession(otherSession())); },
         seedText("tok-2"),
         false,
         {},
         QStringLiteral("signed-in-by-hand")},
        // Once the session is gone (signed out), a new token plants again.
        {"a different seed after signing out",
         [&](JsonFileStore& s) {
             plantFirst(s);
             runTask(s.clearSession());
         },
         seedText("tok-2"),
         true,
         {},
         QStringLiteral("tok-2")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(store.filePath());
        if (row.before) row.before(store);
        log.clear();
        const Start start = startWith(store, row.text, clock);
        EXPECT_EQ(start.planted, row.planted);
        EXPECT_EQ(start.refusal, row.refusal);
        const std::optional<SessionRecord> session = runTask(store.readSession());
        EXPECT_EQ(session ? session->refreshToken : QString(), row.refreshTokenAfter);
        // The line is written exactly when a session was, and never names the token.
        EXPECT_EQ(log, row.planted == true ? QStringList{kPlanted} : QStringList{});
    }
}

TEST_F(DevSeedTest, APlantedSessionIsTheSeedsWithAnExpiredAccessToken) {
    const QString text = encode(Json{{"device_id", kDevice},
                                     {"user_id", "user-1"},
                                     {"refresh_token", "tok-1"},
                                     {"name", "Ana"},
                                     {"email", nullptr}});
    ASSERT_EQ(startWith(store, text, clock).planted, true);
    SessionRecord expected;
    expected.accessExpiresAt = fromUnixMillis(1780315200123);
    expected.refreshToken = QStringLiteral("tok-1");
    expected.user = AccountUser{QStringLiteral("user-1"), QStringLiteral("Ana"), std::nullopt};
    expected.provider = QStringLiteral("dev");
    EXPECT_EQ(runTask(store.readSession()), expected);
    EXPECT_EQ(runTask(store.deviceId()), QString::fromLatin1(kDevice));
    // The store knows the seed by the first half of the token's SHA-256, in lower-case hex.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash("tok-1", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(devSeedFingerprint(QStringLiteral("tok-1")), digest.left(32));
    EXPECT_EQ(store.readDevSeed(), digest.left(32));
    const Json all = store.readAll();
    EXPECT_EQ(all.size(), 3u) << all.dump();
    EXPECT_EQ(all["dev_seed"], digest.left(32).toStdString());
}

TEST(DevSeedParse, MalformedSeedsAreRefusedWithTheirReason) {
    struct Row {
        QString text;
        QString refusal;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("%%%"), QStringLiteral("a semente não é base64url")},
        // Cut short: the parser stops after the last byte.
        {QString::fromLatin1(QByteArray("{\"device_id\":").toBase64(QByteArray::Base64UrlEncoding)),
         QStringLiteral("a semente não é JSON (byte 14)")},
        // Bytes that are no UTF-8 inside a text.
        {QString::fromLatin1(QByteArray("{\"user_id\":\"\xff\"}").toBase64(QByteArray::Base64UrlEncoding)),
         QStringLiteral("a semente não é JSON (byte 13)")},
        {encode(Json::array({1, 2})), QStringLiteral("a semente não é um objeto")},
        {encode(Json{{"user_id", "u"}, {"refresh_token", "t"}}),
         QStringLiteral("a semente não tem \"device_id\"")},
        {encode(Json{{"device_id", kDevice}, {"refresh_token", "t"}}),
         QStringLiteral("a semente não tem \"user_id\"")},
        {encode(Json{{"device_id", kDevice}, {"user_id", "u"}, {"refresh_token", 7}}),
         QStringLiteral("a semente não tem \"refresh_token\"")},
        {encode(Json{{"device_id", "phone"}, {"user_id", "u"}, {"refresh_token", "t"}}),
         QStringLiteral("a semente tem um \"device_id\" inválido")},
        {encode(Json{{"device_id", kDevice}, {"user_id", "u"}, {"refresh_token", "t"}, {"email", 1}}),
         QStringLiteral("a semente tem \"email\" que não é texto")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        try {
            parseDevSeed(row.text);
            ADD_FAILURE() << "accepted";
        } catch (const DevSeedException& error) {
            EXPECT_EQ(error.detail(), row.refusal);
        }
    }
    // Padded or not, with white space around it, a seed reads the same.
    const Json object = seedObject("tok-1");
    const QString padded =
        QString::fromLatin1(QByteArray::fromStdString(object.dump()).toBase64(QByteArray::Base64UrlEncoding));
    for (const QString& text :
         {padded, seedText("tok-1"), QStringLiteral("\n ") + padded + QStringLiteral(" \n")}) {
        const std::optional<DevSeed> seed = parseDevSeed(text);
        ASSERT_TRUE(seed);
        EXPECT_EQ(seed->refreshToken, QStringLiteral("tok-1"));
        EXPECT_EQ(seed->name, std::nullopt);
        EXPECT_EQ(seed->email, std::nullopt);
    }
}

}  // namespace
