#pragma once

#include "board/board_options_store.h"
#include "board/board_values.h"
#include "board/card_group.h"
#include "board/life_token.h"
#include "board/private_reveal.h"
#include "board/selection_set.h"
#include "data/listeners.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "platform/runtime/coalescer.h"
#include "platform/runtime/debouncer.h"
#include "platform/runtime/scheduler.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::board {

// One board query: ids and stamps of a section, summaries only for cards new or changed since `previous`.
using BoardQuery = std::function<QCoro::Task<BoardNotes>(NoteSearchQuery)>;
// The store's board query use case as a BoardQuery.
BoardQuery boardQueryThrough(data::BoardQueryUseCase& useCase);

// What the controller is built from; the window shell takes each from the service registry.
struct BoardControllerServices {
    BoardQuery boardQuery;
    data::NoteRepository& notes;  // for its table changes
    PrivateReveal& privateReveal;
    BoardOptionsStore& options;
    runtime::Scheduler& scheduler;
};

// The state behind the board: the live notes and the Trash from the store, the section on show, the
// search, the two visible groups (pinned and others) in board order, the selection and the focused note
// (the one the editor shows). It emits `changed` after every change of what is shown.
//
// Everything runs on the UI thread. Loads are serialised: a reload requested while one runs asks for
// exactly one more run after it. A burst of table changes starts one reload 300 ms after its first
// change (the wait is not restarted), so autosaves, bulk actions and pages of sync cause one reload
// each. The store reuses the summary of every card whose stamp did not change, and the controller
// keeps those objects, so an unchanged note keeps the same card from one load to the next. Each list
// comes with its index (ids, places, counts), built on the database thread, and the groups are views of
// the list, so what a reload costs the UI thread does not grow with the board; the lists it replaces
// are handed to the database thread to be released; once the board has gone a second without a reload,
// the database hands back the memory they and the loads' passing peaks left free.
class BoardController : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds reloadDelay{300};
    static constexpr std::chrono::milliseconds searchDelay{150};
    // How long the board goes without a reload before the database hands back what the loads left
    // behind (see releaseElsewhere).
    static constexpr std::chrono::milliseconds memoryReleaseDelay{1000};
    // Cards of the first load at start-up that come before the rest: more than a large screen shows.
    static constexpr int firstPageSize = 200;

    // The place of the focused card within its group, held while the note is open.
    struct FocusMemo {
        int index = 0;
        bool inPinnedGroup = false;
        friend bool operator==(const FocusMemo&, const FocusMemo&) = default;
    };

    explicit BoardController(BoardControllerServices services, QObject* parent = nullptr);
    ~BoardController() override;

    // Reads the options and the stored section, subscribes to the store's table changes and to the
    // private-notes flag, then awaits the first load. On a big board the section's first cards in board
    // order are shown before the whole load is in (loaded, but not yet complete).
    QCoro::Task<void> start();
    // Coalesced: a call during a run returns at the end of one more run, however many calls came.
    QCoro::Task<void> reload();

    // New search text: clears the selection, restarts the 150 ms wait; blank text drops the results at once.
    void setSearchQuery(const QString& text);
    // One search run now; only the newest run's answer is shown.
    QCoro::Task<void> runSearch();

    void showSection(const MuralSection& section);

    // Focuses a visible card and opens its note (onFocusChanged).
    void focusNote(qint64 id);
    // Drops the focused note and closes the editor (onFocusChanged).
    void clearFocus();
    // The editor reports the note it shows (a new note's first id, a restore, a close); no hook is called.
    void followEditorNote(std::optional<qint64> id);
    // The user went back from the open note to the board: its card takes its true place again.
    void leaveOpenNote();

    void setTagsVisible(bool value);
    void setExpandedView(bool value);

    // Rebuilds the visible groups from what is loaded and notifies.
    void rebuildVisible();

    // Final: timers and subscriptions end, pending loads and searches change nothing, no more notifications.
    void dispose();

    // ---- hooks set by the window shell ----
    // Called after the rebuild with the new focused note, or none when the editor should close.
    std::function<void(std::optional<qint64>)> onFocusChanged;
    // Called with the note of a card opened from the keyboard (the shell moves focus into the editor).
    std::function<void(qint64)> onCardOpened;

    // ---- queries ----
    int visibleCount() const { return int(pinnedCards_.size() + otherCards_.size()); }
    // Pinned cards among the live notes, whatever section is shown.
    int pinnedCount() const;
    // Some live or trashed card is private.
    bool hasPrivateNotes() const;
    // The card among the current source list.
    NoteSummaryPtr noteById(qint64 id) const;
    // The current source list first, then the live notes and the Trash.
    NoteSummaryPtr cardById(qint64 id) const;
    // What board actions apply to: the selected cards in board order, else the focused card, else none.
    std::vector<NoteSummaryPtr> targetCards() const;
    // The live board's tags in the store's name order.
    std::vector<Tag> tagsByName() const;
    // Per tag id, how many live cards carry it.
    std::map<qint64, int> tagUsageCounts() const;

    const CardGroup& pinnedCards() const { return pinnedCards_; }
    const CardGroup& otherCards() const { return otherCards_; }
    const MuralSection& section() const { return section_; }
    const QString& searchText() const { return searchText_; }
    bool hasSearch() const { return !searchText_.trimmed().isEmpty(); }
    // The cards of the section on show are in: the whole board, or a first page of this very section
    // (another section's cards are not read yet, and it must not look empty meanwhile).
    bool loaded() const { return complete_ || (pageSection_ && *pageSection_ == section_); }
    // A load of the whole board (live notes and Trash) is in: false while only a first page is shown,
    // whose counts would be short.
    bool complete() const { return complete_; }
    // Every live tag is known: a first page brings them all, whatever its section.
    bool tagsKnown() const { return complete_ || pageSection_.has_value(); }
    bool expandedView() const { return expandedView_; }
    bool tagsVisible() const { return tagsVisible_; }
    bool privateNotesShown() const { return privateReveal_.shown(); }
    std::optional<qint64> focusedId() const { return focusedId_; }
    std::optional<FocusMemo> focusMemo() const { return focusMemo_; }
    SelectionSet& selection() { return selection_; }
    const SelectionSet& selection() const { return selection_; }
    const std::shared_ptr<const BoardNotes>& active() const { return active_; }
    const std::shared_ptr<const BoardNotes>& trash() const { return trash_; }
    const std::shared_ptr<const BoardNotes>& searchResults() const { return searchResults_; }
    int revision() const { return revision_; }
    int loadCounter() const { return loadCounter_; }
    bool reloadRunning() const { return reloads_.running(); }
    bool reloadTimerPending() const { return reloadTimer_.pending(); }
    bool searchTimerPending() const { return searchTimer_.pending(); }
    bool searchRunning() const { return runningSearch_ != 0; }
    bool disposed() const { return disposed_; }

  signals:
    void changed();

  private:
    // A card list with its index: what the groups, the selection and the lookups by id are read from.
    struct IndexedCards {
        std::shared_ptr<const std::vector<NoteSummaryPtr>> cards;
        std::shared_ptr<const data::BoardCardIndex> index;
        NoteSummaryPtr find(qint64 id) const;
    };
    static IndexedCards indexedCards(const std::shared_ptr<const BoardNotes>& notes);
    static std::shared_ptr<const BoardNotes> withIndex(BoardNotes notes);
    IndexedCards taggedCards(qint64 tagId);

    QCoro::Task<void> loadOnce();
    QCoro::Task<void> loadFirstPage();
    void releaseElsewhere(std::vector<std::shared_ptr<const BoardNotes>> lists);
    NoteSearchQuery sectionSearchQuery(std::shared_ptr<const BoardNotes> previous) const;
    void onTableChange();
    void saveSection();
    void notify();
    void callFocusChanged(std::optional<qint64> id);

    BoardControllerServices services_;
    PrivateReveal& privateReveal_;
    LifeToken life_;
    SelectionSet selection_;

    MuralSection section_;
    QString searchText_;
    std::shared_ptr<const BoardNotes> active_;
    std::shared_ptr<const BoardNotes> trash_;
    std::shared_ptr<const BoardNotes> searchResults_;
    bool complete_ = false;
    std::optional<MuralSection> pageSection_;  // the section a first page was read for
    bool pageAnyPrivate_ = false;              // some note was private when the page was read
    bool expandedView_ = false;
    bool tagsVisible_ = true;

    std::optional<qint64> focusedId_;
    std::optional<FocusMemo> focusMemo_;
    std::optional<qint64> pendingSelectId_;
    bool released_ = false;
    int releasedAt_ = 0;
    int loadCounter_ = 0;

    CardGroup pinnedCards_;
    CardGroup otherCards_;
    // The source list of the last rebuild, the cards by id included.
    IndexedCards source_;
    // The cards of the last tag section shown, kept while the live list and the tag stay the same.
    struct TaggedCards {
        std::shared_ptr<const BoardNotes> from;
        qint64 tagId = 0;
        IndexedCards cards;
    };
    std::optional<TaggedCards> tagged_;
    int revision_ = 0;

    data::Subscription tableChanges_;
    QMetaObject::Connection revealConnection_;
    runtime::OneShotDelay reloadTimer_;
    runtime::Debouncer searchTimer_;
    runtime::Debouncer memoryRelease_;
    runtime::Coalescer reloads_;
    int searchCounter_ = 0;
    int runningSearch_ = 0;
    std::optional<QString> pendingTagUid_;
    bool disposed_ = false;
};

}  // namespace pebbla::board
