/*
 * Opens the tag dialogs as coroutines that wait for the user's answer. In the note tags dialog the
 * widgets write into a shared model, its changed signal runs refresh(), and the answer is read
 * from the model once the dialog has closed. The tag name dialog has no view class: lambdas join
 * its field, buttons and model, and the model's finished signal closes the route. The two
 * confirmations reduce the answer to a bool. With a null context no dialog opens and the call ends
 * at once.
 */
#include "board/dialogs/tag_dialogs.h"

#include "board/dialogs/bounded_scroll_area.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace pebbla::board {

using varnholt::VhButtonKind;
using varnholt::VhDialogAction;

namespace {

inline constexpr int kTagListMaxHeight = 280;

// An empty result stands for the mixed state, not for a missing value: some of the notes have the
// tag and others do not.
std::optional<bool> checkValue(TagCheck check) {
    switch (check) {
        case TagCheck::checked:
            return true;
        case TagCheck::unchecked:
            return false;
        case TagCheck::mixed:
            return std::nullopt;
    }
    // Reached only by a value outside the three enumerators, which then counts as unchecked.
    return false;
}

// User values (tag names) and catalogue texts alike are shown as plain text, never as rich text. The
// look follows the scope the label ends up in (dialog content is built before it is placed).
QLabel* plainLabel(QWidget* parent, bool muted) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    brisquel::BqThemeHub::restyleOnChange(label, [label, muted] {
        const auto style =
            muted ? brisquel::BqTypography::small12(label) : brisquel::BqTypography::body14(label);
        label->setFont(style.font);
        QPalette colours = label->palette();
        const auto palette = brisquel::BqPalette::of(label);
        colours.setColor(QPalette::WindowText, (muted ? palette.mutedText : palette.text).toQColor());
        label->setPalette(colours);
    });
    return label;
}

std::optional<QString> problemText(const std::optional<TagNameProblem>& problem,
                                   const l10n::AppLocalizations& texts) {
    if (!problem) return std::nullopt;
    return tagNameProblemText(*problem, texts);
}

}  // namespace

// ---- the note tags dialog ----

NoteTagsDialogView::NoteTagsDialogView(std::shared_ptr<NoteTagsDialogModel> model,
                                       const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), texts_(&texts) {
    setObjectName(QStringLiteral("note-tags-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    hint_ = plainLabel(this, true);
    hint_->setObjectName(QStringLiteral("note-tags-dialog-hint"));
    column->addWidget(hint_);

    empty_ = plainLabel(this, true);
    empty_->setObjectName(QStringLiteral("note-tags-dialog-empty"));
    column->addWidget(empty_);

    scroll_ = new BoundedScrollArea(kTagListMaxHeight, this);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    // rebuildRows() inserts from index 0, so the stretch stays below the rows and keeps them
    // together at the top.
    rows_->addStretch(1);
    scroll_->setContent(list);
    column->addWidget(scroll_);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(8);
    field_ = new varnholt::VhTextField(nullptr, this);
    field_->setObjectName(QStringLiteral("note-tags-dialog-field"));
    field_->setOnChanged(runtime::guarded(runtime::area::mural, u"falha ao editar o nome",
                                          [this](const QString& text) { model_->setName(text); }));
    field_->setOnSubmitted(runtime::guarded(runtime::area::mural, u"falha ao criar a etiqueta",
                                            [this](const QString&) { createTag(); }));
    entry->addWidget(field_, 1);
    // Starts with neither label nor action; refresh() sets both, at the end of this constructor
    // and on later changes.
    create_ = new varnholt::VhButton(QString(), {}, VhButtonKind::secondary, this);
    create_->setObjectName(QStringLiteral("note-tags-dialog-create"));
    entry->addWidget(create_, 0, Qt::AlignTop);
    column->addLayout(entry);

    connect(model_.get(), &NoteTagsDialogModel::changed, this,
            runtime::guarded(runtime::area::mural, u"falha ao mostrar as etiquetas", [this] { refresh(); }));
    // The field is emptied only through this signal. refresh() leaves its text alone, so a change
    // in the model does not disturb what is being typed.
    connect(model_.get(), &NoteTagsDialogModel::nameCleared, this,
            runtime::guarded(runtime::area::mural, u"falha ao mostrar as etiquetas",
                             [this] { field_->controller().setText(QString()); }));
    // Comes first because it sets shownTags_, which refresh() compares with the model to decide
    // whether the rows must be built again.
    rebuildRows();
    refresh();
}

varnholt::VhCheckbox* NoteTagsDialogView::checkFor(qint64 tagId) const {
    // Uses find() because operator[] would add an empty entry for an unknown id, and refresh()
    // calls setValue() on each entry.
    const auto found = checks_.find(tagId);
    return found == checks_.end() ? nullptr : found->second;
}

void NoteTagsDialogView::createTag() {
    // Enter in the field and the create button both end here. The model's task runs detached, so
    // the handler returns without waiting for it.
    runtime::startDetached(runtime::area::mural, u"falha ao criar a etiqueta", model_->create());
}

void NoteTagsDialogView::rebuildRows() {
    for (auto& [id, check] : checks_) {
        // Hidden at once, so the layout skips the old boxes, but deleted later, because one of
        // them may still be handling an event.
        check->hide();
        check->deleteLater();
    }
    checks_.clear();
    int at = 0;
    for (const auto& tag : model_->tags()) {
        const qint64 id = tag.id;
        // The handler ignores the box's new value and only asks the model to toggle. The model
        // decides the next state, and refresh() writes it back into the box.
        auto* check =
            new varnholt::VhCheckbox(checkValue(model_->current(id)),
                                     runtime::guarded(runtime::area::mural, u"falha ao marcar a etiqueta",
                                                      [this, id](bool) { model_->toggle(id); }),
                                     tag.name, rows_->parentWidget());
        check->setObjectName(QStringLiteral("note-tags-dialog-tag-") + QString::number(id));
        rows_->insertWidget(at++, check);
        checks_[id] = check;
    }
    shownTags_ = model_->tags().size();
}

void NoteTagsDialogView::refresh() {
    // Rows are built again only when the number of tags differs; otherwise the boxes stay and just
    // take new values, so a click does not replace the box it landed on.
    if (model_->tags().size() != shownTags_) rebuildRows();
    const auto& texts = *texts_;
    hint_->setText(texts.tagsDialogMixedHint());
    // A mixed state needs at least two notes, so the hint about it is left out for one.
    hint_->setVisible(model_->targetCount() >= 2);
    empty_->setText(texts.tagsDialogEmpty());
    empty_->setVisible(model_->tags().empty());
    scroll_->setVisible(!model_->tags().empty());
    // Runs after a possible rebuild, so checks_ matches the rows now on screen.
    for (auto& [id, check] : checks_) check->setValue(checkValue(model_->current(id)));
    field_->setErrorText(problemText(model_->problem(), texts));
    create_->setLabel(texts.tagsDialogCreate());
    // While the model is busy the button has no action, so a click cannot start another creation;
    // the next refresh() with busy() false puts it back.
    if (model_->busy())
        create_->setAction({});
    else
        create_->setAction(
            runtime::guarded(runtime::area::mural, u"falha ao criar a etiqueta", [this] { createTag(); }));
}

void NoteTagsDialogView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange &&
        l10n::LocalizationScope::findProviding(this, l10n::CatalogueId::app)) {
        // Tag names are the user's own and the same in every language, so the rows stay and only
        // the catalogue texts are set again.
        texts_ = &l10n::AppLocalizations::of(this);
        refresh();
    }
}

QCoro::Task<std::optional<TagSetChange>> showNoteTagsDialog(QWidget* context, NoteTagsRequest request) {
    if (!context) co_return std::nullopt;
    // Shared with the view, which belongs to the dialog and may be gone by the time the answer is
    // read below; this reference keeps the model alive until then.
    auto model = std::make_shared<NoteTagsDialogModel>(std::move(request));
    const auto& texts = l10n::AppLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = texts.tags();
    options.content = new NoteTagsDialogView(model, texts);
    options.size = varnholt::VhDialogSize::medium;
    // Neither action is the Enter default: Enter belongs to the name field.
    options.actions = {
        {l10n::VarnholtLocalizations::of(context).cancel(), VhDialogAction::closeWithNoValue(),
         VhButtonKind::secondary},
        {texts.apply(), VhDialogAction::closeWith(true), VhButtonKind::primary, false},
    };
    auto showing = varnholt::showVhDialog(context, std::move(options));
    const auto answer = co_await std::move(showing);
    // Comes before the answer is looked at, so the model is closed after a cancel as well.
    model->close();
    // Cancel and dismissal carry no value, so the ticks made in the dialog are dropped unless
    // Apply closed it.
    if (!answer || !answer->toBool()) co_return std::nullopt;
    co_return model->answer();
}

// ---- the tag name dialog ----

QCoro::Task<void> showTagNameDialog(QWidget* context, std::optional<Tag> tag, TagSaver save) {
    if (!context) co_return;
    // One dialog serves both uses: renaming() picks the confirm label here and the title below.
    auto model = std::make_shared<TagNameDialogModel>(tag, std::move(save));
    const auto& texts = l10n::AppLocalizations::of(context);
    // The labels are kept as strings because actions() builds the button list again whenever the
    // busy state changes.
    const QString confirmLabel = model->renaming() ? texts.rename() : texts.create();
    const QString cancelLabel = l10n::VarnholtLocalizations::of(context).cancel();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = plainLabel(content, false);
    caption->setText(texts.tagName());
    column->addWidget(caption);
    auto* field = new varnholt::VhTextField(nullptr, content);
    field->setObjectName(QStringLiteral("tag-name-field"));
    field->setSemanticLabel(texts.tagName());
    field->setAutofocus(true);
    // The name is set before setOnChanged() below, so filling the field does not count as an edit
    // and the model is not told its own name.
    field->controller().setText(model->name());
    // With the old name selected, the first key typed replaces it.
    field->lineEdit()->selectAll();
    caption->setBuddy(field->lineEdit());
    column->addWidget(field);

    auto route = std::make_shared<brisquel::BqRoute>();
    // One function for both ways to confirm, Enter in the field and the confirm button.
    const std::function<void()> submit =
        runtime::guarded(runtime::area::etiquetas, u"falha ao guardar a etiqueta", [model] {
            runtime::startDetached(runtime::area::etiquetas, u"falha ao guardar a etiqueta", model->submit());
        });
    field->setOnChanged(runtime::guarded(runtime::area::etiquetas, u"falha ao editar o nome",
                                         [model](const QString& text) { model->setName(text); }));
    field->setOnSubmitted([submit](const QString&) { submit(); });

    auto actions = [=](bool busy) {
        std::vector<varnholt::VhDialogAction> list{
            {cancelLabel, VhDialogAction::closeWithNoValue(), VhButtonKind::secondary}};
        varnholt::VhDialogAction confirm{confirmLabel, {}, VhButtonKind::primary, true};
        // Unlike closeWith(), this does not close the dialog: it only submits, and the dialog
        // stays up to show a problem until the model reports that it has finished. While busy the
        // handler is left out, so the button cannot submit twice.
        if (!busy) confirm.onPressed = [submit](const brisquel::BqRoute&) { submit(); };
        list.push_back(std::move(confirm));
        return list;
    };
    varnholt::VhDialog::Options options;
    options.title = model->renaming() ? texts.renameTag() : texts.newTag();
    options.content = content;
    options.size = varnholt::VhDialogSize::small;
    options.actions = actions(false);
    *route = varnholt::pushVhDialog(context, std::move(options));
    // Nothing was pushed, so the coroutine ends before any handler is connected to the model.
    if (!*route) co_return;
    // The handlers below can run when the dialog or its field is already gone, so both are held by
    // pointers that turn null then.
    const QPointer<varnholt::VhDialog> dialog = qobject_cast<varnholt::VhDialog*>(route->content());
    const QPointer<varnholt::VhTextField> shownField(field);
    // Remembers the state the buttons were last built for. The model also reports changes that
    // leave busy() as it was, and those must not replace the buttons.
    auto wasBusy = std::make_shared<bool>(false);
    // With `content` as the receiver the connection ends when the dialog's content is destroyed,
    // even if the model lives on.
    QObject::connect(model.get(), &TagNameDialogModel::changed, content,
                     runtime::guarded(runtime::area::etiquetas, u"falha ao mostrar o nome", [=] {
                         if (shownField) shownField->setErrorText(problemText(model->problem(), texts));
                         if (dialog && *wasBusy != model->busy()) {
                             *wasBusy = model->busy();
                             dialog->setActions(actions(*wasBusy));
                         }
                     }));
    QObject::connect(model.get(), &TagNameDialogModel::finished, content,
                     runtime::guarded(runtime::area::etiquetas, u"falha ao fechar o diálogo", [route] {
                         // The user may cancel while the save is still running; the route is
                         // closed by then and must not be closed again.
                         if (route->isOpen()) route->close(true);
                     }));
    auto waiting = route->result();
    // The result itself is not needed, since the model does the saving. The wait holds this
    // coroutine, and with it the model, until the dialog has closed.
    co_await waiting;
    model->close();
}

// ---- confirmations ----

QCoro::Task<bool> showDeleteForeverConfirmation(QWidget* context, QString confirmLabel, QString title) {
    if (!context) co_return false;
    varnholt::VhDialog::Options options;
    options.title = std::move(title);
    options.message = l10n::AppLocalizations::of(context).cannotBeUndone();
    options.size = varnholt::VhDialogSize::small;
    // Deleting for good cannot be undone, so Enter answers the safe way.
    options.actions = {
        {l10n::VarnholtLocalizations::of(context).cancel(), VhDialogAction::closeWith(false),
         VhButtonKind::secondary, true},
        {std::move(confirmLabel), VhDialogAction::closeWith(true), VhButtonKind::secondary, false},
    };
    auto showing = varnholt::showVhDialog(context, std::move(options));
    const auto answer = co_await std::move(showing);
    // A dialog dismissed without an answer counts as a no, so only the confirming button gives
    // true.
    co_return answer && answer->toBool();
}

// Takes its texts by value: a coroutine keeps its own copy of such parameters, while a reference
// could outlive the caller's string during the wait.
QCoro::Task<bool> showDeleteTagConfirmation(QWidget* context, QString title, QString message) {
    if (!context) co_return false;
    const varnholt::VhConfirmDialog dialog{std::move(title), std::move(message),
                                           l10n::AppLocalizations::of(context).deleteTag(), std::nullopt};
    // `dialog` lives in this coroutine's frame and so lasts until the wait below is over.
    auto showing = dialog.show(context);
    co_return co_await std::move(showing);
}

}  // namespace pebbla::board
