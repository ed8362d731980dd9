/*
 * Draws the tag picker's rows and turns typing, keys and clicks into calls on the tags model,
 * which holds the query, the highlight and the entries. Text edits go to setQuery, Up, Down and
 * Enter reach handleKey through an event filter, and a click runs activate. Rows are not patched
 * in place: a changed signal from the model or the note's controller runs sync, which clears them
 * and builds the visible ones again. Entries are numbered with the matching tags first and the
 * create entry after them, and both sync and activate depend on that order.
 */
#include "board/views/editor_tags_field.h"

#include "board/views/view_parts.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "l10n/app_localizations.h"
#include "platform/runtime/boundary.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using brisquel::BqPalette;

namespace {

// The icon's offsets in paintEvent are made for this height: 8 above, 16 for the icon, 8 below.
constexpr int kLineHeight = 32;
// At most 7 lines of 32 pixels without spacing, so the rows take up no more than 224 pixels.
constexpr int kVisibleLines = 7;

// One line of the list: a check (or a plus for the create line) and the text, highlighted or not.
class EntryLine : public QWidget {
  public:
    EntryLine(QString text, brisquel::BqIcons icon, bool marked, bool highlighted,
              std::function<void()> onClick, QWidget* parent)
        : QWidget(parent),
          text_(std::move(text)),
          icon_(icon),
          marked_(marked),
          highlighted_(highlighted),
          onClick_(std::move(onClick)) {
        setFixedHeight(kLineHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text_);
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const BqPalette palette = BqPalette::of(this);
        if (highlighted_) {
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
            p.fillPath(box, palette.hoverOverlay().toQColor());
            if (palette.highContrast) p.strokePath(box, QPen(palette.text.toQColor(), 1));
        }
        // An unmarked row leaves the icon's place empty; the text starts at 34 either way, so the
        // names stay aligned.
        if (marked_) brisquel::BqIcon::sized(this, icon_, 16, palette.text).paint(p, QRectF(10, 8, 16, 16));
        const brisquel::BqTextStyle s = Ty::regular14(this);
        p.setFont(s.font);
        p.setPen(palette.text.toQColor());
        // 34 pixels are kept on the left and 10 on the right: a row 200 wide gives the text 156,
        // and a longer name is elided.
        const QRectF textBox(34, 0, width() - 44, height());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text_, Qt::ElideRight, int(textBox.width())));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the row, so pressing and then dragging away cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            runtime::runGuarded(runtime::area::editor, u"linha de etiqueta", [this] { onClick_(); });
    }

  private:
    QString text_;
    brisquel::BqIcons icon_;
    bool marked_;
    bool highlighted_;
    std::function<void()> onClick_;
};

}  // namespace

TagsPopoverField::TagsPopoverField(NoteEditorController& editor, std::vector<Tag> tagsByName,
                                   TagCreator createTag, QWidget* parent)
    : QWidget(parent),
      model_(new EditorTagsModel(editor, std::move(tagsByName), std::move(createTag), this)) {
    setObjectName(QStringLiteral("editor-tags-field"));
    const auto& app = l10n::AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    query_ = new varnholt::VhSearchField(this);
    query_->setObjectName(QStringLiteral("editor-tags-query"));
    query_->setHintText(app.searchOrCreateTag());
    query_->setAutofocus(true);
    query_->setOnChanged([this](const QString& text) { model_->setQuery(text); });
    // The keys arrive at the inner line edit, so the filter sits there and not on the search
    // field.
    query_->textField()->lineEdit()->installEventFilter(this);
    column->addWidget(query_);
    list_ = new QWidget(this);
    auto* lines = new QVBoxLayout(list_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    column->addWidget(list_);
    message_ = new ElidedLine(
        QString(), [](const QWidget* w) { return Ty::style(w, 12, 400, BqPalette::of(w).mutedText); }, this);
    message_->setObjectName(QStringLiteral("editor-tags-message"));
    column->addWidget(message_);
    connect(model_, &EditorTagsModel::changed, this,
            runtime::guarded(runtime::area::editor, u"etiquetas do popover", [this] { sync(); }));
    connect(&editor, &NoteEditorController::changed, this,
            runtime::guarded(runtime::area::editor, u"etiquetas da nota", [this] { sync(); }));
    // The signals report later changes only, so the first rows need this call.
    sync();
}

TagsPopoverField::~TagsPopoverField() {
    // The model is a child of this widget and is deleted by the base class destructor, so it is
    // still alive here.
    model_->close();
}

void TagsPopoverField::sync() {
    const auto& app = l10n::AppLocalizations::of(this);
    clearLayout(list_);
    const std::vector<Tag> options = model_->options();
    const int count = model_->entryCount();
    // A long list shows the lines around the highlight.
    const int first =
        std::clamp(model_->highlight() - kVisibleLines + 1, 0, std::max(0, count - kVisibleLines));
    const int last = std::min(count, first + kVisibleLines);
    QPointer<TagsPopoverField> self(this);
    for (int i = first; i < last; ++i) {
        const bool create = i >= int(options.size());
        const QString text =
            create ? app.createTagNamed(model_->trimmedQuery()) : options[std::size_t(i)].name;
        // create is tested first because the create entry has no element in options.
        const bool marked = create || model_->noteHasTag(options[std::size_t(i)].id);
        auto* line = new EntryLine(
            text, create ? brisquel::BqIcons::plus : brisquel::BqIcons::check, marked,
            i == model_->highlight(),
            [self, i] {
                // The row keeps its entry index, not the tag, and activate looks it up in the
                // model's current options.
                if (self) self->activate(i);
            },
            list_);
        line->setObjectName(entryKey(i));
        list_->layout()->addWidget(line);
    }
    QString message;
    // A problem with the typed name takes precedence over the empty-list texts and is shown even
    // when there are rows.
    if (const auto problem = model_->problem()) {
        message = tagNameProblemText(*problem, app);
    } else if (count == 0) {
        message = model_->tags().empty() ? app.noTagsYetTypeName() : app.noTagWithThatName();
    }
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    list_->setVisible(count > 0);
    setEnabled(!model_->busy());
}

void TagsPopoverField::activate(int index) {
    // An index equal to the number of options means the create entry: with 3 matching tags, 0 to 2
    // toggle and 3 creates.
    const std::vector<Tag> options = model_->options();
    if (index < int(options.size())) {
        runtime::startDetached(runtime::area::editor, u"trocar a etiqueta",
                               model_->toggle(options[std::size_t(index)].id));
    } else {
        runtime::startDetached(runtime::area::editor, u"criar a etiqueta", model_->create());
    }
}

bool TagsPopoverField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == query_->textField()->lineEdit()) {
        auto* key = static_cast<QKeyEvent*>(event);
        EditorTagsModel::Key which = EditorTagsModel::Key::other;
        switch (key->key()) {
            case Qt::Key_Down:
                which = EditorTagsModel::Key::down;
                break;
            case Qt::Key_Up:
                which = EditorTagsModel::Key::up;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                which = EditorTagsModel::Key::enter;
                break;
            default:
                break;
        }
        if (which != EditorTagsModel::Key::other) {
            // Unless the model takes the key, this stays false and the line edit gets the event as
            // usual.
            bool handled = false;
            runtime::runGuarded(runtime::area::editor, u"tecla nas etiquetas",
                                [&] { handled = model_->handleKey(which, key->isAutoRepeat()); });
            if (handled) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pebbla::board
