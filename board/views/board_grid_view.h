#pragma once

#include "board/board_controller.h"
#include "board/grid_layout.h"
#include "board/note_card_model.h"
#include "board/views/note_card_painter.h"
#include "board/views/note_command_port.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>

class QScrollBar;

namespace pebbla::runtime {
class Clock;
}
namespace pebbla::brisquel {
class BqAnimationController;
}
namespace pebbla::varnholt {
class VhGridNavigator;
class VhRubberBandRegion;
struct VhRubberBandDetails;
}  // namespace pebbla::varnholt

namespace pebbla::board {

class BoardGridView;

// The painted board: a scroll area whose viewport draws the cards of the rows in view from the core's
// grid layout, and turns pointer and keys into changes of the board's selection. It holds the keyboard
// focus for the board.
class BoardCanvas : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit BoardCanvas(BoardGridView& grid, QWidget* parent = nullptr);
    BoardGridView& grid() const { return grid_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    BoardGridView& grid_;
};

// The board's grid of post-its (pinned and other groups with their titles, or full-width cards in the
// expanded view) inside the kit's rubber-band region. It reads the board controller in one idempotent
// sync and forwards every input to the controller, its selection and the note commands.
class BoardGridView : public QWidget {
    Q_OBJECT

  public:
    BoardGridView(BoardController& board, NoteCommandPort& commands, runtime::Clock& clock,
                  QWidget* parent = nullptr);
    ~BoardGridView() override;

    // Reads the controller again: layout, now, the cards' models. Cheap when nothing changed.
    void sync();

    // A pointer open: focus the note (the editor opens it), then ask for access to a hidden private note.
    void openCard(qint64 id);
    // Enter or Space on the focus card.
    void activateCard(int index);
    // The card's menu at a point in global coordinates.
    void showCardMenu(qint64 id, QPoint globalPos);
    // Scrolls so that the focus card shows with 16 px to spare.
    void revealFocus();

    // Called when a private card is opened while private notes are hidden (the window shell asks for access).
    std::function<void(qint64)> onPrivateCardOpened;

    BoardCanvas* canvas() const { return canvas_; }
    QScrollBar* scrollController() const;
    varnholt::VhRubberBandRegion* rubberBand() const { return region_; }
    const GridLayout& layout() const { return layout_; }
    // The cell of a card in the canvas viewport's coordinates; none when it is not a visible card.
    std::optional<QRect> cellRectInViewport(qint64 id) const;
    // The same by element key ("post-it-" and the note id).
    std::optional<QRect> keyRect(const QString& key) const;
    static QString cardKey(qint64 id);
    // The visible note id at a point of the canvas viewport.
    std::optional<qint64> cardAt(QPoint viewportPoint) const;
    // Whether a card shows the keyboard focus ring now.
    bool showsFocusRing() const;
    // The canvas took the keyboard focus: arriving by Tab with no card focused, the open note's card (else
    // the first) takes the focus, so the stop shows where the keyboard is.
    void focusEntered(Qt::FocusReason reason);
    // The model a card is drawn from (the accessibility label, the texts).
    NoteCardModel cardModel(int index);
    NoteCardLayoutCache& layoutCache() { return layouts_; }
    // The visible note ids in board order, the selection and the focus card, as assistive technology reads
    // them.
    const std::vector<qint64>& selectionIds() const { return board_.selection().visibleIds(); }
    bool isCardSelected(qint64 id) const { return board_.selection().isSelected(id); }
    std::optional<qint64> focusId() const { return board_.selection().focus(); }
    int paintedCards() const { return paintedCards_; }
    // Cards drawn from their settled picture in the last paint, and the pictures kept (their memory).
    int blittedCards() const { return blittedCards_; }
    std::size_t pictureBytes() const { return pictureBytes_; }
    std::size_t pictureCount() const { return pictures_.size(); }
    // The most memory the pictures of settled cards may hold (or three viewports' worth, when more); the
    // least recently drawn go first.
    static constexpr std::size_t kPictureBudget = 32u << 20;

    // The grid on screen, for the developer automation hooks: the last one created that still exists.
    static QScrollBar* publishedScrollController();

  private:
    friend class BoardCanvas;
    struct CardEntry;
    struct Transition;
    struct CardPicture;

    void paintCanvas(QPainter& painter, const QRect& area);
    void relayout();
    void syncNavigator();
    void onSelectionChanged();
    void pressCard(qint64 id, QMouseEvent* event);
    bool handleKey(QKeyEvent* event);
    void rubberBandChanged(const varnholt::VhRubberBandDetails& details);
    const NoteSummaryPtr* summaryAt(int index) const;
    CardEntry& entryFor(int index);
    // The settled card drawn once into a picture, redrawn only when what it shows changed.
    const QPixmap& pictureFor(qint64 id, CardEntry& entry, const NoteSummaryPtr& summary, QSizeF size,
                              const NoteCardColours& colours);
    void trimPictures();
    NoteCardColours coloursFor(qint64 id, CardEntry& entry, const NoteCardColours& target);
    void refreshFonts();
    NoteCardTheme theme() const;
    bool platformModifier(Qt::KeyboardModifiers modifiers) const;

    BoardController& board_;
    NoteCommandPort& commands_;
    runtime::Clock& clock_;
    QPointer<SelectionSet> listening_;
    QMetaObject::Connection selectionConnection_;
    varnholt::VhRubberBandRegion* region_;
    BoardCanvas* canvas_;
    varnholt::VhGridNavigator* navigator_;

    GridLayout layout_;
    QDateTime now_;
    int boardRevision_ = -1;
    int selectionRevision_ = -1;
    std::optional<int> lastFocusIndex_;
    NoteCardFonts fonts_;
    NoteCardLayoutCache layouts_;
    std::unordered_map<qint64, std::unique_ptr<CardEntry>> entries_;
    std::unordered_map<qint64, std::unique_ptr<Transition>> transitions_;
    int paintedCards_ = 0;
    int blittedCards_ = 0;
    std::unordered_map<qint64, std::unique_ptr<CardPicture>> pictures_;
    std::size_t pictureBytes_ = 0;
    quint64 paintTick_ = 0;
    int modelGeneration_ = 0;
};

}  // namespace pebbla::board
