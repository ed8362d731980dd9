#pragma once

#include "board/actions/tag_models.h"

#include <QWidget>

namespace pebbla::varnholt {
class VhSearchField;
}

namespace pebbla::board {

class ElidedLine;

// The editor's tag picker as the tags popover shows it: a field that filters the tags, the matching tags
// with a check on those the note carries, and a line that creates a tag from the typed text. Up and Down
// move the highlight, Enter toggles or creates; a click does the same on its line. A view over the
// editor tags model, which it owns.
class TagsPopoverField : public QWidget {
    Q_OBJECT
  public:
    TagsPopoverField(NoteEditorController& editor, std::vector<Tag> tagsByName, TagCreator createTag,
                     QWidget* parent = nullptr);
    ~TagsPopoverField() override;

    EditorTagsModel& model() { return *model_; }
    varnholt::VhSearchField* queryField() const { return query_; }
    // The line of entry i (tags first, then the create line), for tests by element key.
    static QString entryKey(int index) {
        return QStringLiteral("editor-tags-entry-") + QString::number(index);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    void activate(int index);

    EditorTagsModel* model_;
    varnholt::VhSearchField* query_;
    QWidget* list_;
    ElidedLine* message_;
};

}  // namespace pebbla::board
