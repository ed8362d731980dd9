/*
 * Shows the open note as one of five stacked faces (nothing open, loading, failed, masked,
 * editing) and carries what is typed back to the editor controller. A change signal from the
 * controller runs sync(), which picks the face and, for the editing face, refreshes colours,
 * texts, buttons, banners, tags and footer. Typing goes the other way, through titleEdited() and
 * contentEdited() into the controller's texts, while note commands leave through the command port.
 * The shared flag syncing_ keeps the two directions apart, so text written by the view is not
 * taken for typing. Remembered values, such as the applied colour and the shown tags, let sync()
 * run often without rebuilding, and resetting one forces that part to be redone. The faces must be
 * built before the first sync().
 */
#include "board/views/note_editor_view.h"

#include "board/actions/note_actions.h"
#include "board/views/note_card_painter.h"
#include "board/views/view_parts.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_chip.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "shell/clipboard_service.h"
#include "shell/input_areas.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <typeinfo>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using brisquel::BqColor;
using brisquel::BqIcons;
using brisquel::BqPalette;
using varnholt::VhKeyActivator;
using varnholt::VhPlatformShortcut;

namespace {

// The widest the text column gets, in pixels. The tag row and the text field also report it as
// their preferred width.
constexpr int kColumnWidth = 680;

// The colour is passed as a function of the widget and asked for again at each restyle, so it
// follows the palette in force at that widget instead of one captured when the face was built.
void fillBackground(QWidget* widget, std::function<BqColor(const QWidget*)> colourOf) {
    brisquel::BqThemeHub::restyleOnChange(widget, [widget, colourOf = std::move(colourOf)] {
        QPalette p = widget->palette();
        p.setColor(QPalette::Window, colourOf(widget).toQColor());
        p.setColor(QPalette::Base, colourOf(widget).toQColor());
        widget->setAutoFillBackground(true);
        widget->setPalette(p);
    });
}

// The text fields take the note palette: the text colour, the hint in the secondary colour, no frame.
void styleField(QWidget* field, const BqPalette& palette, const BqColor& secondary) {
    QPalette p = field->palette();
    // The field paints no ground of its own, so the note's colour behind it shows through.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, palette.text.toQColor());
    p.setColor(QPalette::PlaceholderText, secondary.toQColor());
    p.setColor(QPalette::Highlight, palette.accent.withAlpha(0.35).toQColor());
    // Selected text keeps the normal text colour because the highlight under it is just 35 percent
    // opaque.
    p.setColor(QPalette::HighlightedText, palette.text.toQColor());
    field->setPalette(p);
}

// Tag chips in lines that wrap, like words.
class WrapRow : public QWidget {
  public:
    explicit WrapRow(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Takes the widgets over as children but does not delete the previous ones. The caller must
    // dispose of those first, as syncTags() does with the old chips.
    void setItems(std::vector<QWidget*> items) {
        items_ = std::move(items);
        for (QWidget* item : items_) {
            item->setParent(this);
            // Changing the parent hides a widget in Qt, so it has to be shown again.
            item->show();
        }
        updateGeometry();
        // Placed at once, because a resize event comes only when the row's size changes, and new
        // chips may fit the old size.
        arrange(width());
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same walk that places the items, so the height asked of the layout and the
    // height used cannot drift apart.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {kColumnWidth, heightForWidth(kColumnWidth)}; }
    // The minimum height follows the current width, which keeps the layout from squeezing out the
    // lower lines. The lower bound of 1 covers a row that has no width yet.
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(1, width()))}; }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width()); }

  private:
    void arrange(int width) { place(width, true); }
    // Walks the items left to right and returns the total height; `move` says whether they are
    // placed too. With width 200 and chips 90, 80 and 60 wide and 24 high, the first two sit at x
    // 0 and 96. The third would end at 182 + 60 = 242, so it starts a line at y 30, and the result
    // is 30 + 24 = 54.
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* item : items_) {
            const QSize size = item->sizeHint();
            // The test for x > 0 keeps an item wider than the whole row on the line it is on,
            // instead of leaving an empty line above it. Its width is then cut to the row's width
            // when it is placed.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + kGap;
                line = 0;
            }
            if (move)
                item->setGeometry(QRect(QPoint(x, y), QSize(std::min(size.width(), width), size.height())));
            x += size.width() + kGap;
            line = std::max(line, size.height());
        }
        return items_.empty() ? 0 : y + line;
    }
    static constexpr int kGap = 6;
    std::vector<QWidget*> items_;
};

// A text field that grows with its text inside the body's scroll area instead of scrolling by itself.
class GrowingTextEdit : public QTextEdit {
  public:
    explicit GrowingTextEdit(QWidget* parent) : QTextEdit(parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        // Each line gained or lost changes the document's height, and the layout has to be told
        // before it asks for the size hint again.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }
    QSize sizeHint() const override {
        const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
        // At least 160 pixels high, so a short or empty note still offers a field to click in.
        // Without a frame, text 90.4 high gives 91 and so 160, while text 400.2 high gives 401.
        return {kColumnWidth, std::max(height, 160)};
    }
    // The minimum height equals the wanted height. The layout therefore cannot shrink the field
    // below its text, and the surrounding scroll area does the scrolling.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // The wrap width decides how many lines the text takes, so it is set before the layout is
        // asked to measure the field again.
        document()->setTextWidth(viewport()->width());
        updateGeometry();
    }
};

// Gives the dynamic type's name and leaves out the exception's message. The pointer must hold an
// exception, since rethrowing an empty one is undefined; copyText() calls it only after a failure
// was caught.
QString typeNameOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

}  // namespace

NoteEditorView::NoteEditorView(NoteEditorViewInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
    setObjectName(QStringLiteral("editor"));
    fillBackground(this, [](const QWidget* w) { return BqPalette::of(w).background; });
    // The stack has to exist before buildFaces(), which adds the faces to it and asks it for the
    // current one.
    faces_ = new QStackedLayout(this);
    faces_->setContentsMargins(0, 0, 0, 0);
    buildFaces();
    // An old focus request must not be replayed when the view comes back.
    lastFocusRequest_ = in_.editor.focusRequest();
    connect(&in_.editor, &NoteEditorController::changed, this,
            runtime::guarded(runtime::area::editor, u"atualizar o editor", [this] { sync(); }));
    // The board's changes refresh just the tag row. The rest of the view depends on the editor
    // controller and waits for its signal.
    connect(&in_.board, &BoardController::changed, this,
            runtime::guarded(runtime::area::editor, u"etiquetas do editor", [this] { syncTags(); }));
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        // applyNoteColours() compares only the note's colour and the brightness. A new palette
        // with the same brightness would pass unnoticed if the remembered colour were kept.
        appliedColour_.reset();
        appliedScale_ = 0;
        sync();
    });
    sync();
}

void NoteEditorView::retranslate() {
    const auto& app = l10n::AppLocalizations::of(this);
    // Done first, so that the sync() at the end finds the new faces in place and can colour the
    // masked one.
    buildTextFaces();
    // The editing face keeps what is typed, the cursor and the undo history: only its texts change.
    editorFace_->setAccessibleName(app.openNoteLabel());
    colourButton_->setTooltip(app.colorLabel());
    tagsButton_->setTooltip(app.tags());
    dictateButton_->setTooltip(app.dictateAction());
    moreButton_->setTooltip(app.moreActions());
    title_->setAccessibleName(app.noteTitleLabel());
    title_->setPlaceholderText(app.titlePlaceholder());
    content_->setAccessibleName(app.noteTextLabel());
    content_->setPlaceholderText(app.writeHere());
    if (auto* retry = qobject_cast<varnholt::VhButton*>(footerRetry_)) retry->setLabel(app.editorTryAgain());
    // The chips carry translated labels too, and equal tags would otherwise keep the old row.
    shownTags_.reset();
    // The masked face is a new widget without the note's theme. Forgetting the applied colour
    // makes applyNoteColours() set it again although the note's colour is the same.
    appliedColour_.reset();
    sync();
}

NoteEditorView::~NoteEditorView() = default;

QWidget* NoteEditorView::currentFace() const {
    return faces_->currentWidget();
}

void NoteEditorView::showFace(QWidget* face) {
    if (faces_->currentWidget() != face) faces_->setCurrentWidget(face);
}

void NoteEditorView::buildFaces() {
    buildTextFaces();
    // This face has no text, so a change of language does not need to rebuild it.
    loadingFace_ = new QWidget(this);
    loadingFace_->setObjectName(QStringLiteral("editor-loading"));
    fillBackground(loadingFace_, [](const QWidget* w) { return BqPalette::of(w).background; });
    faces_->addWidget(loadingFace_);

    buildEditorFace();
    faces_->addWidget(editorFace_);
}

// The faces that hold nothing the user typed (nothing open, failed, masked): built in the current
// language, and built again in a new one in place of the old ones, keeping the face on show and the
// keyboard focus in it.
void NoteEditorView::buildTextFaces() {
    const auto& app = l10n::AppLocalizations::of(this);
    // The button actions hold this guarded pointer and test it, so an action that runs after the
    // view is gone does nothing.
    QPointer<NoteEditorView> self(this);
    // The old faces are noted before the members are overwritten below. A null entry, as on the
    // first build, is skipped in the closing loop.
    const std::array<QWidget*, 3> old{emptyFace_, failedFace_, maskedFace_};
    QWidget* shown = faces_->currentWidget();
    // The focused button is about to be deleted, so its object name is kept instead. The matching
    // button in the new face carries the same name.
    QString focusedKey;
    if (QWidget* focused = QApplication::focusWidget())
        for (QWidget* face : old)
            if (face && face->isAncestorOf(focused)) focusedKey = focused->objectName();

    // Nothing open.
    auto* newNote = keyedButton(app.newNote(), in_.newNoteKey, varnholt::VhButtonKind::secondary, [self] {
        if (self && self->in_.newNote) self->in_.newNote();
    });
    emptyFace_ = new varnholt::EmptyStateView(app.editorEmptyTitle(), app.editorEmptyHint(), BqIcons::notes,
                                              {newNote}, this);
    emptyFace_->setObjectName(QStringLiteral("editor-empty"));
    faces_->addWidget(emptyFace_);

    auto* retry = keyedButton(
        app.editorTryAgain(), QStringLiteral("editor-retry"), varnholt::VhButtonKind::primary, [self] {
            if (self)
                runtime::startDetached(runtime::area::editor, u"tentar de novo", self->in_.editor.retry());
        });
    failedFace_ = new varnholt::EmptyStateView(app.couldNotOpenNote(), app.noteNothingChangedTryAgain(),
                                               BqIcons::warning, {retry}, this);
    failedFace_->setObjectName(QStringLiteral("editor-failed"));
    faces_->addWidget(failedFace_);

    // Masked: on the note's colours, the lock, the title, the hint and Show.
    maskedFace_ = new QWidget(this);
    maskedFace_->setObjectName(QStringLiteral("editor-mask"));
    // Uses the card colour, not the background as the empty and loading faces do:
    // applyNoteColours() puts the note's shade into the card colour of this face and the editing
    // face.
    fillBackground(maskedFace_, [](const QWidget* w) { return BqPalette::of(w).card; });
    {
        auto* column = new QVBoxLayout(maskedFace_);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(8);
        column->addStretch(1);
        auto* lock = new IconMark(BqIcons::lock, 28, maskedFace_);
        column->addWidget(lock, 0, Qt::AlignHCenter);
        auto* title = themedLabel(
            app.privateNote(), maskedFace_, [](const QWidget* w) { return Ty::title20(w); }, true);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto* hint = themedLabel(
            app.maskedNoteHint(), maskedFace_,
            [](const QWidget* w) {
                const BqPalette p = BqPalette::of(w);
                return Ty::style(w, 14, 400, p.mutedText);
            },
            true);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        auto* show = keyedButton(app.showAction(), QStringLiteral("editor-unmask"),
                                 varnholt::VhButtonKind::secondary, [self] {
                                     if (!self) return;
                                     // The id is read at the click, not when the face is built,
                                     // because this face is kept while different notes are opened.
                                     const auto id = self->in_.editor.noteId();
                                     if (id && self->in_.openPrivateNote) self->in_.openPrivateNote(*id);
                                 });
        show->setIcon(BqIcons::eyeOpen);
        show->setSemanticLabel(app.maskedNoteShowAction());
        column->addSpacing(8);
        column->addWidget(show, 0, Qt::AlignHCenter);
        column->addStretch(1);
        maskedBody_ = maskedFace_;
    }
    faces_->addWidget(maskedFace_);

    const std::array<QWidget*, 3> now{emptyFace_, failedFace_, maskedFace_};
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!old[i]) continue;
        // The new face is made current while the old one is still in the stack. Removing the
        // current face first would let the stack pick some other one to show.
        if (old[i] == shown) faces_->setCurrentWidget(now[i]);
        faces_->removeWidget(old[i]);
        old[i]->hide();
        // Deletion waits for the event loop, so a handler still running in one of the old buttons
        // does not lose its object midway.
        old[i]->deleteLater();
        if (!focusedKey.isEmpty())
            if (auto* again = now[i]->findChild<QWidget*>(focusedKey)) again->setFocus(Qt::OtherFocusReason);
    }
}

// Runs once per view. A new language only replaces labels here, while the text faces are built
// anew.
void NoteEditorView::buildEditorFace() {
    const auto& app = l10n::AppLocalizations::of(this);
    QPointer<NoteEditorView> self(this);
    editorFace_ = new QWidget(this);
    editorFace_->setObjectName(QStringLiteral("editor-face"));
    editorFace_->setAccessibleName(app.openNoteLabel());
    fillBackground(editorFace_, [](const QWidget* w) { return BqPalette::of(w).card; });
    auto* column = new QVBoxLayout(editorFace_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // ---- toolbar ----
    toolbar_ = new QWidget(editorFace_);
    toolbar_->setObjectName(QStringLiteral("editor-toolbar"));
    toolbar_->setFixedHeight(44);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setSpacing(2);
    if (in_.leadingInset > 0) bar->addSpacing(in_.leadingInset);
    // Makes a toolbar button and keeps a second copy of its action in readyActions_.
    // syncEditorFace() takes the action away while the note cannot be edited and puts it back from
    // that copy.
    auto button = [&](BqIcons icon, const QString& key, const QString& tooltip,
                      std::function<void()> action) {
        auto* b = new varnholt::VhIconButton(icon, tooltip, action, 28, toolbar_);
        b->setObjectName(key);
        readyActions_.emplace_back(b, std::move(action));
        bar->addWidget(b);
        return b;
    };
    colourButton_ = button(BqIcons::palette, QStringLiteral("editor-color"), app.colorLabel(), [self] {
        if (self) self->runOnNote(NoteCommand::changeColour);
    });
    tagsButton_ = button(BqIcons::tags, QStringLiteral("editor-tags"), app.tags(), [self] {
        // The member is read at the click. It could not be captured here, since it is assigned
        // only after this call returns.
        if (self) self->openTagsPopover(self->tagsButton_);
    });
    pinButton_ = button(BqIcons::pin, QStringLiteral("editor-pin"), app.pin(), [self] {
        if (self) self->runOnNote(NoteCommand::togglePin);
    });
    pinButton_->setShortcut(VhPlatformShortcut::make(Qt::Key_P, true));
    privateButton_ = button(BqIcons::lock, QStringLiteral("editor-private"), app.makePrivateMenu(), [self] {
        if (self) self->runOnNote(NoteCommand::togglePrivate);
    });
    bar->addStretch(1);
    dictateButton_ =
        button(BqIcons::microphone, QStringLiteral("editor-dictate"), app.dictateTextLabel(), [self] {
            if (self && self->in_.toggleDictation) self->in_.toggleDictation();
        });
    dictateButton_->setShortcut(VhPlatformShortcut::make(Qt::Key_D, true));
    moreButton_ = button(BqIcons::verticalEllipses, QStringLiteral("editor-more"), app.moreActions(), [self] {
        if (self) self->openMoreMenu();
    });
    if (in_.window) dragArea_ = new shell::TitleBarDragArea(toolbar_, *in_.window);
    column->addWidget(toolbar_);

    // ---- banners ----
    banners_ = new QWidget(editorFace_);
    banners_->setObjectName(QStringLiteral("editor-banners"));
    auto* bannerColumn = new QVBoxLayout(banners_);
    bannerColumn->setContentsMargins(16, 0, 16, 0);
    bannerColumn->setSpacing(8);
    column->addWidget(banners_);

    // ---- body ----
    body_ = new QScrollArea(editorFace_);
    body_->setObjectName(QStringLiteral("editor-body"));
    // The title and the text take the focus; the frame that scrolls them is no stop of its own.
    body_->setFocusPolicy(Qt::NoFocus);
    body_->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so text wraps to the window instead of running out
    // sideways, where no scroll bar is offered.
    body_->setWidgetResizable(true);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 8, 24, 16);
    column_ = new QWidget(page);
    column_->setMaximumWidth(kColumnWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column is centred once the page is wider than it needs. In a page 1000 wide, the margins
    // leave 952, and a column of 680 gets 136 on either side. An aligned item grows no wider than
    // its size hint, so the 680 reported by the text field and tag row matters here.
    pageRow->addWidget(column_, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto* fields = new QVBoxLayout(column_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);

    title_ = new QLineEdit(column_);
    title_->setObjectName(QStringLiteral("editor-title"));
    title_->setAccessibleName(app.noteTitleLabel());
    title_->setPlaceholderText(app.titlePlaceholder());
    title_->setFrame(false);
    title_->setTextMargins(0, 0, 0, 0);
    // The filter on both fields follows focus and input method composition and catches Escape.
    title_->installEventFilter(this);
    fields->addWidget(title_);

    content_ = new GrowingTextEdit(column_);
    content_->setObjectName(QStringLiteral("editor-content"));
    content_->setAccessibleName(app.noteTextLabel());
    content_->setPlaceholderText(app.writeHere());
    // Pasted text arrives without formatting, in keeping with contentEdited(), which hands on
    // plain text only.
    content_->setAcceptRichText(false);
    content_->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control, so a tab character cannot be typed into the note with that
    // key.
    content_->setTabChangesFocus(true);
    content_->document()->setDocumentMargin(0);
    content_->installEventFilter(this);
    fields->addWidget(content_);
    setTabOrder(title_, content_);

    tagRow_ = new WrapRow(column_);
    tagRow_->setObjectName(QStringLiteral("editor-tag-row"));
    fields->addWidget(tagRow_);
    fields->addStretch(1);
    body_->setWidget(page);
    column->addWidget(body_, 1);

    // textEdited comes from the user's edits and not from setText(), unlike the text field's
    // textChanged below.
    connect(title_, &QLineEdit::textEdited, this,
            runtime::guarded(runtime::area::editor, u"editar o título", [this] { titleEdited(); }));
    connect(title_, &QLineEdit::returnPressed, this,
            runtime::guarded(runtime::area::editor, u"próximo campo",
                             [this] { content_->setFocus(Qt::TabFocusReason); }));
    // textChanged also fires when the view itself sets the text or its line height, so
    // contentEdited() relies on syncing_ to tell these apart from typing.
    connect(content_, &QTextEdit::textChanged, this,
            runtime::guarded(runtime::area::editor, u"editar o texto", [this] { contentEdited(); }));
    connect(content_, &QTextEdit::cursorPositionChanged, this,
            runtime::guarded(runtime::area::editor, u"seguir o cursor", [this] {
                // Setting the text moves the cursor too, and passing that on would overwrite the
                // selection syncTexts() is about to restore.
                if (syncing_) return;
                const QRect caret = content_->cursorRect();
                // The field does not scroll by itself, so the caret's place is translated into the
                // page that the outer scroll area moves.
                const QPoint at = content_->viewport()->mapTo(body_->widget(), caret.center());
                // The margin is measured from the caret's centre. A caret 20 high keeps 36 pixels
                // visible above and below that point, so the line being typed does not stick to
                // the edge.
                body_->ensureVisible(at.x(), at.y(), 0, caret.height() + 16);
                const QTextCursor c = content_->textCursor();
                // Anchor first, then the moving end, the order in which syncTexts() reads them
                // back.
                in_.editor.contentText().setSelection({c.anchor(), c.position()});
            }));

    // ---- footer ----
    footer_ = new QWidget(editorFace_);
    footer_->setObjectName(QStringLiteral("editor-footer"));
    footer_->setFixedHeight(32);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(16, 0, 16, 0);
    footerRow->setSpacing(6);
    footerIcon_ = new IconMark(BqIcons::warning, 16, footer_);
    footerRow->addWidget(footerIcon_);
    footerText_ = new ElidedLine(
        QString(),
        [](const QWidget* w) {
            // Qt 6.4 cannot ask for tabular figures (font features came in 6.7): the font's own figures show.
            return Ty::style(w, 12, 400, BqPalette::of(w).mutedText);
        },
        footer_);
    // The label's wanted width is ignored, so a long message cannot widen the editor. It gets what
    // the icon and button leave over.
    footerText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    footerRow->addWidget(footerText_, 1);
    // Calls the same retry() as the failed face's button and bears the same object name.
    // syncFooter() shows it only after a failed save.
    footerRetry_ = keyedButton(
        app.editorTryAgain(), QStringLiteral("editor-retry"), varnholt::VhButtonKind::primary, [self] {
            if (self)
                runtime::startDetached(runtime::area::editor, u"salvar de novo", self->in_.editor.retry());
        });
    footerRow->addWidget(footerRetry_);
    column->addWidget(footer_);
}

void NoteEditorView::sync() {
    // A change signal raised while the view is being refreshed is dropped here, not queued.
    if (syncing_) return;
    syncing_ = true;
    const NoteEditorStatus status = in_.editor.status();
    switch (status) {
        case NoteEditorStatus::none:
            showFace(emptyFace_);
            break;
        case NoteEditorStatus::loading:
            showFace(loadingFace_);
            break;
        case NoteEditorStatus::failed:
            showFace(failedFace_);
            break;
        case NoteEditorStatus::masked:
            // The masked face needs the note's colours but none of its texts, so the editing face
            // is not refreshed.
            applyNoteColours();
            showFace(maskedFace_);
            break;
        // These four share the editing face. syncEditorFace() makes it read-only for all but the
        // ready status.
        case NoteEditorStatus::ready:
        case NoteEditorStatus::inTrash:
        case NoteEditorStatus::trashedElsewhere:
        case NoteEditorStatus::deletedElsewhere:
            // Colours, then contents, then the switch, so the face appears already filled in and
            // in the right colour.
            applyNoteColours();
            syncEditorFace();
            showFace(editorFace_);
            break;
    }
    syncing_ = false;

    // A new note, or a note opened with Enter: the content field takes the focus after the frame.
    if (in_.editor.focusRequest() != lastFocusRequest_) {
        // A request counts as handled once it is posted, so later syncs do not take the focus
        // again.
        lastFocusRequest_ = in_.editor.focusRequest();
        QPointer<NoteEditorView> self(this);
        // Queued, so the focus moves after the current event, when the face has been switched. The
        // conditions are tested again at that time, because the view may have been hidden or the
        // note replaced meanwhile.
        QMetaObject::invokeMethod(
            this,
            runtime::guarded(runtime::area::editor, u"focar o texto",
                             [self] {
                                 if (!self || !self->isVisible()) return;
                                 if (self->in_.editor.status() != NoteEditorStatus::ready) return;
                                 self->content_->setFocus(Qt::OtherFocusReason);
                             }),
            Qt::QueuedConnection);
    }
}

void NoteEditorView::applyNoteColours() {
    // Looked up from the view, not from a face. The faces carry the note's own theme, and starting
    // from that would put one note's colour on top of another's.
    const brisquel::BqTheme* outer = brisquel::BqScope::findTheme(this);
    const brisquel::BqBrightness brightness = outer ? outer->brightness : brisquel::BqBrightness::light;
    const data::PostItColor& colour = in_.editor.colour();
    // Most syncs change neither value and stop here. Whoever needs the colours applied anyway must
    // reset appliedColour_ first.
    if (appliedColour_ && *appliedColour_ == colour && appliedBrightness_ == brightness) return;
    appliedColour_ = colour;
    appliedBrightness_ = brightness;
    NoteCardTheme look;
    look.palette = BqPalette::of(this);
    look.brightness = brightness;
    BqPalette palette = notePalette(colour, look);
    const std::optional<BqColor> shade = noteShade(colour, brightness);
    // Everything on the note: its background, and a secondary text that reads on the colour.
    palette.card = shade.value_or(palette.card);
    if (shade) palette.mutedText = palette.text.withAlpha(0.85);
    // A copy of the surrounding theme, in which only the palette is replaced.
    brisquel::BqTheme theme = outer ? *outer : brisquel::BqTheme{};
    theme.palette = palette;
    for (QWidget* face : {editorFace_, maskedFace_}) brisquel::BqScopeProvider::on(face).setTheme(theme);
    // The fields hold colours copied from the face's palette, so they are styled after the face
    // has its new theme.
    applyTextStyles();
}

void NoteEditorView::applyTextStyles() {
    const double scale = in_.editor.textScale();
    const BqPalette palette = BqPalette::of(editorFace_);
    const BqColor secondary = palette.mutedText;
    const brisquel::BqTheme* theme = brisquel::BqScope::findTheme(editorFace_);
    (void)theme;
    QFont titleFont = Ty::style(editorFace_, 20, 600).font;
    // Pixel sizes are whole numbers. At scale 1.25 the title gets 25, and the body text's 17.5 is
    // rounded to 18.
    titleFont.setPixelSize(int(std::lround(20 * scale)));
    title_->setFont(titleFont);
    // A single-line field does not grow with its font, so its height is set to 1.3 times the
    // font's, rounded up: a font 30 high gives 39.
    title_->setFixedHeight(int(std::ceil(QFontMetricsF(titleFont).height() * 1.3)));
    styleField(title_, palette, secondary);
    QFont bodyFont = Ty::style(editorFace_, 14, 400).font;
    bodyFont.setPixelSize(int(std::lround(14 * scale)));
    content_->setFont(bodyFont);
    content_->document()->setDefaultFont(bodyFont);
    styleField(content_, palette, secondary);
    styleField(content_->viewport(), palette, secondary);
    // Remembered so that syncEditorFace() calls this again only when the scale differs or was
    // reset to 0.
    appliedScale_ = scale;
    // Line height 1.5 on every paragraph, those typed later included (they inherit the block format).
    const bool wasSyncing = syncing_;
    // A change of block format also raises textChanged, which contentEdited() would report as
    // typing. The former value is put back afterwards, not false, because this often runs inside
    // sync(), which still needs the flag.
    syncing_ = true;
    // A cursor of its own, so the user's caret and selection stay where they are.
    QTextCursor all(content_->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(format);
    syncing_ = wasSyncing;
}

void NoteEditorView::syncEditorFace() {
    const auto& app = l10n::AppLocalizations::of(this);
    const NoteEditorStatus status = in_.editor.status();
    const bool ready = status == NoteEditorStatus::ready;
    // The texts go first. New content resets appliedScale_ to 0, and the next line then restores
    // the line height of the new paragraphs.
    syncTexts();
    if (appliedScale_ != in_.editor.textScale()) applyTextStyles();
    // Read-only instead of disabled, so the text of a note in the trash can still be selected and
    // copied.
    title_->setReadOnly(!ready);
    content_->setReadOnly(!ready);

    for (auto& [button, action] : readyActions_) {
        button->setEnabled(ready);
        // Buttons lose their action as well as being disabled. An empty function stands for no
        // action.
        button->setAction(ready ? action : std::function<void()>());
    }
    pinButton_->setSelected(in_.editor.pinned());
    pinButton_->setTooltip(in_.editor.pinned() ? app.unpin() : app.pin());
    privateButton_->setSelected(in_.editor.isPrivate());
    privateButton_->setTooltip(in_.editor.isPrivate() ? app.makePublicMenu() : app.makePrivateMenu());
    // The dictation hooks may be left unset. A missing one counts as not available or not running.
    const bool dictation = in_.dictationAvailable && in_.dictationAvailable();
    dictateButton_->setVisible(dictation && ready);
    dictateButton_->setSelected(in_.dictationRunning && in_.dictationRunning());

    syncBanners();
    syncTags();
    syncFooter();
}

void NoteEditorView::syncTexts() {
    // The controller's texts are copied into the fields only when their generation number has
    // moved. Between two generations the fields lead, and a sync does not touch what is being
    // typed.
    if (textGeneration_ == in_.editor.textGeneration()) return;
    textGeneration_ = in_.editor.textGeneration();
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const EditorText& title = in_.editor.titleText();
    // Equal text is left alone, because setting it would move the caret to the end and clear the
    // undo history.
    if (title_->text() != title.text()) title_->setText(title.text());
    const EditorText& content = in_.editor.contentText();
    if (content_->toPlainText() != content.text()) {
        content_->setPlainText(content.text());
        appliedScale_ = 0;  // the new paragraphs need the line height
    }
    const TextSelection sel = content.selection();
    // The selection is restored only while the field has the focus.
    if (sel.isValid() && content_->hasFocus()) {
        QTextCursor c = content_->textCursor();
        const int length = int(content.text().size());
        // Both ends are cut to the text's length, as a position past the end is not valid: 10 to
        // 25 in a text of 18 becomes 10 to 18. Setting the base first and moving to the extent
        // keeps a backward selection backward.
        c.setPosition(std::min(sel.base, length));
        c.setPosition(std::min(sel.extent, length), QTextCursor::KeepAnchor);
        content_->setTextCursor(c);
    }
    syncing_ = wasSyncing;
}

void NoteEditorView::titleEdited() {
    if (syncing_) return;
    // One line: a pasted line break becomes a single space.
    QString text = title_->text();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // The pair has to go first. Replacing single characters first would turn one Windows line
        // break into two spaces.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        const bool was = syncing_;
        syncing_ = true;
        title_->setText(text);
        syncing_ = was;
    }
    // Read after the replacement above, so the position belongs to the text that is handed on.
    const int caret = title_->cursorPosition();
    TextSelection selection = TextSelection::collapsed(caret);
    if (title_->hasSelectedText()) {
        const int start = title_->selectionStart();
        const int end = start + int(title_->selectedText().size());
        // The field reports a selection's start and length but not its direction, which the caret
        // reveals. With characters 2 to 5 selected, a caret at 2 gives {5, 2} and a caret at 5
        // gives {2, 5}.
        selection = caret == start ? TextSelection{end, start} : TextSelection{start, end};
    }
    in_.editor.titleText().setValue(text, selection);
}

void NoteEditorView::contentEdited() {
    if (syncing_) return;
    const QTextCursor c = content_->textCursor();
    // Plain text has one character for each paragraph break, as the document does, so the cursor's
    // positions fit the string unchanged.
    in_.editor.contentText().setValue(content_->toPlainText(), {c.anchor(), c.position()});
}

void NoteEditorView::syncBanners() {
    std::vector<EditorBannerModel> models = buildEditorBanners(in_.editor, l10n::AppLocalizations::of(this));
    // Equal models keep the present widgets, and with them the keyboard focus in a banner's
    // button.
    if (shownBanners_ && *shownBanners_ == models) return;
    shownBanners_ = models;
    clearLayout(banners_);
    const auto& app = l10n::AppLocalizations::of(this);
    QPointer<NoteEditorView> self(this);
    for (const EditorBannerModel& model : models) {
        std::vector<varnholt::VhBannerAction> actions;
        if (model.restore) {
            // A note in the trash here is restored as a command through the port. One that was put
            // in the trash elsewhere is restored by the editor controller itself.
            const bool here = model.kind == EditorBannerModel::Kind::inTrash;
            actions.push_back({app.restore(),
                               [self, here] {
                                   if (!self) return;
                                   if (here) {
                                       self->runOnNote(NoteCommand::restore);
                                   } else {
                                       runtime::startDetached(runtime::area::editor, u"restaurar a nota",
                                                              self->in_.editor.restoreTrashedElsewhere());
                                   }
                               },
                               QStringLiteral("editor-restore")});
        }
        if (model.copyText) {
            actions.push_back({app.copyTheText(),
                               [self] {
                                   if (!self) return;
                                   // Taken at the click, so edits made since the banner was built
                                   // are included.
                                   const TextPair texts = self->in_.editor.currentTexts();
                                   self->copyText(texts.title, texts.content);
                               },
                               QStringLiteral("editor-copy-text")});
        }
        if (model.copyOther) {
            actions.push_back({app.copyOtherVersionText(),
                               [self] {
                                   // The notice may have been dismissed or withdrawn since the
                                   // banner was built, so it is looked up again at the click.
                                   if (!self || !self->in_.editor.notice()) return;
                                   const RemoteChangeNotice notice = *self->in_.editor.notice();
                                   self->copyText(notice.title, notice.content);
                               },
                               QStringLiteral("editor-copy-other")});
        }
        std::function<void()> dismiss;
        if (model.dismissible) {
            dismiss = [self] {
                if (self) self->in_.editor.dismissRemoteChangeNotice();
            };
        }
        // Info wins over warning when both are set, and a model with neither gets the trash can.
        const BqIcons icon = model.info      ? BqIcons::info
                             : model.warning ? BqIcons::warning
                                             : BqIcons::trashCan;
        auto* banner = new varnholt::VhBanner(model.message, icon, std::move(actions), dismiss,
                                              model.liveRegion, banners_);
        if (!model.key.isEmpty()) banner->setObjectName(model.key);
        banners_->layout()->addWidget(banner);
    }
    // Without banners the margins fall to 0 above and below, so the empty strip leaves no gap over
    // the title.
    banners_->layout()->setContentsMargins(16, models.empty() ? 0 : 4, 16, models.empty() ? 0 : 8);
}

void NoteEditorView::syncTags() {
    if (!tagRow_) return;
    const bool ready = in_.editor.status() == NoteEditorStatus::ready;
    const std::vector<data::Tag>& tags = in_.editor.tags();
    // The ready state is compared along with the tags, because the same tags need their remove
    // action and the add button in one state and not in the other.
    if (shownTags_ && *shownTags_ == tags && shownTagsEditable_ == ready) return;
    shownTags_ = tags;
    shownTagsEditable_ = ready;
    for (QWidget* chip : tagChips_) {
        // Hidden at once so old and new chips do not overlap, but deleted later, so a chip whose
        // own click led here outlives its handler.
        chip->hide();
        chip->deleteLater();
    }
    tagChips_.clear();
    const auto& app = l10n::AppLocalizations::of(this);
    QPointer<NoteEditorView> self(this);
    for (const data::Tag& tag : tags) {
        std::function<void()> remove;
        if (ready) {
            const qint64 id = tag.id;
            remove = [self, id] {
                if (!self) return;
                // The ids are read at the click and the complete remaining list is sent. Removing
                // 7 from 3, 7 and 9 sends 3 and 9, and a tag added since the chip was built stays.
                std::vector<qint64> ids = self->in_.editor.tagIds();
                std::erase(ids, id);
                EditorAttributeChange change;
                change.tagIds = std::move(ids);
                runtime::startDetached(runtime::area::editor, u"tirar a etiqueta",
                                       self->in_.editor.updateAttributes(std::move(change)));
            };
        }
        // While the note is not ready, `remove` is empty and the chip gets no remove action.
        auto* chip = new varnholt::VhChip(tag.name, std::move(remove), app.removeTheTag(tag.name));
        chip->setObjectName(QStringLiteral("editor-tag-") + QString::number(tag.id));
        tagChips_.push_back(chip);
    }
    if (ready) {
        // Made without an action, because the action needs the button itself as the popover's
        // anchor and is set below.
        auto* add = keyedButton(app.addTagButton(), QStringLiteral("editor-add-tag"),
                                varnholt::VhButtonKind::text, nullptr);
        add->setIcon(BqIcons::plus);
        add->setSemanticLabel(app.addATag());
        add->setAction([self, add] {
            if (self) self->openTagsPopover(add);
        });
        tagChips_.push_back(add);
    }
    // The cast holds because buildEditorFace() makes this widget a WrapRow. The chips are created
    // without a parent and get one here.
    static_cast<WrapRow*>(tagRow_)->setItems(tagChips_);
    tagRow_->setVisible(!tagChips_.empty());
}

// Builds the footer from the controller's state and the current time. The icon and the retry
// button appear together, only when a save has failed.
void NoteEditorView::syncFooter() {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(in_.clock.nowMs());
    footerModel_ = buildEditorFooter(in_.editor, now, l10n::AppLocalizations::of(this),
                                     l10n::PebblaCoreLocalizations::of(this));
    const bool failed = footerModel_.kind == EditorFooterModel::Kind::saveFailed;
    footerIcon_->setVisible(failed);
    footerRetry_->setVisible(failed);
    footerText_->setText(footerModel_.text);
    footerText_->setAccessibleDescription(footerModel_.text);
    auto* row = static_cast<QHBoxLayout*>(footer_->layout());
    row->setStretchFactor(footerText_, 1);
    footerText_->setAlignment(footerModel_.alignStart ? Qt::AlignLeft : Qt::AlignRight);
}

void NoteEditorView::runOnNote(NoteCommand command) {
    const auto id = in_.editor.noteId();
    // Passes 0 when no note is open. The view goes along as the context, so dialogs and toasts
    // appear in its window.
    in_.commands.runOnNote(command, id.value_or(0), this);
}

void NoteEditorView::copyText(const QString& title, const QString& content) {
    const QString text = joinTitleAndContent(title, content);
    // With nothing to copy or no clipboard service, the call ends silently, without a toast.
    if (text.isEmpty() || !in_.clipboard) return;
    QPointer<NoteEditorView> self(this);
    shell::ClipboardService* clipboard = in_.clipboard;
    varnholt::VhToastQueue* toasts = in_.toasts;
    // The coroutine captures nothing and gets what it needs as parameters. Parameters are copied
    // into its frame, while captures would vanish with the lambda when copyText() returns. The
    // clipboard and the toast queue are plain pointers, so they must outlive the write.
    auto copy = [](QPointer<NoteEditorView> self, shell::ClipboardService* clipboard,
                   varnholt::VhToastQueue* toasts, QString text) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto written = clipboard->setText(std::move(text));
            co_await written;
        } catch (...) {
            // The failure is kept and dealt with below, so that success and failure share the
            // check for a view that is still there.
            failure = std::current_exception();
        }
        if (failure) {
            // Logs the exception's type but not its message. This comes before the check of the
            // view, so a failure is recorded even if the view was closed meanwhile.
            runtime::logFailure(runtime::area::editor, u"falha ao copiar", typeNameOf(failure));
        }
        // The wait may have outlasted the view. Without a visible view there is no place for a
        // toast.
        if (!self || !self->isVisible() || !toasts) co_return;
        const auto& app = l10n::AppLocalizations::of(self);
        if (failure) {
            varnholt::VhToastOptions options;
            options.kind = varnholt::VhToastKind::error;
            toasts->show(self, app.couldNotChangeNotes(), std::move(options));
        } else {
            toasts->show(self, app.textCopied());
        }
    };
    runtime::startDetached(runtime::area::editor, u"copiar o texto", copy(self, clipboard, toasts, text));
}

void NoteEditorView::openTagsPopover(QWidget* anchor) {
    // Tags can be changed only on a ready note, and the popover's content comes from a hook that
    // may be unset.
    if (in_.editor.status() != NoteEditorStatus::ready || !in_.tagsField) return;
    QWidget* at = anchor ? anchor : tagsButton_;
    // The box is in this view's coordinates, wherever the anchor sits: the toolbar, the tag row
    // or, from the menu, the more button.
    const QRect box(at->mapTo(this, QPoint(0, 0)), at->size());
    varnholt::pushAnchoredPopover(
        this, box, [this](const brisquel::BqRoute& popover) { return in_.tagsField(popover, this); },
        l10n::AppLocalizations::of(this).tagsEllipsis(), 300);
}

void NoteEditorView::openMoreMenu() {
    const auto& app = l10n::AppLocalizations::of(this);
    QPointer<NoteEditorView> self(this);
    auto run = [self](NoteCommand command) {
        // Wraps a command into a menu action that does nothing once the view is gone.
        return [self, command] {
            if (self) self->runOnNote(command);
        };
    };
    std::vector<varnholt::VhMenuEntry> entries;
    auto add = [&](QString label, std::function<void()> action, std::optional<VhPlatformShortcut> keys = {}) {
        varnholt::VhMenuAction item;
        item.label = std::move(label);
        item.action = std::move(action);
        item.shortcut = std::move(keys);
        entries.emplace_back(std::move(item));
        // Points into the vector, so it holds good only until the next entry is added. The
        // dictation entry below is therefore finished before another one follows.
        return &std::get<varnholt::VhMenuAction>(entries.back());
    };
    add(app.colorEllipsis(), run(NoteCommand::changeColour));
    add(app.tagsEllipsis(), [self] {
        if (self) self->openTagsPopover(self->moreButton_);
    });
    // The label is chosen when the menu opens, from the note's state at that moment.
    add(in_.editor.pinned() ? app.unpin() : app.pin(), run(NoteCommand::togglePin),
        VhPlatformShortcut::make(Qt::Key_P, true));
    add(in_.editor.isPrivate() ? app.makePublicMenu() : app.makePrivateMenu(),
        run(NoteCommand::togglePrivate));
    entries.emplace_back(varnholt::VhMenuDivider{});
    const bool dictation = in_.dictationAvailable && in_.dictationAvailable();
    // Without dictation the entry stays in the menu, with no action and a reason to show, whereas
    // the toolbar's button is hidden.
    varnholt::VhMenuAction* dictate = add(app.dictateEllipsis(),
                                          dictation ? std::function<void()>([self] {
                                              if (self && self->in_.toggleDictation)
                                                  self->in_.toggleDictation();
                                          })
                                                    : std::function<void()>(),
                                          VhPlatformShortcut::make(Qt::Key_D, true));
    if (!dictation) dictate->disabledReason = app.dictationSetUpHint();
    add(app.copyNotesAsTextAction(), run(NoteCommand::copyText),
        VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_C, .alt = true, .meta = true},
                           VhKeyActivator{.key = Qt::Key_C, .control = true, .shift = true}});
    entries.emplace_back(varnholt::VhMenuDivider{});
    add(app.moveToTrash(), run(NoteCommand::moveToTrash),
        VhPlatformShortcut{VhKeyActivator{.key = Qt::Key_Backspace, .meta = true},
                           VhKeyActivator{.key = Qt::Key_Delete}});
    const QPoint at =
        moreButton_->isVisible() ? moreButton_->mapToGlobal(QPoint(0, moreButton_->height())) : QPoint(0, 0);
    runtime::startDetached(runtime::area::editor, u"menu do editor",
                           varnholt::showVhContextMenu(this, std::move(entries), at));
}

bool NoteEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ || watched == content_) {
        if (event->type() == QEvent::InputMethod) {
            // Text not yet committed means an input method is composing. The flag falls again with
            // the event whose pending text is empty.
            const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            (watched == title_ ? titleComposing_ : contentComposing_) = composing;
        } else if (event->type() == QEvent::FocusIn) {
            titleHadFocusLast_ = watched == title_;
            // Reported to the controller on every focus change into one of the fields, including
            // the focus set by sync().
            in_.editor.fieldFocused(watched == title_ ? EditorField::title : EditorField::content);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // During composition Escape belongs to the input method, where it cancels the pending
            // text, so it does not leave the editor then.
            if (key->key() == Qt::Key_Escape && !composing() && in_.leaveEditor) {
                runtime::runGuarded(runtime::area::editor, u"sair do editor", [this] { in_.leaveEditor(); });
                event->accept();
                // Stops the key here. Other events go on to the field after being noted.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoteEditorView::changeEvent(QEvent* event) {
    // Rebuilds or relabels the faces in place, so the typed text survives a switch of language.
    // The base class still gets the event.
    if (event->type() == QEvent::LanguageChange)
        runtime::runGuarded(runtime::area::editor, u"traduzir o editor", [this] { retranslate(); });
    QWidget::changeEvent(event);
}

}  // namespace pebbla::board
