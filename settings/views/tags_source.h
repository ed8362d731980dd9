#pragma once

#include "board/dialogs/widget_command_context.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "settings/views/settings_dialog.h"

namespace pebbla::settings {

// The tags page over the notes store: the tag list with counts, the tag and link tables' change notices,
// the shared tag name dialog and the board's tag deletion (no board to refresh: the store's notice is
// enough).
class StoreTagsSource final : public TagsPageSource {
  public:
    StoreTagsSource(data::NoteRepository& notes, data::TagRepository& tags, data::ListTagsUseCase& list,
                    data::SaveTagUseCase& save, data::DeleteTagUseCase& remove,
                    board::WidgetCommandServices commandServices);

    QCoro::Task<data::TagList> listWithCounts() override;
    std::shared_ptr<void> watch(std::function<void()> onChange) override;
    QCoro::Task<void> openTagNameDialog(QWidget* place, std::optional<data::Tag> tag) override;
    QCoro::Task<void> deleteTag(QWidget* place, data::Tag tag) override;

  private:
    data::NoteRepository& notes_;
    data::TagRepository& tags_;
    data::ListTagsUseCase& list_;
    data::SaveTagUseCase& save_;
    data::DeleteTagUseCase& delete_;
    board::WidgetCommandServices services_;
};

}  // namespace pebbla::settings
