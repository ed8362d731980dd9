#pragma once

#include "board/actions/command_context.h"
#include "board/editor/note_editor_controller.h"
#include "board/life_token.h"
#include "data/note_values.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pebbla::board {

using data::sortByTagName;

// Why a tag name was not taken, shown under the name field.
enum class TagNameProblem {
    nameRequired,  // "Give the tag a name"
    nameTaken,     // "There's already a tag with that name" (also for a tag that is gone)
    saveFailed,    // the store failed: nothing was changed, the user may try again
};
QString tagNameProblemText(TagNameProblem problem, const l10n::AppLocalizations& texts);

// Saves a tag from a request (a name as typed and the tag to rename, or none for a new tag).
using TagSaver = std::function<QCoro::Task<data::SaveTagResult>(data::SaveTagRequest request)>;

// The editor's tag picker behind its popover: filters the tags as the user types, toggles them on the
// open note at once and creates a tag from the typed text. Emits `changed` after every change of what
// it shows. `close` (or destruction) ends it: a late answer changes nothing.
class EditorTagsModel : public QObject {
    Q_OBJECT

  public:
    enum class Key { down, up, enter, other };

    EditorTagsModel(NoteEditorController& editor, std::vector<Tag> tagsByName, TagCreator createTag,
                    QObject* parent = nullptr);
    ~EditorTagsModel() override;

    const QString& query() const { return query_; }
    // New query text: the highlight goes back to the first entry and the message is cleared.
    void setQuery(QString text);

    const std::vector<Tag>& tags() const { return tags_; }
    QString key() const;  // folded, trimmed query
    std::vector<Tag> options() const;
    bool createShown() const;
    int entryCount() const;
    QString trimmedQuery() const { return query_.trimmed(); }
    int highlight() const { return highlight_; }
    bool busy() const { return busy_; }
    std::optional<TagNameProblem> problem() const { return problem_; }
    bool noteHasTag(qint64 tagId) const;

    // A key press around the query field: true when the model handled it (arrows move the highlight and
    // wrap around; Enter toggles the highlighted tag or creates one). Repeats move, but never press Enter.
    bool handleKey(Key key, bool isRepeat);

    QCoro::Task<void> toggle(qint64 tagId);
    QCoro::Task<void> create();
    void close();

  signals:
    void changed();

  private:
    NoteEditorController& editor_;
    TagCreator createTag_;
    LifeToken life_;
    std::vector<Tag> tags_;
    QString query_;
    int highlight_ = 0;
    bool busy_ = false;
    std::optional<TagNameProblem> problem_;
};

// A check box of the note tags dialog: on all targets, on none, or on some of them.
enum class TagCheck { unchecked, checked, mixed };

// The note tags dialog's state: one three-state check per tag, a name field that creates tags, and the
// answer (added, removed) that the bulk runner applies.
class NoteTagsDialogModel : public QObject {
    Q_OBJECT

  public:
    explicit NoteTagsDialogModel(NoteTagsRequest request, QObject* parent = nullptr);
    ~NoteTagsDialogModel() override;

    const std::vector<Tag>& tags() const { return tags_; }
    int targetCount() const { return targetCount_; }
    TagCheck initial(qint64 tagId) const;
    TagCheck current(qint64 tagId) const;
    // A click: checked becomes unchecked, anything else checked, so a row never goes back to mixed.
    void toggle(qint64 tagId);
    // What Apply answers: ids now checked that were not all checked, ids now unchecked that were on some.
    TagSetChange answer() const;

    const QString& name() const { return name_; }
    void setName(QString text);
    bool busy() const { return busy_; }
    std::optional<TagNameProblem> problem() const { return problem_; }
    // Creates a tag from the name field; it starts checked, so Apply adds it to every target.
    QCoro::Task<void> create();
    void close();

  signals:
    void changed();
    // The created tag's name field was cleared (the view empties its field).
    void nameCleared();

  private:
    TagCreator createTag_;
    LifeToken life_;
    std::vector<Tag> tags_;
    int targetCount_ = 0;
    std::map<qint64, TagCheck> initial_;
    std::map<qint64, TagCheck> current_;
    QString name_;
    bool busy_ = false;
    std::optional<TagNameProblem> problem_;
};

// The tag name dialog's state, for a new tag or a rename: the name as typed, its problem and the busy
// flag while a save runs. `finished` asks the view to close the dialog.
class TagNameDialogModel : public QObject {
    Q_OBJECT

  public:
    TagNameDialogModel(std::optional<Tag> tag, TagSaver save, QObject* parent = nullptr);
    ~TagNameDialogModel() override;

    const std::optional<Tag>& tag() const { return tag_; }
    bool renaming() const { return tag_.has_value(); }
    const QString& name() const { return name_; }
    void setName(QString text) { name_ = std::move(text); }
    bool busy() const { return busy_; }
    std::optional<TagNameProblem> problem() const { return problem_; }
    bool isFinished() const { return finished_; }

    // The confirm action and Enter in the name field. Ignored while a save runs.
    QCoro::Task<void> submit();
    void close();

  signals:
    void changed();
    void finished();

  private:
    std::optional<Tag> tag_;
    TagSaver save_;
    LifeToken life_;
    QString name_;
    bool busy_ = false;
    bool finished_ = false;
    std::optional<TagNameProblem> problem_;
};

}  // namespace pebbla::board
