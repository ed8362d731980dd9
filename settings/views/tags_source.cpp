/*
 * Backs a tags page with the notes store: listing and saving go through use cases, while naming
 * and deletion are handed to the board's dialog functions. watch reports table changes separately
 * from those operations.
 */
#include "settings/views/tags_source.h"

#include "board/actions/tag_operations.h"
#include "board/dialogs/tag_dialogs.h"

namespace pebbla::settings {

StoreTagsSource::StoreTagsSource(data::NoteRepository& notes, data::TagRepository& tags,
                                 data::ListTagsUseCase& list, data::SaveTagUseCase& save,
                                 data::DeleteTagUseCase& remove, board::WidgetCommandServices commandServices)
    : notes_(notes),
      tags_(tags),
      list_(list),
      save_(save),
      delete_(remove),
      services_(std::move(commandServices)) {
    // A saver supplied by the caller is kept; only an empty slot falls back to the use case.
    // openTagNameDialog passes this slot on, so it is filled here.
    if (!services_.saveTag) {
        services_.saveTag = [this](data::SaveTagRequest request) { return save_.call(std::move(request)); };
    }
}

QCoro::Task<data::TagList> StoreTagsSource::listWithCounts() {
    return list_.call(true);
}

std::shared_ptr<void> StoreTagsSource::watch(std::function<void()> onChange) {
    // Counts change with the links as well as with the tags themselves.
    auto subscription = std::make_shared<data::Subscription>(
        notes_.tableChanges([onChange = std::move(onChange)](const data::TableUpdates& updates) {
            for (const auto& update : updates) {
                if (update.table == u"tag_model" || update.table == u"note_tag_model") {
                    onChange();
                    // One batch causes at most one call: with both tables in it, the first match
                    // ends the loop.
                    return;
                }
            }
        }));
    // Type-erased for the caller, but releasing the last copy still destroys the Subscription.
    return subscription;
}

QCoro::Task<void> StoreTagsSource::openTagNameDialog(QWidget* place, std::optional<data::Tag> tag) {
    return board::showTagNameDialog(place, std::move(tag), services_.saveTag);
}

QCoro::Task<void> StoreTagsSource::deleteTag(QWidget* place, data::Tag tag) {
    auto context = board::WidgetCommandContext::of(place, services_);
    return board::confirmAndDeleteTag(context, nullptr, std::move(tag), tags_, delete_);
}

}  // namespace pebbla::settings
