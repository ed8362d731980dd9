/*
 * Checks what LoadBoardUseCase returns from a real store: which notes a query finds, their order,
 * their shortened previews and the index that comes with each list. The tests add notes, set their
 * stamps by hand so the order is known, and then compare ids. A result can be passed to the next
 * query as its previous one, and cards whose notes kept their stamp then come back as the same
 * shared objects, so comparing pointers tells a reused card from one read again. Tag counts, tag
 * lookup by name and indexBoardCards are checked directly.
 */
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::StoreTest;

namespace {
// With no arguments this asks for the whole board outside the Trash. includePrivate matters only
// when the text holds search terms, and previous offers the cards of an earlier result for reuse.
NoteSearchQuery search(QString text = {}, bool trash = false, std::optional<qint64> tagId = std::nullopt,
                       bool includePrivate = false, std::shared_ptr<const BoardNotes> previous = nullptr) {
    NoteSearchQuery query;
    query.text = std::move(text);
    query.trash = trash;
    query.tagId = tagId;
    query.includePrivate = includePrivate;
    query.previous = std::move(previous);
    return query;
}
}  // namespace

class BoardQueries : public StoreTest {
  protected:
    LoadBoardUseCase load{board, tags};

    BoardNotes query(NoteSearchQuery q) {
        return onDatabase([&](Connection& c) { return load.run(c, q); });
    }
    std::vector<qint64> ids(const BoardNotes& result) {
        std::vector<qint64> out;
        for (const auto& card : result.cards) out.push_back(card->id);
        return out;
    }
    // Written with plain SQL so that a test can give notes equal or older stamps without touching
    // title, text or pin.
    void setUpdated(qint64 id, qint64 updatedAt) {
        onDatabase([&](Connection& c) {
            c.run("UPDATE note_model SET updated_at = ? WHERE id = ?", updatedAt, id);
        });
    }
    void setTrashed(qint64 id, qint64 trashedAt) {
        onDatabase([&](Connection& c) { notes.setNoteTrashedAt(c, id, trashedAt); });
    }
};

TEST_F(BoardQueries, SectionsComeInTheirFixedOrder) {
    const qint64 tag = addTag(QStringLiteral("Tag"));
    const qint64 empty = addTag(QStringLiteral("Empty"));
    const qint64 n1 = addNote(QStringLiteral("old pinned"), {}, true);
    const qint64 n2 = addNote(QStringLiteral("new"), {}, false, false, {tag});
    const qint64 n3 = addNote(QStringLiteral("same second as n2"), {}, false, false, {tag});
    const qint64 n4 = addNote(QStringLiteral("new pinned"), {}, true, true);
    const qint64 t1 = addNote(QStringLiteral("trashed first, pinned"), {}, true, false, {tag});
    const qint64 t2 = addNote(QStringLiteral("trashed later"));
    const qint64 t3 = addNote(QStringLiteral("trashed with t2"));
    const qint64 gone = addNote(QStringLiteral("deleted"));
    setUpdated(n1, 100);
    setUpdated(n2, 300);
    setUpdated(n3, 300);
    setUpdated(n4, 200);
    setTrashed(t1, 50);
    setTrashed(t2, 60);
    setTrashed(t3, 60);
    // Deleted for good, so it is expected in none of the lists below, the Trash included.
    onDatabase([&, now = time.nowSeconds()](Connection& c) { notes.deleteNoteForever(c, gone, now); });

    struct Case {
        NoteSearchQuery query;
        std::vector<qint64> expected;
    };
    // On the board the pinned n4 (200) and n1 (100) come before n3 and n2, although those two were
    // updated later, at 300. n3 beats n2 by its higher id. In the Trash t3 and t2 (both 60) come
    // before t1 (50), whose pin counts for nothing there.
    const std::vector<Case> cases = {
        {search(), {n4, n1, n3, n2}},        // pinned first, then newest update, then id descending
        {search({}, true), {t3, t2, t1}},    // the Trash ignores pinning
        {search({}, false, tag), {n3, n2}},  // only linked notes outside the Trash
        {search({}, true, tag), {t1}},
        {search({}, false, empty), {}},
        {search(QStringLiteral("pinned")), {n1}},  // with terms, private notes are left out
        {search(QStringLiteral("PINNED"), false, std::nullopt, true), {n4, n1}},
        {search(QStringLiteral("   ")),
         {n4, n1, n3, n2}},  // no terms: private notes stay (the board masks them)
    };
    for (const auto& c : cases) EXPECT_EQ(ids(query(c.query)), c.expected) << c.query.text.toStdString();
}

TEST_F(BoardQueries, SearchFoldsAndMatchesLikeWildcardsLiterally) {
    // The words are spread over title and text, so a query such as "CAFÉ strasse" matches only if
    // each term may be found in either of them. Folding drops accents and capitals and turns ß
    // into ss.
    const qint64 accents = addNote(QStringLiteral("Café Crème"), QStringLiteral("Straße"));
    const qint64 percent = addNote(QStringLiteral("Sale"), QStringLiteral("50%_off today"));
    // Bait for wildcards: if % and _ kept their LIKE meaning, "50%_off" would match "50 pieces,
    // offer" too.
    const qint64 fifty = addNote(QStringLiteral("Fifty"), QStringLiteral("50 pieces, offer"));
    const qint64 backslash = addNote(QStringLiteral("Path"), QStringLiteral("C:\\temp"));
    const qint64 both = addNote(QStringLiteral("cafe strasse"), QStringLiteral("creme"));
    struct Case {
        const char16_t* text;
        std::vector<qint64> expected;
    };
    // Unescaped, "%" and "_" would find all five notes. Where two notes match, the one added later
    // is expected first.
    const std::vector<Case> cases = {
        {u"cafe", {both, accents}},
        {u"CAFÉ strasse", {both, accents}},  // every term must match
        {u"crème café crème", {both, accents}},
        {u"50%_off", {percent}},
        {u"50%", {percent}},
        {u"_", {percent}},
        {u"\\", {backslash}},
        {u"%", {percent}},
        {u"50", {fifty, percent}},
        {u"nothing here", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(query(search(QString::fromUtf16(c.text)))), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    // Backslash is the escape character, so it has to be doubled itself. Without the C++ escapes,
    // a\b%c_d becomes %a\\b\%c\_d%, and only the outer percent signs still work as wildcards.
    EXPECT_EQ(likePattern(QStringLiteral("a\\b%c_d")), QStringLiteral("%a\\\\b\\%c\\_d%"));
}

TEST_F(BoardQueries, SummariesCutThePreviewAndReuseUnchangedCards) {
    const qint64 tag = addTag(QStringLiteral("t"));
    const QString exact(300, u'x');
    const qint64 a = addNote(QStringLiteral("exact"), exact, false, false, {tag});
    // The emoji is one character but two UTF-16 units, so this text has 301 characters in a
    // QString of length 302.
    const qint64 b = addNote(QStringLiteral("longer"), exact + QStringLiteral("😀"));
    const auto first = std::make_shared<const BoardNotes>(query(search()));
    ASSERT_EQ(first->cards.size(), 2u);
    // The later note comes first, so b is at 0 and a at 1.
    const auto& cardB = *first->cards[0];
    const auto& cardA = *first->cards[1];
    EXPECT_EQ(cardA.id, a);
    EXPECT_EQ(cardA.preview.toString(), exact);
    // Exactly 300 characters fit whole, so nothing was cut off.
    EXPECT_FALSE(cardA.longer);
    EXPECT_EQ(cardA.tagIds, (std::vector<qint64>{tag}));
    EXPECT_EQ(cardB.preview.toString(), exact);  // 300 characters, the emoji is the 301st
    EXPECT_TRUE(cardB.longer);
    EXPECT_EQ(first->tagsById.at(tag).name, QStringLiteral("t"));

    // Renaming the tag changes no note stamp: both cards come back as the very same objects.
    onDatabase([&](Connection& c) { tags.renameTag(c, tag, QStringLiteral("renamed")); });
    // The cards are reused, yet the tag names are read again: a card holds only tag ids, and the
    // new name shows up through tagsById.
    const auto second = query(search({}, false, std::nullopt, false, first));
    EXPECT_EQ(second.cards[0], first->cards[0]);
    EXPECT_EQ(second.cards[1], first->cards[1]);
    EXPECT_EQ(second.tagsById.at(tag).name, QStringLiteral("renamed"));

    // The last argument is the new update stamp. At 1 it is older than b's, so a stays in second
    // place, but it differs from the stamp on the earlier card, and a is read again.
    onDatabase([&](Connection& c) { notes.updateNoteContent(c, a, QStringLiteral("edited"), QString(), 1); });
    const auto third = query(search({}, false, std::nullopt, false, first));
    EXPECT_EQ(third.cards[0], first->cards[0]);
    EXPECT_NE(third.cards[1], first->cards[1]);
    EXPECT_EQ(third.cards[1]->title, QStringLiteral("edited"));
    EXPECT_EQ(b, third.cards[0]->id);

    // Earlier cards from another order (here a search) are found by id.
    const auto searched = std::make_shared<const BoardNotes>(query(search(QStringLiteral("edited"))));
    ASSERT_EQ(searched->cards.size(), 1u);
    // The earlier result holds only a, at place 0, while a belongs at place 1 here. It is still
    // reused, and b, which the search did not return, gets a new object.
    const auto mural = query(search({}, false, std::nullopt, false, searched));
    ASSERT_EQ(mural.cards.size(), 2u);
    EXPECT_NE(mural.cards[0], first->cards[0]);
    EXPECT_EQ(mural.cards[0]->id, b);
    EXPECT_EQ(mural.cards[1], searched->cards[0]);
}

TEST_F(BoardQueries, ASearchThatSkipsCardsReusesEveryUnchangedHitInItsSection) {
    // Hides the fixture's ids() inside this test.
    std::vector<qint64> ids;
    // Every third note from 0 to 39 is "wanted", which makes 14, and notes 0, 10, 20 and 30 are
    // pinned. Two of the pinned ones, 0 and 30, are wanted.
    for (int i = 0; i < 40; ++i) {
        ids.push_back(
            addNote((i % 3 ? QStringLiteral("plain ") : QStringLiteral("wanted ")) + QString::number(i), {},
                    i % 10 == 0));
        setUpdated(ids.back(), 1000 + i % 7);  // many notes share a second: the id decides among them
    }
    // One wanted note (3) and one plain note (4) go to the Trash, leaving 38 on the board, 13 of
    // them wanted.
    for (qint64 id : {ids[3], ids[4]}) setTrashed(id, 2000 + id);
    const auto board = std::make_shared<const BoardNotes>(query(search()));
    const auto trash = std::make_shared<const BoardNotes>(query(search({}, true)));
    // Counts cards that are the same object in both lists. A note appears once in a list, so the
    // sum is the number of reused cards.
    const auto reused = [](const BoardNotes& found, const BoardNotes& earlier) {
        int same = 0;
        for (const auto& card : found.cards)
            for (const auto& before : earlier.cards) same += card == before;
        return same;
    };

    // The earlier list has 25 plain cards in between that the search leaves out, and reuse has to
    // get past them.
    const auto hits = query(search(QStringLiteral("wanted"), false, std::nullopt, false, board));
    ASSERT_EQ(hits.cards.size(), 13u);
    EXPECT_EQ(reused(hits, *board), 13);
    const auto trashHits = query(search(QStringLiteral("wanted"), true, std::nullopt, false, trash));
    ASSERT_EQ(trashHits.cards.size(), 1u);
    EXPECT_EQ(reused(trashHits, *trash), 1);

    // A note that moved has a new stamp: it is read again at its new place, the others still come back.
    onDatabase([&](Connection& c) {
        // 5000 is later than every other stamp on the board, which end at 1006, and the new title
        // still matches the search.
        notes.updateNoteContent(c, ids[6], QStringLiteral("wanted, edited"), QString(), 5000);
    });
    const auto after = query(search(QStringLiteral("wanted"), false, std::nullopt, false, board));
    ASSERT_EQ(after.cards.size(), 13u);
    EXPECT_EQ(after.cards[2]->id, ids[6]);  // after the two pinned hits, the newest
    // All 13 hits but the edited one.
    EXPECT_EQ(reused(after, *board), 12);
}

TEST_F(BoardQueries, CountsAndLookups) {
    const qint64 work = addTag(QStringLiteral("Work"));
    const qint64 home = addTag(QStringLiteral("home"));
    const qint64 a = addNote(QStringLiteral("a"), {}, false, true, {work, home});
    addNote(QStringLiteral("b"), {}, false, true, {work});
    setTrashed(a, 10);
    // Links of trashed and private notes count here, so work has 2 although one of its notes is in
    // the Trash.
    EXPECT_EQ(onDatabase([&](Connection& c) { return tags.tagUsageCounts(c); }),
              (std::map<qint64, qint64>{{work, 2}, {home, 1}}));
    EXPECT_EQ(onDatabase([&](Connection& c) { return tags.countNotesWithTag(c, home); }),
              1);  // a trashed note's link
    // An unknown tag id counts as 0 and is no error.
    EXPECT_EQ(onDatabase([&](Connection& c) { return tags.countNotesWithTag(c, 999); }), 0);
    // The flag decides whether the Trash is included: without it only "b" counts, with it "a" as
    // well.
    EXPECT_EQ(onDatabase([&](Connection& c) { return notes.countPrivateNotes(c, false); }), 1);
    EXPECT_EQ(onDatabase([&](Connection& c) { return notes.countPrivateNotes(c, true); }), 2);

    // Two live tags with one key: the one created first, ties broken by the smaller uid.
    onDatabase([&](Connection& c) {
        // The tag with the larger uid goes in first, so taking the first row inserted would give
        // the wrong answer below.
        c.run(
            "INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES ('b-uid', 'WORK', 'work', "
            "1)");
        c.run(
            "INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES ('a-uid', 'wörk', 'work', "
            "1)");
    });
    // The name is trimmed and folded to the key "work" before the lookup.
    EXPECT_EQ(onDatabase([&](Connection& c) { return tags.findTagByName(c, QStringLiteral(" Work ")); })->uid,
              QStringLiteral("a-uid"));
    const auto list = onDatabase([&](Connection& c) { return tags.listTags(c); });
    QStringList names;
    for (const auto& tag : list) names << tag.name;
    // Tags with the same key follow the character codes of their names: O comes before o, and o
    // before ö.
    EXPECT_EQ(names, (QStringList{"home", "WORK", "Work", "wörk"}));

    // Neither the Trash nor privacy keeps a note out of this list: "a" is both trashed and
    // private.
    const auto all = onDatabase([&](Connection& c) { return notes.listNotesWithTags(c); });
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].note.id, a);
    EXPECT_EQ(all[0].tags.size(), 2u);
    EXPECT_EQ(all[0].tags[0].name, QStringLiteral("home"));  // name order
}

// Every list the query hands out carries its index, worked out from exactly its cards.
TEST_F(BoardQueries, EachListComesWithTheIndexOfItsCards) {
    const qint64 red = addTag(QStringLiteral("red"));
    const qint64 blue = addTag(QStringLiteral("blue"));
    std::vector<qint64> made;
    // Even cards are red, multiples of three are blue, 1, 4 and 7 are pinned, and 5 is private.
    // With 2 in the Trash the board reads 7, 4, 1, 6, 5, 3, 0, so red sits at places 1, 3 and 6
    // and blue at 3, 5 and 6, with a usage of 3 each.
    for (int i = 0; i < 8; ++i) {
        std::vector<qint64> tagIds;
        if (i % 2 == 0) tagIds.push_back(red);
        if (i % 3 == 0) tagIds.push_back(blue);
        made.push_back(addNote(QStringLiteral("card %1").arg(i), {}, i % 3 == 1, i == 5, tagIds));
        setUpdated(made.back(), 1000 + i);
    }
    setTrashed(made[2], 50);
    const auto live = std::make_shared<const BoardNotes>(query(search()));
    // The last query reuses cards from the live list but returns one fewer, as the private card 5
    // is left out, so an index carried over from the earlier result would not match.
    for (const NoteSearchQuery& q : {search(), search({}, true), search({}, false, red),
                                     search(QStringLiteral("card"), false, std::nullopt, true),
                                     search(QStringLiteral("card"), false, std::nullopt, false, live)}) {
        const BoardNotes result = query(q);
        ASSERT_NE(result.index, nullptr);
        const BoardCardIndex& index = *result.index;
        EXPECT_EQ(index.ids, ids(result));
        ASSERT_EQ(index.positionOf.size(), qsizetype(result.cards.size()));
        // Worked out again from the cards alone, to compare with the index.
        std::map<qint64, int> usage;
        std::map<qint64, std::vector<int>> places;
        int pinned = 0, privateCards = 0;
        for (int i = 0; i < int(result.cards.size()); ++i) {
            const NoteSummary& card = *result.cards[std::size_t(i)];
            // The default of -1 makes a missing id fail, where a default of 0 would pass for the
            // first card.
            EXPECT_EQ(index.positionOf.value(card.id, -1), i);
            pinned += card.isPinned ? 1 : 0;
            privateCards += card.isPrivate ? 1 : 0;
            for (qint64 tag : card.tagIds) {
                ++usage[tag];
                places[tag].push_back(i);
            }
        }
        EXPECT_EQ(index.pinnedCount, pinned);
        EXPECT_EQ(index.privateCount, privateCards);
        // Whole maps are compared, so a tag that no card carries must have no entry at all. In the
        // Trash, where only card 2 lies, blue has to be absent and not 0.
        EXPECT_EQ(index.tagUsage, usage);
        EXPECT_EQ(index.placesByTag, places);
        // The Trash goes by the time of trashing, so pinned cards can stand anywhere in it.
        if (!q.trash) EXPECT_TRUE(index.pinnedFirst);  // the live order puts pinned notes first
    }

    // A list put together by hand: pinned cards after unpinned ones are noticed.
    auto card = [](qint64 id, bool pinned) {
        auto summary = std::make_shared<NoteSummary>();
        summary->id = id;
        summary->isPinned = pinned;
        return NoteSummaryPtr(std::move(summary));
    };
    // Order alone decides: both lists hold one pinned and one unpinned card.
    EXPECT_FALSE(indexBoardCards({card(1, false), card(2, true)}).pinnedFirst);
    EXPECT_TRUE(indexBoardCards({card(1, true), card(2, false)}).pinnedFirst);
}
