#pragma once

#include "board/actions/command_context.h"
#include "board/actions/tag_models.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace pebbla::settings {
class PrivateNotesAccess;
class SettingsBloc;
}  // namespace pebbla::settings
namespace pebbla::varnholt {
class VhToastQueue;
}

namespace pebbla::board {

// What a view's command context reaches besides its widget: the window's toast queue, the settings
// state holder (recent and saved colours; none leaves both lists empty), the tag saver that the tag
// name dialog submits to, and the privacy layer for its refusal notices and its protection offer
// (none: neither is ever shown).
struct WidgetCommandServices {
    varnholt::VhToastQueue& toasts;
    settings::SettingsBloc* settings = nullptr;
    TagSaver saveTag;
    settings::PrivateNotesAccess* privacy = nullptr;
};

// The privacy layer's access as the note commands ask it.
class SettingsPrivateNotesAccess final : public PrivateNotesAccessPort {
  public:
    explicit SettingsPrivateNotesAccess(settings::PrivateNotesAccess& access) : access_(access) {}
    QCoro::Task<PrivateAccess> check(QString reason) override;
    QCoro::Task<PrivateAccess> requestShow(QString reason) override;

  private:
    settings::PrivateNotesAccess& access_;
};

// The command context of a view: mounted while its widget lives, texts from the catalogues in force
// there, the kit's dialogs opened over its window and toasts in the window's queue.
class WidgetCommandContext final : public CommandContext {
  public:
    WidgetCommandContext(QWidget* place, WidgetCommandServices services);
    static CommandContextPtr of(QWidget* place, WidgetCommandServices services);

    QWidget* place() const { return place_; }

    bool mounted() const override;
    const l10n::AppLocalizations& appTexts() const override;
    const l10n::PebblaCoreLocalizations& coreTexts() const override;
    void showToast(ActionToast toast) override;
    void dismissAllToasts() override;
    QCoro::Task<bool> confirmDeleteForever(QString confirmLabel, QString title) override;
    QCoro::Task<bool> confirmDeleteTag(QString title, QString message) override;
    QCoro::Task<std::optional<PostItColor>> chooseNoteColor(PostItColor initial) override;
    QCoro::Task<std::optional<TagSetChange>> chooseNoteTags(NoteTagsRequest request) override;
    QCoro::Task<void> openTagNameDialog(std::optional<Tag> tag) override;
    void showAccessFailure(PrivateAccess access) override;
    void offerProtection() override;

  private:
    QPointer<QWidget> place_;
    WidgetCommandServices services_;
    QPointer<settings::SettingsBloc> settings_;
};

}  // namespace pebbla::board
