#include "kestrune_sync/entries.h"
#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"
#include "kestrune_sync/wire.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>

using namespace pebbla::sync;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

std::string str(const QString& text) {
    return text.toStdString();
}

UtcMicros micros(qint64 value) {
    return UtcMicros(std::chrono::microseconds(value));
}

const char* kChange =
    R"({"entity":"note","uid":"u1","hlc":"1780315200000-0000-0123456789abcdef0123456789abcdef","deleted":false,)"
    R"("schema_version":1,"payload":{"uid":"u1"}})";

// `json` with `key` replaced by `value` (or removed when value is null and remove is set).
Json with(Json json, const char* key, const Json& value) {
    json[key] = value;
    return json;
}
Json without(Json json, const char* key) {
    json.erase(key);
    return json;
}

}  // namespace

// ---- canonical JSON ----

TEST(CanonicalJson, SortsKeysAtEveryDepthAndKeepsListOrder) {
    EXPECT_EQ(canonicalJson(parse(R"({"b": 1, "a": {"d": [2, 1], "c": null}})")),
              QStringLiteral(R"({"a":{"c":null,"d":[2,1]},"b":1})"));
    EXPECT_EQ(canonicalJson(parse(R"([{"z": true, "y": 1.5}, "text \"q\"", 0])")),
              QStringLiteral(R"([{"y":1.5,"z":true},"text \"q\"",0])"));
}

TEST(CanonicalJson, OrdersKeysByUtf16CodeUnitsNotUtf8Bytes) {
    // U+1F600 is D83D DE00 in UTF-16 (before U+E000) but F0 9F 98 80 in UTF-8 (after EE 80 80).
    Json value = Json::object();
    value["\xEE\x80\x80"] = 2;      // U+E000
    value["\xF0\x9F\x98\x80"] = 1;  // U+1F600
    value["a"] = 0;
    EXPECT_EQ(canonicalJson(value), QString::fromUtf8("{\"a\":0,\"\xF0\x9F\x98\x80\":1,\"\xEE\x80\x80\":2}"));
}

// ---- wire records ----

TEST(SyncChange, WritesTheSixKeysInOrderWithANullPayload) {
    SyncChange change{QStringLiteral("tag"), QStringLiteral("u"), QStringLiteral("h"), true, 1, std::nullopt};
    EXPECT_EQ(change.toJson().dump(),
              R"({"entity":"tag","uid":"u","hlc":"h","deleted":true,"schema_version":1,"payload":null})");
    EXPECT_EQ(change.toString(), QStringLiteral("SyncChange(tag:u hlc=h deleted=true v1)"));

    const SyncChange read = SyncChange::fromJson(parse(kChange));
    EXPECT_EQ(SyncChange::fromJson(read.toJson()), read);
    EXPECT_EQ(read.payload, parse(R"({"uid":"u1"})"));
}

TEST(SyncChange, ReadingChecksRequiredKeysAndKinds) {
    const Json good = parse(kChange);
    struct Case {
        const char* name;
        Json json;
    };
    const Case unreadable[] = {
        {"entity missing", without(good, "entity")},
        {"uid a number", with(good, "uid", 5)},
        {"hlc null", with(good, "hlc", nullptr)},
        {"deleted a text", with(good, "deleted", "false")},
        {"deleted a number", with(good, "deleted", 0)},
        {"schema_version a text", with(good, "schema_version", "1")},
        {"schema_version a real", with(good, "schema_version", 1.0)},
        {"schema_version missing", without(good, "schema_version")},
        {"not an object", Json::array({1})},
    };
    for (const auto& c : unreadable) {
        EXPECT_THROW(SyncChange::fromJson(c.json), SyncFormatException) << c.name;
    }
    // A payload that is not an object reads as none, whatever it is.
    for (const Json& payload : {Json::array({1, 2}), Json(nullptr), Json(3), Json("x")}) {
        EXPECT_EQ(SyncChange::fromJson(with(good, "payload", payload)).payload, std::nullopt)
            << payload.dump();
    }
    EXPECT_EQ(SyncChange::fromJson(without(good, "payload")).payload, std::nullopt);
}

TEST(SyncChange, PulledChangesNeedAnIntegerSeqAndTheirDevice) {
    const Json good = with(with(parse(kChange), "seq", 7), "device_id", "dev");
    EXPECT_EQ(PulledSyncChange::fromJson(good).deviceId, QStringLiteral("dev"));
    EXPECT_THROW(PulledSyncChange::fromJson(without(good, "seq")), SyncFormatException);
    EXPECT_THROW(PulledSyncChange::fromJson(with(good, "seq", "7")), SyncFormatException);
    EXPECT_THROW(PulledSyncChange::fromJson(with(good, "seq", 7.0)), SyncFormatException);
    EXPECT_THROW(PulledSyncChange::fromJson(without(good, "device_id")), SyncFormatException);
}

TEST(SyncPushRecords, RequestAndResponse) {
    SyncPushRequest request{QStringLiteral("b1"), 42, {SyncChange::fromJson(parse(kChange))}};
    EXPECT_EQ(request.toJson().dump().substr(0, 40), R"({"batch_id":"b1","cursor":42,"changes":[)");

    const Json good = parse(
        R"({"accepted_until_seq":9,"first_seq":5,"server_time":1780315200000,"max_schema_version":1,"replayed":false})");
    const auto plain = SyncPushResponse::fromJson(good);
    EXPECT_EQ(plain, (SyncPushResponse{9, 5, {}, 1, false}));
    EXPECT_EQ(SyncPushResponse::fromJson(
                  with(good, "rejected", parse(R"([{"index": 2}, {"index": "x"}, 5, {"index": 1.0}, {}])")))
                  .rejected,
              (std::vector<qint64>{2}));
    EXPECT_TRUE(SyncPushResponse::fromJson(with(good, "rejected", "all")).rejected.empty());
    for (const char* key :
         {"accepted_until_seq", "first_seq", "server_time", "max_schema_version", "replayed"}) {
        EXPECT_THROW(SyncPushResponse::fromJson(without(good, key)), SyncFormatException) << key;
    }
    EXPECT_THROW(SyncPushResponse::fromJson(with(good, "replayed", 1)), SyncFormatException);
}

TEST(SyncPages, PullAndSnapshotPages) {
    const Json change = with(with(parse(kChange), "seq", 1), "device_id", "d");
    const Json pull = Json{{"changes", Json::array({change})},
                           {"next_cursor", 3},
                           {"has_more", true},
                           {"max_schema_version", 1}};
    const auto page = SyncPullPage::fromJson(pull);
    EXPECT_EQ(page.changes.size(), 1u);
    EXPECT_EQ(page.nextCursor, 3);
    EXPECT_TRUE(page.hasMore);
    EXPECT_THROW(SyncPullPage::fromJson(with(pull, "changes", Json::array({change, 5}))),
                 SyncFormatException);
    EXPECT_THROW(SyncPullPage::fromJson(with(pull, "changes", Json::array({without(change, "device_id")}))),
                 SyncFormatException);
    EXPECT_THROW(SyncPullPage::fromJson(with(pull, "next_cursor", 3.0)), SyncFormatException);
    EXPECT_THROW(SyncPullPage::fromJson(with(pull, "has_more", "true")), SyncFormatException);
    EXPECT_THROW(SyncPullPage::fromJson(without(pull, "max_schema_version")), SyncFormatException);

    const Json snapshot = Json{{"state", Json::array({parse(kChange)})},
                               {"next_after", "n1"},
                               {"has_more", true},
                               {"cursor", 12},
                               {"max_schema_version", 1}};
    EXPECT_EQ(SyncSnapshotPage::fromJson(snapshot).nextAfter, QStringLiteral("n1"));
    EXPECT_EQ(SyncSnapshotPage::fromJson(with(snapshot, "next_after", nullptr)).nextAfter, std::nullopt);
    EXPECT_EQ(SyncSnapshotPage::fromJson(without(snapshot, "next_after")).nextAfter, std::nullopt);
    EXPECT_THROW(SyncSnapshotPage::fromJson(with(snapshot, "next_after", 5)), SyncFormatException);
    EXPECT_THROW(SyncSnapshotPage::fromJson(without(snapshot, "cursor")), SyncFormatException);
    EXPECT_THROW(SyncSnapshotPage::fromJson(with(snapshot, "state", Json::array({"x"}))),
                 SyncFormatException);

    EXPECT_NO_THROW(checkSchemaVersion(1));
    EXPECT_THROW(checkSchemaVersion(2), SyncSchemaTooNewException);
}

TEST(SyncStatus, EqualityIgnoresTheHttpStatusOfAnError) {
    const SyncStatus a =
        SyncStatus{}.copyWith({.state = SyncState::error, .error = SyncError::api(500, "boom")});
    const SyncStatus b =
        SyncStatus{}.copyWith({.state = SyncState::error, .error = SyncError::api(503, "boom")});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, SyncStatus{}.copyWith({.state = SyncState::error, .error = SyncError::api(500, "other")}));
    EXPECT_NE(a, a.copyWith({.clearError = true}));
    EXPECT_EQ(SyncStatus{}, SyncStatus{});

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1780315200000, QTimeZone::utc());
    const SyncStatus synced = SyncStatus{}.copyWith({.lastSyncAt = when, .pending = 3, .realtime = true});
    EXPECT_EQ(synced.lastSyncAt, when.toLocalTime());  // the same instant
    // A clear flag wins over a value given with it.
    EXPECT_EQ(synced.copyWith({.lastSyncAt = when, .clearLastSyncAt = true}).lastSyncAt, std::nullopt);
    EXPECT_EQ(
        SyncStatus{}.toString(),
        QStringLiteral("SyncStatus(SyncState.off pending=0 realtime=false lastSyncAt=null error=null)"));
    EXPECT_EQ(a.error->toString(), QStringLiteral("SyncError(api: boom)"));
    EXPECT_EQ(SyncError::clearFailed().toString(), QStringLiteral("SyncError(clear_failed)"));
    EXPECT_EQ(toString(SyncState::accountSwitchPending), QStringLiteral("SyncState.accountSwitchPending"));
    EXPECT_EQ(syncStateFromName(u"needsUpdate"), SyncState::needsUpdate);
}

TEST(SyncErrors, TextForms) {
    EXPECT_EQ(SyncApiException(409, QStringLiteral("conflict"), QStringLiteral("stale")).toString(),
              QStringLiteral("SyncApiException(409 conflict: stale)"));
    EXPECT_EQ(SyncApiException(502).toString(),
              QStringLiteral("SyncApiException(502 internal: bad_response)"));
    EXPECT_EQ(SyncNetworkException(QStringLiteral("tls")).toString(),
              QStringLiteral("SyncNetworkException(tls)"));
    EXPECT_EQ(SyncSessionLostException(QStringLiteral("token_expired")).toString(),
              QStringLiteral("SyncSessionLostException(token_expired)"));
    EXPECT_EQ(SyncSignedOutException().toString(), QStringLiteral("SyncSignedOutException"));
    EXPECT_EQ(SyncError::internal(SyncFormatException(QStringLiteral("x"))).message,
              QStringLiteral("FormatException"));
}

// ---- dates ----

TEST(IsoTime, WritesUtcWithMillisecondsAndMicrosecondsOnlyWhenSet) {
    const struct {
        qint64 micros;
        const char* text;
    } cases[] = {
        {1780315200000000, "2026-06-01T12:00:00.000Z"},
        {1780315200001500, "2026-06-01T12:00:00.001500Z"},
        {1780315200123000, "2026-06-01T12:00:00.123Z"},
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},  // floor, not towards zero
        {-1000000, "1969-12-31T23:59:59.000Z"},
        {951782400000000, "2000-02-29T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIsoTime(micros(c.micros)), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(parseIsoTime(QString::fromUtf8(c.text)), micros(c.micros)) << c.text;
    }
    EXPECT_EQ(toUnixSeconds(micros(-1)), -1);
    EXPECT_EQ(toUnixSeconds(micros(1999999)), 1);
}

TEST(IsoTime, ReadsTheDateParsersFormsAndCutsFractionsOff) {
    const qint64 noon = 1780315200;
    const struct {
        const char* text;
        qint64 micros;
    } cases[] = {
        {"2026-06-01T12:00:05.9999Z", (noon + 5) * 1000000 + 999900},  // never rounded up to :06
        {"2026-06-01T12:00:05.99999999Z", (noon + 5) * 1000000 + 999999},
        {"2026-06-01 12:00:05,5z", (noon + 5) * 1000000 + 500000},
        {"20260601T120005Z", (noon + 5) * 1000000},
        {"2026-06-01T14:00:00+02:00", noon * 1000000},
        {"2026-06-01T07:30-0430", noon * 1000000},
        {"2026-06-01T12Z", noon * 1000000},
        {"2026-06-01T12:00:00 +00", noon * 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIsoTime(QString::fromUtf8(c.text)), micros(c.micros)) << c.text;

    // Without a zone: local time.
    const QDateTime local(QDate(2026, 6, 1), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(parseIsoTime(u"2026-06-01T12:00:00"), micros(local.toSecsSinceEpoch() * 1000000));
    EXPECT_EQ(parseIsoTime(u"2026-06-01"),
              micros(QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch() * 1000000));

    for (const char* bad : {"", "x", "2026-02-29", "2026-13-01", "2026-06-31", "2026-06-01T24:00:00Z",
                            "2026-06-01T12:60Z", "2026-06-01T12:00:00Z\n", "2026-06-01T12:00:00.Z",
                            "2026-06-01T", "2026-06-01Z", "2026-06-01T12:00:00+25:00", "２０２６-06-01"}) {
        EXPECT_EQ(parseIsoTime(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
}

// ---- note and tag entries ----

namespace {
QString detailOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const BackupFormatException& error) {
        EXPECT_EQ(error.kind(), BackupFileError::invalid);
        return error.reason();
    }
    return QStringLiteral("(no error)");
}
}  // namespace

TEST(NoteEntry, ReadingRulesTable) {
    const UtcMicros fallback = micros(1780315200000000);
    const Json base = parse(R"({"uid": "n1"})");
    const struct {
        const char* json;
        const char* detail;
    } rejected[] = {
        {R"({})", "sem \"uid\""},
        {R"({"uid": "   "})", "sem \"uid\""},
        {R"({"uid": 5})", "sem \"uid\""},
        {R"({"uid": "n", "title": 5})", "\"title\" não é texto"},
        {R"({"uid": "n", "content": []})", "\"content\" não é texto"},
        {R"({"uid": "n", "pinned": "true"})", "\"pinned\" não é verdadeiro/falso"},
        {R"({"uid": "n", "private": 1})", "\"private\" não é verdadeiro/falso"},
        {R"({"uid": "n", "tags": "a"})", "\"tags\" não é uma lista"},
        {R"({"uid": "n", "tags": ["a", " "]})", "um item de \"tags\" não é um uid"},
        {R"({"uid": "n", "tags": [3]})", "um item de \"tags\" não é um uid"},
        {R"({"uid": "n", "trashedAt": ""})", "\"trashedAt\" não é uma data"},
        {R"({"uid": "n", "createdAt": 17})", "\"createdAt\" não é uma data"},
        // The dates are read first: a broken date wins over a missing uid.
        {R"({"updatedAt": true})", "\"updatedAt\" não é uma data"},
    };
    for (const auto& c : rejected) {
        EXPECT_EQ(str(detailOf([&] { BackupNoteEntry::fromMap(parse(c.json), fallback); })), c.detail)
            << c.json;
    }

    const auto entry = BackupNoteEntry::fromMap(
        parse(R"({"uid": " n1 ", "title": null, "pinned": null, "color": "#aabbcc", "tags": [" a ", "b", "a"],
                  "updatedAt": "2026-06-01T12:00:00.000Z", "trashedAt": null})"),
        std::nullopt);
    EXPECT_EQ(entry.uid, QStringLiteral("n1"));
    EXPECT_EQ(entry.title, QString());
    EXPECT_FALSE(entry.pinned);
    EXPECT_EQ(entry.color.toStorageText(), QStringLiteral("#AABBCC"));
    EXPECT_EQ(entry.tagUids, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(entry.createdAt, fallback);  // only updatedAt given
    EXPECT_EQ(entry.updatedAt, fallback);
    EXPECT_EQ(entry.trashedAt, std::nullopt);

    for (const char* color : {R"(5)", R"("purple")", R"(null)"}) {
        Json json = base;
        json["color"] = parse(color);
        EXPECT_EQ(BackupNoteEntry::fromMap(json, fallback).color, pebbla::data::PostItColor()) << color;
    }
    const auto bare = BackupNoteEntry::fromMap(base, fallback);
    EXPECT_EQ(bare.createdAt, fallback);
    EXPECT_EQ(bare.updatedAt, fallback);
}

TEST(TagEntry, ReadingRulesAndCreationTime) {
    EXPECT_EQ(BackupTagEntry::fromMap(parse(R"({"uid": "t", "name": null})")), (BackupTagEntry{"t", ""}));
    EXPECT_EQ(BackupTagEntry::fromMap(parse(R"({"uid": "t", "name": " Work "})")).name,
              QStringLiteral(" Work "));
    EXPECT_EQ(str(detailOf([] { BackupTagEntry::fromMap(parse(R"({"uid": "t", "name": 1})")); })),
              "\"name\" não é texto");
    EXPECT_EQ(str(detailOf([] { BackupTagEntry::fromMap(parse(R"({"name": "x"})")); })), "sem \"uid\"");

    const Json dated = parse(R"({"createdAt": "2026-06-01T12:00:00.000Z"})");
    EXPECT_EQ(BackupTagEntry::readCreatedAt(&dated), micros(1780315200000000));
    for (const char* json : {R"({})", R"({"createdAt": 5})", R"({"createdAt": "soon"})", R"([])"}) {
        const Json value = parse(json);
        EXPECT_EQ(BackupTagEntry::readCreatedAt(&value), std::nullopt) << json;
    }
    EXPECT_EQ(BackupTagEntry::readCreatedAt(nullptr), std::nullopt);
    EXPECT_EQ(BackupFormatException(BackupFileError::invalid, QStringLiteral("versão")).toString(),
              QStringLiteral("BackupFormatException(invalid: versão)"));
}

TEST(Entries, WritersKeepTheKeyOrderAndWholeSecondsHaveNoMicroseconds) {
    pebbla::data::NoteWithTags note;
    note.note.uid = QStringLiteral("n1");
    note.note.title = QChar(0xFEFF) + QStringLiteral("Title");  // a leading U+FEFF survives
    note.note.content = QStringLiteral("c");
    note.note.color = pebbla::data::PostItColor::custom(0x00AABBCC);
    note.note.isPinned = true;
    note.note.createdAt = 1780315200;
    note.note.updatedAt = 1780315201;
    note.tags = {pebbla::data::Tag{1, QStringLiteral("t2"), QStringLiteral("B"), 0},
                 pebbla::data::Tag{2, QStringLiteral("t1"), QStringLiteral("A"), 0}};
    const Json payload = noteToPayload(note);
    EXPECT_EQ(payload.dump(),
              "{\"uid\":\"n1\",\"title\":\"\xEF\xBB\xBFTitle\",\"content\":\"c\",\"color\":\"#AABBCC\","
              "\"pinned\":true,"
              "\"private\":false,\"tags\":[\"t2\",\"t1\"],\"createdAt\":\"2026-06-01T12:00:00.000Z\","
              "\"updatedAt\":\"2026-06-01T12:00:01.000Z\",\"trashedAt\":null}");
    const auto back = BackupNoteEntry::fromMap(payload, std::nullopt);
    EXPECT_EQ(back.title, note.note.title);
    EXPECT_EQ(back.updatedAt, fromUnixSeconds(1780315201));

    const pebbla::data::Tag tag{1, QStringLiteral("t1"), QStringLiteral("Work"), 1780315200};
    EXPECT_EQ(tagToPayload(tag).dump(), R"({"uid":"t1","name":"Work"})");
    EXPECT_EQ(tagToPayload(tag, fromUnixSeconds(1780315200)).dump(),
              R"({"uid":"t1","name":"Work","createdAt":"2026-06-01T12:00:00.000Z"})");
}
