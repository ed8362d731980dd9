/*
 * Holds the state behind three tag views: what is typed, what is selected and why a name was
 * refused. Each create or submit sets a busy flag, emits, waits for the callback handed to the
 * constructor, then turns the returned status into an updated list, a finished dialog or a
 * problem. Exceptions from that callback are logged and become saveFailed. The coroutines take a
 * watch on the model's life before waiting and check it before touching members, because the view
 * may be gone by then. The editor's picker writes to the open note at once, while the note dialog
 * only collects changes until answer() is read.
 */
#include "board/actions/tag_models.h"

#include "data/text_normalizer.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <algorithm>
#include <exception>

namespace pebbla::board {

using data::SaveTagStatus;
using data::TextNormalizer::fold;

QString tagNameProblemText(TagNameProblem problem, const l10n::AppLocalizations& texts) {
    switch (problem) {
        case TagNameProblem::nameRequired:
            return texts.giveTagAName();
        case TagNameProblem::nameTaken:
            return texts.tagAlreadyExists();
        case TagNameProblem::saveFailed:
            return texts.tagSaveFailed();
    }
    return {};
}

namespace {

// Adds a created tag to a dialog's own list, once, in name order.
void addTag(std::vector<Tag>& tags, const Tag& tag) {
    // Compares ids, not names; a tag already listed keeps its entry and its place.
    const bool known = std::any_of(tags.begin(), tags.end(), [&](const Tag& t) { return t.id == tag.id; });
    if (known) return;
    tags.push_back(tag);
    sortByTagName(tags);
}

// An empty result means no problem, but callers must still check that a saved status came with a
// tag.
std::optional<TagNameProblem> problemOf(SaveTagStatus status) {
    switch (status) {
        case SaveTagStatus::saved:
            return std::nullopt;
        case SaveTagStatus::nameRequired:
            return TagNameProblem::nameRequired;
        case SaveTagStatus::nameTaken:
        case SaveTagStatus::notFound:
            return TagNameProblem::nameTaken;
    }
    return TagNameProblem::nameTaken;
}

void logKind(QStringView area, QStringView what, const std::exception_ptr& error) {
    runtime::logFailure(area, what, runtime::errorKindName(error));
}

}  // namespace

// ---- the editor's tags field ----

EditorTagsModel::EditorTagsModel(NoteEditorController& editor, std::vector<Tag> tagsByName,
                                 TagCreator createTag, QObject* parent)
    : QObject(parent), editor_(editor), createTag_(std::move(createTag)), tags_(std::move(tagsByName)) {}

EditorTagsModel::~EditorTagsModel() {
    life_.end();
}

// Ends the life without destroying the object. If create() is still waiting for its save, the note
// does not get the new tag, because the ids are sent only after the life check.
void EditorTagsModel::close() {
    life_.end();
}

void EditorTagsModel::setQuery(QString text) {
    if (text == query_) return;
    query_ = std::move(text);
    highlight_ = 0;
    problem_.reset();
    emit changed();
}

QString EditorTagsModel::key() const {
    return fold(query_.trimmed());
}

// Matches the key anywhere in the folded name and keeps the order of tags_.
std::vector<Tag> EditorTagsModel::options() const {
    const QString k = key();
    if (k.isEmpty()) return tags_;
    std::vector<Tag> found;
    for (const auto& tag : tags_)
        if (fold(tag.name).contains(k)) found.push_back(tag);
    return found;
}

// Compares whole names, where options() accepts a part. With "homework" as the only tag and the
// key "work", the list shows that tag and the create line, so entryCount() is 2.
bool EditorTagsModel::createShown() const {
    const QString k = key();
    if (k.isEmpty()) return false;
    return std::none_of(tags_.begin(), tags_.end(), [&](const Tag& tag) { return fold(tag.name) == k; });
}

int EditorTagsModel::entryCount() const {
    return int(options().size()) + (createShown() ? 1 : 0);
}

bool EditorTagsModel::noteHasTag(qint64 tagId) const {
    const auto& ids = editor_.tagIds();
    return std::find(ids.begin(), ids.end(), tagId) != ids.end();
}

bool EditorTagsModel::handleKey(Key key, bool isRepeat) {
    const int count = entryCount();
    // With nothing to highlight the key goes back to the caller, and the modulo below never
    // divides by zero.
    if (count == 0) return false;
    switch (key) {
        case Key::down:
            highlight_ = (highlight_ + 1) % count;
            emit changed();
            return true;
        case Key::up:
            // Adding count first keeps the left side from going negative, since -1 % 3 is -1 in
            // C++. With 3 entries, up from 0 gives (0 + 3 - 1) % 3 = 2.
            highlight_ = (highlight_ + count - 1) % count;
            emit changed();
            return true;
        case Key::enter: {
            // A held Enter is swallowed; otherwise it would switch the same tag on and off.
            if (isRepeat) return true;
            const auto shown = options();
            // Indexes below the option count are tags; the one after them is the create line.
            if (highlight_ < int(shown.size()))
                runtime::startDetached(runtime::area::editor, u"falha ao mudar as etiquetas",
                                       toggle(shown[highlight_].id));
            else
                runtime::startDetached(runtime::area::editor, u"falha ao criar a etiqueta", create());
            return true;
        }
        case Key::other:
            return false;
    }
    return false;
}

QCoro::Task<void> EditorTagsModel::toggle(qint64 tagId) {
    const auto life = life_.watch();
    // Works on a copy because the change carries the complete new list. With ids 4 and 7 on the
    // note, toggling 7 sends 4, and toggling 9 sends 4, 7, 9.
    std::vector<qint64> ids = editor_.tagIds();
    const auto at = std::find(ids.begin(), ids.end(), tagId);
    if (at != ids.end())
        ids.erase(at);
    else
        ids.push_back(tagId);
    EditorAttributeChange change;
    change.tagIds = std::move(ids);
    auto updating = editor_.updateAttributes(std::move(change));
    co_await std::move(updating);
    if (life) emit changed();
}

QCoro::Task<void> EditorTagsModel::create() {
    if (busy_ || !createShown()) co_return;
    const auto life = life_.watch();
    busy_ = true;
    emit changed();
    std::optional<data::SaveTagResult> result;
    try {
        auto saving = createTag_(trimmedQuery());
        result = co_await std::move(saving);
    } catch (...) {
        logKind(runtime::area::editor, u"falha ao criar a etiqueta", std::current_exception());
    }
    if (!life) co_return;
    busy_ = false;
    if (!result) {
        problem_ = TagNameProblem::saveFailed;
        emit changed();
        co_return;
    }
    problem_ = problemOf(result->status);
    if (result->status != SaveTagStatus::saved || !result->tag) {
        // A saved status without a tag maps to no problem, so it is reported as a failed save
        // here.
        if (!problem_) problem_ = TagNameProblem::saveFailed;
        emit changed();
        co_return;
    }
    const Tag tag = *result->tag;
    addTag(tags_, tag);
    // The query is cleared directly, not through setQuery(), so list, query and highlight change
    // under one signal.
    query_.clear();
    highlight_ = 0;
    emit changed();
    // Read after the wait, so tag changes made on the note during the save are kept.
    std::vector<qint64> ids = editor_.tagIds();
    if (std::find(ids.begin(), ids.end(), tag.id) == ids.end()) ids.push_back(tag.id);
    EditorAttributeChange change;
    change.tagIds = std::move(ids);
    auto updating = editor_.updateAttributes(std::move(change));
    co_await std::move(updating);
    if (life) emit changed();
}

// ---- the note tags dialog ----

NoteTagsDialogModel::NoteTagsDialogModel(NoteTagsRequest request, QObject* parent)
    : QObject(parent),
      createTag_(std::move(request.createTag)),
      tags_(std::move(request.tags)),
      targetCount_(int(request.targets.size())) {
    for (const auto& tag : tags_) {
        int carrying = 0;
        for (const auto& card : request.targets) {
            if (std::find(card->tagIds.begin(), card->tagIds.end(), tag.id) != card->tagIds.end()) ++carrying;
        }
        // With 3 targets, 0 carrying the tag gives unchecked, 3 gives checked, and 1 or 2 stay
        // mixed. Zero is tested first, so an empty target list gives unchecked.
        TagCheck check = TagCheck::mixed;
        if (carrying == 0)
            check = TagCheck::unchecked;
        else if (carrying == targetCount_)
            check = TagCheck::checked;
        initial_[tag.id] = check;
    }
    current_ = initial_;
}

NoteTagsDialogModel::~NoteTagsDialogModel() {
    life_.end();
}

void NoteTagsDialogModel::close() {
    life_.end();
}

TagCheck NoteTagsDialogModel::initial(qint64 tagId) const {
    const auto found = initial_.find(tagId);
    return found == initial_.end() ? TagCheck::unchecked : found->second;
}

TagCheck NoteTagsDialogModel::current(qint64 tagId) const {
    const auto found = current_.find(tagId);
    return found == current_.end() ? TagCheck::unchecked : found->second;
}

void NoteTagsDialogModel::toggle(qint64 tagId) {
    current_[tagId] = current(tagId) == TagCheck::checked ? TagCheck::unchecked : TagCheck::checked;
    emit changed();
}

// A row left mixed lands in neither list, so each note keeps what it had. A row toggled away and
// back to its initial state also cancels out.
TagSetChange NoteTagsDialogModel::answer() const {
    TagSetChange change;
    for (const auto& tag : tags_) {
        const TagCheck now = current(tag.id);
        const TagCheck before = initial(tag.id);
        if (now == TagCheck::checked && before != TagCheck::checked) change.added.push_back(tag.id);
        if (now == TagCheck::unchecked && before != TagCheck::unchecked) change.removed.push_back(tag.id);
    }
    return change;
}

void NoteTagsDialogModel::setName(QString text) {
    if (text == name_) return;
    name_ = std::move(text);
    // Emits only when a message disappears; new text alone sends no signal.
    if (problem_) {
        problem_.reset();
        emit changed();
    }
}

QCoro::Task<void> NoteTagsDialogModel::create() {
    if (busy_) co_return;
    const auto life = life_.watch();
    busy_ = true;
    emit changed();
    std::optional<data::SaveTagResult> result;
    try {
        // Passes the name as typed, with no check for empty or duplicate names here; the returned
        // status decides.
        auto saving = createTag_(name_);
        result = co_await std::move(saving);
    } catch (...) {
        logKind(runtime::area::mural, u"falha ao criar a etiqueta", std::current_exception());
    }
    if (!life) co_return;
    busy_ = false;
    if (!result) {
        problem_ = TagNameProblem::saveFailed;
    } else if (result->status == SaveTagStatus::saved && result->tag) {
        const Tag tag = *result->tag;
        addTag(tags_, tag);
        // A tag made here counts as added to every target on Apply; after Cancel it stays, on no note.
        initial_[tag.id] = TagCheck::unchecked;
        current_[tag.id] = TagCheck::checked;
        name_.clear();
        problem_.reset();
        emit nameCleared();
    } else {
        problem_ = problemOf(result->status).value_or(TagNameProblem::saveFailed);
    }
    emit changed();
}

// ---- the tag name dialog ----

TagNameDialogModel::TagNameDialogModel(std::optional<Tag> tag, TagSaver save, QObject* parent)
    : QObject(parent), tag_(std::move(tag)), save_(std::move(save)), name_(tag_ ? tag_->name : QString()) {}

TagNameDialogModel::~TagNameDialogModel() {
    life_.end();
}

void TagNameDialogModel::close() {
    life_.end();
}

QCoro::Task<void> TagNameDialogModel::submit() {
    // finished_ stays set, so another Enter after success cannot save twice.
    if (busy_ || finished_) co_return;
    const auto life = life_.watch();
    busy_ = true;
    // Removes the old message before the wait, so it is not shown beside a running save.
    problem_.reset();
    emit changed();
    std::optional<data::SaveTagResult> result;
    try {
        auto saving =
            save_(data::SaveTagRequest{name_, tag_ ? std::optional<qint64>(tag_->id) : std::nullopt});
        result = co_await std::move(saving);
    } catch (...) {
        logKind(runtime::area::etiquetas,
                renaming() ? u"falha ao renomear a etiqueta" : u"falha ao criar a etiqueta",
                std::current_exception());
    }
    if (!life) co_return;
    busy_ = false;
    if (!result) {
        problem_ = TagNameProblem::saveFailed;
        emit changed();
        co_return;
    }
    switch (result->status) {
        case SaveTagStatus::nameRequired:
            problem_ = TagNameProblem::nameRequired;
            break;
        case SaveTagStatus::nameTaken:
            problem_ = TagNameProblem::nameTaken;
            break;
        case SaveTagStatus::saved:
        case SaveTagStatus::notFound:
            // Saved, or the tag was deleted meanwhile: either way there is nothing left to ask.
            finished_ = true;
            emit changed();
            // Emitted last, after the state is final; no member is touched afterwards, so a
            // handler may close the dialog.
            emit finished();
            co_return;
    }
    emit changed();
}

}  // namespace pebbla::board
