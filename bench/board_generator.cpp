/*
 * Fills a new notes database with a board that depends on nothing but the requested note count,
 * and prepares follow-up saves for some of its notes. Tags go in first, then each note with its
 * links, all in one transaction; the index, the statistics and the checkpoint follow. The links
 * and the later saves refer to rows by loop number, so both count on ids running from 1 in
 * insertion order.
 */
#include "bench/board_generator.h"

#include "data/notes_database.h"
#include "data/sync/hlc.h"
#include "data/sync/sync_tables.h"
#include "data/text_normalizer.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <random>

namespace pebbla::bench {

using namespace pebbla::data;

namespace {

// Words are picked by index, so adding, removing or reordering entries changes the whole board.
// The scroll benchmark searches for "notes" as its common term, which has to stay in this list.
const char* const kWords[] = {"café",        "crème",    "Straße", "naïve",  "résumé",  "façade", "Ærø",
                              "smörgåsbord", "jalapeño", "über",   "piñata", "coração", "ação",   "Łódź",
                              "İstanbul",    "emoji😀",   "notes",  "board",  "meeting", "budget", "garden",
                              "travel",      "recipe",   "idea",   "call",   "buy",     "milk",   "project",
                              "draft",       "plan",     "weekly", "review"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Takes raw generator output with % because the standard fixes the mt19937 sequence, while the
// results of its distributions may differ between libraries. An extra draw here would shift all
// text generated after it.
QString sentence(std::mt19937& random, int words) {
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += (random() % 9 == 0) ? u'\n' : u' ';
        text += QString::fromUtf8(kWords[random() % kWordCount]);
    }
    return text;
}

}  // namespace

void buildBoard(const QString& path, int notes) {
    // SQLite creates a missing database file but not its missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    NotesDatabase database(path);
    // Blocks until the job is done, so the board is complete when the function returns.
    QCoro::waitFor(database.run([notes](Connection& c) {
        SyncTables::create(c);
        std::mt19937 random(20260601);
        c.transaction([&] {
            auto tag = c.prepare(
                "INSERT INTO tag_model (uid, name, normalized_name, created_at, hlc) VALUES (?, ?, ?, ?, ?)");
            for (int t = 0; t < 200; ++t) {
                const QString name =
                    QStringLiteral("Tag %1 ").arg(t) + QString::fromUtf8(kWords[t % kWordCount]);
                tag.bindAll(QStringLiteral("%1").arg(t, 32, 16, QLatin1Char('0')), name,
                            TextNormalizer::tagKey(name), qint64(1700000000 + t),
                            HlcStamp{1700000000000 + t, 0, HlcStamp::zeroNode()}.toText());
                tag.run();
                // SQLite refuses new bindings on a stepped statement until it is reset.
                tag.reset();
            }
            auto note = c.prepare(
                "INSERT INTO note_model (uid, title, content, search_text, color, is_pinned, is_private, "
                "created_at, "
                "updated_at, trashed_at, hlc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            auto link = c.prepare("INSERT OR IGNORE INTO note_tag_model (note_id, tag_id) VALUES (?, ?)");
            const char* colors[] = {"none", "yellow", "orange", "pink",   "lilac",
                                    "blue", "green",  "gray",   "#3366CC"};
            for (int n = 1; n <= notes; ++n) {
                const QString title = sentence(random, 1 + random() % 5);
                QString content = sentence(random, 5 + random() % 60);
                // Multiples of 50 are also multiples of 10, so every long note is pinned as well.
                if (n % 50 == 0) {
                    while (content.size() < 10'500) content += u' ' + sentence(random, 200);  // over 10 KB
                }
                const bool trashed = n % 10 == 3;
                note.bindAll(QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')), title, content,
                             TextNormalizer::noteSearchText(title, content), QString::fromUtf8(colors[n % 9]),
                             n % 10 == 0, n % 20 == 7, qint64(1700000000 + n),
                             qint64(1700000000 + n * 7 % notes),
                             trashed ? std::optional<qint64>(1700000000 + n) : std::nullopt,
                             HlcStamp{1700000000000 + n, 0, HlcStamp::zeroNode()}.toText());
                note.run();
                note.reset();
                // About 1.5 links a note: one for every note, a second for every other.
                for (int l = 0; l < (n % 2 == 0 ? 2 : 1); ++l) {
                    // Stays within tag ids 1 to 200: note 2 gets tags 63 and 80.
                    link.bindAll(qint64(n), qint64(1 + (n * 31 + l * 17) % 200));
                    link.run();
                    link.reset();
                }
            }
        });
        // Built after the inserts, so they need not maintain it, and before ANALYZE, so the
        // statistics cover it.
        c.execute(
            "CREATE INDEX IF NOT EXISTS note_model_board ON note_model (trashed_at, is_pinned, updated_at)");
        c.execute("ANALYZE");
        // Must stay outside the transaction, since SQLite cannot checkpoint while the same
        // connection is writing.
        c.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }));
}

std::vector<SaveNoteRequest> rareWordSaves(int notes) {
    std::vector<SaveNoteRequest> saves;
    for (int k = 0; k < 24; ++k) {
        // With 10,000 notes the step is 41 * 10, giving ids 1, 411, up to 9431. The ids differ
        // only from 240 notes up, as the integer division gives 0 below that.
        const qint64 id = qint64(k) * (notes / 240) * 10 + 1;  // ends in 1
        saves.push_back(SaveNoteRequest{NoteDraft{QStringLiteral("Zanzibar %1").arg(k),
                                                  QStringLiteral("Spice route, day %1").arg(k),
                                                  {},
                                                  {},
                                                  false,
                                                  false},
                                        id});
    }
    return saves;
}

}  // namespace pebbla::bench
