#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>

namespace pebbla::data {

class Connection;

// A trigram full-text index of every note's search text, so a search term finds its notes without reading
// every note. It answers exactly as LIKE '%term%' over the text would, for every term of three characters
// or more. It lives in a cache file of its own next to the notes database, attached to the connection
// as "search": the notes database keeps exactly its own schema, and losing the cache loses nothing.
//
// Temporary triggers on note_model keep it in step inside each write's own transaction. After each opening,
// from the first search on, a catch-up goes through the notes in small jobs, adding what is missing or out
// of date and dropping what is gone (a cache from before a crash, another version or another copy of the
// database); until it has gone through all of them the index is not used and the plain scan answers. All
// of it runs on the database thread.
class SearchIndex {
  public:
    // Terms shorter than this (in characters) have no trigram: the scan answers them.
    static constexpr int kShortestTerm = 3;

    // The cache file of a notes database: "pebbla.sqlite" -> "pebbla-search.sqlite".
    static QString cachePathFor(const QString& databasePath);

    // Attaches the cache file and installs the triggers; `post` queues the catch-up's jobs. Any failure is
    // logged and leaves the index unused.
    void open(Connection& c, const QString& cachePath,
              const std::function<void(std::function<void(Connection&)>)>& post);

    // Starts the catch-up, once per opening. The first search asks for it, so that start-up and the
    // board's first load never queue behind it; the triggers keep the index in step meanwhile.
    void startCatchUp(Connection& c);

    // True once the index holds every note's text (database thread).
    bool ready() const { return ready_.load(std::memory_order_acquire); }

    // Whether `term` can go through the index.
    static bool indexable(const QString& term);
    // The MATCH expression for the indexable terms: each a quoted phrase, all of them required.
    static QString matchExpression(const QStringList& terms);

    // Rows the catch-up has written so far (database thread): counted apart from the notes' own changes, so
    // that bringing the index into step does not look like a change of the notes.
    qint64 ownChanges() const { return ownChanges_; }

    // For tests: goes through the catch-up at once instead of in queued jobs.
    void catchUpNow(Connection& c);

  private:
    bool attach(Connection& c, const QString& cachePath);
    // One slice of ids after `after`; true when there are more.
    bool catchUpSlice(Connection& c, qint64 after, qint64 last);
    void catchUpFrom(Connection& c, qint64 after, qint64 last,
                     const std::function<void(std::function<void(Connection&)>)>& post);

    std::atomic<bool> ready_{false};
    std::atomic<bool> attached_{false};
    bool catchUpStarted_ = false;  // database thread
    qint64 ownChanges_ = 0;        // database thread
    std::function<void(std::function<void(Connection&)>)> post_;
};

}  // namespace pebbla::data
