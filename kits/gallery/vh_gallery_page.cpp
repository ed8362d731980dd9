// The desktop kit's pictures: buttons and form controls in their states, a toolbar row, fields and
// inputs, panes and bars, and every overlay (dialogs, toasts, popovers, tooltips, menus) as it shows over
// a window.
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/gallery/gallery.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/dialogs/vh_import_dialog.h"
#include "kits/varnholt/fields/vh_chip.h"
#include "kits/varnholt/fields/vh_drop_zone.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/panes/vh_rubber_band.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "kits/varnholt/panes/vh_split_layout.h"
#include "kits/varnholt/window/vh_window_chrome.h"
#include "platform/runtime/boundary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pebbla::gallery {

using namespace varnholt;
using brisquel::BqIcons;
using brisquel::BqPalette;

namespace {

// Passing the stage to the constructor installs the row as the stage's layout. A widget holds one
// layout and Qt refuses a second, so call this or columnOn at most once for a given stage.
QHBoxLayout* rowOn(QWidget* stage) {
    auto* row = new QHBoxLayout(stage);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    return row;
}

// The vertical counterpart of rowOn, under the same rule of one layout per widget. windowBackdrop
// calls it too, so a stage that has received the backdrop can take no further layout of its own.
QVBoxLayout* columnOn(QWidget* stage) {
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    return column;
}

// Both callbacks are stored and not run here. The settle steps below look up widgets by object
// name, so build must have run on the same stage before settle does. Without a settle argument the
// entry carries an empty std::function, which throws if it is called untested.
GalleryEntry entry(QString caption, QSize size, std::function<void(QWidget*)> build,
                   std::function<void(QWidget*)> settle = {}) {
    return GalleryEntry{std::move(caption), size, std::move(build), std::move(settle)};
}

// A stand-in for the window's content behind an overlay: a few lines of text on the background.
void windowBackdrop(QWidget* stage, const GalleryTexts& t) {
    auto* column = columnOn(stage);
    auto* title = new QLabel(t.noteTitle, stage);
    // PlainText turns off QLabel's automatic format detection, so a text that happens to contain
    // tags is shown literally and not rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    auto* body = new QLabel(t.emptyMessage, stage);
    body->setTextFormat(Qt::PlainText);
    // Without wrapping, the label would ask for the width of its whole message on one line and
    // could force the column wider than the stage.
    body->setWordWrap(true);
    column->addWidget(body);
    // The stretch takes the leftover height, which keeps both labels at the top and not spread
    // over the window.
    column->addStretch(1);
}

// Sets just the four common members and leaves the rest of the action at its defaults. Callers
// that need more, such as a checked mark or a disabled reason, set it on the returned value before
// using it.
VhMenuAction menuAction(QString label, std::function<void()> action,
                        std::optional<VhPlatformShortcut> shortcut = std::nullopt,
                        std::optional<BqIcons> icon = std::nullopt) {
    VhMenuAction a;
    a.label = std::move(label);
    a.action = std::move(action);
    a.shortcut = shortcut;
    a.icon = icon;
    return a;
}

// Builds a fresh menu on every call, so the context menu and the menu bar's first menu each hold
// their own entries. It covers a shortcut, an icon, a disabled entry, a divider, a checked entry
// and a submenu.
std::vector<VhMenuEntry> sampleMenu(const GalleryTexts& t) {
    // Paste gets an empty action together with a disabled reason, whereas the other entries get a
    // callable that does nothing.
    VhMenuAction paste = menuAction(t.menuPaste, {}, VhPlatformShortcut::make(Qt::Key_V));
    paste.disabledReason = t.menuDisabledReason;
    VhMenuAction pin = menuAction(t.privateLabel, [] {});
    pin.checked = true;
    VhSubmenu more;
    more.label = t.more;
    more.entries = {menuAction(t.save, [] {})};
    // The initializer list copies its elements, so paste, pin and more must be complete by now. A
    // change made to them later would not reach the returned menu.
    return {menuAction(
                t.menuCopy, [] {}, VhPlatformShortcut::make(Qt::Key_C), BqIcons::copy),
            paste,
            VhMenuDivider{},
            pin,
            more,
            menuAction(
                t.menuDelete, [] {}, std::nullopt, BqIcons::trashCan)};
}

// Runs an overlay's task for as long as it is open; its end is of no interest here.
void openDetached(QCoro::Task<void> task) {
    // The settle steps are plain functions and cannot await, so the task is moved into the runtime
    // and the step returns while its overlay is still open.
    runtime::startDetached(runtime::area::gallery, QStringLiteral("overlay"), std::move(task));
}

}  // namespace

// The callbacks run after this function has returned, when the reference t may no longer be valid.
// Those that need the texts therefore capture t by value, which copies the object and not the
// reference. The overlay entries use the window size for their stage, and the order of the
// push_back calls is the order of the returned entries.
std::vector<GalleryEntry> varnholtEntries(const GalleryTexts& t, QSize window) {
    std::vector<GalleryEntry> entries;
    const auto none = std::function<void()>();
    // The last case pairs the secondary kind with the default flag. buttonLook resolves that pair
    // to primary, so its colours are the accent ones although the kind says secondary.
    for (const auto& [name, kind, isDefault] :
         {std::tuple{QStringLiteral("VhButton primary"), VhButtonKind::primary, false},
          std::tuple{QStringLiteral("VhButton secondary"), VhButtonKind::secondary, false},
          std::tuple{QStringLiteral("VhButton text"), VhButtonKind::text, false},
          std::tuple{QStringLiteral("VhButton default (a dialog's Enter)"), VhButtonKind::secondary, true}}) {
        // The factory outlives the loop iteration, so kind and isDefault are copied into the
        // lambda. The init-captures spell this out because capturing a structured binding by its
        // bare name is not allowed before C++20.
        entries.push_back(stateRow(
            name, [t, kind = kind, isDefault = isDefault](QWidget* parent, bool enabled) -> QWidget* {
                // A disabled sample is made by passing an empty callback and an enabled one by
                // passing a callable that does nothing. Both arms are spelled as std::function
                // because the conditional operator needs one common type. The rows below that take
                // a callback follow the same pattern.
                auto* b = new VhButton(
                    t.save, enabled ? std::function<void()>([] {}) : std::function<void()>(), kind, parent);
                b->setDefault(isDefault);
                return b;
            }));
    }
    entries.push_back(
        stateRow(QStringLiteral("VhIconButton"), [t](QWidget* parent, bool enabled) -> QWidget* {
            return new VhIconButton(BqIcons::plus, t.tooltip,
                                    enabled ? std::function<void()>([] {}) : std::function<void()>(), 28,
                                    parent);
        }));
    entries.push_back(
        stateRow(QStringLiteral("VhCloseButton"), [](QWidget* parent, bool enabled) -> QWidget* {
            return new VhCloseButton(QStringLiteral("Close"),
                                     enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                     parent);
        }));
    entries.push_back(stateRow(QStringLiteral("VhCheckbox"), [t](QWidget* parent, bool enabled) -> QWidget* {
        auto* c = new VhCheckbox(
            true, enabled ? std::function<void(bool)>([](bool) {}) : std::function<void(bool)>(),
            t.privateLabel, parent);
        c->setMinimumWidth(180);
        return c;
    }));
    entries.push_back(stateRow(QStringLiteral("RadioOption"), [t](QWidget* parent, bool enabled) -> QWidget* {
        auto* r = new RadioOption(1, 1,
                                  enabled ? std::function<void(const QVariant&)>([](const QVariant&) {})
                                          : std::function<void(const QVariant&)>(),
                                  t.light, parent);
        r->setMinimumWidth(150);
        return r;
    }));
    entries.push_back(stateRow(QStringLiteral("VhSwitch"), [t](QWidget* parent, bool enabled) -> QWidget* {
        return new VhSwitch(true,
                            enabled ? std::function<void(bool)>([](bool) {}) : std::function<void(bool)>(),
                            t.privateLabel, parent);
    }));
    entries.push_back(stateRow(QStringLiteral("VhChip"), [t](QWidget* parent, bool enabled) -> QWidget* {
        return new VhChip(t.tagLabel, enabled ? std::function<void()>([] {}) : std::function<void()>(),
                          QStringLiteral("Remove"), parent);
    }));
    entries.push_back(stateRow(
        QStringLiteral("VhSelect"),
        [t](QWidget* parent, bool enabled) -> QWidget* {
            // The current value is matched to the options by their QVariant: 1 is the light option
            // here, while the toolbar's select further down passes 2 for the dark one.
            return new VhSelect({{1, t.light}, {2, t.dark}}, QVariant(1),
                                enabled ? std::function<void(const QVariant&)>([](const QVariant&) {})
                                        : std::function<void(const QVariant&)>(),
                                t.theme, parent);
        },
        64, 200));
    entries.push_back(stateRow(
        QStringLiteral("VhTextField"),
        [t](QWidget* parent, bool enabled) -> QWidget* {
            auto* f = new VhTextField(nullptr, parent);
            f->setHintText(t.fieldHint);
            // The text field takes no callback to leave empty, so its enabled state is set through
            // this call instead.
            f->setEnabledField(enabled);
            f->setMinimumWidth(190);
            return f;
        },
        80, 200));
    entries.push_back(stateRow(
        QStringLiteral("SettingsListItem"),
        [t](QWidget* parent, bool enabled) -> QWidget* {
            auto* row = new SettingsListItem(t.rowTitle, t.rowSubtitle, nullptr, nullptr,
                                             enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                             parent);
            row->setMinimumWidth(200);
            return row;
        },
        72, 210));

    entries.push_back(
        entry(QStringLiteral("Toolbar row: text, search, select, buttons, icon buttons, chip"), {1100, 72},
              [t](QWidget* stage) {
                  auto* row = rowOn(stage);
                  // This aligns the layout as a whole and not one widget: the row keeps its
                  // preferred height and sits in the middle of the 72 px stage, while its width
                  // still fills the stage.
                  row->setAlignment(Qt::AlignVCenter);
                  auto* field = new VhTextField(nullptr, stage);
                  field->setHintText(t.fieldHint);
                  auto* search = new VhSearchField(stage);
                  search->setHintText(t.searchHint);
                  search->setShortcut(VhPlatformShortcut::make(Qt::Key_F));
                  // The field and the search box both have stretch 1 and share the spare width
                  // equally. The widgets after them have stretch 0 and stay at their preferred
                  // width.
                  row->addWidget(field, 1);
                  row->addWidget(search, 1);
                  row->addWidget(new VhSelect(
                      {{1, t.light}, {2, t.dark}}, QVariant(2), [](const QVariant&) {}, t.theme, stage));
                  row->addWidget(new VhButton(
                      t.save, [] {}, VhButtonKind::primary, stage));
                  row->addWidget(new VhButton(
                      t.cancel, [] {}, VhButtonKind::secondary, stage));
                  row->addWidget(new VhIconButton(
                      BqIcons::search, t.searchHint, [] {}, 28, stage));
                  row->addWidget(new VhIconButton(
                      BqIcons::settings2, t.settingsTitle, [] {}, 28, stage));
                  row->addWidget(new VhChip(
                      t.tagLabel, [] {}, QStringLiteral("Remove"), stage));
              }));
    entries.push_back(
        entry(QStringLiteral("Fields: typed, error, obscured, search with text, key caps, badge"),
              {1100, 120}, [t](QWidget* stage) {
                  auto* row = rowOn(stage);
                  row->setAlignment(Qt::AlignTop);
                  auto* typed = new VhTextField(nullptr, stage);
                  // The text goes to the inner line edit, which holds the content, whereas hint,
                  // error and obscured state are set on the field around it.
                  typed->lineEdit()->setText(t.typedText);
                  auto* error = new VhTextField(nullptr, stage);
                  error->lineEdit()->setText(QStringLiteral("200"));
                  error->setErrorText(t.numberError);
                  auto* secret = new VhTextField(nullptr, stage);
                  secret->setObscured(true);
                  secret->lineEdit()->setText(QStringLiteral("secret"));
                  auto* search = new VhSearchField(stage);
                  search->textField()->lineEdit()->setText(t.tagLabel);
                  // The casts give the braced list one element type. The pointers are of different
                  // classes, so the loop could not deduce a type for the list without them.
                  // AlignTop on each widget keeps the upper edges level even when one field is
                  // taller, for example through its error text.
                  for (QWidget* w : {static_cast<QWidget*>(typed), static_cast<QWidget*>(error),
                                     static_cast<QWidget*>(secret), static_cast<QWidget*>(search)})
                      row->addWidget(w, 1, Qt::AlignTop);
                  row->addWidget(new VhShortcutText(VhPlatformShortcut::make(Qt::Key_K, true), stage), 0,
                                 Qt::AlignTop);
                  row->addWidget(new VhBadge(1200, std::nullopt, stage), 0, Qt::AlignTop);
              }));
    entries.push_back(entry(QStringLiteral("Window chrome and header bar"), {900, 60}, [t](QWidget* stage) {
        // rowOn is not used here because its margins of 16 and 12 px would hold the bar and the
        // window controls away from the stage's edges, and its spacing would part them.
        auto* row = new QHBoxLayout(stage);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* header = new VhHeaderBar(t.headerTitle,
                                       {new VhIconButton(
                                           BqIcons::panelLeft, t.sidebarAll, [] {}, 28, stage)},
                                       {new VhIconButton(
                                           BqIcons::plus, t.tooltip, [] {}, 28, stage)},
                                       stage);
        row->addWidget(header, 1);
        // The header took all the spare width with stretch 1, so these controls end up side by
        // side after it, in the order of this list, with close last.
        for (auto kind :
             {VhWindowControlKind::minimize, VhWindowControlKind::maximize, VhWindowControlKind::close})
            row->addWidget(new VhWindowControlButton(kind, stage));
    }));
    entries.push_back(
        entry(QStringLiteral("VhBanner, VhStatusBar, VhProfileButton"), {900, 200}, [t](QWidget* stage) {
            auto* column = columnOn(stage);
            column->addWidget(new VhBanner(
                t.bannerMessage, BqIcons::warning, {{t.bannerAction, [] {}, QStringLiteral("retry")}}, [] {},
                false, stage));
            // AlignLeft lets the profile button keep its preferred width; without an alignment the
            // column would stretch its cell's widget across the stage where its size policy allows
            // it.
            column->addWidget(
                new VhProfileButton(
                    t.profileName, t.profileMail, [](QPoint) {}, nullptr, BqIcons::person, stage),
                0, Qt::AlignLeft);
            // The stretch sits between the profile button and the status bar, so the bar is pushed
            // to the bottom edge of the column. Adding it after the bar would leave the bar
            // directly under the button.
            column->addStretch(1);
            column->addWidget(new VhStatusBar({{t.statusLeft}, {t.tagLabel}}, {{t.statusRight}}, stage));
        }));
    entries.push_back(
        entry(QStringLiteral("EmptyStateView, VhSkeletonList"), {900, 260}, [t](QWidget* stage) {
            auto* row = rowOn(stage);
            row->addWidget(new EmptyStateView(t.emptyTitle, t.emptyMessage, BqIcons::notes,
                                              {new VhButton(
                                                  t.save, [] {}, VhButtonKind::primary)},
                                              stage),
                           1);
            row->addWidget(new VhSkeletonList(3, 48, true, stage), 1);
        }));
    entries.push_back(entry(
        QStringLiteral("VhDropZone, scroll bar, resize handle, rubber band"), {900, 200},
        [t](QWidget* stage) {
            auto* row = rowOn(stage);
            auto* inner = new QLabel(t.dropLabel);
            inner->setAlignment(Qt::AlignCenter);
            row->addWidget(new VhDropZone(inner, t.dropLabel, stage), 1);
            auto* scroll = new QScrollArea(stage);
            auto* tall = new QLabel(t.confirmMessage + u'\n' + t.bannerMessage + u'\n' + t.emptyMessage +
                                    u'\n' + t.confirmMessage);
            tall->setWordWrap(true);
            tall->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The minimum height guarantees something to scroll. With setWidgetResizable the area
            // would otherwise fit the label to the viewport when its text is short. The stage is
            // 200 px high and the row's margins take 24, so the viewport is at most 176 px and the
            // scroll range at least 600 - 176 = 424, well above the 40 that the settle step
            // scrolls to.
            tall->setMinimumHeight(600);
            // The settle step finds the scroll area by this name, so the two strings must stay
            // equal; if they differ, the lookup gives null and no scroll happens.
            scroll->setObjectName(QStringLiteral("gallery-scroll"));
            // The scroll area takes ownership of the label, which was created without a parent.
            scroll->setWidget(tall);
            scroll->setWidgetResizable(true);
            applyKitScrollBehaviour(scroll);
            row->addWidget(scroll, 1);
            row->addWidget(new VhResizeHandle(stage));
            class Band : public QWidget {
              public:
                using QWidget::QWidget;
                void paintEvent(QPaintEvent*) override {
                    QPainter p(this);
                    // The band starts 20 px from the left and top and ends 40 px before the right
                    // and bottom. On a 300 x 176 widget it is 240 x 116 and spans x 20 to 260 and
                    // y 20 to 136. A widget of 60 px or less in either direction leaves it no
                    // area.
                    const QRectF band(20, 20, width() - 60, height() - 60);
                    paintSelectionHighlight(p, this, band, QRectF(rect()));
                }
            };
            row->addWidget(new Band(stage), 1);
        },
        [](QWidget* stage) {
            // A scroll wakes the bar, which rests faded out.
            if (auto* scroll = stage->findChild<QScrollArea*>(QStringLiteral("gallery-scroll")))
                scroll->verticalScrollBar()->setValue(40);
        }));
    // The width has a floor of 900 px and the height follows the window: an 800 x 600 window gives
    // a 900 x 600 stage, while one of 1280 x 800 is used as it is.
    entries.push_back(entry(
        QStringLiteral("VhSplitLayout with VhSidebar (selected, hovered, counts)"),
        QSize(std::max(900, window.width()), window.height()),
        [t](QWidget* stage) {
            VhSidebarItem::Description all;
            all.label = t.sidebarAll;
            all.icon = BqIcons::notes;
            all.count = 12;
            all.selected = true;
            all.key = QStringLiteral("sidebar-mural");
            all.onTap = [] {};
            VhSidebarItem::Description trash;
            trash.label = t.sidebarTrash;
            trash.icon = BqIcons::trashCan;
            trash.count = 3;
            // The settle step looks for a child with exactly this string as its object name to
            // show it hovered. Change both together, or the lookup finds nothing and the row stays
            // at rest.
            trash.key = QStringLiteral("sidebar-trash");
            trash.onTap = [] {};
            VhSidebarItem::Description tag;
            tag.label = t.tagLabel;
            tag.icon = BqIcons::tags;
            // A four-digit count next to the counts of 12 and 3 shows how the row copes with a
            // wide number.
            tag.count = 1200;
            tag.key = QStringLiteral("sidebar-tag-1");
            tag.onTap = [] {};
            auto* top = new VhSidebarSection(QString(), {new VhSidebarItem(all), new VhSidebarItem(trash)});
            auto* tags = new VhSidebarSection(t.sidebarSection, {new VhSidebarItem(tag)});
            auto* footer = new VhProfileButton(t.profileName, t.profileMail, [](QPoint) {});
            auto* sidebar = new VhSidebar({top, tags}, footer, nullptr, t.sidebarSection);
            auto* content = new QWidget;
            // The backdrop installs a layout on the widget it is given, so it gets a widget of its
            // own. The stage's single layout is needed for the split layout below.
            windowBackdrop(content, t);
            // The sidebar and the content were created without a parent and are handed over here;
            // the split layout itself is the widget that belongs to the stage.
            auto* layout = new VhSplitLayout(sidebar, content, nullptr, VhSplitSettings{}, stage);
            auto* row = new QHBoxLayout(stage);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(layout);
        },
        [](QWidget* stage) {
            // Hover is applied in the settle step because the sidebar's rows exist only once the
            // build has run.
            if (auto* item = stage->findChild<QWidget*>(QStringLiteral("sidebar-trash")))
                showState(item, GalleryState::hover);
        }));

    // Overlays over a window.
    entries.push_back(entry(
        QStringLiteral("VhDialog with message, content and actions"), window,
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            VhDialog::Options options;
            options.title = t.confirmTitle;
            options.message = t.confirmMessage;
            auto* field = new VhTextField;
            field->lineEdit()->setText(t.typedText);
            options.content = field;
            // Both actions close the dialog and differ in the value they close with: false for
            // cancel and true for confirm. The trailing flag is set on the confirm action alone.
            options.actions = {
                {t.cancel, VhDialogAction::closeWith(false), VhButtonKind::secondary},
                {t.confirmLabel, VhDialogAction::closeWith(true), VhButtonKind::primary, true}};
            // The options are moved into the dialog, so they must be complete before this call and
            // must not be read after it.
            pushVhDialog(stage, std::move(options));
        }));
    entries.push_back(entry(
        QStringLiteral("VhConfirmDialog"), window, [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            // The dialog's description is a temporary that ends with this statement, so what push
            // puts on the screen must not refer back into it.
            VhConfirmDialog{t.confirmTitle, t.confirmMessage, t.confirmLabel, std::nullopt}.push(stage);
        }));
    entries.push_back(entry(
        QStringLiteral("VhLeaveWithoutSavingDialog"), window,
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [](QWidget* stage) { VhLeaveWithoutSavingDialog{}.push(stage); }));
    entries.push_back(entry(
        QStringLiteral("VhAboutDialog"), window, [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            VhAboutDialog about;
            QPixmap glyph(64, 64);
            // A new pixmap has undefined contents, so it is cleared to transparent before the
            // glyph is drawn; otherwise stray pixels could show around the logo.
            glyph.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is handed to the label.
                // Copying a pixmap while a painter is still active on it is not something Qt
                // supports well.
                QPainter p(&glyph);
                // The record is a local copy, so the new colour applies to this picture and does
                // not touch the shared logo.
                brisquel::BqIconRecord record = brisquel::appLogoGlyphRecord();
                // The colour is taken from the stage's palette at this moment and becomes part of
                // the pixmap. A later change of theme would not recolour it.
                record.color = BqPalette::of(stage).text;
                record.paint(p, QRectF(0, 0, 64, 64));
            }
            auto* logo = new QLabel;
            logo->setPixmap(glyph);
            about.logo = logo;
            about.appName = QStringLiteral("Pebbla");
            about.subtitle = t.aboutSubtitle;
            // The version and Qt lines are fixed strings, so the picture does not change with the
            // build that draws it.
            about.versionLine = QStringLiteral("1.0.0 (100)");
            about.extraLines = {QStringLiteral("Qt 6.4.2")};
            about.footer = QStringLiteral("© 2026 Pebbla");
            about.push(stage);
        }));
    entries.push_back(entry(
        QStringLiteral("Progress dialog (delayed progress, cancellable)"), window,
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            // Shown at once: the gallery has no 400 ms to wait for.
            class Immediate : public runtime::Scheduler {
              public:
                // Ignores the delay and runs the callback before returning. Whatever start
                // schedules this way therefore happens inside start itself, before the caller has
                // received the timer handle. The handle returned is a default one, as there is
                // nothing left to cancel.
                runtime::TimerHandle singleShot(std::chrono::milliseconds,
                                                std::function<void()> callback) override {
                    callback();
                    return {};
                }
                // The callback is dropped and never called, so nothing that repeats on this
                // scheduler advances and the picture stays still.
                runtime::TimerHandle periodic(std::chrono::milliseconds, std::function<void()>) override {
                    return {};
                }
            };
            // The scheduler is static because the progress object is given a reference to it and
            // goes on living with the stage after this step has returned. A plain local would be
            // destroyed at that point.
            static Immediate immediate;
            auto* progress = new VhDelayedProgress(immediate, stage);
            // Nothing here ends the progress, so its dialog is still open when the picture is
            // taken.
            progress->start(stage, t.progressTitle, t.progressMessage, true);
        }));
    entries.push_back(entry(
        QStringLiteral("Nothing to import"), window, [t](QWidget* stage) { windowBackdrop(stage, t); },
        [](QWidget* stage) { openDetached(showImportNothingNewDialog(stage, 5)); }));
    // expandedTo takes the larger value for each dimension separately: a window of 800 x 600
    // becomes 960 x 640, and one of 1280 x 600 becomes 1280 x 640.
    entries.push_back(entry(
        QStringLiteral("Settings dialog with the settings layout"), window.expandedTo({960, 640}),
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            // The builder is handed over as a callable and has its own copy of the texts, so it
            // does not depend on when the dialog calls it. It ignores the widget it is passed and
            // returns a page without a parent.
            pushVhSettingsDialog(stage, t.settingsTitle, [t](QWidget*) -> QWidget* {
                VhSettingsLayout::Options options;
                options.listTitle = t.settingsTitle;
                // The first string of each section is its id. The third section is the disabled
                // sample: its flag is false and it carries a reason, where the other two have
                // none.
                options.sections = {
                    {QStringLiteral("general"), t.settingsGeneral, BqIcons::settings2, true, std::nullopt},
                    {QStringLiteral("account"), t.settingsAccount, BqIcons::person, true, std::nullopt},
                    {QStringLiteral("off"), t.menuDelete, BqIcons::trashCan, false, t.menuDisabledReason}};
                // This must be the id of one of the sections above for a row to be shown as
                // current.
                options.currentId = QStringLiteral("general");
                options.onSelect = [](const QString&) {};
                auto* body = new QWidget;
                auto* column = new QVBoxLayout(body);
                auto* label = new QLabel(t.settingsFieldLabel);
                label->setTextFormat(Qt::PlainText);
                column->addWidget(label);
                auto* name = new VhTextField;
                name->lineEdit()->setText(t.profileName);
                column->addWidget(name);
                auto* secret = new VhTextField;
                secret->setObscured(true);
                secret->lineEdit()->setText(QStringLiteral("secret"));
                column->addWidget(secret);
                column->addWidget(new VhSwitch(
                    true, [](bool) {}, t.privateLabel));
                column->addStretch(1);
                options.body = body;
                options.onClose = [] {};
                return new VhSettingsLayout(std::move(options));
            });
        }));
    entries.push_back(entry(
        QStringLiteral("Toasts (one with a long action label)"), window,
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            // This queue runs on the system scheduler, unlike the progress dialog above. An
            // immediate scheduler would run any delayed callback of the queue while show is still
            // on the stack.
            auto* queue = new VhToastQueue(runtime::systemScheduler(), stage);
            VhToastOptions success;
            success.kind = VhToastKind::success;
            queue->show(stage, t.toastMessage, success);
            // Each toast has its own options object, so nothing set for one carries over to the
            // next. This one leaves the kind at its default and sets the action and its label
            // together.
            VhToastOptions undo;
            undo.onAction = [] {};
            undo.actionLabel = t.toastLongAction;
            queue->show(stage, t.toastMessage, undo);
            VhToastOptions error;
            error.kind = VhToastKind::error;
            queue->show(stage, t.bannerMessage, error);
        }));
    entries.push_back(entry(
        QStringLiteral("Popover with fields, tooltip with keys"), window,
        [t](QWidget* stage) {
            // The backdrop comes first because Qt stacks later children above earlier ones, so the
            // two buttons are drawn over its labels.
            windowBackdrop(stage, t);
            auto* anchor = new VhIconButton(
                BqIcons::tags, t.tooltip, [] {}, 28, stage);
            anchor->setObjectName(QStringLiteral("gallery-anchor"));
            // The button is not added to the backdrop's layout, so the position set by move stays
            // when that layout arranges its labels.
            anchor->move(40, 60);
            auto* hinted = new VhIconButton(
                BqIcons::plus, t.tooltip, [] {}, 28, stage);
            hinted->setObjectName(QStringLiteral("gallery-hinted"));
            hinted->setShortcut(VhPlatformShortcut::make(Qt::Key_N));
            // At this position the window has to be larger than 600 x 380 for the button to be in
            // the picture.
            hinted->move(600, 380);
        },
        [t](QWidget* stage) {
            auto* anchor = stage->findChild<QWidget*>(QStringLiteral("gallery-anchor"));
            // The popover is given its anchor in the stage's coordinates. The button is a direct
            // child of the stage at (40, 60), so mapTo gives that point and the rectangle adds the
            // button's own size.
            pushAnchoredPopover(
                stage, QRect(anchor->mapTo(stage, QPoint(0, 0)), anchor->size()),
                [t](const brisquel::BqRoute&) -> QWidget* {
                    auto* content = new QWidget;
                    auto* column = new QVBoxLayout(content);
                    column->setContentsMargins(12, 12, 12, 12);
                    auto* title = new QLabel(t.popoverTitle);
                    title->setTextFormat(Qt::PlainText);
                    column->addWidget(title);
                    auto* field = new VhTextField;
                    field->lineEdit()->setText(t.tagLabel);
                    column->addWidget(field);
                    auto* secret = new VhTextField;
                    secret->setObscured(true);
                    secret->lineEdit()->setText(QStringLiteral("secret"));
                    column->addWidget(secret);
                    column->addWidget(new VhButton(
                                          t.save, [] {}, VhButtonKind::primary),
                                      0, Qt::AlignRight);
                    return content;
                },
                t.popoverTitle, 300);
            auto* hinted =
                qobject_cast<VhIconButton*>(stage->findChild<QWidget*>(QStringLiteral("gallery-hinted")));
            // The bubble is shown directly, so no pointer has to rest on the button. Its rectangle
            // is in the button's own coordinates, unlike the popover's above. The key is stated
            // here a second time and must match the shortcut given to the button in the build
            // step.
            showTooltipBubble(hinted, hinted->rect(), hinted->tooltip(),
                              shortcutText(VhPlatformShortcut::make(Qt::Key_N), hinted), true);
        }));
    entries.push_back(entry(
        QStringLiteral("Context menu with a submenu, disabled and checked entries"), window,
        [t](QWidget* stage) { windowBackdrop(stage, t); },
        [t](QWidget* stage) {
            // The point is 120 px right of and 80 px below the stage's corner, converted to global
            // coordinates, which keeps the menu over the stage wherever that is on the screen.
            openDetached(showVhContextMenu(stage, sampleMenu(t), stage->mapToGlobal(QPoint(120, 80))));
        }));
    entries.push_back(entry(
        QStringLiteral("WindowMenuBar with an open menu"), window,
        [t](QWidget* stage) {
            auto* content = new QWidget;
            windowBackdrop(content, t);
            // The content is passed to the menu bar widget, so only the bar goes into the stage's
            // column below.
            auto* bar = new WindowMenuBar(
                {VhSubmenu{t.menuEdit, sampleMenu(t)}, VhSubmenu{t.menuView, {menuAction(t.theme, [] {})}}},
                content, stage);
            bar->setObjectName(QStringLiteral("gallery-menu-bar"));
            auto* column = new QVBoxLayout(stage);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(bar);
        },
        [](QWidget* stage) {
            // Index 0 is the edit menu, the one that holds the full sample; the second menu has a
            // single entry.
            if (auto* bar = stage->findChild<WindowMenuBar*>(QStringLiteral("gallery-menu-bar")))
                bar->openMenu(0);
        }));
    entries.push_back(entry(
        QStringLiteral("Select with its list open"), {420, 240},
        [t](QWidget* stage) {
            auto* column = columnOn(stage);
            // The current value 2 is the middle of three options, so the open list shows
            // unselected rows both above and below the selected one.
            auto* select = new VhSelect(
                {{1, t.light}, {2, t.dark}, {3, t.theme}}, QVariant(2), [](const QVariant&) {}, t.theme,
                stage);
            select->setObjectName(QStringLiteral("gallery-select"));
            column->addWidget(select, 0, Qt::AlignLeft);
            column->addStretch(1);
        },
        [](QWidget* stage) {
            // The list is opened in the settle step, once the select has been built and placed in
            // its column.
            if (auto* select = stage->findChild<VhSelect*>(QStringLiteral("gallery-select"))) select->open();
        }));
    return entries;
}

}  // namespace pebbla::gallery
