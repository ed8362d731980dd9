/*
 * Shows the tags with their note counts and lets the user create, rename or delete them. The page
 * doesn't change its rows itself: a button starts a coroutine on the source, and a reported change
 * of the tag table makes load() read the whole listing again and showState() redraw the rows from
 * it. Reads run detached, so one can finish after a newer one has begun or after the page is gone,
 * and load() checks for both before it touches the page.
 */
#include "settings/views/page_parts.h"
#include "settings/views/settings_dialog.h"

#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "platform/runtime/boundary.h"

#include <QHBoxLayout>

namespace pebbla::settings {

namespace {

// Every tag with its number of notes; follows the tag table, so a change made anywhere shows at once.
class TagsPage : public QWidget {
  public:
    TagsPage(TagsPageSource* source, QWidget* parent) : QWidget(parent), source_(source) {
        auto* column = pageColumn(this, 12);
        const auto& t = l10n::AppLocalizations::of(parent ? parent : this);
        column->addWidget(pageLabel(this, PageText::caption, t.tagsSectionDescription()));
        auto* row = new QHBoxLayout;
        auto* create = new varnholt::VhButton(
            t.newTagEllipsis(),
            runtime::guarded(runtime::area::etiquetas, u"falha ao criar",
                             [this] {
                                 if (source_)
                                     runtime::startDetached(runtime::area::etiquetas, u"falha ao criar",
                                                            source_->openTagNameDialog(this, std::nullopt));
                             }),
            varnholt::VhButtonKind::secondary, this);
        create->setIcon(brisquel::BqIcons::plus);
        create->setObjectName(QStringLiteral("settings-tags-new"));
        row->addWidget(create);
        row->addStretch(1);
        column->addLayout(row);
        // The rows get a container of their own, so showState() can empty its column without
        // touching the caption or the new-tag button.
        list_ = new QWidget(this);
        listColumn_ = pageColumn(list_, 4);
        column->addWidget(list_);
        column->addStretch(1);
        if (source_) {
            // Watching starts before the first read, so a change during that read starts a newer
            // load. The callback captures this, so its handle is kept in watch_ and released with
            // the page.
            watch_ = source_->watch(runtime::guarded(
                runtime::area::etiquetas, u"falha ao observar o banco",
                [this] { runtime::startDetached(runtime::area::etiquetas, u"falha ao ler", load()); }));
        }
        // With listing_ still unset this draws the skeleton, which stands until a read ends.
        showState();
        runtime::startDetached(runtime::area::etiquetas, u"falha ao ler", load());
    }

    QCoro::Task<void> load() {
        if (!source_) co_return;
        const int generation = ++generation_;
        QPointer<QWidget> alive(this);
        try {
            auto listing = source_->listWithCounts();
            auto tags = co_await std::move(listing);
            // The pointer is tested first because generation_ is itself a member of the page.
            // Example: load 1 is waiting when a change starts load 2, so generation_ is 2 and the
            // result of load 1 is dropped even if it arrives last.
            if (!alive || generation != generation_) co_return;
            listing_ = std::move(tags);
            failed_ = false;
        } catch (const std::exception& error) {
            // Uses no member, so a failure is logged even when the page is gone or a newer load
            // has taken over.
            runtime::logRawLine(runtime::area::etiquetas.toString() + QStringLiteral(": falha ao ler (") +
                                runtime::errorKindName(error) + u')');
            if (!alive || generation != generation_) co_return;
            // The old listing_ is kept, but showState() tests failed_ first, so the error replaces
            // the rows until a later read succeeds.
            failed_ = true;
        }
        showState();
    }

  private:
    void showState() {
        // takeAt() only detaches the item, so item and widget are released separately.
        // deleteLater() waits for the event loop, letting a row finish an event it is still
        // handling.
        while (auto* item = listColumn_->takeAt(0)) {
            if (auto* w = item->widget()) w->deleteLater();
            delete item;
        }
        const auto& t = l10n::AppLocalizations::of(this);
        if (failed_) {
            auto* error = pageLabel(list_, PageText::body, t.tagsReadFailed());
            error->setObjectName(QStringLiteral("settings-tags-failed"));
            listColumn_->addWidget(error);
            return;
        }
        if (!listing_) {
            auto* skeleton = new varnholt::VhSkeletonList(3, 28, true, list_);
            skeleton->setObjectName(QStringLiteral("settings-tags-loading"));
            skeleton->setFixedHeight(96);
            listColumn_->addWidget(skeleton);
            return;
        }
        if (listing_->tags.empty()) {
            auto* empty = pageLabel(list_, PageText::body, t.noTagsYet());
            empty->setObjectName(QStringLiteral("settings-tags-empty"));
            listColumn_->addWidget(empty);
            return;
        }
        for (const auto& tag : listing_->tags) {
            // A tag missing from counts is shown with 0 notes.
            const auto count = listing_->counts.contains(tag.id) ? listing_->counts.at(tag.id) : 0;
            const QString id = QString::number(tag.id);
            auto* trailing = new QWidget;
            auto* buttons = new QHBoxLayout(trailing);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(4);
            // The tag is captured by value, since a reload replaces listing_ while the handler may
            // still be in use. Button and context menu share this handler.
            auto rename = runtime::guarded(runtime::area::etiquetas, u"falha ao renomear", [this, tag] {
                if (source_)
                    runtime::startDetached(runtime::area::etiquetas, u"falha ao renomear",
                                           source_->openTagNameDialog(this, tag));
            });
            auto remove =
                runtime::guarded(runtime::area::barraLateral, u"falha ao excluir a etiqueta", [this, tag] {
                    if (source_)
                        runtime::startDetached(runtime::area::barraLateral, u"falha ao excluir a etiqueta",
                                               source_->deleteTag(this, tag));
                });
            auto* renameButton = new varnholt::VhIconButton(
                brisquel::BqIcons::editPen, t.renameTagAction(tag.name), rename, 28, trailing);
            renameButton->setObjectName(QStringLiteral("settings-tag-rename-") + id);
            auto* deleteButton = new varnholt::VhIconButton(brisquel::BqIcons::trashCan,
                                                            t.deleteTagNamed(tag.name), remove, 28, trailing);
            deleteButton->setObjectName(QStringLiteral("settings-tag-delete-") + id);
            buttons->addWidget(renameButton);
            buttons->addWidget(deleteButton);
            auto* icon = new varnholt::VhIconButton(brisquel::BqIcons::tags, QString(), {}, 20);
            auto* row =
                new varnholt::SettingsListItem(tag.name, t.tagNoteCount(count), icon, trailing, {}, list_);
            row->setObjectName(QStringLiteral("settings-tag-") + id);
            attachContextMenu(row, {varnholt::VhMenuAction{t.rename(), rename},
                                    varnholt::VhMenuAction{t.deleteTag(), remove}});
            listColumn_->addWidget(row);
        }
    }

    TagsPageSource* source_;
    // Unset until the first successful read, which keeps "still loading" apart from a listing
    // without tags.
    std::optional<data::TagList> listing_;
    bool failed_ = false;
    int generation_ = 0;
    std::shared_ptr<void> watch_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
};

}  // namespace

QWidget* buildTagsPage(TagsPageSource* source, QWidget* parent) {
    return new TagsPage(source, parent);
}

}  // namespace pebbla::settings
