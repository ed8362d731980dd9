#pragma once

#include "board/actions/tag_models.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/varnholt/controls/vh_interactive.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pebbla::varnholt {
class VhTextField;
}

namespace pebbla::board {

class BoundedScrollArea;

inline constexpr int kEditorTagsPopoverWidth = 300;

// One entry of the editor's tag list: a 16 px icon and the label cut with an ellipsis; the highlighted
// entry gets the kit's highlight background. Tag entries report their checked state.
class EditorTagsEntry : public varnholt::VhInteractive {
    Q_OBJECT
  public:
    EditorTagsEntry(brisquel::BqIcons icon, QString label, std::optional<bool> checked,
                    QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    std::optional<bool> checked() const { return checked_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessible::Role accessibleRole() const override;
    void addAccessibleState(QAccessible::State& state) const override;

  protected:
    void paintInteractive(QPainter& painter, varnholt::VhInteractionStates states) override;

  private:
    brisquel::BqIcons icon_;
    QString label_;
    std::optional<bool> checked_;
    bool highlighted_ = false;
};

// The editor's tag picker inside its popover: the query field, the muted line when nothing matches and
// the list of tags with the create entry last. Arrows move the highlight (wrapping), Enter toggles the
// highlighted tag or creates one; typing goes to the field.
class EditorTagsField : public QWidget {
    Q_OBJECT
  public:
    // `texts`: the catalogue of the place the popover opens from (the view is built before it is placed).
    EditorTagsField(std::shared_ptr<EditorTagsModel> model, const l10n::AppLocalizations& texts,
                    QWidget* parent = nullptr);
    ~EditorTagsField() override;

    EditorTagsModel& model() const { return *model_; }
    varnholt::VhTextField* queryField() const { return query_; }
    // The shown entries in order (tags, then the create entry when shown).
    const std::vector<EditorTagsEntry*>& entries() const { return entries_; }
    QLabel* emptyLine() const { return empty_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    std::shared_ptr<EditorTagsModel> model_;
    const l10n::AppLocalizations* texts_;
    varnholt::VhTextField* query_ = nullptr;
    QLabel* empty_ = nullptr;
    BoundedScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<EditorTagsEntry*> entries_;
};

// The tag picker over the editor's open note, as the editor's tags popover holds it, with every tag in
// name order; `place` is where the popover opens from (its catalogue names the entries).
EditorTagsField* makeEditorTagsField(NoteEditorController& editor, std::vector<Tag> tagsByName,
                                     TagCreator createTag, QWidget* place);

}  // namespace pebbla::board
