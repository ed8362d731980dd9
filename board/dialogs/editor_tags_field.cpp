/*
 * Draws the tag picker from an EditorTagsModel and sends input back to it. Typing goes to
 * setQuery(), arrows and Enter to handleKey(), clicks to toggle() or create(); the model's changed
 * signal then runs refresh(), which builds the entries anew from the model's state. The highlight
 * belongs to the model, and the view only copies it: entries_ holds the tags first and the create
 * entry after them, so the model's highlight is also an index into entries_.
 */
#include "board/dialogs/editor_tags_field.h"

#include "board/dialogs/bounded_scroll_area.h"

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pebbla::board {

using brisquel::BqIcons;

namespace {

inline constexpr int kEntryHeight = 32;
inline constexpr int kEntryPadding = 8;
inline constexpr int kIconSize = 16;
inline constexpr int kListMaxHeight = 240;

QFont entryFont(const QWidget* place) {
    return brisquel::BqTypography::body14(place).font;
}

}  // namespace

// ---- one entry ----

EditorTagsEntry::EditorTagsEntry(BqIcons icon, QString label, std::optional<bool> checked, QWidget* parent)
    : VhInteractive(parent), icon_(icon), label_(std::move(label)), checked_(checked) {
    setSemanticLabel(label_);
    setFocusPolicy(Qt::NoFocus);  // the keyboard stays in the query field
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void EditorTagsEntry::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

QSize EditorTagsEntry::sizeHint() const {
    const QFontMetrics fm(entryFont(this));
    // Three paddings: before the icon, between icon and label, and after the label. A label 50 px
    // wide gives 24 + 16 + 50 = 90. The height is at least 32, and a font 24 px high raises it to
    // 36.
    return {kEntryPadding * 3 + kIconSize + fm.horizontalAdvance(label_),
            std::max(kEntryHeight, fm.height() + 12)};
}

QSize EditorTagsEntry::minimumSizeHint() const {
    // Leaves the label out, so a narrow popover can squeeze the entry and paintInteractive() cuts
    // the text instead.
    return {kEntryPadding * 2 + kIconSize, sizeHint().height()};
}

QAccessible::Role EditorTagsEntry::accessibleRole() const {
    // Tests whether checked_ holds a value, not which one: a tag the note lacks holds false and is
    // still a check box, while the create entry holds nothing and is a button.
    return checked_ ? QAccessible::CheckBox : QAccessible::Button;
}

void EditorTagsEntry::addAccessibleState(QAccessible::State& state) const {
    if (!checked_) return;
    state.checkable = true;
    state.checked = *checked_;
}

void EditorTagsEntry::paintInteractive(QPainter& p, varnholt::VhInteractionStates s) {
    const auto palette = brisquel::BqPalette::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge of the rounded box inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The highlight wins over hovering, so an entry that is both gets one background and not two
    // tints on top of each other.
    if (highlighted_)
        p.fillPath(
            [&] {
                QPainterPath path;
                path.addRoundedRect(box, 6, 6);
                return path;
            }(),
            palette.selectionTint().toQColor());
    else if (s.testFlag(varnholt::VhInteractionState::hovered))
        p.fillPath(
            [&] {
                QPainterPath path;
                path.addRoundedRect(box, 6, 6);
                return path;
            }(),
            palette.hoverOverlay().toQColor());
    // Dividing by 2.0 keeps the half pixel of an odd height: 32 puts the icon at 8, 33 at 8.5.
    const QRectF iconBox(kEntryPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    brisquel::BqIcon::sized(this, icon_, kIconSize).paint(p, iconBox);
    const QFont font = entryFont(this);
    p.setFont(font);
    p.setPen(palette.text.toQColor());
    const QFontMetrics fm(font);
    const int x = kEntryPadding * 2 + kIconSize;
    // The text starts at 8 * 2 + 16 = 32 and leaves 8 free on the right, so a width of 300 gives
    // it 260. Below 40 the result would be negative, hence the floor of 0.
    const int available = std::max(0, width() - x - kEntryPadding);
    // A tag name is drawn as it is: no markup, no mnemonics.
    p.drawText(QRect(x, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fm.elidedText(label_, Qt::ElideRight, available));
}

// ---- the field ----

EditorTagsField::EditorTagsField(std::shared_ptr<EditorTagsModel> model, const l10n::AppLocalizations& texts,
                                 QWidget* parent)
    : QWidget(parent), model_(std::move(model)), texts_(&texts) {
    setObjectName(QStringLiteral("editor-tags"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    query_ = new varnholt::VhTextField(nullptr, this);
    query_->setObjectName(QStringLiteral("editor-tags-field"));
    query_->setAutofocus(true);
    query_->setOnChanged(runtime::guarded(runtime::area::editor, u"falha ao filtrar as etiquetas",
                                          [this](const QString& text) { model_->setQuery(text); }));
    // Key presses arrive at the inner line edit, so the filter has to sit there to see the arrows
    // and Enter before the edit does.
    query_->lineEdit()->installEventFilter(this);
    column->addWidget(query_);

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("editor-tags-empty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    brisquel::BqThemeHub::restyleOnChange(empty_, [label = empty_] {
        label->setFont(brisquel::BqTypography::small12(label).font);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, brisquel::BqPalette::of(label).mutedText.toQColor());
        label->setPalette(colours);
    });
    column->addWidget(empty_);

    scroll_ = new BoundedScrollArea(kListMaxHeight, this);
    // Built without a parent: setContent() below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // refresh() inserts rows from index 0, so this stretch stays last and takes up spare height
    // below them.
    rows_->addStretch(1);
    scroll_->setContent(list);
    column->addWidget(scroll_);

    connect(model_.get(), &EditorTagsModel::changed, this,
            runtime::guarded(runtime::area::editor, u"falha ao mostrar as etiquetas", [this] { refresh(); }));
    // The first fill is made by hand, since the connection above only reports later changes.
    refresh();
}

EditorTagsField::~EditorTagsField() {
    // The model is shared and may outlive this view, so it is closed here and not left to its last
    // owner.
    model_->close();
}

void EditorTagsField::refresh() {
    const auto& texts = *texts_;
    query_->setHintText(texts.searchOrCreateTag());
    query_->setErrorText(model_->problem()
                             ? std::optional<QString>(tagNameProblemText(*model_->problem(), texts))
                             : std::nullopt);
    // The query may have been cleared by the model (after a creation).
    if (query_->controller().text() != model_->query()) query_->controller().setText(model_->query());

    // An entry may be the one whose click led here: let it finish its event first.
    for (auto* entry : entries_) {
        // A layout skips hidden widgets, so the old rows take no space while they wait to be
        // deleted.
        entry->hide();
        entry->deleteLater();
    }
    entries_.clear();
    const auto options = model_->options();
    int at = 0;
    for (const auto& tag : options) {
        // The handler below keeps the id by value: it runs on a later click, when the local
        // options are gone.
        const qint64 id = tag.id;
        const bool has = model_->noteHasTag(id);
        auto* entry = new EditorTagsEntry(has ? BqIcons::checkSquare : BqIcons::tags, tag.name, has,
                                          rows_->parentWidget());
        entry->setObjectName(QStringLiteral("editor-tags-option-") + QString::number(id));
        // `at` is still this row's own index here; it moves on only when the row is inserted
        // below.
        entry->setHighlighted(model_->highlight() == at);
        entry->setOnPressed(
            runtime::guarded(runtime::area::editor, u"falha ao mudar as etiquetas", [this, id] {
                runtime::startDetached(runtime::area::editor, u"falha ao mudar as etiquetas",
                                       model_->toggle(id));
            }));
        rows_->insertWidget(at++, entry);
        entries_.push_back(entry);
    }
    if (model_->createShown()) {
        auto* entry = new EditorTagsEntry(BqIcons::plus, texts.createTagNamed(model_->trimmedQuery()),
                                          std::nullopt, rows_->parentWidget());
        entry->setObjectName(QStringLiteral("editor-tags-create"));
        // The create entry follows the tags, so its index is their count: after 3 tags at 0 to 2
        // it is 3.
        entry->setHighlighted(model_->highlight() == int(options.size()));
        // While the model is busy the entry is shown without a handler, so a click on it cannot
        // start a second creation.
        if (!model_->busy())
            entry->setOnPressed(runtime::guarded(runtime::area::editor, u"falha ao criar a etiqueta", [this] {
                runtime::startDetached(runtime::area::editor, u"falha ao criar a etiqueta", model_->create());
            }));
        rows_->insertWidget(at++, entry);
        entries_.push_back(entry);
    }

    // The create entry counts too, so the empty line appears only when there is neither a matching
    // tag nor a name to create.
    const bool nothing = entries_.empty();
    empty_->setVisible(nothing);
    if (nothing) {
        // tags() is the whole list and options() the filtered one, which tells having no tags at
        // all from a query that matches none.
        empty_->setText(model_->tags().empty() ? texts.noTagsYetTypeName() : texts.noTagWithThatName());
    }
    scroll_->setVisible(!nothing);
    // Entries never wrap, so the list's height is known: all of them up to the limit, then it scrolls.
    int listHeight = 0;
    // The sum is exact because rows_ has neither margins nor spacing: 3 rows of 32 give 96, while
    // 10 give 320 and are cut to 240 below.
    for (auto* entry : entries_) listHeight += entry->sizeHint().height();
    scroll_->setFixedHeight(std::min(listHeight, kListMaxHeight));
    // The popover measures its content when it is placed: place it again for the new height.
    QMetaObject::invokeMethod(this,
                              runtime::guarded(runtime::area::editor, u"falha ao mostrar as etiquetas",
                                               [this] {
                                                   // Looked up when the queued call runs, because the
                                                   // refresh() in the constructor comes before the
                                                   // popover holds this view and has no host to find
                                                   // yet.
                                                   if (auto* host = brisquel::BqOverlayHost::find(this))
                                                       host->relayout();
                                               }),
                              Qt::QueuedConnection);
    // Keep the highlighted entry in view while the arrows move it.
    const int highlighted = model_->highlight();
    // The highlight may be negative or past the rows, so it is checked at both ends before it is
    // used as an index.
    if (highlighted >= 0 && highlighted < int(entries_.size())) {
        // The rows are new and not laid out yet. The list is sized first, because
        // ensureWidgetVisible() works from the row's position inside it.
        rows_->parentWidget()->adjustSize();
        scroll_->ensureWidgetVisible(entries_[highlighted], 0, 0);
    }
    updateGeometry();
}

bool EditorTagsField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == query_->lineEdit() && event->type() == QEvent::KeyPress) {
        bool handled = false;
        runtime::runGuarded(runtime::area::editor, u"falha ao tratar a tecla", [&] {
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
            // Keys other than these stay with the line edit and never reach the model. Auto-repeat
            // is passed along so the model can tell a held key from a fresh press.
            if (which != EditorTagsModel::Key::other) handled = model_->handleKey(which, key->isAutoRepeat());
        });
        // Returning true keeps the key from the line edit; a key the model did not take goes on to
        // it as usual.
        if (handled) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorTagsField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Without a scope that provides the app catalogue, texts_ stays the one given to the
    // constructor.
    if (event->type() == QEvent::LanguageChange &&
        l10n::LocalizationScope::findProviding(this, l10n::CatalogueId::app)) {
        // The pointer has to change before refresh(), which reads its texts through it.
        texts_ = &l10n::AppLocalizations::of(this);
        runtime::runGuarded(runtime::area::editor, u"falha ao mostrar as etiquetas", [this] { refresh(); });
    }
}

EditorTagsField* makeEditorTagsField(NoteEditorController& editor, std::vector<Tag> tagsByName,
                                     TagCreator createTag, QWidget* place) {
    // The view receives the only reference to the model made here. `place` serves twice, as the
    // source of the first catalogue and as the view's parent.
    auto model = std::make_shared<EditorTagsModel>(editor, std::move(tagsByName), std::move(createTag));
    return new EditorTagsField(std::move(model), l10n::AppLocalizations::of(place), place);
}

}  // namespace pebbla::board
