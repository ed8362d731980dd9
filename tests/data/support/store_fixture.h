/*
 * Gives store tests a real database, store and repositories driven by fake time, plus helpers that
 * seed rows and read them back as plain values. Writes pass through a recorder that forwards to
 * the real outbox and can throw at a chosen call. The helpers queue their work on the database
 * thread and block until it is done, so their jobs may capture the caller's locals by reference.
 */
#pragma once

#include "data/note_store.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/use_cases.h"
#include "tests/data/support/database_fixture.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pebbla::test {

// The real outbox recorder, with a switch that makes a chosen call fail part-way through a write.
class ProbeRecorder final : public data::SyncChangeRecorder {
  public:
    ProbeRecorder(data::HybridLogicalClock& clock, runtime::Clock& wall) : real_(clock, wall) {}

    void ensureReady(data::Connection& c) override { real_.ensureReady(c); }
    QString newStamp() override {
        ++stamps;
        return real_.newStamp();
    }
    void record(data::Connection& c, const QString& entity, const QString& uid,
                std::optional<qint64> id) override {
        maybeFail();
        real_.record(c, entity, uid, id);
    }
    void recordMany(data::Connection& c, const QString& entity, const QStringList& uids) override {
        // An empty list is not counted towards failAtRecordCall.
        if (uids.isEmpty()) return;
        // Failing before the forward means that the failing call adds nothing to the outbox.
        maybeFail();
        real_.recordMany(c, entity, uids);
    }

    // The n-th record or record-many call from now (1 = the next) throws.
    void failAtRecordCall(int n) { failIn_ = n; }
    int stamps = 0;

  private:
    void maybeFail() {
        // With failIn_ at 2, the first call lowers it to 1 and passes, and the second reaches 0
        // and throws. At 0 the countdown is off, so later calls pass again.
        if (failIn_ > 0 && --failIn_ == 0) throw std::runtime_error("injected failure");
    }
    data::OutboxChangeRecorder real_;
    int failIn_ = 0;
};

// The members are built in the order declared, and each one takes earlier ones, so keep that
// order. The database belongs to the base class and therefore outlives the store when the test
// ends.
class StoreTest : public DatabaseTest {
  protected:
    FakeTime time{1780315200000};
    data::HybridLogicalClock clock{time, QStringLiteral("0123456789abcdef0123456789abcdef")};
    ProbeRecorder recorder{clock, time};
    data::NoteStore store{database(), time, recorder};
    data::NoteRepository notes{store};
    data::TagRepository tags{store};
    data::BoardRepository board{store};
    data::DataChangeHook hook;

    using Rows = std::vector<std::vector<QString>>;

    Rows rows(const char* sql) {
        return onDatabase([sql](data::Connection& c) {
            Rows result;
            auto s = c.prepare(sql);
            while (s.step()) {
                std::vector<QString> row;
                for (int i = 0; i < s.columnCount(); ++i)
                    row.push_back(s.isNull(i) ? QStringLiteral("NULL") : s.text(i));
                result.push_back(row);
            }
            return result;
        });
    }

    // Every row of the three tables and the outbox, to compare before and after a failed write.
    Rows everything() {
        Rows all;
        for (const char* sql : {"SELECT * FROM note_model ORDER BY id", "SELECT * FROM tag_model ORDER BY id",
                                "SELECT * FROM note_tag_model ORDER BY note_id, tag_id",
                                "SELECT entity, uid, enqueued_at FROM sync_outbox ORDER BY entity, uid"}) {
            for (auto& row : rows(sql)) all.push_back(std::move(row));
            // The separator shows where one table ends, so rows of neighbouring tables cannot run
            // together in the comparison.
            all.push_back({QStringLiteral("--")});
        }
        return all;
    }

    qint64 addNote(const QString& title, const QString& content = QString(), bool pinned = false,
                   bool isPrivate = false, std::vector<qint64> tagIds = {}) {
        // The time is read on the test's thread when the job is made, not when it runs. Seeding
        // goes through the repository, so no use case's hook is notified.
        return onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
            data::NoteDraft draft{title, content, data::PostItColor(), std::move(tagIds), pinned, isPrivate};
            return data::runInTransaction(c, [&] { return notes.createNote(c, draft, now); });
        });
    }
    qint64 addTag(const QString& name) {
        return onDatabase(
            [&, now = time.nowSeconds()](data::Connection& c) { return tags.createTag(c, name, now).id; });
    }
    // Reads the raw row, so it also finds a deleted note's tombstone. It throws when the id has no
    // row.
    data::NoteModelData noteRow(qint64 id) {
        return onDatabase([&](data::Connection& c) {
            auto s = c.prepare("SELECT * FROM note_model WHERE id = ?");
            s.bindAll(id);
            if (!s.step()) throw std::runtime_error("no row");
            return data::NoteRowReader(s).read();
        });
    }
    // Lets every job queued so far finish and every continuation it posted run.
    void settle() {
        // A continuation may queue another job, whose own continuation then needs another pump.
        // Three rounds cover such short chains.
        for (int i = 0; i < 3; ++i) {
            onDatabase([](data::Connection&) {});
            pumpEvents();
        }
    }
    void advanceSeconds(int seconds) { time.advance(std::chrono::seconds(seconds)); }
};

}  // namespace pebbla::test
