/*
 * Checks the data layer's value types, mostly in memory: how they parse, print, hash, compare and
 * turn into columns. A stored record's path runs from a companion through forInsertion and
 * columnMap into insertRecord, which refuses incomplete maps, and back through NoteRowReader into
 * row and domain values; the RecordCheck tests follow it on a database. Text is tested at two
 * levels, decodeUtf8 for whole strings and CompactText for the short ones held by cards, and both
 * must agree on broken bytes and a leading byte order mark. The tests don't depend on one another.
 */
#include "data/rows.h"
#include "data/note_values.h"
#include "data/schema.h"
#include "data/sql/connection.h"
#include "tests/data/support/database_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;

// Parsing doesn't throw on bad input: whatever is neither "#" with six hex digits nor a known
// lower-case name gives the default colour.
TEST(PostItColor, ParsesStorageTexts) {
    struct Case {
        // Absent stands for a missing text and is tested apart from an empty one, though both give
        // the default colour.
        std::optional<QString> text;
        PostItColor expected;
    };
    // Hex digits may be in either case and gain an opaque alpha, so "#ff8800" becomes 0xFFFF8800.
    // Five digits, seven digits, a missing "#" and a "G" are each refused, and "Yellow" fails
    // because names are case-sensitive.
    const Case cases[] = {
        {QStringLiteral("#ff8800"), PostItColor::custom(0xFFFF8800)},
        {QStringLiteral("#A0b1C2"), PostItColor::custom(0xFFA0B1C2)},
        {QStringLiteral("#FF880"), PostItColor()},
        {QStringLiteral("FF8800"), PostItColor()},
        {QStringLiteral("#FF88001"), PostItColor()},
        {QStringLiteral("#FF880G"), PostItColor()},
        {QStringLiteral("Yellow"), PostItColor()},
        {QStringLiteral("yellow"), PostItColor::named(NoteColor::yellow)},
        {QStringLiteral("gray"), PostItColor::named(NoteColor::gray)},
        {QString(), PostItColor()},
        {std::nullopt, PostItColor()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PostItColor::parse(c.text), c.expected)
            << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(PostItColor, StorageTextRoundTrips) {
    EXPECT_EQ(PostItColor::custom(0xFFFF8800).toStorageText(), QStringLiteral("#FF8800"));
    // Leading zeros are kept, so that the text has the six digits parse requires.
    EXPECT_EQ(PostItColor::custom(0xFF00000A).toStorageText(), QStringLiteral("#00000A"));
    EXPECT_EQ(PostItColor::custom(0x0000000A).customArgb(), 0xFF00000Au);  // always opaque
    EXPECT_EQ(PostItColor::custom(0xFF123456).toString(), QStringLiteral("PostItColor(#123456)"));
    EXPECT_EQ(toString(NoteColor::lilac), QStringLiteral("NoteColor.lilac"));
    // The loop takes in none as well: it survives the round trip like the other names but has no
    // colour to paint, so colorFor is empty for it.
    for (const NoteColor named : allNoteColors()) {
        const auto color = PostItColor::named(named);
        EXPECT_EQ(PostItColor::parse(color.toStorageText()), color);
        EXPECT_EQ(color.customColor(), std::nullopt);
        EXPECT_EQ(color.colorFor(Brightness::light).has_value(), named != NoteColor::none);
        if (named != NoteColor::none) {
            EXPECT_NE(color.colorFor(Brightness::light), color.colorFor(Brightness::dark));
        }
    }
    const auto custom = PostItColor::custom(0xFF204060);
    EXPECT_EQ(PostItColor::parse(custom.toStorageText()), custom);
    // A custom colour comes back as stored for the dark theme too, whereas a named one has a
    // different shade there.
    EXPECT_EQ(custom.colorFor(Brightness::dark), QColor::fromRgba(0xFF204060));
    EXPECT_EQ(colorToHexText(QColor(1, 2, 3)), QStringLiteral("#010203"));
}

TEST(Uids, AreThirtyTwoLowerCaseHexDigitsAndDiffer) {
    // Unlike "$", "\z" doesn't accept a line break after the last digit, so exactly 32 characters
    // can match.
    const QRegularExpression form(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString uid = newRandomUid();
        EXPECT_TRUE(form.match(uid).hasMatch()) << uid.toStdString();
        seen.insert(uid);
    }
    // The set drops repeats, so 200 entries mean that no uid came up twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(RowRecords, EqualRowsHashAlikeAndEveryFieldTakesPartInTheHash) {
    // The values are given by position, so a field added to or moved within NoteModelData has to
    // be followed here and in the list of variants.
    const NoteModelData base{7,
                             QStringLiteral("u"),
                             QStringLiteral("t"),
                             QStringLiteral("c"),
                             QStringLiteral("t c"),
                             QStringLiteral("none"),
                             false,
                             false,
                             10,
                             20,
                             std::nullopt,
                             QStringLiteral("h"),
                             std::nullopt};
    std::vector<NoteModelData> variants(13, base);  // each differs from the base in one field, in field order
    variants[0].id = 8;
    variants[1].uid = QStringLiteral("v");
    variants[2].title = QStringLiteral("T");
    variants[3].content = QStringLiteral("C");
    variants[4].searchText = QStringLiteral("x");
    variants[5].color = QStringLiteral("blue");
    variants[6].isPinned = true;
    variants[7].isPrivate = true;
    variants[8].createdAt = 11;
    variants[9].updatedAt = 21;
    variants[10].trashedAt = 0;  // present, even as 0, is not absent
    variants[11].hlc = QStringLiteral("i");
    variants[12].deletedAt = 0;
    NoteModelData copy = base;
    EXPECT_EQ(qHash(copy), qHash(base));
    QSet<NoteModelData> notes{base, copy};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Unequal values may share a hash in general. With these fixed values, a hash equal to the
        // base's would mean that the changed field is left out of it.
        EXPECT_NE(qHash(variants[i]), qHash(base)) << "note field " << i;
        notes.insert(variants[i]);
    }
    // The copy merges with the base, and the 13 variants each stay: 1 + 13 = 14.
    EXPECT_EQ(notes.size(), 14);

    const TagModelData tag{1, QStringLiteral("u"), QStringLiteral("N"), QStringLiteral("n"),
                           2, QStringLiteral("h"), std::nullopt};
    TagModelData deleted = tag;
    deleted.deletedAt = 5;
    EXPECT_EQ(qHash(TagModelData(tag)), qHash(tag));
    EXPECT_NE(qHash(deleted), qHash(tag));
    EXPECT_EQ((QSet<TagModelData>{tag, tag, deleted}).size(), 2);
    // The same two ids swapped must hash differently, which a plain XOR of them would not achieve.
    EXPECT_NE(qHash(NoteTagModelData{1, 2}), qHash(NoteTagModelData{2, 1}));
    const KestruneExecutedRequestModelData request{QStringLiteral("r"),  QStringLiteral("app"),
                                                   QStringLiteral("a"),  QStringLiteral("f"),
                                                   QStringLiteral("{}"), 3};
    KestruneExecutedRequestModelData later = request;
    later.executedAt = 4;
    EXPECT_EQ((QSet<KestruneExecutedRequestModelData>{request, request, later}).size(), 2);
}

TEST(DomainValues, QueryAndBulkRecordsCompareByValueWithSetsAsSets) {
    namespace B = BulkNoteAction;
    // Each call makes a new object, so boards built from these cards are equal only if the
    // comparison looks through the pointers at the summaries.
    const auto card = [](qint64 id) {
        return std::make_shared<const NoteSummary>(NoteSummary{id,
                                                               QStringLiteral("u"),
                                                               QStringLiteral("t"),
                                                               QStringLiteral("p"),
                                                               false,
                                                               PostItColor(),
                                                               false,
                                                               false,
                                                               5,
                                                               std::nullopt,
                                                               QStringLiteral("h"),
                                                               {1, 2}});
    };
    const Tag tag{1, QStringLiteral("u"), QStringLiteral("A"), 1};
    const BoardNotes board{{card(1), card(2)}, {{1, tag}}};
    const BoardNotes sameBoard{{card(1), card(2)}, {{1, tag}}};  // other objects, equal values
    // The same cards in another order make a different board.
    const BoardNotes reordered{{card(2), card(1)}, {{1, tag}}};
    EXPECT_EQ(board, sameBoard);
    EXPECT_NE(board, reordered);
    NoteSearchQuery query{false, QStringLiteral("x"), 4, false, std::make_shared<const BoardNotes>(board)};
    NoteSearchQuery sameQuery = query;
    // The query now points to another board object with equal contents: previous is compared by
    // what it points to, and a null one differs from a board.
    sameQuery.previous = std::make_shared<const BoardNotes>(sameBoard);
    EXPECT_EQ(query, sameQuery);
    sameQuery.previous = nullptr;
    EXPECT_NE(query, sameQuery);

    // Tag ids in a change count as a set, so {1, 2} equals {2, 1}.
    EXPECT_EQ((NoteAttributesChange{1, true, {}, {}, std::vector<qint64>{1, 2}}),
              (NoteAttributesChange{1, true, {}, {}, std::vector<qint64>{2, 1}}));
    // An empty tag list is a value of its own and must not compare equal to an absent one.
    EXPECT_NE((NoteAttributesChange{1, true, {}, {}, std::vector<qint64>{}}),
              (NoteAttributesChange{1, true, {}, {}, {}}));

    struct Case {
        BulkNoteCommand a;
        BulkNoteCommand b;
        bool equal;
    };
    // Tag ids inside an action compare as sets, also when they are the values of a map: {7, 8}
    // equals {8, 7} under note 1, but the same tags under note 2 differ. The command's own note
    // ids keep their order.
    const std::vector<Case> cases = {
        {{{1, 2}, B::ChangeTags{{3, 4}, {5}}}, {{1, 2}, B::ChangeTags{{4, 3}, {5}}}, true},
        {{{1, 2}, B::ChangeTags{{3, 4}, {5}}}, {{1, 2}, B::ChangeTags{{3}, {5}}}, false},
        {{{1, 2}, B::RestoreTags{{{1, {7, 8}}}}}, {{1, 2}, B::RestoreTags{{{1, {8, 7}}}}}, true},
        {{{1, 2}, B::RestoreTags{{{1, {7, 8}}}}}, {{1, 2}, B::RestoreTags{{{2, {7, 8}}}}}, false},
        {{{1, 2}, B::MoveToTrash{}}, {{2, 1}, B::MoveToTrash{}}, false},  // note ids are a list
        {{{1}, B::SetPinned{true}}, {{1}, B::SetPrivate{true}}, false},   // another kind
        {{{1}, B::RestoreColours{{{1, PostItColor::custom(0xFF00000A)}}}},
         {{1}, B::RestoreColours{{{1, PostItColor::custom(0xFF00000A)}}}},
         true},
    };
    // Comparing the result of == with the expected flag lets equal and unequal pairs share one
    // loop; the index tells which pair failed.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
    EXPECT_EQ((BulkNoteResult{{1}, BulkNoteCommand{{1}, B::Restore{}}}),
              (BulkNoteResult{{1}, BulkNoteCommand{{1}, B::Restore{}}}));
    // A result that carries a command differs from one without, even when the first list is the
    // same.
    EXPECT_NE((BulkNoteResult{{1}, BulkNoteCommand{{1}, B::Restore{}}}), (BulkNoteResult{{1}, std::nullopt}));
}

// A note's tags are an ordered list here, unlike the tag ids in the changes and bulk actions
// above.
TEST(DomainValues, TagOrderMattersForEquality) {
    NoteModelData row{7,
                      QStringLiteral("u"),
                      QStringLiteral("t"),
                      QStringLiteral("c"),
                      QStringLiteral("t c"),
                      QStringLiteral("#00FF00"),
                      true,
                      false,
                      10,
                      20,
                      30,
                      QStringLiteral("h"),
                      std::nullopt};
    const TagModelData a{1, QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a"),
                         1, QString(),           std::nullopt};
    const TagModelData b{2, QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b"),
                         1, QString(),           std::nullopt};
    const auto ab = NoteWithTags::fromRows(row, {a, b});
    EXPECT_EQ(ab, NoteWithTags::fromRows(row, {a, b}));
    EXPECT_NE(ab, NoteWithTags::fromRows(row, {b, a}));
    // fromRows also parses the colour: the row's "#00FF00" becomes an opaque 0xFF00FF00.
    EXPECT_EQ(ab.note.color, PostItColor::custom(0xFF00FF00));
    EXPECT_EQ(ab.note.trashedAt, 30);
    // The domain tag is shorter than its row: the normalized name, the hlc and the deletion time
    // are left behind.
    EXPECT_EQ(ab.tags[1], (Tag{2, QStringLiteral("b"), QStringLiteral("B"), 1}));
    // The printed form names the fields in declaration order, leaves texts unquoted and writes an
    // absent value as null.
    EXPECT_EQ(row.toString(),
              QStringLiteral(
                  "NoteModelData(id: 7, uid: u, title: t, content: c, searchText: t c, color: #00FF00, "
                  "isPinned: true, isPrivate: false, createdAt: 10, updatedAt: 20, trashedAt: 30, hlc: h, "
                  "deletedAt: null)"));
}

TEST(Companions, ColumnMapsHoldOnlyPresentFieldsInOrder) {
    const auto insert =
        NoteModelCompanion::insert(QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("c"),
                                   QStringLiteral("s"), 1, 2, std::nullopt, true);
    QStringList columns;
    for (const auto& entry : insert.columnMap()) columns << entry.column;
    // Columns follow the table's order and not the arguments': the pinned flag is passed last but
    // comes before created_at. The std::nullopt argument adds no column at all.
    EXPECT_EQ(columns, (QStringList{"uid", "title", "content", "search_text", "is_pinned", "created_at",
                                    "updated_at"}));

    const auto copy = insert.forInsertion(QStringLiteral("stamp"), std::nullopt);
    const auto map = copy.columnMap();
    EXPECT_EQ(map.back().column, QStringLiteral("deleted_at"));
    // Absent and null are different things in a column map: deleted_at is present here and holds
    // an explicit SqlNull, while an unset field has no entry.
    EXPECT_TRUE(std::holds_alternative<SqlNull>(map.back().value));
    EXPECT_EQ(map[map.size() - 2].column, QStringLiteral("hlc"));

    const auto tag =
        TagModelCompanion::insert(QStringLiteral("u"), QStringLiteral("n"), QStringLiteral("n"), 5)
            .forInsertion(QStringLiteral("stamp"));
    // Six is each TagModelData field except the id.
    EXPECT_EQ(tag.columnMap().size(), 6u);
}

class RecordCheck : public DatabaseTest {};

TEST_F(RecordCheck, NamesEveryFailingFieldAndWritesNothing) {
    NoteModelCompanion record = NoteModelCompanion::insert(QStringLiteral("u1"), QStringLiteral("t"),
                                                           QStringLiteral("c"), QString(), 1, 1);
    // The two fields are cleared after the call because insert takes them as arguments; clearing
    // is how an incomplete record comes about.
    record.searchText.reset();
    record.title.reset();
    try {
        onDatabase([&](Connection& c) { insertRecord(c, noteTableSchema(), record.columnMap()); });
        FAIL() << "no error";
    } catch (const InvalidDataException& error) {
        // All the problems are gathered before the throw. They come in column order, although
        // searchText was cleared first, and use the field's name rather than the column's
        // search_text.
        EXPECT_EQ(error.problems(), (QStringList{"title: required", "searchText: required"}));
        EXPECT_EQ(error.toString(),
                  QStringLiteral("InvalidDataException(title: required; searchText: required)"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 0);

    // Here the column is present but holds null, which a NOT NULL column refuses just as it does a
    // missing value.
    ColumnMap nullInNotNull{{QStringLiteral("note_id"), SqlNull{}}, {QStringLiteral("tag_id"), qint64(1)}};
    EXPECT_THROW(checkRecord(noteTagTableSchema(), nullInNotNull, WriteKind::insert), InvalidDataException);
    // An update may name a single column: the missing required ones count against an insert only.
    // Null is accepted because trashed_at is nullable.
    ColumnMap nullInNullable{{QStringLiteral("trashed_at"), SqlNull{}}};
    EXPECT_NO_THROW(checkRecord(noteTableSchema(), nullInNullable, WriteKind::update));
    ColumnMap requestMissing{{QStringLiteral("request_id"), QStringLiteral("r")}};
    try {
        checkRecord(executedRequestTableSchema(), requestMissing, WriteKind::insert);
        FAIL() << "no error";
    } catch (const InvalidDataException& error) {
        // One of the table's six columns is given, so the other five are reported in a single
        // exception.
        EXPECT_EQ(error.problems().size(), 5);
    }
}

// Texts decode as Qt's own decoder reads them (broken bytes too), keep a leading byte order mark, and hold
// no more room than they use: a whole board is read at once.
TEST(DecodeUtf8, MatchesQtsDecoderAndHoldsOnlyItsLength) {
    // Besides well-formed text, the inputs hold a lead byte without its follower, bytes that can't
    // occur in UTF-8 and a character cut off at the end. The last input has 3002 bytes but 3001
    // characters.
    const QByteArray cases[] = {"plain ascii",
                                "accents \xC3\xA0\xC3\xA9 and \xF0\x9F\x98\x80",
                                "\xEF\xBB\xBFafter a mark",
                                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                "broken \xC3 here \xFF\xFE and cut \xE6\x97",
                                QByteArray(3000, 'x') + "\xC3\xA9"};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        const QString text = decodeUtf8(bytes.constData(), bytes.size());
        QStringDecoder withMark(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                            QStringConverter::Flag::Stateless);
        // QString::fromUtf8 drops a leading byte order mark, so that input is checked against a
        // decoder told to keep it.
        EXPECT_EQ(text, bytes.startsWith("\xEF\xBB\xBF") ? QString(withMark.decode(bytes))
                                                         : QString::fromUtf8(bytes));
        // Up to eight spare characters are allowed, whatever the length of the text.
        EXPECT_LE(text.capacity(), text.size() + 8);
    }
    // Three bytes make one character, which must not vanish as a mark to be skipped.
    EXPECT_EQ(decodeUtf8("\xEF\xBB\xBF", 3), QString(QChar(0xFEFF)));
    EXPECT_TRUE(decodeUtf8("", 0).isEmpty());
}

// A card's preview, uid and stamp read back exactly as the column's text would, from the column's bytes or
// from a QString, are held in the smaller of UTF-8 and UTF-16, and compare equal to the bytes they came from.
TEST(CompactText, ReadsBackAsTheColumnTextInTheSmallerForm) {
    struct Case {
        QByteArray bytes;
        // Counted in bytes, not characters.
        qsizetype heldAtMost;
    };
    // The limits follow from the byte counts: the accented text has 8 + 4 + 5 + 4 = 21 bytes, and
    // the three-character one needs 9 in UTF-8 but 6 in UTF-16. The text with a nul is given its
    // length of 3, since a literal alone would end at the nul.
    const Case cases[] = {{"plain ascii", 11},
                          {"accents \xC3\xA0\xC3\xA9 and \xF0\x9F\x98\x80", 21},
                          {"\xEF\xBB\xBF"
                           "after a mark",
                           15},
                          // Three bytes a character in UTF-8, two in UTF-16: kept as UTF-16.
                          {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6},
                          {"broken \xC3 here \xFF\xFE and cut \xE6\x97", 29},
                          {QByteArray("a\0b", 3), 3},
                          {QByteArray(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.left(20).toStdString());
        const QString text = decodeUtf8(c.bytes.constData(), c.bytes.size());
        const CompactText fromColumn = CompactText::fromUtf8(c.bytes);
        EXPECT_EQ(fromColumn.toString(), text);
        // The broken text has 27 bytes. With U+FFFD put in for its broken parts it would need at
        // least 34 in UTF-8 and more in UTF-16, so a limit of 29 holds only if the column's bytes
        // are kept as they came.
        EXPECT_LE(fromColumn.heldBytes(), c.heldAtMost);
        EXPECT_EQ(fromColumn.isEmpty(), text.isEmpty());
        const CompactText fromText(text);
        EXPECT_EQ(fromText.toString(), text);
        // Two bytes a character is the UTF-16 size, the most a text may take whichever form is
        // chosen.
        EXPECT_LE(fromText.heldBytes(), text.size() * 2);
        EXPECT_EQ(fromText, fromColumn);
        EXPECT_TRUE(fromColumn.equalsUtf8(c.bytes));
        // A text built from the QString has U+FFFD where the column has broken bytes, yet it must
        // equal them. The comparison therefore has to go by what the bytes decode to, not by the
        // bytes alone.
        EXPECT_TRUE(fromText.equalsUtf8(c.bytes));
    }
    // A lone surrogate has no UTF-8 form: the text is kept as it is.
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    EXPECT_EQ(CompactText(lone).toString(), lone);
    // Both words have four letters, so comparing lengths would not tell them apart.
    EXPECT_FALSE(CompactText(QStringLiteral("milk")) == CompactText(QStringLiteral("eggs")));
    EXPECT_FALSE(CompactText(QStringLiteral("milk")).equalsUtf8("eggs"));
    // The bytes are those of the first of the two characters: a matching beginning is not enough.
    EXPECT_FALSE(CompactText(QStringLiteral("\u65E5\u672C")).equalsUtf8("\xE6\x97\xA5"));
}

TEST_F(RecordCheck, TextsReadBackExactlyIncludingALeadingByteOrderMark) {
    const QStringList texts{QString(QChar(0xFEFF)) + QStringLiteral("starts with a BOM"),
                            QString(QChar(0xFEFF)),
                            QStringLiteral("accents àé, emoji 😀, nul-free \u2028 separators"), QString()};
    for (const auto& text : texts) {
        // Rows from earlier rounds stay in the table, so each round needs a new uid. The same text
        // goes into title, content and search text.
        const auto record = NoteModelCompanion::insert(newRandomUid(), text, text, text, 1, 1)
                                .forInsertion(QStringLiteral("h"), std::nullopt);
        const auto row = onDatabase([&](Connection& c) {
            const qint64 id = insertRecord(c, noteTableSchema(), record.columnMap());
            auto statement = c.prepare("SELECT * FROM note_model WHERE id = ?");
            statement.bindAll(id);
            statement.step();
            // The reader takes its values from the statement's current row, so it has to run after
            // step and while the statement is alive.
            return NoteRowReader(statement).read();
        });
        // The last text is a null QString; Qt treats null and empty strings as equal, so an empty
        // text read back passes.
        EXPECT_EQ(row.title, text);
        EXPECT_EQ(row.content, text);
        // The size is checked on the domain note as well, where a dropped byte order mark would
        // make the content one character shorter.
        EXPECT_EQ(Note::fromRow(row).content.size(), text.size());
    }
}
