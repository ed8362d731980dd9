/*
 * Draws the whole note board on one scrolling canvas, with no widget per card, and turns mouse,
 * keyboard and rubber band input into selection changes and commands. The canvas forwards its
 * events to the grid view, which reads the board controller, computes a layout and paints the rows
 * that fall in the dirty area. Cards share one index everywhere: pinned ones first, then the
 * others, in the layout, the selection and the navigator alike. Board changes arrive in sync() and
 * selection changes in onSelectionChanged(); both refresh cached state and ask for a repaint.
 * Painting goes through per-card caches of model, text layout, colour transition and finished
 * picture, which revision and generation counters invalidate.
 */
#include "board/views/board_grid_view.h"

#include "board/views/board_accessibility.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/panes/vh_rubber_band.h"
#include "kits/varnholt/vh_grid.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/retranslate.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using brisquel::BqColor;
using brisquel::BqPalette;

namespace {

// One slot for the whole process: the grid built last publishes its bar here. The QPointer turns
// null by itself if the bar is destroyed first.
QPointer<QScrollBar>& scrollSlot() {
    static QPointer<QScrollBar> slot;
    return slot;
}

// Rows this far beyond the viewport are laid out ahead, so a scroll step finds them ready.
constexpr double kPrefetch = 0.5;

// The two models draw the same pixels: they differ at most in what is spoken.
bool paintsAlike(const NoteCardModel& a, const NoteCardModel& b) {
    // With equal labels plain equality decides. Otherwise a copy of b takes a's label, so a card
    // whose label alone changed, say from place 3 to place 4, still counts as painting the same.
    if (a.accessibilityLabel == b.accessibilityLabel) return a == b;
    NoteCardModel spoken = b;
    spoken.accessibilityLabel = a.accessibilityLabel;
    return a == spoken;
}

}  // namespace

// The cached model of one card, with the inputs it was built from. entryFor() compares those
// inputs with the current ones and rebuilds on any difference. A new entry holds an empty summary
// pointer, which matches no real summary, so its first use builds the model.
struct BoardGridView::CardEntry {
    // Weak, so the cache does not keep a summary alive after the board has replaced it.
    std::weak_ptr<const NoteSummary> summary;
    int generation = -1;
    bool selected = false;
    bool focusRing = false;
    int position = 0;
    int total = 0;
    NoteCardModel model;
    // Counts the rebuilds of `model` that changed what it paints, so a picture knows whether it still shows
    // it.
    int modelStamp = 0;
    // The colours last asked for, to notice a change worth animating.
    std::optional<NoteCardColours> lastTarget;
};

// Margin around a card's picture, for the focus ring drawn over its edge.
constexpr int kPictureMargin = 4;

// A card rendered once and blitted until something it shows changes. The fields beside the pixmap
// are the key it was drawn under; pictureFor() reuses the pixmap only if all of them still match.
struct BoardGridView::CardPicture {
    QPixmap pixmap;
    std::weak_ptr<const NoteSummary> summary;
    int modelStamp = -1;
    int fontGeneration = -1;
    QSizeF size;
    qreal ratio = 0;
    NoteCardColours colours;
    // The paint tick of the last use; trimPictures() orders by it and spares pictures that carry
    // the current tick.
    quint64 lastUsed = 0;
    // Counts physical pixels at four bytes each: 496 by 256 gives 507904. A null pixmap counts as
    // 0, so a fresh slot can be subtracted from the running total without harm.
    std::size_t bytes() const { return std::size_t(pixmap.width()) * std::size_t(pixmap.height()) * 4u; }
};

// A running fade between two sets of card colours. It owns its controller, so erasing it from the
// map also ends the animation and its repaints.
struct BoardGridView::Transition {
    brisquel::BqAnimationController* controller = nullptr;
    NoteCardColours from;
    NoteCardColours to;
    ~Transition() { delete controller; }
};

// ---- canvas ----

BoardCanvas::BoardCanvas(BoardGridView& grid, QWidget* parent) : QAbstractScrollArea(parent), grid_(grid) {
    setObjectName(QStringLiteral("mural-grid"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintCanvas() fills the dirty area itself, so Qt need not paint a background first.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    varnholt::applyKitScrollBehaviour(this);
    verticalScrollBar()->setSingleStep(40);
}

void BoardCanvas::paintEvent(QPaintEvent* event) {
    runtime::runGuarded(runtime::area::mural, u"pintar o mural", [&] {
        QPainter painter(viewport());
        // Only the dirty rectangle is handed on, in viewport coordinates; the grid adds the scroll
        // offset.
        grid_.paintCanvas(painter, event->rect());
    });
}

void BoardCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The column layout depends on the viewport width. The relayout may in turn show or hide the
    // scroll bar, which resizes the viewport and leads here again.
    runtime::runGuarded(runtime::area::mural, u"medir o mural", [&] { grid_.relayout(); });
}

// There are no child widgets to move: the cards are painted at the bar's current value, so a
// scroll is a full repaint. Assistive technology is told because the cards on screen have changed.
void BoardCanvas::scrollContentsBy(int, int) {
    viewport()->update();
    QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&changed);
}

bool BoardCanvas::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void BoardCanvas::mousePressEvent(QMouseEvent* event) {
    runtime::runGuarded(runtime::area::mural, u"toque no mural", [&] {
        // Focus is taken before the hit test, so a press on empty space also gives the board the
        // keyboard.
        setFocus(Qt::MouseFocusReason);
        const auto id = grid_.cardAt(event->position().toPoint());
        if (!id) {
            // Left unaccepted so that the press can travel on to the parent; empty space is where
            // a rubber band may start.
            event->ignore();
            return;
        }
        grid_.pressCard(*id, event);
        // Accepted for any button over a card, even one that pressCard() does nothing with.
        event->accept();
    });
}

void BoardCanvas::keyPressEvent(QKeyEvent* event) {
    // Starts as false, so a key that the grid does not claim is ignored and passes on to the
    // parent widgets.
    bool handled = false;
    runtime::runGuarded(runtime::area::mural, u"tecla no mural", [&] { handled = grid_.handleKey(event); });
    if (handled) {
        event->accept();
    } else {
        event->ignore();
    }
}

void BoardCanvas::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    runtime::runGuarded(runtime::area::mural, u"foco no mural", [&] { grid_.focusEntered(reason); });
    // The focus ring depends on the canvas having focus, so gaining it changes the painting even
    // if the selection stays the same. Losing it needs the same repaint.
    viewport()->update();
}

void BoardCanvas::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- grid ----

BoardGridView::BoardGridView(BoardController& board, NoteCommandPort& commands, runtime::Clock& clock,
                             QWidget* parent)
    : QWidget(parent), board_(board), commands_(commands), clock_(clock) {
    installBoardAccessibility();
    canvas_ = new BoardCanvas(*this);
    region_ = new varnholt::VhRubberBandRegion(canvas_, this);
    region_->edgeZoneMax = 40;
    region_->autoScrollSpeed = 1400;
    region_->startDistance = 4;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(region_);
    setFocusProxy(canvas_);

    // The complement of the test in mousePressEvent(): a point on a card belongs to the card, and
    // any other point may start a band.
    region_->setCanStartAt([this](QPointF point) { return !cardAt(point.toPoint()).has_value(); });
    region_->setOnStarted([this](const varnholt::VhRubberBandDetails&) {
        canvas_->setFocus(Qt::MouseFocusReason);
        board_.selection().startRubberBand();
    });
    region_->setOnChanged(
        [this](const varnholt::VhRubberBandDetails& details) { rubberBandChanged(details); });
    region_->setOnEnded([this](const varnholt::VhRubberBandDetails&) { board_.selection().endRubberBand(); });
    region_->setOnCancel([this] { board_.selection().commitPending(); });

    // The navigator reports moves and activations by index, while the focus itself lives in the
    // selection. A move therefore goes out through the selection and comes back through
    // onSelectionChanged(), which sets the navigator's current index.
    navigator_ = new varnholt::VhGridNavigator(
        canvas_, [this](int index, bool extend) { board_.selection().moveFocusToIndex(index, extend); },
        [this](int index) { activateCard(index); });

    varnholt::VhKeyboardMode::ensureListening();
    // Whether the ring shows depends on the keyboard mode, which can change without any change in
    // board or selection.
    connect(&varnholt::VhKeyboardMode::instance(), &varnholt::VhKeyboardMode::changed, this,
            runtime::guarded(runtime::area::mural, u"modo de teclado",
                             [this] { canvas_->viewport()->update(); }));
    connect(&board_, &BoardController::changed, this,
            runtime::guarded(runtime::area::mural, u"atualizar o mural", [this] { sync(); }));
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        refreshFonts();
        ++modelGeneration_;
        // Dropping entries and transitions together also forgets the last colours asked for, so
        // cards appear in the new theme's colours at once instead of fading from the old ones.
        transitions_.clear();
        entries_.clear();
        pictures_.clear();
        // The total must be reset with the map, as it is kept by hand; a leftover count would make
        // trimPictures() drop pictures too early.
        pictureBytes_ = 0;
        canvas_->viewport()->update();
    });

    // The cards' texts (untitled, masked, dates) are read into their models: a new language builds
    // them again.
    l10n::retranslateOnChange(this, [this] {
        canvas_->setAccessibleName(l10n::AppLocalizations::of(this).theBoardName());
        // The board's revision has not moved, so sync() would keep the models; the new generation
        // and the cleared entries are what force the texts to be read again.
        ++modelGeneration_;
        transitions_.clear();
        entries_.clear();
        canvas_->viewport()->update();
        sync();
    });

    scrollSlot() = canvas_->verticalScrollBar();
    // Run once by hand, as no change signal need follow construction: it connects the selection
    // and loads the fonts.
    sync();
}

BoardGridView::~BoardGridView() {
    // Done here because QObject drops its connections only in its own destructor, when this
    // class's members are already gone.
    if (selectionConnection_) disconnect(selectionConnection_);
    // A grid built later may have published its own bar; that one must stay. The canvas is a child
    // widget and is still alive at this point.
    if (scrollSlot() == canvas_->verticalScrollBar()) scrollSlot() = nullptr;
}

QScrollBar* BoardGridView::publishedScrollController() {
    // Null until a grid has been built, and again once the grid that published last is destroyed.
    return scrollSlot().data();
}

QScrollBar* BoardGridView::scrollController() const {
    return canvas_->verticalScrollBar();
}

QString BoardGridView::cardKey(qint64 id) {
    // Card 42 becomes post-it-42. keyRect() parses this form back and skips exactly eight
    // characters, so the prefix must change in both places.
    return QStringLiteral("post-it-") + QString::number(id);
}

void BoardGridView::refreshFonts() {
    // Pictures remember the generation they were drawn with, so raising it makes each of them
    // redraw. sync() takes generation 0 to mean that the fonts have not been loaded yet.
    const int generation = fonts_.generation + 1;
    fonts_.title = Ty::style(this, 14, 600).font;
    fonts_.preview = Ty::style(this, 14, 400).font;
    fonts_.small = Ty::style(this, 12, 400).font;
    fonts_.masked = Ty::style(this, 13, 500).font;
    fonts_.generation = generation;
}

NoteCardTheme BoardGridView::theme() const {
    const brisquel::BqTheme* found = brisquel::BqScope::findTheme(this);
    NoteCardTheme t;
    t.palette = BqPalette::of(this);
    // Without a theme in scope the cards are coloured as in a light one.
    t.brightness = found ? found->brightness : brisquel::BqBrightness::light;
    return t;
}

bool BoardGridView::platformModifier(Qt::KeyboardModifiers modifiers) const {
    // Clicks in pressCard() and shortcuts in handleKey() both ask here, so they agree on which
    // modifier counts.
    return brisquel::isApplePlatform(this) ? modifiers.testFlag(Qt::MetaModifier)
                                           : modifiers.testFlag(Qt::ControlModifier);
}

void BoardGridView::sync() {
    // The selection listener follows the controller's selection.
    if (listening_ != &board_.selection()) {
        // The controller may hand out a different selection set than before. The old connection
        // goes first, or changes in the replaced set would still reach this view.
        if (selectionConnection_) disconnect(selectionConnection_);
        listening_ = &board_.selection();
        selectionConnection_ = connect(
            listening_, &SelectionSet::changed, this,
            runtime::guarded(runtime::area::mural, u"seleção do mural", [this] { onSelectionChanged(); }));
    }
    // Fonts must exist before any card text is laid out, and painting passes them straight to the
    // layout cache.
    if (fonts_.generation == 0) refreshFonts();
    // A change signal that leaves the revision alone skips the rebuild and goes straight to the
    // selection.
    if (board_.revision() != boardRevision_) {
        boardRevision_ = board_.revision();
        // Read once per board revision, so that all cards date themselves against the same moment,
        // however many paints later they are built.
        now_ = QDateTime::fromMSecsSinceEpoch(clock_.nowMs());
        ++modelGeneration_;
        // A summary replaced by a reload may live on a moment (its list is released on another thread):
        // only the cards the board still knows by their ids keep their layouts.
        layouts_.prune(
            [this](const NoteSummary& summary) { return board_.cardById(summary.id).get() == &summary; });
        // Cards that left the board take their cached models and animations with them.
        const SelectionSet& selection = board_.selection();
        // What is selectable stands for what is on the board: a card the selection no longer knows
        // loses its cached state.
        std::erase_if(entries_, [&](const auto& item) { return !selection.isSelectable(item.first); });
        std::erase_if(transitions_, [&](const auto& item) { return !selection.isSelectable(item.first); });
        // A loop instead of erase_if, because each picture's bytes must leave the running total
        // before the picture goes.
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (selection.isSelectable(it->first)) {
                ++it;
            } else {
                pictureBytes_ -= it->second->bytes();
                it = pictures_.erase(it);
            }
        }
        relayout();
    }
    onSelectionChanged();
}

void BoardGridView::relayout() {
    // The viewport's width, not the view's: it leaves out a scroll bar that takes up room.
    const double width = canvas_->viewport()->width();
    GridLayout next = computeGridLayout(width, int(board_.pinnedCards().size()),
                                        int(board_.otherCards().size()), board_.expandedView());
    const bool changed = !(next == layout_);
    layout_ = std::move(next);
    QScrollBar* bar = canvas_->verticalScrollBar();
    const int viewportHeight = canvas_->viewport()->height();
    bar->setPageStep(std::max(1, viewportHeight));
    // Rounded up so the last fraction of a pixel can be reached: content of 1200.4 in a viewport
    // of 800 gives a range of 0 to 401. Content shorter than the viewport gives 0 to 0.
    bar->setRange(0, std::max(0, int(std::ceil(layout_.contentHeight)) - viewportHeight));
    syncNavigator();
    // Only the accessibility event depends on a changed layout. The repaint below is
    // unconditional, as cards can change while every cell stays in place.
    if (changed) {
        QAccessibleEvent event(canvas_, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
    canvas_->viewport()->update();
}

void BoardGridView::syncNavigator() {
    varnholt::VhGridLayout rows;
    rows.itemCount = layout_.cardCount();
    // Only rows of cards are passed on, so arrow keys step over the group titles.
    for (const GridRow& row : layout_.cardRows()) rows.rows.push_back({row.firstIndex, row.count});
    navigator_->setLayout(std::move(rows));
    // Set after the layout, since the index refers to the rows just handed over.
    navigator_->setCurrentIndex(board_.selection().focusIndex());
}

void BoardGridView::onSelectionChanged() {
    const SelectionSet& selection = board_.selection();
    navigator_->setCurrentIndex(selection.focusIndex());
    const std::optional<int> focus = selection.focusIndex();
    // Compares places, not ids: if a reload shifts the focused card from index 3 to index 5, that
    // counts as a move and the card is scrolled into view.
    const bool moved = focus != lastFocusIndex_;
    lastFocusIndex_ = focus;
    // This method also runs at the end of every sync(), so the revision keeps an unchanged
    // selection from causing a repaint and an event.
    if (selection.revision() != selectionRevision_) {
        selectionRevision_ = selection.revision();
        canvas_->viewport()->update();
        QAccessibleEvent event(canvas_, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
    if (moved && focus) {
        // After the frame that shows the new focus, as the layout of a fresh board may still be pending.
        QPointer<BoardGridView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    runtime::runGuarded(runtime::area::mural, u"mostrar o foco",
                                        [&] { self->revealFocus(); });
            },
            Qt::QueuedConnection);
    }
}

void BoardGridView::revealFocus() {
    // Read again instead of captured, because the focus may have moved or gone before the queued
    // call runs.
    const auto focus = board_.selection().focusIndex();
    if (!focus) return;
    QScrollBar* bar = canvas_->verticalScrollBar();
    const auto target = revealOffset(layout_, *focus, bar->value(), canvas_->viewport()->height());
    // No target means that the bar stays where it is. Rounded because the bar takes whole pixels.
    if (target) bar->setValue(int(std::lround(*target)));
}

// Maps the shared index to a card. With 3 pinned and 5 other cards, index 3 is the first of the
// others and index 8 gives null. The pointer leads into the controller's own lists, so use it
// before they change and do not keep it.
const NoteSummaryPtr* BoardGridView::summaryAt(int index) const {
    const auto& pinned = board_.pinnedCards();
    const auto& others = board_.otherCards();
    if (index < 0) return nullptr;
    if (index < int(pinned.size())) return &pinned[std::size_t(index)];
    const int other = index - int(pinned.size());
    if (other < int(others.size())) return &others[std::size_t(other)];
    return nullptr;
}

void BoardGridView::focusEntered(Qt::FocusReason reason) {
    // Only tabbing into the board picks a card. After a click the press itself decides, and other
    // reasons leave the selection as it is.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
    SelectionSet& selection = board_.selection();
    // A focus that already exists is kept; with no visible cards there is nothing to focus, and
    // front() below needs at least one.
    if (selection.focusIndex() || selection.visibleIds().empty()) return;
    const auto open = board_.focusedId();
    // Prefers the note that is open, if it is among the visible cards, and falls back to the first
    // one.
    selection.moveFocusTo(open && selection.indexOf(*open) ? *open : selection.visibleIds().front(), false);
}

bool BoardGridView::showsFocusRing() const {
    return varnholt::VhKeyboardMode::active() && canvas_->hasFocus();
}

// Returns the entry of the card at this index, rebuilding its model if an input has changed. The
// index must have a card, as the summary is dereferenced unchecked; callers test summaryAt()
// first.
BoardGridView::CardEntry& BoardGridView::entryFor(int index) {
    const NoteSummaryPtr& summary = *summaryAt(index);
    auto& slot = entries_[summary->id];
    // Held by pointer, so a reference to an entry stays good while others are added to the map.
    if (!slot) slot = std::make_unique<CardEntry>();
    CardEntry& entry = *slot;
    const SelectionSet& selection = board_.selection();
    const bool selected = selection.isSelected(summary->id);
    // The ring is part of the cache key, so a change of focus or keyboard mode rebuilds only the
    // cards it affects.
    const bool ring = showsFocusRing() && selection.focusIndex() == index;
    const int total = layout_.cardCount();
    if (entry.generation != modelGeneration_ || entry.summary.lock() != summary ||
        entry.selected != selected || entry.focusRing != ring || entry.position != index + 1 ||
        entry.total != total) {
        NoteCardInput input;
        input.summary = summary;
        input.tagsById = board_.active() ? &board_.active()->tagsById : nullptr;
        static const std::map<qint64, Tag> noTags;
        if (!input.tagsById) input.tagsById = &noTags;
        input.privateShown = board_.privateNotesShown();
        input.now = now_;
        input.position = index + 1;
        input.total = total;
        input.selected = selected;
        input.focusRing = ring;
        input.tagsVisible = board_.tagsVisible();
        input.expandedView = board_.expandedView();
        NoteCardModel model = buildNoteCardModel(input, l10n::PebblaCoreLocalizations::of(this),
                                                 l10n::AppLocalizations::of(this));
        // Every board change builds the models again, and a search or a new card moves most cards to a new
        // place, which only the spoken label tells: the picture of a card that paints the same is kept.
        if (entry.summary.lock() != summary || !paintsAlike(model, entry.model)) ++entry.modelStamp;
        // Stored only after the comparison above, which needs the previous model to tell whether
        // the painting changed.
        entry.model = std::move(model);
        entry.summary = summary;
        entry.generation = modelGeneration_;
        entry.selected = selected;
        entry.focusRing = ring;
        entry.position = index + 1;
        entry.total = total;
    }
    return entry;
}

NoteCardModel BoardGridView::cardModel(int index) {
    // An index without a card gives an empty model, which keeps entryFor()'s precondition.
    if (!summaryAt(index)) return {};
    return entryFor(index).model;
}

// Returns the colours to show in this frame and starts, redirects or ends the card's fade. A card
// with no earlier target takes its colours at once, as there is nothing to fade from.
NoteCardColours BoardGridView::coloursFor(qint64 id, CardEntry& entry, const NoteCardColours& target) {
    const std::optional<NoteCardColours> last = entry.lastTarget;
    entry.lastTarget = target;
    auto found = transitions_.find(id);
    if (found == transitions_.end() && last && *last != target) {
        auto transition = std::make_unique<Transition>();
        transition->controller =
            new brisquel::BqAnimationController(varnholt::kControlFillDuration, 0.0, this);
        // Guarded, because the connection is tied to this view and not to the viewport that it
        // repaints.
        QPointer<QWidget> viewport(canvas_->viewport());
        connect(transition->controller, &brisquel::BqAnimationController::valueChanged, this, [viewport] {
            if (viewport) viewport->update();
        });
        transition->from = *last;
        transition->to = target;
        transition->controller->forward(0.0);
        transitions_[id] = std::move(transition);
        // The first frame still shows the old colours; the controller's ticks then ask for the
        // repaints that move them on.
        return *last;
    }
    if (found != transitions_.end()) {
        Transition& t = *found->second;
        const double value = t.controller->value();
        if (t.to != target) {
            // A new target in mid-fade starts from the colours now on screen, so nothing jumps. A
            // channel going from 100 to 200 stands at 140 when the value is 0.4; sent back to 100,
            // it runs from 140 to 100 over a fresh duration.
            t.from = NoteCardColours::lerp(t.from, t.to, value);
            t.to = target;
            t.controller->forward(0.0);
            return t.from;
        }
        if (!t.controller->isAnimating()) {
            // Once the fade is over the plain target is returned, which lets paintCanvas() go back
            // to the cached picture.
            transitions_.erase(found);
            return target;
        }
        return NoteCardColours::lerp(t.from, t.to, value);
    }
    return target;
}

void BoardGridView::paintCanvas(QPainter& painter, const QRect& area) {
    const NoteCardTheme look = theme();
    // Filled before the check for an empty layout, so a board without rows still gets its
    // background.
    painter.fillRect(area, look.palette.background.toQColor());
    paintedCards_ = 0;
    blittedCards_ = 0;
    // Marks this paint. Pictures used from here on carry the tick, which is how trimPictures()
    // knows them.
    ++paintTick_;
    if (layout_.rows.empty()) return;
    const double offset = canvas_->verticalScrollBar()->value();
    const double top = offset + area.top();
    // QRect::bottom() is the last pixel inside, hence the 1: an area from 0 with height 600 at
    // offset 250 covers 250 to 850.
    const double bottom = offset + area.bottom() + 1;
    const auto [first, last] = layout_.rowsBetween(top, bottom);
    const bool animate = !brisquel::animationsDisabled(this);
    const auto& app = l10n::AppLocalizations::of(this);
    // From here on drawing uses layout coordinates, so cell rectangles are passed on unchanged.
    painter.translate(0, -offset);
    for (std::size_t r = first; r < last; ++r) {
        const GridRow& row = layout_.rows[r];
        if (row.kind != GridRowKind::cards) {
            const QString title =
                row.kind == GridRowKind::pinnedTitle ? app.boardGroupPinned() : app.boardGroupOthers();
            brisquel::BqTextStyle style = Ty::style(this, 14, 600, look.palette.mutedText);
            painter.setFont(style.font);
            painter.setPen(style.color.toQColor());
            // The title is inset by 18 on both sides; the width is held at 0 or more for a very
            // narrow layout.
            const QRectF box(18, row.y + 4, std::max(0.0, layout_.width - 36), row.height - 4);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(title, Qt::ElideRight, int(box.width())));
            continue;
        }
        for (int k = 0; k < row.count; ++k) {
            const int index = row.firstIndex + k;
            const NoteSummaryPtr* summary = summaryAt(index);
            if (!summary) continue;
            const QRectF cell = layout_.cellRect(index);
            CardEntry& entry = entryFor(index);
            const NoteCardLayout& textLayout = layouts_.get(*summary, entry.model, cell.size(), fonts_);
            NoteCardColours target = noteCardColours((*summary)->color, entry.model, look);
            // Kept as the same colour at zero alpha, so the ring fades in and out without passing
            // through another hue.
            if (!entry.focusRing) target.ring = target.ring.withAlpha(0);
            NoteCardColours shown = target;
            if (animate) {
                shown = coloursFor((*summary)->id, entry, target);
            } else {
                // Still recorded while animations are off, so that turning them on again does not
                // start a fade from outdated colours.
                entry.lastTarget = target;
                transitions_.erase((*summary)->id);
            }
            if (shown == target) {
                // Settled: the card's picture, drawn again only when the card changed.
                const QPixmap& picture = pictureFor((*summary)->id, entry, *summary, cell.size(), shown);
                // The picture includes its margin, so it starts that much above and to the left of
                // the cell.
                painter.drawPixmap(cell.topLeft() - QPointF(kPictureMargin, kPictureMargin), picture);
                ++blittedCards_;
            } else {
                // A blended frame is painted directly: its colours last for one step, so a picture
                // of it would hardly be used again.
                paintNoteCard(painter, cell, entry.model, textLayout, shown, fonts_, 1.0);
            }
            ++paintedCards_;
        }
    }
    // Lay out the rows just past the viewport now, so the next scroll step paints from the cache.
    const double ahead = canvas_->viewport()->height() * kPrefetch;
    // With a viewport 800 high, this covers the 400 below the painted area. Only text layouts are
    // prepared here, not pictures.
    const auto [aheadFirst, aheadLast] = layout_.rowsBetween(bottom, bottom + ahead);
    for (std::size_t r = aheadFirst; r < aheadLast; ++r) {
        const GridRow& row = layout_.rows[r];
        for (int k = 0; k < row.count; ++k) {
            const int index = row.firstIndex + k;
            if (const NoteSummaryPtr* summary = summaryAt(index))
                layouts_.get(*summary, entryFor(index).model, layout_.cellRect(index).size(), fonts_);
        }
    }
    // Last, when every picture drawn in this paint carries the current tick and so is spared.
    trimPictures();
}

const QPixmap& BoardGridView::pictureFor(qint64 id, CardEntry& entry, const NoteSummaryPtr& summary,
                                         QSizeF size, const NoteCardColours& colours) {
    auto& slot = pictures_[id];
    if (!slot) slot = std::make_unique<CardPicture>();
    CardPicture& picture = *slot;
    // Stamped before the early return, so that a reused picture counts as recently used as well.
    picture.lastUsed = paintTick_;
    const qreal ratio = canvas_->viewport()->devicePixelRatioF();
    if (picture.summary.lock() == summary && picture.modelStamp == entry.modelStamp &&
        picture.fontGeneration == fonts_.generation && picture.size == size && picture.ratio == ratio &&
        picture.colours == colours && !picture.pixmap.isNull())
        return picture.pixmap;
    // The old size leaves the total before the pixmap is replaced; the new size is added at the
    // end. Both steps are needed for the total to match the map.
    pictureBytes_ -= picture.bytes();
    const QSizeF box = size + QSizeF(2 * kPictureMargin, 2 * kPictureMargin);
    // Sized in physical pixels. A card of 240 by 120 with the margin of 4 is 248 by 128, and at
    // ratio 2 the pixmap is 496 by 256.
    QPixmap pixmap((box * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is moved; a pixmap should not be
        // handed on while it is being painted.
        QPainter p(&pixmap);
        const NoteCardLayout& textLayout = layouts_.get(summary, entry.model, size, fonts_);
        paintNoteCard(p, QRectF(QPointF(kPictureMargin, kPictureMargin), size), entry.model, textLayout,
                      colours, fonts_, 1.0);
    }
    picture.pixmap = std::move(pixmap);
    picture.summary = summary;
    picture.modelStamp = entry.modelStamp;
    picture.fontGeneration = fonts_.generation;
    picture.size = size;
    picture.ratio = ratio;
    picture.colours = colours;
    pictureBytes_ += picture.bytes();
    return picture.pixmap;
}

void BoardGridView::trimPictures() {
    // At least three viewports' worth, so a dense high-resolution screen does not redraw on every frame.
    std::size_t shown = 0;
    for (const auto& [id, picture] : pictures_) {
        // Adds up what this paint used, the measure of what one screen needs.
        if (picture->lastUsed == paintTick_) shown += picture->bytes();
    }
    const std::size_t budget = std::max(kPictureBudget, 3 * shown);
    if (pictureBytes_ <= budget) return;
    // Least recently drawn first; the cards of the paint just done are never dropped.
    std::vector<std::pair<quint64, qint64>> byAge;
    byAge.reserve(pictures_.size());
    for (const auto& [id, picture] : pictures_) byAge.emplace_back(picture->lastUsed, id);
    // Pairs sort by tick first, then by id, so the pictures unused for longest come first.
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, id] : byAge) {
        // Trims to three quarters of the budget, not just below it, so the next few new pictures
        // do not trigger another pass. With a budget of 60 MB it stops at 45 MB, or sooner on
        // reaching pictures of the current paint.
        if (pictureBytes_ <= budget * 3 / 4 || used == paintTick_) break;
        auto found = pictures_.find(id);
        pictureBytes_ -= found->second->bytes();
        pictures_.erase(found);
    }
}

std::optional<qint64> BoardGridView::cardAt(QPoint viewportPoint) const {
    const double offset = canvas_->verticalScrollBar()->value();
    // The layout knows nothing of scrolling, so the offset is added here; cellRectInViewport()
    // subtracts it again on the way back.
    const auto index = layout_.hitTest(QPointF(viewportPoint.x(), viewportPoint.y() + offset));
    if (!index) return std::nullopt;
    const NoteSummaryPtr* summary = summaryAt(*index);
    if (!summary) return std::nullopt;
    return (*summary)->id;
}

std::optional<QRect> BoardGridView::cellRectInViewport(qint64 id) const {
    const auto index = board_.selection().indexOf(id);
    if (!index) return std::nullopt;
    const QRectF cell = layout_.cellRect(*index);
    // An empty cell means that the layout has no place for this index. A card scrolled out of view
    // still gets a rectangle, which then lies outside the viewport.
    if (cell.isEmpty()) return std::nullopt;
    return cell.translated(0, -canvas_->verticalScrollBar()->value()).toAlignedRect();
}

std::optional<QRect> BoardGridView::keyRect(const QString& key) const {
    if (!key.startsWith(QStringLiteral("post-it-"))) return std::nullopt;
    bool ok = false;
    const qint64 id = key.mid(8).toLongLong(&ok);
    // Text after the prefix that is not a number gives no rectangle instead of card 0.
    if (!ok) return std::nullopt;
    return cellRectInViewport(id);
}

void BoardGridView::pressCard(qint64 id, QMouseEvent* event) {
    // Tested before the button, as the filter below would drop a right press.
    if (varnholt::isContextMenuPress(this, event)) {
        showCardMenu(id, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    SelectionSet& selection = board_.selection();
    const bool platform = platformModifier(event->modifiers());
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        // With Shift the platform modifier is passed along as a flag, so Shift is tested before
        // the modifier alone.
        selection.selectRange(id, platform);
    } else if (platform) {
        selection.toggle(id);
    } else {
        // Only a plain click opens the card; the Shift and modifier clicks change the selection
        // and leave the open note alone.
        selection.selectOnly(id);
        openCard(id);
    }
}

void BoardGridView::openCard(qint64 id) {
    board_.focusNote(id);
    const NoteSummaryPtr card = board_.cardById(id);
    // The callback runs only for a private note while private notes are hidden. The card may be
    // null if the board does not know the id.
    if (card && card->isPrivate && !board_.privateNotesShown() && onPrivateCardOpened)
        onPrivateCardOpened(id);
}

void BoardGridView::activateCard(int index) {
    const auto& ids = board_.selection().visibleIds();
    // The index comes from the navigator, so it is checked against the ids visible now.
    if (index < 0 || index >= int(ids.size())) return;
    const qint64 id = ids[std::size_t(index)];
    // The callback carries only an index, so the key state tells Space, which toggles, from the
    // other ways to activate, which open.
    if (varnholt::VhKeyState::instance().isDown(Qt::Key_Space)) {
        board_.selection().toggle(id);
        return;
    }
    board_.selection().selectOnly(id);
    openCard(id);
    // Called only on this path: a card opened by a mouse press does not report here.
    if (board_.onCardOpened) board_.onCardOpened(id);
}

void BoardGridView::showCardMenu(qint64 id, QPoint globalPos) {
    canvas_->setFocus(Qt::OtherFocusReason);
    SelectionSet& selection = board_.selection();
    // A card that is already selected keeps the whole selection, so the menu can be opened on
    // several cards at once. Any other card becomes the only one selected.
    if (!selection.isSelected(id)) {
        selection.selectOnly(id);
        board_.focusNote(id);
    }
    using varnholt::VhKeyActivator;
    using varnholt::VhPlatformShortcut;
    // Supplies the shortcut shown beside an entry; commands without a case get none. The keys
    // themselves are handled elsewhere, in part by handleKey().
    auto shortcutOf = [](NoteCommand command) -> std::optional<VhPlatformShortcut> {
        switch (command) {
            case NoteCommand::togglePin:
                return VhPlatformShortcut::make(Qt::Key_P, true);
            case NoteCommand::copyText:
                return VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_C, .alt = true, .meta = true},
                                          VhKeyActivator{.key = Qt::Key_C, .control = true, .shift = true}};
            case NoteCommand::moveToTrash:
                return VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_Backspace, .meta = true},
                                          VhKeyActivator{.key = Qt::Key_Delete}};
            case NoteCommand::deleteForever:
                return VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_Backspace, .alt = true, .meta = true},
                                          VhKeyActivator{.key = Qt::Key_Delete, .shift = true}};
            default:
                return std::nullopt;
        }
    };
    std::vector<varnholt::VhMenuEntry> entries;
    QPointer<BoardGridView> self(this);
    for (const CardMenuEntry& entry :
         buildCardMenu(board_, commands_.state(), l10n::AppLocalizations::of(this))) {
        if (entry.separator) {
            entries.emplace_back(varnholt::VhMenuDivider{});
            continue;
        }
        varnholt::VhMenuAction action;
        action.label = entry.label;
        action.shortcut = shortcutOf(entry.command);
        const NoteCommand command = entry.command;
        // The menu runs detached and can outlive this call, and even the view, so the action
        // checks the guarded pointer and captures the command by value.
        action.action = [self, command] {
            if (self) self->commands_.run(command, self);
        };
        entries.emplace_back(std::move(action));
    }
    runtime::startDetached(runtime::area::mural, u"menu do post-it",
                           varnholt::showVhContextMenu(this, std::move(entries), globalPos));
}

// Returns true if the key was used. A false result makes the canvas ignore the event, so it can go
// on to a parent.
bool BoardGridView::handleKey(QKeyEvent* event) {
    // While a text field has the focus, keys such as select all belong to its text and not to the
    // cards.
    if (varnholt::isTextFieldFocused()) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    SelectionSet& selection = board_.selection();
    if (platformModifier(mods) && !shift && !alt) {
        switch (event->key()) {
            case Qt::Key_A:
                selection.selectAll();
                return true;
            case Qt::Key_Z:
                // With nothing to undo the key is passed on, not swallowed; copy does the same
                // when it has no targets.
                if (!commands_.undoPending()) return false;
                commands_.undoLast(this);
                return true;
            case Qt::Key_C:
                if (!commands_.hasTargets()) return false;
                commands_.run(NoteCommand::copyText, this);
                return true;
            default:
                // Other keys with the platform modifier stop here, so that modifier with Escape
                // does not clear the selection.
                return false;
        }
    }
    if (alt) return false;
    if (event->key() == Qt::Key_Escape) {
        // Escape is used up only while there is a selection to clear; otherwise it passes on to
        // the parents.
        if (selection.isEmpty()) return false;
        selection.clear();
        board_.clearFocus();
        return true;
    }
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && shift)) {
        const auto focus = selection.focus();
        if (!focus) return false;
        const auto rect = cellRectInViewport(*focus);
        // Opened from the keyboard there is no pointer position, so the menu appears at the centre
        // of the focused card, or at the viewport's corner if the card has no cell.
        const QPoint centre = rect ? rect->center() : QPoint(0, 0);
        showCardMenu(*focus, canvas_->viewport()->mapToGlobal(centre));
        return true;
    }
    return false;
}

void BoardGridView::rubberBandChanged(const varnholt::VhRubberBandDetails& details) {
    std::vector<qint64> ids;
    // The rectangle goes to the layout without a scroll offset, so it is taken to be in layout
    // coordinates.
    for (const int index : layout_.cardsInRect(details.rect)) {
        if (const NoteSummaryPtr* summary = summaryAt(index)) ids.push_back((*summary)->id);
    }
    // An empty list is applied too, so the selection also hears of a band that no longer touches
    // any card. Either flag makes the band additive.
    board_.selection().applyRubberBand(ids, details.additive || details.extend);
}

}  // namespace pebbla::board
