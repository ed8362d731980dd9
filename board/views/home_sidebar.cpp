/*
 * Keeps the sidebar's rows in step with the board controller. A board change or a new language
 * runs sync, which builds a fresh model and then does nothing if it is equal, updates counts and
 * selection if the rows are the same, or rebuilds the whole sidebar. Taps go back to the
 * controller as a section change, and the tag menus go to the command port. shown_ holds the model
 * on screen and rows_ the row widgets in model order, fixed entries first and then tags, which the
 * in-place update relies on.
 */
#include "board/views/home_sidebar.h"

#include "board/views/view_parts.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;

HomeSidebar::HomeSidebar(varnholt::VhWindow* window, BoardController& board, NoteCommandPort& commands,
                         QWidget* footer, QWidget* parent)
    : QWidget(parent), window_(window), board_(board), commands_(commands), footer_(footer) {
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&board_, &BoardController::changed, this,
            runtime::guarded(runtime::area::barraLateral, u"atualizar a barra lateral", [this] { sync(); }));
    // The model carries the labels, so a new language gives a new model and the rows are built again.
    l10n::retranslateOnChange(this, [this] { sync(); });
}

namespace {
// The same rows in the same order: only counts and the selection may differ.
bool sameRows(const SidebarModel& a, const SidebarModel& b) {
    // Both ends are passed to std::equal, so lists of different lengths compare unequal. The tag
    // is compared too, since the row's menu actions hold a copy of it that an in-place update
    // would leave old.
    const auto sameEntries = [](const std::vector<SidebarEntry>& x, const std::vector<SidebarEntry>& y) {
        return std::equal(
            x.begin(), x.end(), y.begin(), y.end(), [](const SidebarEntry& p, const SidebarEntry& q) {
                return p.kind == q.kind && p.key == q.key && p.label == q.label && p.tag == q.tag;
            });
    };
    return a.productTitle == b.productTitle && a.tagsTitle == b.tagsTitle && a.emptyHint == b.emptyHint &&
           sameEntries(a.fixed, b.fixed) && sameEntries(a.tags, b.tags);
}
}  // namespace

void HomeSidebar::sync() {
    model_ = buildSidebar(board_, l10n::AppLocalizations::of(this));
    if (shown_ && *shown_ == model_) return;
    // A reload mostly changes counts: the rows take them in place, which costs a fraction of new rows
    // (each measures its text and registers with the accessibility tree).
    const bool inPlace = shown_ && sameRows(*shown_, model_) && refreshRows();
    shown_ = model_;
    if (!inPlace) rebuild();
}

bool HomeSidebar::refreshRows() {
    const std::size_t total = model_.fixed.size() + model_.tags.size();
    // rows_ holds guarded pointers, so a deleted row reads as null. Both tests come before the
    // first write, so a refusal leaves no row half updated. The empty hint is not in rows_ and is
    // not counted.
    if (rows_.size() != total ||
        std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.isNull(); }))
        return false;
    std::size_t i = 0;
    for (const auto* entries : {&model_.fixed, &model_.tags}) {
        for (const SidebarEntry& entry : *entries) {
            // With 2 fixed entries and 3 tags, rows 0 and 1 take the fixed ones and rows 2 to 4
            // the tags.
            rows_[i++]->setCountAndSelection(
                entry.count, entry.count ? std::optional<QString>(entry.countLabel) : std::nullopt,
                entry.selected);
        }
    }
    return true;
}

void HomeSidebar::rebuild() {
    const auto& app = l10n::AppLocalizations::of(this);
    // The row callbacks outlive this call, so they hold a guarded pointer and do nothing once the
    // sidebar is gone.
    QPointer<HomeSidebar> self(this);
    auto itemOf = [&](const SidebarEntry& entry) {
        varnholt::VhSidebarItem::Description d;
        d.label = entry.label;
        d.key = entry.key;
        d.count = entry.count;
        if (entry.count) d.countLabel = entry.countLabel;
        d.selected = entry.selected;
        switch (entry.kind) {
            case SidebarEntryKind::board:
                d.icon = brisquel::BqIcons::notes;
                d.onTap = [self] {
                    if (self) self->board_.showSection(MuralSection::mural());
                };
                break;
            case SidebarEntryKind::trash:
                d.icon = brisquel::BqIcons::trashCan;
                d.onTap = [self] {
                    if (self) self->board_.showSection(MuralSection::trash());
                };
                break;
            case SidebarEntryKind::tag: {
                d.icon = brisquel::BqIcons::tags;
                // An entry of this kind must carry a tag. It is copied because the actions run
                // later, when model_ may have been replaced.
                const Tag tag = *entry.tag;
                d.onTap = [self, id = tag.id] {
                    if (self) self->board_.showSection(MuralSection::tag(id));
                };
                varnholt::VhMenuAction rename;
                rename.label = app.renameEllipsis();
                rename.action = [self, tag] {
                    if (self) self->commands_.renameTag(tag, self);
                };
                varnholt::VhMenuAction remove;
                remove.label = app.deleteTagEllipsis();
                remove.action = [self, tag] {
                    if (self) self->commands_.deleteTag(tag, self);
                };
                d.contextMenu = {std::move(rename), std::move(remove)};
                break;
            }
        }
        auto* item = new varnholt::VhSidebarItem(std::move(d));
        rows_.emplace_back(item);
        return static_cast<QWidget*>(item);
    };
    // Cleared before itemOf runs, which appends each new row; the fixed entries must be made first
    // to match refreshRows.
    rows_.clear();
    std::vector<QWidget*> fixed;
    for (const SidebarEntry& entry : model_.fixed) fixed.push_back(itemOf(entry));
    std::vector<QWidget*> tags;
    for (const SidebarEntry& entry : model_.tags) tags.push_back(itemOf(entry));
    if (model_.emptyHint) {
        auto* hint = themedLabel(
            *model_.emptyHint, nullptr,
            [](const QWidget* w) { return Ty::style(w, 12, 400, brisquel::BqPalette::of(w).mutedText); },
            true);
        hint->setObjectName(QStringLiteral("sidebar-empty-hint"));
        hint->setContentsMargins(12, 4, 12, 4);
        tags.push_back(hint);
    }
    auto* first = new varnholt::VhSidebarSection(model_.productTitle, std::move(fixed));
    auto* second = new varnholt::VhSidebarSection(model_.tagsTitle, std::move(tags));
    // Keep the scroll position, the keyboard focus and the account card over a rebuild.
    int scroll = 0;
    QString focusedKey;
    if (QWidget* focused = QApplication::focusWidget();
        focused && sidebar_ && sidebar_->isAncestorOf(focused))
        focusedKey = focused->objectName();
    if (sidebar_) {
        scroll = sidebar_->scrollArea()->verticalScrollBar()->value();
        // Otherwise the footer would be deleted along with the old sidebar that holds it.
        if (footer_) footer_->setParent(nullptr);
        sidebar_->hide();
        // Deletion waits for the event loop, so a rebuild started from a handler of one of the old
        // rows does not destroy that row while it runs.
        sidebar_->deleteLater();
    }
    sidebar_ = new varnholt::VhSidebar({first, second}, footer_, window_, app.sidebar(), this);
    layout()->addWidget(sidebar_);
    // Taking the footer out with setParent hid it, so it needs an explicit show in its new place.
    if (footer_) footer_->show();
    sidebar_->scrollArea()->verticalScrollBar()->setValue(scroll);
    // When the focus was outside the sidebar the key is null, and findChild with a null name would
    // match any child and pull the focus in.
    if (!focusedKey.isEmpty()) {
        if (auto* again = sidebar_->findChild<QWidget*>(focusedKey)) again->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace pebbla::board
