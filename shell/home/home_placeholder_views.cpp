/*
 * Plain Qt widgets for the home window's sidebar, board, editor and selection summary, handed out
 * behind HomeViews. Data runs in a circle: what the user does goes to the controllers in
 * HomeViewInputs, and the controllers' changed signals then bring the widgets back in step. The
 * views copy the inputs, but the controllers in them are QObjects and so are held by reference;
 * they must outlive the views. Filling a widget from a controller can set off the same Qt signals
 * as the user's own input, so the list and the editor raise a syncing_ flag while they do it.
 */
#include "board/actions/note_actions.h"
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "l10n/app_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "shell/home/home_views.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pebbla::shell {

namespace {

using board::BoardController;
using board::MuralSection;
using board::NoteEditorController;
using board::NoteEditorStatus;

// Every change notification of a controller reaches these views through a guarded slot.
template <typename Signal, typename Sender, typename F>
void follow(Sender* sender, Signal signal, QObject* receiver, F fn) {
    // The receiver is the connection's context object, so Qt drops the connection when either end
    // is destroyed; that is what lets fn capture a view's this.
    QObject::connect(sender, signal, receiver,
                     runtime::guarded(runtime::area::mural.toString(),
                                      QStringLiteral("falha ao mostrar o mural"), std::move(fn)));
}

// Plain text is forced because QLabel otherwise guesses the format: a tag named "<b>x</b>" would
// show as a bold x in the board's title. The key becomes the object name, by which findChild can
// reach the label.
QLabel* plainLabel(QWidget* parent, const QString& key) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    return label;
}

// A pane filled with one colour of the palette.
class PaneSurface : public QWidget {
  public:
    PaneSurface(bool card, QWidget* parent) : QWidget(parent), card_(card) {
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Looked up at each paint and not stored, so after a theme change a repaint is enough to
        // show the new colour.
        const auto palette = brisquel::BqPalette::of(this);
        painter.fillRect(rect(), (card_ ? palette.card : palette.background).toQColor());
    }

  private:
    bool card_;
};

// ---- sidebar ----

class PlaceholderSidebar : public PaneSurface {
  public:
    PlaceholderSidebar(const HomeViewInputs& inputs, QWidget* parent)
        : PaneSurface(true, parent), inputs_(inputs) {
        setObjectName(QStringLiteral("home-sidebar"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        follow(&inputs_.board, &BoardController::changed, this, [this] { rebuildIfChanged(); });
        // The signal tells of later changes, so the first build has to be asked for here.
        rebuildIfChanged();
    }

  private:
    // What the sidebar draws from the board, kept to compare with the next notification. Anything
    // new that the sidebar shows must be added here too, or a change in it alone would not rebuild
    // the sidebar.
    struct Shown {
        MuralSection section;
        std::vector<std::pair<qint64, QString>> tags;
        int trashCount = 0;
        bool operator==(const Shown&) const = default;
    };

    // Runs on every change of the board but replaces the sidebar only when the snapshot differs: a
    // trash that goes from 2 cards to 3 rebuilds it, a change to a note's text does not.
    void rebuildIfChanged() {
        Shown next;
        next.section = inputs_.board.section();
        for (const auto& tag : inputs_.board.tagsByName()) next.tags.emplace_back(tag.id, tag.name);
        // A trash that is not there counts as an empty one.
        next.trashCount = inputs_.board.trash() ? int(inputs_.board.trash()->cards.size()) : 0;
        if (shown_ && *shown_ == next) return;
        // Copied, not moved: the tags and the trash count in next are still read below.
        shown_ = next;
        // Deleted later because a tap on one of the old sidebar's items can lead here, when
        // showing a section changes the board; deleting at once would destroy the item whose
        // handler is still running.
        if (sidebar_) sidebar_->deleteLater();
        const auto& app = l10n::AppLocalizations::of(this);
        // Makes one row. The selected mark is worked out once, here, and stays right because the
        // section is part of Shown: a change of section builds new rows.
        auto item = [this](QString label, brisquel::BqIcons icon, MuralSection section, QString key,
                           std::optional<qint64> count = {}) {
            varnholt::VhSidebarItem::Description description;
            description.label = std::move(label);
            description.icon = icon;
            description.count = count;
            description.selected = inputs_.board.section() == section;
            description.key = std::move(key);
            // The closure has its own copies of the callback and the section, since the locals
            // here are gone by the time of a tap.
            description.onTap = runtime::guarded(runtime::area::barraLateral, u"falha ao mostrar a seção",
                                                 [show = inputs_.showSection, section] {
                                                     if (show) show(section);
                                                 });
            return static_cast<QWidget*>(new varnholt::VhSidebarItem(std::move(description)));
        };
        // An empty trash passes no count, rather than a count of 0.
        std::vector<QWidget*> places{
            item(app.board(), brisquel::BqIcons::notes, MuralSection::mural(),
                 QStringLiteral("sidebar-mural")),
            item(app.trash(), brisquel::BqIcons::trashCan, MuralSection::trash(),
                 QStringLiteral("sidebar-trash"),
                 next.trashCount > 0 ? std::optional<qint64>(next.trashCount) : std::nullopt)};
        std::vector<varnholt::VhSidebarSection*> sections{
            new varnholt::VhSidebarSection(QStringLiteral("Pebbla"), std::move(places))};
        // Without tags the section is left out, heading included.
        if (!next.tags.empty()) {
            std::vector<QWidget*> tagItems;
            for (const auto& [id, name] : next.tags)
                tagItems.push_back(item(name, brisquel::BqIcons::tags, MuralSection::tag(id),
                                        QStringLiteral("sidebar-tag-") + QString::number(id)));
            sections.push_back(new varnholt::VhSidebarSection(app.tags(), std::move(tagItems)));
        }
        sidebar_ =
            new varnholt::VhSidebar(std::move(sections), nullptr, &inputs_.window, app.sidebar(), this);
        layout_->addWidget(sidebar_);
    }

    HomeViewInputs inputs_;
    QVBoxLayout* layout_;
    QPointer<varnholt::VhSidebar> sidebar_;
    std::optional<Shown> shown_;
};

// ---- board ----

// The notes on show as rows, read from the board's shared cards when a row is drawn: no copy per note.
class NoteRowsModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // A model reset makes the view forget its current row and its selection, so the caller has to
    // put both back, as PlaceholderNoteList::sync does.
    void reset(std::vector<board::NoteSummaryPtr> cards, bool privateShown, QString emptyText) {
        beginResetModel();
        cards_ = std::move(cards);
        privateShown_ = privateShown;
        emptyText_ = std::move(emptyText);
        endResetModel();
    }
    // An empty list still has one row, which carries the empty text. A count of 1 therefore does
    // not prove that there is a note; idAt tells the two cases apart. The model is flat, so a
    // valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return cards_.empty() ? 1 : int(cards_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The row with the empty text gets no flags, so the user cannot select it.
        return cards_.empty() ? Qt::NoItemFlags : QAbstractListModel::flags(index);
    }
    // Gives no id for the row with the empty text, nor for row -1, which an invalid current index
    // reports. Callers can pass currentIndex().row() without a check of their own.
    std::optional<qint64> idAt(int row) const {
        if (row < 0 || row >= int(cards_.size())) return std::nullopt;
        return cards_[row]->id;
    }
    // Gives -1 when the note is no longer among the rows, for instance after the board has moved
    // to another section.
    int rowOf(qint64 id) const {
        for (int i = 0; i < int(cards_.size()); ++i)
            if (cards_[i]->id == id) return i;
        return -1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rows as tall as the sidebar's, so the two columns read alike.
        if (role == Qt::SizeHintRole) return QSize(0, 32);
        // Comes after the size hint, so the row with the empty text is as tall as a note's row;
        // the list is set to uniform item sizes and relies on that.
        if (cards_.empty()) return role == Qt::DisplayRole ? QVariant(emptyText_) : QVariant();
        if (!index.isValid() || index.row() >= int(cards_.size())) return {};
        const auto& card = cards_[index.row()];
        switch (role) {
            case Qt::DisplayRole:
                return textOf(*card);
            case Qt::UserRole:
                return card->id;
            case Qt::FontRole:
                // Pinned notes stand out by weight; the real cards show the pin.
                if (card->isPinned) {
                    QFont bold;
                    bold.setBold(true);
                    return bold;
                }
                return {};
            default:
                return {};
        }
    }

  private:
    // A title "Shopping" with the preview "milk, then eggs on a second line" split over two lines
    // shows the title, a dash and the first line. A blank title leaves the first line alone, and a
    // blank preview leaves the title alone. A masked note gives the same three dots whatever its
    // length, so nothing of its text reaches the view.
    QString textOf(const board::NoteSummary& card) const {
        if (card.isPrivate && !privateShown_) return QStringLiteral("•••");
        QString text = card.title.trimmed();
        // Trimmed before the cut, so that blank lines at the start of the preview do not count as
        // its first line.
        const QString body = card.preview.toString().trimmed().section(QLatin1Char('\n'), 0, 0);
        if (text.isEmpty()) return body;
        if (!body.isEmpty()) text += QStringLiteral(" — ") + body;
        return text;
    }

    std::vector<board::NoteSummaryPtr> cards_;
    bool privateShown_ = false;
    QString emptyText_;
};

// One row per note on show, pinned notes first; private notes stay masked while they are hidden.
class PlaceholderNoteList : public QListView {
  public:
    explicit PlaceholderNoteList(const HomeViewInputs& inputs, QWidget* parent)
        : QListView(parent), inputs_(inputs), rows_(new NoteRowsModel(this)) {
        setObjectName(QStringLiteral("board-grid"));
        setFrameShape(QFrame::NoFrame);
        // The rows keep clear of the pane's edges, as the toolbar above them does.
        setViewportMargins(8, 0, 8, 0);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setUniformItemSizes(true);
        // setModel creates the selection model, so the connection to selectionChanged below has to
        // come after it.
        setModel(rows_);
        follow(&inputs_.board, &BoardController::changed, this, [this] { sync(); });
        follow(&inputs_.board.selection(), &board::SelectionSet::changed, this, [this] { syncSelection(); });
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                runtime::guarded(runtime::area::mural.toString(), QStringLiteral("falha ao selecionar"),
                                 [this] { takeSelection(); }));
        sync();
    }

    const NoteRowsModel& rows() const { return *rows_; }

  protected:
    // Enter opens the current row, which need not be the selected one. Without a note there (no
    // current row, or the row with the empty text) the key goes on to QListView like the others.
    void keyPressEvent(QKeyEvent* event) override {
        const auto id = rows_->idAt(currentIndex().row());
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && id) {
            runtime::runGuarded(runtime::area::mural, u"falha ao abrir a nota", [&] {
                inputs_.board.focusNote(*id);
                // The callback is optional; the note has the focus by the time it is called.
                if (inputs_.board.onCardOpened) inputs_.board.onCardOpened(*id);
            });
            return;
        }
        QListView::keyPressEvent(event);
    }

  private:
    void sync() {
        const auto& app = l10n::AppLocalizations::of(this);
        std::vector<board::NoteSummaryPtr> cards = inputs_.board.pinnedCards();
        cards.insert(cards.end(), inputs_.board.otherCards().begin(), inputs_.board.otherCards().end());
        // A reload after every autosave must not move the list under the user: the scroll position and
        // the current row stay.
        const int scrolled = verticalScrollBar()->value();
        // Remembered as an id, not a row, because rows shift: note 9 at row 2 may come back at row
        // 0 once it is pinned. It must be read before the reset, which clears the current index.
        const auto current = rows_->idAt(currentIndex().row());
        // While this is set takeSelection does nothing, so the changes made here are not written
        // back to the board as the user's choice.
        syncing_ = true;
        rows_->reset(std::move(cards), inputs_.board.privateNotesShown(),
                     inputs_.board.section().isTrash() ? app.trash() : app.boardEmptyTitle());
        if (current)
            if (const int row = rows_->rowOf(*current); row >= 0)
                selectionModel()->setCurrentIndex(rows_->index(row), QItemSelectionModel::NoUpdate);
        // Comes after the current row is restored, because making a row current can scroll the
        // list to it.
        verticalScrollBar()->setValue(scrolled);
        syncing_ = false;
        // Called once the flag is down, because syncSelection raises and lowers the same flag;
        // called further up, it would end the protection too early.
        syncSelection();
    }

    // Carries the board's state to the view, the opposite way to takeSelection. A row is marked
    // when its note is in the selection set or is the focused note, so a single open note looks
    // selected although the set is empty.
    void syncSelection() {
        syncing_ = true;
        QItemSelection wanted;
        for (int row = 0; row < rows_->rowCount(); ++row) {
            const auto id = rows_->idAt(row);
            // The test of id comes first: for the row with the empty text and no focused note,
            // both sides of the last comparison would be empty and so equal.
            if (id && (inputs_.board.selection().isSelected(*id) || inputs_.board.focusedId() == id))
                wanted.select(rows_->index(row), rows_->index(row));
        }
        // Replaces the whole selection in one call, so rows that are no longer wanted are dropped
        // as well.
        selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
    }

    // Carries the user's choice to the board. One row becomes the focused note, with the selection
    // set emptied; two or more rows, say notes 3 and 7, become the set. With no rows the set
    // becomes empty.
    void takeSelection() {
        if (syncing_) return;
        board::SelectionSet::IdSet ids;
        for (const QModelIndex& index : selectionModel()->selectedRows())
            if (const auto id = rows_->idAt(index.row())) ids.insert(*id);
        if (ids.size() == 1) {
            const qint64 id = *ids.begin();
            // Clearing may notify syncSelection, which rewrites the view's selection. The id was
            // taken beforehand, so the focus still goes to the row the user picked.
            inputs_.board.selection().clear();
            inputs_.board.focusNote(id);
        } else {
            inputs_.board.selection().setSelection(ids, std::nullopt, std::nullopt);
        }
    }

    HomeViewInputs inputs_;
    NoteRowsModel* rows_;
    bool syncing_ = false;
};

class PlaceholderBoard : public PaneSurface {
  public:
    PlaceholderBoard(const HomeViewInputs& inputs, QWidget* leading, QWidget* parent)
        : PaneSurface(false, parent), inputs_(inputs) {
        setObjectName(QStringLiteral("board-view"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* toolbar = new QWidget(this);
        toolbar->setObjectName(QStringLiteral("board-toolbar"));
        toolbar->setFixedHeight(44);
        auto* row = new QHBoxLayout(toolbar);
        row->setContentsMargins(8, 0, 12, 0);
        row->setSpacing(8);
        // The leading widget is optional; the layout gives it the toolbar as its parent.
        if (leading) row->addWidget(leading);
        title_ = plainLabel(toolbar, QStringLiteral("board-title"));
        // The stretch gives the title the spare width, which keeps the search field at the far
        // end.
        row->addWidget(title_, 1);
        search_ = new varnholt::VhSearchField(toolbar);
        search_->setObjectName(QStringLiteral("board-search"));
        // Room for the longest hint ("Notizen durchsuchen") beside the caps of its shortcut.
        search_->setMinimumWidth(240);
        search_->setMaximumWidth(300);
        // The text goes to the controller alone; the list and the title follow when the board
        // reports a change.
        search_->setOnChanged(
            runtime::guarded(runtime::area::mural, u"falha ao buscar",
                             [this](const QString& text) { inputs_.board.setSearchQuery(text); }));
        row->addWidget(search_);
        column->addWidget(toolbar);
        list_ = new PlaceholderNoteList(inputs_, this);
        column->addWidget(list_, 1);
        brisquel::BqThemeHub::restyleOnChange(this, [this] { restyle(); });
        follow(&inputs_.board, &BoardController::changed, this, [this] { syncTitle(); });
        syncTitle();
    }

    QWidget* searchField() const { return search_->textField(); }
    QWidget* grid() const { return list_; }

  private:
    void restyle() {
        const auto& app = l10n::AppLocalizations::of(this);
        search_->setHintText(app.searchNotesPlaceholder());
        const auto style = brisquel::BqTypography::heading16(title_);
        title_->setFont(style.font);
        syncTitle();
    }
    void syncTitle() {
        const auto& app = l10n::AppLocalizations::of(this);
        const MuralSection& section = inputs_.board.section();
        // The board's name is also the fallback: when the section's tag is not in the tag list, as
        // after its deletion, no name matches and this title stays.
        QString title = app.board();
        if (section.isTrash()) title = app.trash();
        if (section.isTag())
            for (const auto& tag : inputs_.board.tagsByName())
                if (tag.id == section.tagId()) title = tag.name;
        title_->setText(title);
    }

    HomeViewInputs inputs_;
    QLabel* title_;
    varnholt::VhSearchField* search_;
    PlaceholderNoteList* list_;
};

// ---- editor ----

class PlaceholderEditor : public PaneSurface {
  public:
    PlaceholderEditor(const HomeViewInputs& inputs, int leadingInset, QWidget* parent)
        : PaneSurface(true, parent), inputs_(inputs) {
        setObjectName(QStringLiteral("note-editor"));
        stack_ = new QStackedLayout(this);
        empty_ = plainLabel(this, QStringLiteral("editor-empty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        // Added first, so it is page 0 and the fields are page 1; sync switches by these numbers.
        stack_->addWidget(empty_);
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        // The inset widens the left margin alone: an inset of 40 gives 56 on the left and 16 on
        // the other sides. The page with the empty text is not shifted.
        column->setContentsMargins(16 + leadingInset, 16, 16, 16);
        column->setSpacing(8);
        title_ = new QLineEdit(page);
        title_->setObjectName(QStringLiteral("editor-title"));
        title_->setFrame(false);
        content_ = new QTextEdit(page);
        content_->setObjectName(QStringLiteral("editor-content"));
        // The controller is given plain text, so formatting pasted into the field would be lost
        // anyway; this keeps it from showing.
        content_->setAcceptRichText(false);
        content_->setFrameShape(QFrame::NoFrame);
        column->addWidget(title_);
        column->addWidget(content_, 1);
        stack_->addWidget(page);
        // What the user types goes into the controller, which saves it by itself.
        connect(title_, &QLineEdit::textEdited, this,
                runtime::guarded(runtime::area::editor.toString(), QStringLiteral("falha ao editar"),
                                 [this](const QString& text) { inputs_.editor.titleText().setText(text); }));
        // textChanged also fires when sync fills the field, hence the check of the flag. The title
        // needs none, because textEdited is not sent for setText.
        connect(content_, &QTextEdit::textChanged, this,
                runtime::guarded(runtime::area::editor.toString(), QStringLiteral("falha ao editar"), [this] {
                    if (!syncing_) inputs_.editor.contentText().setText(content_->toPlainText());
                }));
        title_->installEventFilter(this);
        content_->installEventFilter(this);
        brisquel::BqThemeHub::restyleOnChange(this, [this] { restyle(); });
        follow(&inputs_.editor, &NoteEditorController::changed, this, [this] { sync(); });
        sync();
    }

    QWidget* titleField() const { return title_; }
    QWidget* contentField() const { return content_; }

  protected:
    // Sees the events of both fields before they do. A gained focus is passed on to the controller
    // and the event goes its normal way.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            inputs_.editor.fieldFocused(watched == title_ ? board::EditorField::title
                                                          : board::EditorField::content);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            runtime::runGuarded(runtime::area::editor, u"falha ao sair do editor", [this] {
                if (inputs_.leaveEditor) inputs_.leaveEditor();
            });
            // Escape ends here even when there is no leaveEditor callback, so the fields never
            // handle it themselves.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    void restyle() {
        const auto& app = l10n::AppLocalizations::of(this);
        title_->setPlaceholderText(app.titlePlaceholder());
        title_->setFont(brisquel::BqTypography::heading18(title_).font);
        content_->setFont(brisquel::BqTypography::regular16(content_).font);
        empty_->setFont(brisquel::BqTypography::muted16(empty_).font);
        // Needed after the fonts above: they put the content back to its unscaled size, and sync
        // applies the text scale again.
        sync();
    }
    void sync() {
        const auto& app = l10n::AppLocalizations::of(this);
        const NoteEditorStatus status = inputs_.editor.status();
        const bool editable = status == NoteEditorStatus::ready;
        // Statuses other than none and ready show page 0 without text, so the hint does not appear
        // while a note is on its way.
        empty_->setText(status == NoteEditorStatus::none ? app.editorEmptyTitle() : QString());
        stack_->setCurrentIndex(editable ? 1 : 0);
        const double scale = inputs_.editor.textScale();
        QFont font = brisquel::BqTypography::regular16(content_).font;
        // A scale of 1.25 gives 20 pixels. The lower bound of 1 is there because QFont does not
        // accept a pixel size of 0.
        font.setPixelSize(std::max(1, int(std::lround(16 * scale))));
        if (content_->font() != font) content_->setFont(font);
        if (!editable) return;
        // Text is taken from the controller only for another note or a new generation. Changes
        // that come back from the user's own typing leave both as they were and so do not touch
        // the fields.
        if (shownGeneration_ != inputs_.editor.textGeneration() || shownNote_ != inputs_.editor.noteId()) {
            shownGeneration_ = inputs_.editor.textGeneration();
            shownNote_ = inputs_.editor.noteId();
            // setPlainText fires textChanged; without the flag the controller's own text would be
            // sent back to it as an edit.
            syncing_ = true;
            if (title_->text() != inputs_.editor.titleText().text())
                title_->setText(inputs_.editor.titleText().text());
            // Compared first because setPlainText moves the cursor to the start and clears the
            // undo history, even when the text is the same.
            if (content_->toPlainText() != inputs_.editor.contentText().text())
                content_->setPlainText(inputs_.editor.contentText().text());
            syncing_ = false;
        }
        // Acts once per new value. It stands after the early return, so a request made before the
        // note is ready is not used up and is met by the first sync that finds it ready.
        if (focusRequest_ != inputs_.editor.focusRequest()) {
            focusRequest_ = inputs_.editor.focusRequest();
            content_->setFocus(Qt::OtherFocusReason);
        }
    }

    HomeViewInputs inputs_;
    QStackedLayout* stack_;
    QLabel* empty_;
    QLineEdit* title_;
    QTextEdit* content_;
    // With shownNote_ empty as well, the first note with an id counts as new whatever its
    // generation.
    int shownGeneration_ = -1;
    std::optional<qint64> shownNote_;
    int focusRequest_ = 0;
    bool syncing_ = false;
};

// Keeps no count of its own: it reads the number from the selection set again on each change, and
// after a restyle.
class PlaceholderSummary : public PaneSurface {
  public:
    PlaceholderSummary(const HomeViewInputs& inputs, QWidget* parent)
        : PaneSurface(true, parent), inputs_(inputs) {
        setObjectName(QStringLiteral("selection-summary"));
        auto* column = new QVBoxLayout(this);
        label_ = plainLabel(this, QStringLiteral("selection-summary-count"));
        label_->setAlignment(Qt::AlignCenter);
        column->addWidget(label_);
        follow(&inputs_.board.selection(), &board::SelectionSet::changed, this, [this] { sync(); });
        brisquel::BqThemeHub::restyleOnChange(this, [this] {
            label_->setFont(brisquel::BqTypography::heading16(label_).font);
            sync();
        });
    }

  private:
    void sync() {
        label_->setText(l10n::AppLocalizations::of(this).notesSelected(inputs_.board.selection().count()));
    }
    HomeViewInputs inputs_;
    QLabel* label_;
};

// Keeps no state. The widgets belong to the parent they are given, as usual in Qt, so the caller
// deletes nothing. For the board and the editor the inner fields are returned beside the pane, so
// that the caller can reach them without knowing the classes here.
class PlaceholderHomeViews final : public HomeViews {
  public:
    QWidget* createSidebar(const HomeViewInputs& inputs, QWidget* parent) override {
        return new PlaceholderSidebar(inputs, parent);
    }
    HomeBoardView createBoard(const HomeViewInputs& inputs, QWidget* leading, QWidget* parent) override {
        auto* board = new PlaceholderBoard(inputs, leading, parent);
        return HomeBoardView{board, board->searchField(), board->grid()};
    }
    // The unnamed flag is ignored; these views look the same for both of its values.
    HomeEditorView createEditor(const HomeViewInputs& inputs, bool, int leadingInset,
                                QWidget* parent) override {
        auto* editor = new PlaceholderEditor(inputs, leadingInset, parent);
        return HomeEditorView{editor, editor->titleField(), editor->contentField()};
    }
    QWidget* createSelectionSummary(const HomeViewInputs& inputs, QWidget* parent) override {
        return new PlaceholderSummary(inputs, parent);
    }
};

}  // namespace

std::unique_ptr<HomeViews> makePlaceholderHomeViews() {
    return std::make_unique<PlaceholderHomeViews>();
}

}  // namespace pebbla::shell
