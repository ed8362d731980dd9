// The search index against the plain scan: on a generated multilingual board, for every kind of term,
// after edits, and from a cache that is stale, damaged or missing, the board query answers exactly what
// the LIKE scan over search_text answers.
#include "data/search_index.h"
#include "data/maintenance.h"
#include "data/text_normalizer.h"
#include "data/use_cases.h"
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string_view>

using namespace pebbla::data;
using pebbla::test::StoreTest;

namespace {

// Words with what folding has to get right: case beyond ASCII, accents, ß, ligatures, final sigma,
// dotted and dotless i, scripts without spaces, emoji, and the characters LIKE and MATCH treat apart.
const QStringList kWords = {
    QStringLiteral("Straße"),     QStringLiteral("STRASSE"),     QStringLiteral("Ærøskøbing"),
    QStringLiteral("café"),       QStringLiteral("CAFÉ"),        QStringLiteral("naïve"),
    QStringLiteral("Œuvre"),      QStringLiteral("ΣΟΦΙΑ"),       QStringLiteral("σοφίας"),
    QStringLiteral("İstanbul"),   QStringLiteral("ıslak"),       QStringLiteral("東京タワー"),
    QStringLiteral("ありがとう"), QStringLiteral("😀🎉"),          QStringLiteral("100%"),
    QStringLiteral("snake_case"), QStringLiteral("back\\slash"), QStringLiteral("say \"hi\""),
    QStringLiteral("Łódź"),       QStringLiteral("smörgåsbord"), QStringLiteral("piñata"),
    QStringLiteral("board"),      QStringLiteral("idea"),        QStringLiteral("notes"),
    QStringLiteral("x"),          QStringLiteral("ab"),          QStringLiteral("Ab"),
};

const QStringList kQueries = {
    QStringLiteral("strasse"),
    QStringLiteral("STRA"),
    QStringLiteral("ærø"),
    QStringLiteral("aero"),
    QStringLiteral("Cafe"),
    QStringLiteral("CAFÉ board"),
    QStringLiteral("naive"),
    QStringLiteral("oeuvre"),
    QStringLiteral("σοφια"),
    QStringLiteral("ΣΟΦ"),
    QStringLiteral("istanbul"),
    QStringLiteral("ısl"),
    QStringLiteral("東京"),
    QStringLiteral("東京タ"),
    QStringLiteral("ありが"),
    QStringLiteral("😀"),
    QStringLiteral("😀🎉"),
    QStringLiteral("0%"),
    QStringLiteral("100%"),
    QStringLiteral("e_c"),
    QStringLiteral("k\\s"),
    QStringLiteral("\"hi\""),
    QStringLiteral("lodz"),
    QStringLiteral("smorgasbord pinata"),
    QStringLiteral("x"),
    QStringLiteral("ab"),
    QStringLiteral("ab idea"),
    QStringLiteral("no such term"),
    QStringLiteral("notes idea board"),
};

class SearchIndexTest : public StoreTest {
  protected:
    // A board of `count` notes of a few random words each; some pinned, private or in the Trash.
    void generateBoard(int count, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> word(0, int(kWords.size()) - 1);
        std::uniform_int_distribution<int> length(1, 6);
        const qint64 now = time.nowSeconds();
        onDatabase([&](Connection& c) {
            runInTransaction(c, [&] {
                for (int i = 0; i < count; ++i) {
                    QStringList title, content;
                    for (int n = length(random); n > 0; --n) title << kWords[word(random)];
                    for (int n = length(random); n > 0; --n) content << kWords[word(random)];
                    NoteDraft draft{title.join(u' '), content.join(u' '), PostItColor(), {},
                                    i % 7 == 0,       i % 5 == 0};
                    const qint64 id = notes.createNote(c, draft, now - i);
                    if (i % 9 == 0) notes.setNoteTrashedAt(c, id, now);
                }
            });
        });
    }

    // Runs the catch-up's queued jobs until the index is in step.
    void waitForIndex(NotesDatabase& db) {
        pebbla::test::runTask(db.run([&db](Connection& c) { db.searchIndex().startCatchUp(c); }));
        for (int i = 0; i < 1000; ++i) {
            if (pebbla::test::runTask(db.run([&db](Connection&) { return db.searchIndex().ready(); })))
                return;
        }
        FAIL() << "the search index never came into step";
    }

    // What the plain scan answers: the board query's conditions, one LIKE per term.
    static std::vector<qint64> scanned(Connection& c, const QStringList& terms, bool trash,
                                       bool includePrivate) {
        std::string sql = "SELECT id FROM note_model WHERE deleted_at IS NULL AND ";
        sql += trash ? "trashed_at IS NOT NULL" : "trashed_at IS NULL";
        if (!terms.isEmpty() && !includePrivate) sql += " AND is_private = 0";
        for (qsizetype i = 0; i < terms.size(); ++i) sql += " AND search_text LIKE ? ESCAPE '\\'";
        sql += trash ? " ORDER BY trashed_at DESC, id DESC"
                     : " ORDER BY is_pinned DESC, updated_at DESC, id DESC";
        auto statement = c.prepare(sql);
        int index = 0;
        for (const QString& term : terms) statement.bind(++index, likePattern(term));
        std::vector<qint64> ids;
        while (statement.step()) ids.push_back(statement.int64(0));
        return ids;
    }

    // Every query, in both sections, with and without private notes: the store against the scan.
    void expectSameAsTheScan(NoteStore& on, NotesDatabase& db, const char* when,
                             const QStringList& queries = kQueries) {
        int nonEmpty = 0;
        for (const QString& query : queries) {
            const QStringList terms = TextNormalizer::searchTerms(query);
            for (const bool trash : {false, true}) {
                for (const bool includePrivate : {false, true}) {
                    const auto [ours, theirs] = pebbla::test::runTask(db.run([&](Connection& c) {
                        std::vector<qint64> found;
                        for (const BoardIdRow& row :
                             on.boardNoteIds(c, trash, std::nullopt, terms, includePrivate))
                            found.push_back(row.id);
                        return std::make_pair(found, scanned(c, terms, trash, includePrivate));
                    }));
                    EXPECT_EQ(ours, theirs) << when << ": \"" << query.toStdString() << "\" trash " << trash
                                            << " private " << includePrivate;
                    if (!theirs.empty()) ++nonEmpty;
                }
            }
            const auto [withTags, scan] = pebbla::test::runTask(db.run([&](Connection& c) {
                std::vector<qint64> found;
                for (const NoteRowWithTags& row : on.searchNotesWithTags(c, terms, false))
                    found.push_back(row.first.id);
                return std::make_pair(found, scanned(c, terms, false, false));
            }));
            EXPECT_EQ(withTags, scan) << when << ": notes with tags for \"" << query.toStdString() << "\"";
        }
        EXPECT_GT(nonEmpty, int(queries.size())) << "the board gives most queries something to find";
    }
};

TEST_F(SearchIndexTest, AnswersExactlyAsTheScanOnAMultilingualBoardAndAfterEveryKindOfWrite) {
    generateBoard(600, 47);
    waitForIndex(database());
    expectSameAsTheScan(store, database(), "built");

    // Edits, a tombstone, a purge and new notes, all after the index came into step.
    const qint64 now = time.nowSeconds();
    onDatabase([&](Connection& c) {
        runInTransaction(c, [&] {
            for (qint64 id = 1; id <= 600; id += 11)
                notes.updateNoteContent(c, id, kWords[int(id % kWords.size())], QStringLiteral("ærø notes"),
                                        now);
            for (qint64 id = 2; id <= 600; id += 13) notes.deleteNoteForever(c, id, now);
            c.run("DELETE FROM note_model WHERE id % 17 = 0");
        });
    });
    generateBoard(50, 48);
    expectSameAsTheScan(store, database(), "after writes");

    // The notes database keeps exactly its own schema: the index and its triggers live elsewhere.
    EXPECT_EQ(count("SELECT COUNT(*) FROM main.sqlite_master WHERE sql LIKE '%note_search%'"), 0);
    EXPECT_TRUE(QFile::exists(SearchIndex::cachePathFor(databasePath())));
    // It holds the text of every note: its owner's only.
    const auto permissions = QFile::permissions(SearchIndex::cachePathFor(databasePath()));
    EXPECT_TRUE(permissions & QFile::ReadOwner && permissions & QFile::WriteOwner);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// The index finds a term exactly where LIKE does, with no LIKE after it: also in a search text the
// normalizer did not write (a row from elsewhere), with ASCII capitals LIKE takes as lower-case, other
// capitals it does not, and a NUL, where LIKE stops reading.
TEST_F(SearchIndexTest, FindsTermsExactlyAsLikeInASearchTextWrittenElsewhere) {
    generateBoard(120, 21);
    waitForIndex(database());
    const QString withNul = QStringLiteral("Mixed CASE head") + QChar(0) + QStringLiteral("tail words");
    onDatabase([&](Connection& c) {
        runInTransaction(c, [&] {
            for (qint64 id = 1; id <= 120; id += 4) {
                const QString text =
                    id % 8 == 1 ? withNul : QStringLiteral("UPPER STRASSE Straße ΣΟΦΙΑ board");
                c.run("UPDATE note_model SET search_text = ? WHERE id = ?", text, id);
            }
        });
    });
    expectSameAsTheScan(store, database(), "written elsewhere",
                        {QStringLiteral("case"), QStringLiteral("mixed head"),
                         QStringLiteral("d") + QChar(0) + QStringLiteral("t"), QStringLiteral("tail"),
                         QStringLiteral("words"), QStringLiteral("upper strasse"), QStringLiteral("straße"),
                         QStringLiteral("σοφια"), QStringLiteral("sse board")});
}

// Right after a whole section was read, a search of it answers from those cards (the same objects, in
// the same order) and still exactly as the scan; once anything changes, from this connection or another,
// it reads the notes again.
TEST_F(SearchIndexTest, ASearchOfASectionJustReadAnswersFromItsCardsUntilTheNotesChange) {
    generateBoard(300, 31);
    waitForIndex(database());
    LoadBoardUseCase load{board, tags};
    auto run = [&](const QString& text, bool trash, bool includePrivate) {
        NoteSearchQuery query;
        query.text = text;
        query.trash = trash;
        query.includePrivate = includePrivate;
        return onDatabase([&](Connection& c) {
            return std::make_pair(load.run(c, query),
                                  scanned(c, TextNormalizer::searchTerms(text), trash, includePrivate));
        });
    };
    auto idsOf = [](const BoardNotes& found) {
        std::vector<qint64> ids;
        for (const NoteSummaryPtr& card : found.cards) ids.push_back(card->id);
        return ids;
    };
    for (const bool trash : {false, true}) {
        const BoardNotes whole = run(QString(), trash, false).first;
        // Many hits, a few, none.
        for (const QString& text :
             kQueries + QStringList{QStringLiteral("strasse naive oeuvre"), QStringLiteral("qzxv")}) {
            for (const bool includePrivate : {false, true}) {
                const auto [found, scan] = run(text, trash, includePrivate);
                EXPECT_EQ(idsOf(found), scan) << text.toStdString() << " trash " << trash;
                EXPECT_EQ(found.tagsById, whole.tagsById);
                ASSERT_TRUE(found.index);
                EXPECT_EQ(found.index->ids, scan);
            }
        }
        const BoardNotes hits = run(QStringLiteral("board"), trash, true).first;
        ASSERT_FALSE(hits.cards.empty());
        for (const NoteSummaryPtr& card : hits.cards)
            EXPECT_NE(std::find(whole.cards.begin(), whole.cards.end(), card), whole.cards.end());

        // A first page keeps to its limit: it is read, not answered from the section's cards.
        NoteSearchQuery page;
        page.text = QStringLiteral("board");
        page.trash = trash;
        page.includePrivate = true;
        page.limit = 5;
        const BoardNotes first = onDatabase([&](Connection& c) { return load.run(c, page); });
        const std::vector<qint64> all = idsOf(hits);
        ASSERT_GT(all.size(), 5u);
        EXPECT_EQ(idsOf(first), std::vector<qint64>(all.begin(), all.begin() + 5));
    }

    // A write of this connection, then one of another connection to the same file.
    run(QString(), false, false);
    const qint64 now = time.nowSeconds();
    onDatabase([&](Connection& c) {
        notes.updateNoteContent(c, 12, QStringLiteral("zzyzx"), QStringLiteral("board"), now + 60);
    });
    auto [edited, editedScan] = run(QStringLiteral("zzyzx board"), false, true);
    EXPECT_EQ(idsOf(edited), editedScan);
    ASSERT_EQ(edited.cards.size(), 1u);
    EXPECT_EQ(edited.cards.front()->title, QStringLiteral("zzyzx"));

    const BoardNotes whole = run(QString(), false, false).first;
    const BoardNotes before = run(QStringLiteral("board"), false, true).first;
    ASSERT_FALSE(before.cards.empty());
    const qint64 trashedElsewhere = before.cards.front()->id;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    const std::string trashIt =
        "UPDATE note_model SET trashed_at = 1 WHERE id = " + std::to_string(trashedElsewhere);
    ASSERT_EQ(sqlite3_exec(other, trashIt.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto [after, afterScan] = run(QStringLiteral("board"), false, true);
    EXPECT_EQ(idsOf(after), afterScan);
    EXPECT_EQ(after.cards.size() + 1, before.cards.size());
}

TEST_F(SearchIndexTest, CompactingAfterTheNotesAreGoneLeavesNoneOfTheirTextInTheCache) {
    generateBoard(300, 5);
    waitForIndex(database());
    const QString cache = SearchIndex::cachePathFor(databasePath());
    auto cacheBytes = [&] {
        QByteArray bytes;
        for (const char* suffix : {"", "-wal"}) {
            QFile file(cache + QLatin1String(suffix));
            if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
        }
        return bytes;
    };
    onDatabase([](Connection& c) { c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    ASSERT_TRUE(cacheBytes().contains("smorgasbord"));
    onDatabase([](Connection& c) {
        c.execute("DELETE FROM note_model");
        compactDatabase(c);
    });
    EXPECT_FALSE(cacheBytes().contains("smorgasbord"));
    EXPECT_FALSE(cacheBytes().contains("strasse"));
}

TEST_F(SearchIndexTest, ShortTermsAndAnIndexNotYetInStepFallBackToTheScan) {
    EXPECT_FALSE(SearchIndex::indexable(QStringLiteral("ab")));
    EXPECT_FALSE(SearchIndex::indexable(QStringLiteral("😀🎉")));  // two characters, four UTF-16 units
    EXPECT_TRUE(SearchIndex::indexable(QStringLiteral("😀🎉a")));
    EXPECT_TRUE(SearchIndex::indexable(QStringLiteral("abc")));
    EXPECT_EQ(SearchIndex::matchExpression({QStringLiteral("say"), QStringLiteral("\"hi\"")}),
              QStringLiteral("\"say\" AND \"\"\"hi\"\"\""));
    // Asked before the catch-up's jobs have run: the scan answers, and answers the same.
    generateBoard(200, 7);
    expectSameAsTheScan(store, database(), "while catching up");
}

// A new term must not make SQLite compile the board's search statement again: on a rare term that
// compilation would be most of the search.
TEST_F(SearchIndexTest, ANewTermReusesTheCompiledStatementThroughTheIndexAndTheScan) {
    generateBoard(100, 3);
    // Recompilations of the statements that test search terms (not FTS5's own, recompiled once when the
    // index is attached).
    auto recompiled = [](Connection& c) {
        int count = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s;
             s = sqlite3_next_stmt(c.handle(), s))
            if (std::string_view(sqlite3_sql(s)).find("LIKE") != std::string_view::npos)
                count += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
        return count;
    };
    auto searchEach = [&](const QStringList& queries) {
        return pebbla::test::runTask(database().run([&](Connection& c) {
            for (const QString& query : queries)
                store.boardNoteIds(c, false, std::nullopt, TextNormalizer::searchTerms(query), false);
            return recompiled(c);
        }));
    };
    // Short terms go through the scan, longer ones through the index once it is in step.
    const QStringList queries = {QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("strasse"),
                                 QStringLiteral("cafe"), QStringLiteral("no such")};
    EXPECT_EQ(searchEach(queries), 0) << "the scan";
    waitForIndex(database());
    EXPECT_EQ(searchEach(queries), 0) << "the index";
}

TEST_F(SearchIndexTest, ACacheThatIsStaleDamagedOrMissingIsMadeAgainFromTheNotes) {
    generateBoard(300, 11);
    waitForIndex(database());
    closeDatabase();
    const QString cache = SearchIndex::cachePathFor(databasePath());

    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"stale",
         [&] {
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(cache.toUtf8().constData(), &raw), SQLITE_OK);
             sqlite3_exec(raw,
                          "DELETE FROM note_search WHERE rowid % 3 = 0;"
                          "UPDATE note_search SET folded = 'qzxv' WHERE rowid % 5 = 0;"
                          "INSERT INTO note_search (rowid, folded) VALUES (99999, 'strasse');",
                          nullptr, nullptr, nullptr);
             sqlite3_close(raw);
         }},
        {"damaged",
         [&] {
             for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(cache + QLatin1String(suffix));
             QFile file(cache);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, '\x5a'));
         }},
        {"missing",
         [&] {
             for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(cache + QLatin1String(suffix));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        NotesDatabase reopened(databasePath());
        NoteStore over(reopened, time, recorder);
        waitForIndex(reopened);
        expectSameAsTheScan(over, reopened, c.name);
        reopened.shutDown();
    }
}

}  // namespace
