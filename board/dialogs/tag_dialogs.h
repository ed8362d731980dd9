#pragma once

#include "board/actions/command_context.h"
#include "board/actions/tag_models.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace pebbla::varnholt {
class VhButton;
class VhCheckbox;
class VhTextField;
}  // namespace pebbla::varnholt

namespace pebbla::board {

class BoundedScrollArea;

// The body of the note tags dialog: a three-state check box per tag, the name field with its Create
// button, the failure text under it. It shows its model and sends the user's input back to it.
class NoteTagsDialogView : public QWidget {
    Q_OBJECT
  public:
    // `texts`: the catalogue of the place the dialog opens from (the view is built before it is placed).
    NoteTagsDialogView(std::shared_ptr<NoteTagsDialogModel> model, const l10n::AppLocalizations& texts,
                       QWidget* parent = nullptr);

    NoteTagsDialogModel& model() const { return *model_; }
    varnholt::VhTextField* nameField() const { return field_; }
    varnholt::VhButton* createButton() const { return create_; }
    varnholt::VhCheckbox* checkFor(qint64 tagId) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuildRows();
    void refresh();
    void createTag();

    std::shared_ptr<NoteTagsDialogModel> model_;
    const l10n::AppLocalizations* texts_;
    QLabel* hint_ = nullptr;
    QLabel* empty_ = nullptr;
    BoundedScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::map<qint64, varnholt::VhCheckbox*> checks_;
    varnholt::VhTextField* field_ = nullptr;
    varnholt::VhButton* create_ = nullptr;
    std::size_t shownTags_ = 0;
};

// The note tags dialog (medium): the answer (added, removed) on Apply, none on Cancel or dismissal.
QCoro::Task<std::optional<TagSetChange>> showNoteTagsDialog(QWidget* context, NoteTagsRequest request);

// The tag name dialog (small), for a new tag (none) or a rename; completes when it closes. The name
// field's problems show under it and keep the dialog open.
QCoro::Task<void> showTagNameDialog(QWidget* context, std::optional<Tag> tag, TagSaver save);

// "This can't be undone." with Cancel (the Enter default) and the confirm label: true only for confirm.
QCoro::Task<bool> showDeleteForeverConfirmation(QWidget* context, QString confirmLabel, QString title);
// The tag deletion question: "Delete tag" is primary and the Enter default.
QCoro::Task<bool> showDeleteTagConfirmation(QWidget* context, QString title, QString message);

}  // namespace pebbla::board
