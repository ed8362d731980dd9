/*
 * Checks the backup file from both ends: BackupDocumentWriter must turn notes and tags into exact
 * bytes, and BackupFileParser must read such bytes back or reject a bad file with a kind and a
 * reason. Boards from goldenBoard or from seeded random draws go through the writer; the result is
 * compared with a stored fixture, with a JSON tree dumped whole, or, once parsed, with entries
 * that entryOf derives from the same notes. Handwritten JSON covers input such as repeated keys,
 * missing dates and wrong types. Where a test needs the default date, the parser is given a
 * FakeTime instead of the real clock.
 */
#include "settings/backup_format.h"

#include "kestrune_sync/iso_time.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

namespace {

using namespace pebbla;
using namespace pebbla::settings;

// Stored notes count whole seconds while the backup types hold microseconds. This widens one to
// the other, and tests add microseconds on top when they need a fraction.
UtcMicros at(qint64 seconds) {
    return sync::fromUnixSeconds(seconds);
}

data::Tag tag(qint64 id, const char* uid, const QString& name) {
    return {id, QString::fromLatin1(uid), name, 1700000000};
}

// A small board that holds every awkward case of the file form once.
std::pair<std::vector<data::NoteWithTags>, std::vector<data::Tag>> goldenBoard() {
    const data::Tag work = tag(1, "0123456789abcdef0123456789abcdef", QStringLiteral("Work \"quoted\""));
    const data::Tag home = tag(2, "fedcba9876543210fedcba9876543210", QString::fromUtf8("Zuhause 🏡"));
    data::Note first;
    first.id = 1;
    first.uid = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    first.title = QString::fromUtf8("Emoji 😀 and \"quotes\"");
    // JSON demands an escape for the backslash, U+0001 and the newline, but lets U+2028 stand raw.
    // The fixture therefore pins which form is written for each, and a change of escaping shows up
    // as a byte difference.
    first.content = QStringLiteral("back\\slash") + QChar(0x0001) + QStringLiteral("line") + QChar(0x2028) +
                    QStringLiteral("sep\nnext");
    first.color = data::PostItColor::custom(0x12AB34);
    first.isPinned = true;
    first.createdAt = 1780000000;
    first.updatedAt = 1780000100;
    data::Note second;
    second.id = 2;
    second.uid = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // A null QString, so the writer also meets a title without any text behind it.
    second.title = QString();
    second.content = QString::fromUtf8("日本語のメモ");
    second.color = data::PostItColor::named(data::NoteColor::lilac);
    second.isPrivate = true;
    second.createdAt = -86400;  // 1969
    second.updatedAt = 1780000200;
    second.trashedAt = 1780000300;
    // The first note carries both tags and the second none, so the file holds a filled and an
    // empty tag list. The second is also the trashed one, which gives one note with a trash time
    // and one without.
    return {{{first, {work, home}}, {second, {}}}, {work, home}};
}

// The path hangs on PEBBLA_SOURCE_DIR being set in the test environment. A file that does not open
// is reported but does not stop the test: readAll then gives an empty array, and the byte
// comparison in the caller fails as well.
QByteArray fixture(const char* name) {
    QFile file(qEnvironmentVariable("PEBBLA_SOURCE_DIR") + QStringLiteral("/tests/settings/fixtures/") +
               QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(BackupFormat, GoldenBoardEncodesByteForByte) {
    const auto [notes, tags] = goldenBoard();
    // The fraction of 123456 microseconds cannot be written with three digits, so the fixture also
    // pins the six-digit form of the export time.
    const QByteArray bytes =
        BackupDocumentWriter::encodeBytes(notes, tags, at(1780000400) + std::chrono::microseconds(123456));
    EXPECT_EQ(bytes, fixture("golden_backup.json"));
    // encode gives text and encodeBytes gives UTF-8; both entry points must yield the same
    // document once the text is converted.
    EXPECT_EQ(BackupDocumentWriter::encode(notes, tags, at(1780000400) + std::chrono::microseconds(123456))
                  .toUtf8(),
              bytes);
}

TEST(BackupFormat, EmptyBoardUsesEmptyBrackets) {
    const QByteArray bytes = BackupDocumentWriter::encodeBytes({}, {}, at(0));
    // Pins the bare frame of the file: key order, two-space indent, empty lists closed on the same
    // line, and no newline after the last brace. A time of zero still gets its three millisecond
    // digits.
    EXPECT_EQ(bytes, QByteArray("{\n  \"app\": \"pebbla\",\n  \"version\": 1,\n  \"exportedAt\": "
                                "\"1970-01-01T00:00:00.000Z\",\n  \"tags\": [],\n  \"notes\": []\n}"));
}

TEST(BackupFormat, LoneSurrogateInANoteIsWrittenAsReplacement) {
    auto [notes, tags] = goldenBoard();
    // A QString can hold half of a surrogate pair, but UTF-8 has no form for it. The writer must
    // put U+FFFD in its place instead of failing, so one damaged character does not cost the user
    // the whole backup.
    notes[0].note.content = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QByteArray bytes = BackupDocumentWriter::encodeBytes(notes, tags, at(0));
    const BackupDocument back = BackupFileParser::parseUtf8(bytes.toStdString());
    EXPECT_EQ(back.notes[0].content, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
}

// Builds the entry the parser should return for a stored note, without going through the writer.
// Tags shrink to their uids in the same order, seconds become microseconds, and the local id is
// left out because the entry has no place for it in this comparison.
BackupNoteEntry entryOf(const data::NoteWithTags& n) {
    BackupNoteEntry e;
    e.uid = n.note.uid;
    e.title = n.note.title;
    e.content = n.note.content;
    e.color = n.note.color;
    e.pinned = n.note.isPinned;
    e.isPrivate = n.note.isPrivate;
    for (const auto& t : n.tags) e.tagUids << t.uid;
    e.createdAt = at(n.note.createdAt);
    e.updatedAt = at(n.note.updatedAt);
    // An unset trash time stays unset; turning it into a time of zero would make every live note
    // look trashed in the comparison.
    if (n.note.trashedAt) e.trashedAt = at(*n.note.trashedAt);
    return e;
}

// Draws 0 to 39 pieces, mixing plain letters with characters that are awkward in JSON. The pool
// must stay free of lone surrogates: they come back as U+FFFD, and the round trip compares for
// equality.
QString randomText(QRandomGenerator& random) {
    static const char16_t pool[] = {u'a',   u'Z',   u' ',   u'\n',  u'"',   u'\\',  u'/',   0x0001,
                                    0x001F, 0x00E9, 0x2028, 0x2029, 0x65E5, 0xFEFF, 0x05D0, u'\t'};
    QString text;
    const int length = random.bounded(40);
    for (int i = 0; i < length; ++i) {
        if (random.bounded(10) == 0) {
            // The emoji lies outside the 16-bit range and takes two QChars, so it is added as a
            // whole string. The text can thus be longer than the drawn length.
            text += QString::fromUtf8("🎉");
        } else {
            text += QChar(pool[random.bounded(static_cast<int>(std::size(pool)))]);
        }
    }
    return text;
}

TEST(BackupFormat, RandomBoardsRoundTrip) {
    // The fixed seed repeats the same draws on each run, so a failing round can be looked at
    // again. The uids come from newRandomUid, which is not handed this generator.
    QRandomGenerator random(27);
    for (int round = 0; round < 50; ++round) {
        std::vector<data::Tag> tags;
        // The limit is drawn afresh on each pass, so a board has 0 to 5 tags. Adding or moving a
        // draw anywhere in the loop shifts all the values after it.
        for (int i = 0; i < random.bounded(6); ++i)
            tags.push_back({i + 1, data::newRandomUid(), randomText(random), 0});
        std::vector<data::NoteWithTags> notes;
        for (int i = 0; i < random.bounded(8); ++i) {
            data::NoteWithTags n;
            n.note.id = i + 1;
            n.note.uid = data::newRandomUid();
            n.note.title = randomText(random);
            n.note.content = randomText(random);
            n.note.color = random.bounded(2) ? data::PostItColor::custom(random.generate() & 0xFFFFFF)
                                             : data::PostItColor::named(data::NoteColor(random.bounded(8)));
            n.note.isPinned = random.bounded(2);
            n.note.isPrivate = random.bounded(2);
            // The range starts about 28 hours before 1970, so negative seconds are covered. Both
            // times are drawn on their own, so a note may be updated before it was created, and
            // the parser must hand that back uncorrected.
            n.note.createdAt = random.bounded(-100000, 2000000000);
            n.note.updatedAt = random.bounded(-100000, 2000000000);
            if (random.bounded(2)) n.note.trashedAt = random.bounded(0, 2000000000);
            for (const auto& t : tags) {
                if (random.bounded(2)) n.tags.push_back(t);
            }
            notes.push_back(n);
        }
        // The fraction runs from 0 to 999999 microseconds, which reaches both the short and the
        // long form of the written time.
        const UtcMicros exported = at(1780000000) + std::chrono::microseconds(random.bounded(1000000));
        const BackupDocument back = BackupFileParser::parseUtf8(
            BackupDocumentWriter::encodeBytes(notes, tags, exported).toStdString());
        // exportedAt is optional, and comparing it whole makes a missing value a plain failure.
        // The size checks below use ASSERT because the loops index into the parsed lists and would
        // run past the end if entries were lost.
        ASSERT_EQ(back.exportedAt, exported);
        ASSERT_EQ(back.tags.size(), tags.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(back.tags[i].uid, tags[i].uid);
            // Names must come back exactly as written, even when empty or made of blanks. Cleaning
            // them up in the parser would break this.
            EXPECT_EQ(back.tags[i].name, tags[i].name);
        }
        ASSERT_EQ(back.notes.size(), notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(back.notes[i], entryOf(notes[i])) << round;
    }
}

// One row per rejection, in the order the reader checks: the first broken rule decides.
TEST(BackupFormat, RejectionTable) {
    struct Case {
        const char* json;
        BackupFileError kind;
        // The text expected from reason(). For a foreign app it is the app name found in the file,
        // for a newer version the number found there, and otherwise the rule that was broken.
        const char* detail;
    };
    // Byte positions count from 1: the second row is 18 bytes long, so the error sits at byte 19,
    // just past its end. An overflowing number has no position. The app is checked before the
    // version, so "other" with version 2 is otherApp, and its case matters. The version must be
    // written as an integer, hence 1.0 and 1e0 fail although they equal 1, while the largest
    // unsigned 64-bit number must be reported with its digits intact. Control characters in a
    // foreign app name become "?". A uid of blanks counts as missing.
    const Case cases[] = {
        {"", BackupFileError::invalid, "JSON malformado (erro 101 no byte 1)"},
        {"{\"app\": \"pebbla\", ", BackupFileError::invalid, "JSON malformado (erro 101 no byte 19)"},
        {"{\"app\": \"pebbla\", \"version\": 1e999}", BackupFileError::invalid, "JSON malformado (erro 406)"},
        {"[]", BackupFileError::invalid, "a raiz não é um objeto"},
        {"\"pebbla\"", BackupFileError::invalid, "a raiz não é um objeto"},
        {"{\"version\": 1}", BackupFileError::invalid, "sem \"app\""},
        {"{\"app\": 1, \"version\": 1}", BackupFileError::invalid, "sem \"app\""},
        {"{\"app\": \"other\", \"version\": 2}", BackupFileError::otherApp, "other"},
        {"{\"app\": \"Pebbla\", \"version\": 1}", BackupFileError::otherApp, "Pebbla"},
        {"{\"app\": \"a\\nb\\u0007c\", \"version\": 1}", BackupFileError::otherApp, "a?b?c"},
        {"{\"app\": \"pebbla\"}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": \"1\"}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": 1.0}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": 1e0}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": 0}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": -1}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": null}", BackupFileError::invalid, "versão"},
        {"{\"app\": \"pebbla\", \"version\": 2}", BackupFileError::futureVersion, "2"},
        {"{\"app\": \"pebbla\", \"version\": 18446744073709551615}", BackupFileError::futureVersion,
         "18446744073709551615"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"exportedAt\": 5}", BackupFileError::invalid,
         "\"exportedAt\" não é uma data"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"tags\": {}}", BackupFileError::invalid,
         "\"tags\" não é uma lista"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"tags\": [1]}", BackupFileError::invalid,
         "um item de \"tags\" não é um objeto"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"tags\": [{\"uid\": \"  \"}]}", BackupFileError::invalid,
         "sem \"uid\""},
        {"{\"app\": \"pebbla\", \"version\": 1, \"tags\": [{\"uid\": \"u\", \"name\": 3}]}",
         BackupFileError::invalid, "\"name\" não é texto"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": \"x\"}", BackupFileError::invalid,
         "\"notes\" não é uma lista"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [[]]}", BackupFileError::invalid,
         "um item de \"notes\" não é um objeto"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"updatedAt\": true}]}",
         BackupFileError::invalid, "\"updatedAt\" não é uma data"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{}]}", BackupFileError::invalid, "sem \"uid\""},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"title\": 1}]}",
         BackupFileError::invalid, "\"title\" não é texto"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"content\": []}]}",
         BackupFileError::invalid, "\"content\" não é texto"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"pinned\": \"true\"}]}",
         BackupFileError::invalid, "\"pinned\" não é verdadeiro/falso"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"private\": 1}]}",
         BackupFileError::invalid, "\"private\" não é verdadeiro/falso"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"tags\": \"a\"}]}",
         BackupFileError::invalid, "\"tags\" não é uma lista"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"tags\": [\"a\", \" \"]}]}",
         BackupFileError::invalid, "um item de \"tags\" não é um uid"},
        {"{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\", \"trashedAt\": \"\"}]}",
         BackupFileError::invalid, "\"trashedAt\" não é uma data"},
    };
    for (const auto& c : cases) {
        try {
            BackupFileParser::parseUtf8(c.json);
            // ADD_FAILURE lets the loop go on, so one run reports all the rows that were wrongly
            // accepted.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const BackupFormatException& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json;
            // The table holds UTF-8 with accented letters, so it has to be decoded as such before
            // it is compared with a QString.
            EXPECT_EQ(error.reason(), QString::fromUtf8(c.detail)) << c.json;
        }
    }
}

// The reader goes through the file once, in its own key order; the verdict is still the one of the fixed
// order of the rules, and a key given twice counts by its last value.
TEST(BackupFormat, KeyOrderAndRepeatsDoNotChangeTheVerdict) {
    struct Case {
        const char* json;
        BackupFileError kind;
        const char* detail;
    };
    // The rules rank as syntax, app, version, exportedAt, tags, notes. In the first row the note
    // without a uid comes earlier in the file, yet the tag's bad name is reported. In the fifth
    // the stray bracket at byte 48 beats the bad note read long before it, so a reader must hold
    // back a broken rule until the file ends. With two "notes" lists the second one counts, and
    // its numeric uid is treated as missing. Nested values under "app" must be skipped whole
    // without upsetting the reader.
    const Case rejected[] = {
        {R"({"notes": [{}], "tags": [{"uid": "u", "name": 3}], "app": "pebbla", "version": 1})",
         BackupFileError::invalid, "\"name\" não é texto"},
        {R"({"notes": [{}], "app": "other", "version": 1})", BackupFileError::otherApp, "other"},
        {R"({"notes": [{}], "version": 0, "app": "pebbla"})", BackupFileError::invalid, "versão"},
        {R"({"tags": [7], "exportedAt": 5, "app": "pebbla", "version": 1})", BackupFileError::invalid,
         "\"exportedAt\" não é uma data"},
        {R"({"notes": [{}], "app": "pebbla", "version": 1, ])", BackupFileError::invalid,
         "JSON malformado (erro 101 no byte 48)"},
        {R"({"app": "pebbla", "version": 1, "notes": [], "notes": [{"uid": 1}]})", BackupFileError::invalid,
         "sem \"uid\""},
        {R"({"app": "pebbla", "version": 1, "notes": [{"uid": "a"}, {"pinned": 1}, {"uid": 2}]})",
         BackupFileError::invalid, "sem \"uid\""},
        {R"({"app": {"deep": [1, {"x": 2}]}, "version": 1})", BackupFileError::invalid, "sem \"app\""},
        {R"({"app": "pebbla", "version": [1]})", BackupFileError::invalid, "versão"},
    };
    for (const auto& c : rejected) {
        try {
            BackupFileParser::parseUtf8(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const BackupFormatException& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json;
            EXPECT_EQ(error.reason(), QString::fromUtf8(c.detail)) << c.json;
        }
    }

    test::FakeTime time{1780315200000};
    // The last "app" wins, so this file is accepted although it first names another one.
    // "exportedAt" comes after the notes that lack dates, which means their defaults can be filled
    // in only once the whole file is read. The unknown key "other" is passed over.
    const BackupDocument late = BackupFileParser::parseUtf8(
        R"({"notes": [{"uid": "n"}, {"uid": "m", "createdAt": "2026-01-01T00:00:00.000Z"}], "other": {"a": [1]},)"
        R"( "app": "other", "app": "pebbla", "version": 1, "exportedAt": "2026-01-02T03:04:05.000Z",)"
        R"( "tags": [{"uid": "x"}], "tags": [{"uid": "t", "uid": "u", "name": "a"}]})",
        time);
    const UtcMicros exported = *sync::parseIsoTime(u"2026-01-02T03:04:05.000Z");
    ASSERT_EQ(late.notes.size(), 2u);
    // The export time may come after the notes it stands in for.
    EXPECT_EQ(late.notes[0].createdAt, exported);
    // With neither date given, both take the export time. The fake clock holds a different time,
    // so falling back to it too early would show here.
    EXPECT_EQ(late.notes[0].updatedAt, exported);
    // One date is enough: the missing updatedAt copies this note's own createdAt and not the
    // export time.
    EXPECT_EQ(late.notes[1].updatedAt, *sync::parseIsoTime(u"2026-01-01T00:00:00.000Z"));
    // A repeated list replaces the earlier one and is not joined to it, so "x" is gone. The same
    // holds inside an entry, where uid "u" replaces "t".
    ASSERT_EQ(late.tags.size(), 1u);
    EXPECT_EQ(late.tags[0], (BackupTagEntry{QStringLiteral("u"), QStringLiteral("a")}));
}

// The document written entry by entry is byte for byte the one dumped from the whole JSON tree.
TEST(BackupFormat, TheWriterInPiecesGivesTheTreesBytes) {
    QRandomGenerator random(41);
    for (int round = 0; round < 30; ++round) {
        std::vector<data::Tag> tags;
        for (int i = 0; i < random.bounded(4); ++i)
            tags.push_back({i + 1, data::newRandomUid(), randomText(random), 0});
        std::vector<data::NoteWithTags> notes;
        for (int i = 0; i < random.bounded(5); ++i) {
            data::NoteWithTags n;
            n.note.uid = data::newRandomUid();
            n.note.title = randomText(random);
            // Each content ends in a lone surrogate, so both ways of writing must also agree on
            // the replacement character.
            n.note.content = randomText(random) + QChar(0xD800);
            n.note.updatedAt = random.bounded(0, 2000000000);
            if (random.bounded(2)) n.note.trashedAt = random.bounded(0, 2000000000);
            for (const auto& t : tags)
                if (random.bounded(2)) n.tags.push_back(t);
            notes.push_back(n);
        }
        const UtcMicros exported = at(1780000000) + std::chrono::microseconds(random.bounded(1000000));
        // The keys are set in the order the file uses, since the comparison is byte for byte and a
        // different order would fail it.
        sync::Json document = sync::Json::object();
        document["app"] = "pebbla";
        document["version"] = 1;
        document["exportedAt"] = sync::toJsonText(sync::formatIsoTime(exported));
        sync::Json tagList = sync::Json::array();
        for (const auto& tag : tags) tagList.push_back(sync::tagToPayload(tag));
        sync::Json noteList = sync::Json::array();
        for (const auto& note : notes) noteList.push_back(sync::noteToPayload(note));
        document["tags"] = std::move(tagList);
        document["notes"] = std::move(noteList);
        // Indents by two and leaves non-ASCII characters unescaped. The replace handler puts
        // U+FFFD where text is not valid UTF-8; the strict default would throw instead.
        const std::string tree = document.dump(2, ' ', false, sync::Json::error_handler_t::replace);

        std::string pieces;
        int count = 0;
        // Each piece is copied during the callback, so the test does not rely on the view staying
        // valid afterwards.
        BackupDocumentWriter::encodeTo(notes, tags, exported, [&](std::string_view piece) {
            pieces.append(piece);
            ++count;
        });
        EXPECT_EQ(pieces, tree) << round;
        // Where the writer cuts its pieces is left open; only their joined bytes and at least one
        // call are required.
        EXPECT_GE(count, 1);
    }
}

TEST(BackupFormat, SyntaxErrorDetailNeverQuotesTheFile) {
    try {
        // The JSON library's own message can quote the text it last read, which here would be a
        // piece of the user's notes. The error may carry only a code and a position, and toString
        // is checked because that is the full form that could end up in a log.
        BackupFileParser::parseUtf8("{\"app\": \"pebbla\", \"secret words here\" ]");
        FAIL();
    } catch (const BackupFormatException& error) {
        EXPECT_FALSE(error.toString().contains(QStringLiteral("secret")));
    }
}

TEST(BackupFormat, AcceptedForms) {
    test::FakeTime time{1780315200000};
    // Only "app" and "version" are required. A missing export time stays empty even though a clock
    // was passed in; the clock serves as a default for notes, not for the document.
    const BackupDocument empty = BackupFileParser::parseUtf8("{\"app\": \"pebbla\", \"version\": 1}", time);
    EXPECT_TRUE(empty.notes.empty());
    EXPECT_TRUE(empty.tags.empty());
    EXPECT_FALSE(empty.exportedAt);

    // Null counts as absent for "tags" and "pinned", where a wrong type would be rejected. Colours
    // are more lenient: a number or an unknown name gives the default colour, so an odd colour
    // does not cost the whole file.
    const BackupDocument doc = BackupFileParser::parseUtf8(
        "{\"app\": \"pebbla\", \"version\": 1, \"exportedAt\": \"2026-01-02T03:04:05.000Z\", \"tags\": null, "
        "\"notes\": [{\"uid\": \"  n1 \", \"updatedAt\": \"2026-01-01T00:00:00.000001Z\", \"color\": "
        "\"#a1b2c3\", "
        "\"pinned\": null, \"tags\": [\" t \", \"t\"]}, {\"uid\": \"n2\", \"color\": 5}, {\"uid\": \"n3\", "
        "\"color\": \"plum\", \"title\": \"x\\uD800y\\uDC00\\uD83D\\uDE00\\\\uD800\"}]}",
        time);
    ASSERT_EQ(doc.notes.size(), 3u);
    EXPECT_EQ(doc.notes[0].uid, QStringLiteral("n1"));
    EXPECT_EQ(doc.notes[0].createdAt, doc.notes[0].updatedAt);
    EXPECT_EQ(doc.notes[0].updatedAt, sync::parseIsoTime(u"2026-01-01T00:00:00.000001Z"));
    EXPECT_EQ(doc.notes[0].color.toStorageText(), QStringLiteral("#A1B2C3"));
    // Blanks around tag uids are trimmed, which makes " t " equal to "t", but the repeat is kept
    // in the list.
    EXPECT_EQ(doc.notes[0].tagUids, (QStringList{QStringLiteral("t"), QStringLiteral("t")}));
    EXPECT_FALSE(doc.notes[0].pinned);
    EXPECT_EQ(doc.notes[1].createdAt, *doc.exportedAt);
    EXPECT_EQ(doc.notes[1].color, data::PostItColor());
    EXPECT_EQ(doc.notes[2].color, data::PostItColor());
    // Lone surrogate escapes become U+FFFD; a pair stays a pair; an escaped backslash is no escape.
    EXPECT_EQ(doc.notes[2].title, QStringLiteral("x") + QChar(0xFFFD) + u'y' + QChar(0xFFFD) +
                                      QString::fromUtf8("😀") + QStringLiteral("\\uD800"));

    const BackupDocument undated = BackupFileParser::parseUtf8(
        "{\"app\": \"pebbla\", \"version\": 1, \"notes\": [{\"uid\": \"n\"}]}", time);
    // Last step of the chain: no date of its own and no export time, so the note gets the time of
    // the clock.
    EXPECT_EQ(undated.notes[0].createdAt, sync::fromUnixMillis(1780315200000));
}

TEST(BackupFormat, DateTable) {
    struct Case {
        qint64 micros;
        const char* text;
    };
    // Three digits are written when the microseconds are a multiple of 1000, six otherwise: 123000
    // gives .123 and 123456 gives .123456. The row of -1 needs rounding down to the second before
    // the epoch; cutting toward zero would land in 1970 with a negative fraction.
    const Case cases[] = {
        {1780000000000000, "2026-05-28T20:26:40.000Z"},
        {1780000000123000, "2026-05-28T20:26:40.123Z"},
        {1780000000123456, "2026-05-28T20:26:40.123456Z"},
        {1780000000000001, "2026-05-28T20:26:40.000001Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {-86400000000, "1969-12-31T00:00:00.000Z"},
        {253402300799000000, "9999-12-31T23:59:59.000Z"},
    };
    for (const auto& c : cases) {
        const UtcMicros time{std::chrono::microseconds(c.micros)};
        EXPECT_EQ(sync::formatIsoTime(time), QString::fromLatin1(c.text));
        // Reads the same text back, so each row checks both directions and the two forms lose
        // nothing.
        EXPECT_EQ(sync::parseIsoTime(QString::fromLatin1(c.text)), time) << c.text;
    }
}

}  // namespace
