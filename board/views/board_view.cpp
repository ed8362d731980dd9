/*
 * Puts together the board pane, with a toolbar, a notice line, a stack of content pages and a
 * status strip, and keeps it in step with the board controller. Input goes out to the controller
 * or the command port, and their change signals lead back to sync, which builds a toolbar model
 * and a content model and applies them to the widgets. A change of the command port refreshes the
 * toolbar alone, while board changes, resizes and language changes refresh both parts. The pane's
 * width feeds the toolbar model and the content area's height feeds the content model.
 */
#include "board/views/board_view.h"

#include "board/views/board_grid_view.h"
#include "board/views/board_panels.h"
#include "board/views/view_parts.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "platform/runtime/boundary.h"
#include "shell/input_areas.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using brisquel::BqPalette;
using varnholt::VhKeyActivator;
using varnholt::VhPlatformShortcut;

namespace {

// A plain pane in the palette's background, following theme changes.
void paintBackground(QWidget* widget) {
    brisquel::BqThemeHub::restyleOnChange(widget, [widget] {
        QPalette p = widget->palette();
        p.setColor(QPalette::Window, BqPalette::of(widget).background.toQColor());
        // A plain QWidget does not paint its palette's Window colour unless auto-fill is on.
        widget->setAutoFillBackground(true);
        widget->setPalette(p);
    });
}

}  // namespace

BoardView::BoardView(BoardViewInputs inputs, QWidget* parent)
    : QWidget(parent), board_(inputs.board), commands_(inputs.commands), newNote_(std::move(inputs.newNote)) {
    setObjectName(QStringLiteral("mural"));
    paintBackground(this);
    const auto& app = l10n::AppLocalizations::of(this);

    // ---- toolbar ----
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("mural-toolbar"));
    toolbar_->setFixedHeight(44);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setSpacing(4);
    // Adding an item to the layout makes the toolbar its parent, so the caller hands these widgets
    // over.
    for (QWidget* item : inputs.leadingItems) bar->addWidget(item);
    if (!inputs.leadingItems.empty()) bar->addSpacing(4);
    title_ = new ElidedLine(
        QString(), [](const QWidget* w) { return Ty::strong14(w); }, toolbar_);
    title_->setObjectName(QStringLiteral("mural-title"));
    // Presses on the title fall through to the toolbar, the widget the drag area is attached to.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title asks for no width of its own: it gets what the other items leave, so a long title
    // cannot push them out.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(title_, 1);
    searchText_ = new varnholt::VhTextController(this);
    search_ = new varnholt::VhSearchField(toolbar_);
    search_->setObjectName(QStringLiteral("mural-search"));
    search_->setController(searchText_);
    search_->setHintText(app.searchNotesPlaceholder());
    search_->setShortcut(VhPlatformShortcut::make(Qt::Key_F));
    // The board's answer to a new query comes back through syncToolbar, which writes to the field
    // only when the two texts differ. That ends the round trip and leaves the field alone while
    // they agree.
    search_->setOnChanged([this](const QString& text) { board_.setSearchQuery(text); });
    // Key presses go to the inner line edit and not to search_, so the filter has to sit there.
    search_->textField()->lineEdit()->installEventFilter(this);
    bar->addWidget(search_);
    // The button callbacks hold this guarded pointer, so one that runs after the view is gone does
    // nothing.
    QPointer<BoardView> self(this);
    reveal_ = new varnholt::VhIconButton(brisquel::BqIcons::eyeOpen, app.showPrivateNotes(), [self] {
        if (self) self->commands_.toggleShowPrivateNotes(self);
    });
    reveal_->setObjectName(QStringLiteral("mural-reveal"));
    reveal_->setShortcut(
        VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_L, .control = true, .meta = true},
                           VhKeyActivator{.key = Qt::Key_L, .control = true, .shift = true}});
    bar->addWidget(reveal_);
    newNoteButton_ = new varnholt::VhIconButton(brisquel::BqIcons::plus, app.newNote(), [self] {
        if (self && self->newNote_) self->newNote_();
    });
    newNoteButton_->setObjectName(QStringLiteral("mural-new-note"));
    newNoteButton_->setShortcut(VhPlatformShortcut::make(Qt::Key_N));
    bar->addWidget(newNoteButton_);
    const VhPlatformShortcut emptyTrashKeys{
        VhKeyActivator{.key = Qt::Key_Backspace, .shift = true, .meta = true},
        VhKeyActivator{.key = Qt::Key_Delete, .control = true, .shift = true}};
    // Created without an action; syncToolbar supplies it to both forms, or an empty one while the
    // section's action is disabled.
    emptyTrashIcon_ =
        new varnholt::VhIconButton(brisquel::BqIcons::trashCan, app.emptyTrashEllipsis(), nullptr);
    emptyTrashIcon_->setObjectName(QStringLiteral("mural-empty-trash"));
    emptyTrashIcon_->setShortcut(emptyTrashKeys);
    bar->addWidget(emptyTrashIcon_);
    emptyTrashText_ =
        new varnholt::VhButton(app.emptyTrashEllipsis(), nullptr, varnholt::VhButtonKind::secondary);
    // Both forms carry the same object name. At most one is visible at a time, so a lookup by name
    // has to check visibility too.
    emptyTrashText_->setObjectName(QStringLiteral("mural-empty-trash"));
    bar->addWidget(emptyTrashText_);
    if (inputs.window) dragArea_ = new shell::TitleBarDragArea(toolbar_, *inputs.window);

    // ---- content ----
    notice_ = themedLabel(
        app.searchSkipsHiddenPrivateNotes(), this,
        [](const QWidget* w) { return Ty::style(w, 12, 400, BqPalette::of(w).mutedText); }, true);
    notice_->setObjectName(QStringLiteral("mural-private-notice"));
    notice_->setContentsMargins(16, 8, 16, 0);
    content_ = new QWidget(this);
    stack_ = new QStackedLayout(content_);
    loadingHost_ = new QWidget(content_);
    auto* loadingColumn = new QVBoxLayout(loadingHost_);
    loadingColumn->setContentsMargins(16, 16, 16, 16);
    // The first page added to a QStackedLayout becomes the current one, so the loading page is in
    // front until syncContent chooses.
    stack_->addWidget(loadingHost_);
    grid_ = new BoardGridView(board_, commands_, inputs.clock, content_);
    stack_->addWidget(grid_);
    emptyHost_ = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(emptyHost_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHost_);
    emptyBoard_ = new EmptyBoardPanel(
        [self] {
            if (self && self->newNote_) self->newNote_();
        },
        content_);
    // Starts signed out with no sign-in offered, until setAccount is called with a callback.
    emptyBoard_->setAccount(false, nullptr);
    stack_->addWidget(emptyBoard_);
    // The strip connects itself to the board and the command port, so sync does not need to
    // refresh it.
    status_ = new BoardStatusStrip(board_, commands_, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(notice_);
    // The content area alone stretches, so it gives up height whenever the notice line is shown.
    column->addWidget(content_, 1);
    column->addWidget(status_);

    connect(&board_, &BoardController::changed, this,
            runtime::guarded(runtime::area::mural, u"atualizar o painel do mural", [this] { sync(); }));
    // The content page is built without the command port, so refreshing the toolbar is enough
    // here.
    connect(&commands_, &NoteCommandPort::changed, this,
            runtime::guarded(runtime::area::mural, u"atualizar a barra do mural", [this] { syncToolbar(); }));
    // Texts set once in the constructor have to be set again here, so a new fixed text needs a
    // line in both places. Texts that come from the models follow through the sync at the end.
    l10n::retranslateOnChange(this, [this] {
        const auto& texts = l10n::AppLocalizations::of(this);
        search_->setHintText(texts.searchNotesPlaceholder());
        newNoteButton_->setTooltip(texts.newNote());
        emptyTrashIcon_->setTooltip(texts.emptyTrashEllipsis());
        emptyTrashText_->setLabel(texts.emptyTrashEllipsis());
        notice_->setText(texts.searchSkipsHiddenPrivateNotes());
        sync();
    });
}

BoardView::~BoardView() = default;

void BoardView::setAccount(bool signedIn, std::function<void()> signIn) {
    // The panel needs the callback for its button, while the strip needs only the flag.
    emptyBoard_->setAccount(signedIn, std::move(signIn));
    status_->setSignedIn(signedIn);
}

void BoardView::setFirstDownload(bool running) {
    // Call setAccount first when a download is running: the empty panel discards the flag while
    // signed out, although the strip remembers it.
    emptyBoard_->setFirstDownload(running);
    status_->setFirstDownload(running);
}

void BoardView::setOnPrivateCardOpened(std::function<void(qint64)> callback) {
    grid_->onPrivateCardOpened = std::move(callback);
}

QWidget* BoardView::boardFocusNode() const {
    // The keyboard focus lives in the grid's canvas, not in this pane or in the grid widget around
    // it.
    return grid_->canvas();
}

void BoardView::focusBoard() {
    grid_->canvas()->setFocus(Qt::OtherFocusReason);
}

void BoardView::sync() {
    syncToolbar();
    syncContent();
}

void BoardView::syncToolbar() {
    // A width of 0 means the pane has no size yet, and the model is then built without a width
    // rather than for a pane of no width.
    const std::optional<double> paneWidth = width() > 0 ? std::optional<double>(width()) : std::nullopt;
    toolbarModel_ = buildBoardToolbar(board_, paneWidth, l10n::AppLocalizations::of(this));
    title_->setText(toolbarModel_.title);
    search_->setFixedWidth(int(toolbarModel_.searchWidth));
    // The field follows the controller (a command may have cleared the search).
    if (searchText_->text() != board_.searchText()) searchText_->setText(board_.searchText());

    reveal_->setVisible(toolbarModel_.revealShown);
    reveal_->setTooltip(toolbarModel_.revealLabel);
    reveal_->setIcon(toolbarModel_.revealPressed ? brisquel::BqIcons::eyeCross : brisquel::BqIcons::eyeOpen);
    reveal_->setSelected(toolbarModel_.revealPressed);

    const SectionActionKind kind = toolbarModel_.sectionAction;
    // The three tests compare the same value, so at most one of these buttons is visible, and a
    // kind matching none of them hides all three.
    newNoteButton_->setVisible(kind == SectionActionKind::newNote);
    emptyTrashIcon_->setVisible(kind == SectionActionKind::emptyTrashIcon);
    emptyTrashText_->setVisible(kind == SectionActionKind::emptyTrashText);
    QPointer<BoardView> self(this);
    // Left empty while the action is disabled. It is handed to both buttons on every pass, so an
    // action from an earlier state does not linger.
    std::function<void()> emptyTrash;
    if (toolbarModel_.sectionActionEnabled) {
        emptyTrash = [self] {
            if (self) self->commands_.emptyTrash(self);
        };
    }
    emptyTrashIcon_->setAction(emptyTrash);
    emptyTrashText_->setAction(emptyTrash);
}

void BoardView::syncContent() {
    // Before the first layout the height is 0, and 600 px stands in so that the model has a usable
    // height. The resize that follows runs this again with the real one.
    const int available = content_->height() > 0 ? content_->height() : 600;
    contentModel_ = buildBoardContent(board_, available, l10n::AppLocalizations::of(this));
    notice_->setVisible(contentModel_.notice.has_value());
    switch (contentModel_.kind) {
        case BoardContentKind::loading: {
            // Rebuilt only when missing or when the row count changes, because a new list on every
            // sync would start its animation over.
            if (!skeleton_ || skeletonRows_ != contentModel_.placeholderRows) {
                delete skeleton_;
                skeletonRows_ = contentModel_.placeholderRows;
                // Whether the list animates is decided here at creation, so a changed motion
                // setting shows only in the next list built.
                skeleton_ = new varnholt::VhSkeletonList(skeletonRows_, 120,
                                                         !brisquel::animationsDisabled(this), loadingHost_);
                skeleton_->setObjectName(QStringLiteral("mural-loading"));
                static_cast<QVBoxLayout*>(loadingHost_->layout())->addWidget(skeleton_);
                static_cast<QVBoxLayout*>(loadingHost_->layout())->addStretch(1);
            }
            stack_->setCurrentWidget(loadingHost_);
            break;
        }
        case BoardContentKind::grid:
            stack_->setCurrentWidget(grid_);
            break;
        case BoardContentKind::emptyBoard:
            stack_->setCurrentWidget(emptyBoard_);
            break;
        case BoardContentKind::nothingFound:
        case BoardContentKind::emptyTrash:
        case BoardContentKind::emptyTag:
            // These three kinds share one page, which is filled before it is brought to the front
            // so that the previous message does not show.
            showEmptyState(contentModel_);
            stack_->setCurrentWidget(emptyHost_);
            break;
    }
    if (contentModel_.kind != BoardContentKind::loading && skeleton_) {
        // The first load is over: the placeholder and its animation go.
        clearLayout(loadingHost_);
        // The list went with the cleared layout, so the pointer is reset; otherwise a later
        // loading state would use or delete a widget that is gone.
        skeleton_ = nullptr;
    }
}

void BoardView::showEmptyState(const BoardContentModel& model) {
    // shownEmpty_ is kept while other pages are in front, so coming back to an equal model reuses
    // the existing view.
    if (shownEmpty_ && *shownEmpty_ == model) return;
    shownEmpty_ = model;
    clearLayout(emptyHost_);
    std::vector<QWidget*> buttons;
    QPointer<BoardView> self(this);
    for (const EmptyStateButton& button : model.buttons) {
        buttons.push_back(keyedButton(
            button.label, button.key,
            button.primary ? varnholt::VhButtonKind::primary : varnholt::VhButtonKind::secondary, [self] {
                // Every button of these states clears the search, whatever its key says.
                if (self) self->clearSearch();
            }));
    }
    auto* view =
        new varnholt::EmptyStateView(model.title, model.message, iconOf(model.icon), buttons, emptyHost_);
    view->setObjectName(QStringLiteral("mural-empty"));
    emptyHost_->layout()->addWidget(view);
}

// Shared by the Escape key and the buttons of the empty states. The query is reset explicitly, so
// the result does not depend on the field reporting its own change. Focus comes last, because the
// board's change can first bring the grid page back to the front.
void BoardView::clearSearch() {
    varnholt::clearTextField(*searchText_);
    board_.setSearchQuery(QString());
    focusBoard();
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both models take a measurement, so a new size can change the search field's width and the
    // number of placeholder rows.
    runtime::runGuarded(runtime::area::mural, u"medir o painel do mural", [this] { sync(); });
}

// The constructor installs this filter once search_ and searchText_ exist, as the Escape test
// reads both. With an empty field the test fails and Escape goes on to the field as usual.
bool BoardView::eventFilter(QObject* watched, QEvent* event) {
    // Before the field's own Escape handling: clearing from the board also hands the focus back to it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched == search_->textField()->lineEdit() && !searchText_->text().isEmpty()) {
        runtime::runGuarded(runtime::area::mural, u"limpar a busca", [this] { clearSearch(); });
        // Returning true keeps the key from the line edit, and an accepted key press is not passed
        // on to the parent widgets.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pebbla::board
