// The window's menu bar: the in-window bar, the platform bar and the bound shortcuts.
#include "kits/varnholt/menus/vh_menus.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menu_internal.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
using brisquel::BqRoute;
using brisquel::BqTargetPlatform;
namespace BqTypography = brisquel::BqTypography;
using namespace menus_detail;

// ---- WindowMenuBar ----

namespace {
// One drop-down button of the in-window bar.
class MenuBarButton : public VhInteractive {
  public:
    MenuBarButton(QString label, QWidget* parent) : VhInteractive(parent), label_(std::move(label)) {
        setObjectName(QStringLiteral("vh-menu-bar-button"));
        setSemanticLabel(label_);
        setFixedHeight(28);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(BqTypography::body14(this).font);
        return {int(std::ceil(fm.horizontalAdvance(label_))) + 20, 28};
    }

  protected:
    void paintInteractive(QPainter& p, VhInteractionStates s) override {
        const BqPalette palette = BqPalette::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (s.testFlag(VhInteractionState::pressed) || s.testFlag(VhInteractionState::hovered) ||
            isSelected()) {
            p.setPen(Qt::NoPen);
            p.setBrush(
                (s.testFlag(VhInteractionState::pressed) ? palette.pressedOverlay() : palette.hoverOverlay())
                    .toQColor());
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        p.setFont(BqTypography::body14(this).font);
        p.setPen(palette.text.toQColor());
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

  private:
    QString label_;
};

class MenuBarStrip : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        const BqPalette palette = BqPalette::of(this);
        QPainter p(this);
        p.fillRect(rect(), palette.background.toQColor());
        p.fillRect(QRect(0, height() - 1, width(), 1),
                   (palette.highContrast ? palette.dividerStrong : palette.divider).toQColor());
    }
};

std::vector<VhMenuEntry> rewriteEntries(const std::vector<VhMenuEntry>& entries, bool typing, bool apple,
                                        QWidget* remembered) {
    std::vector<VhMenuEntry> out;
    const BqTargetPlatform platform = apple ? BqTargetPlatform::macOS : BqTargetPlatform::linuxDesktop;
    for (const auto& e : entries) {
        if (const auto* s = std::get_if<VhSubmenu>(&e)) {
            out.push_back(VhSubmenu{s->label, rewriteEntries(s->entries, typing, apple, remembered)});
        } else if (const auto* a = std::get_if<VhMenuAction>(&e)) {
            VhMenuAction copy = *a;
            if (typing && copy.textEditingRole) {
                QPointer<QWidget> node(remembered);
                const VhTextEditingRole role = *copy.textEditingRole;
                copy.action = [node, role] { performTextEditingRole(role, node); };
            } else if (typing && !copy.textEditingRole && copy.shortcut &&
                       isReservedWhileTyping(copy.shortcut->forPlatform(platform), platform)) {
                copy.shortcut.reset();
            }
            out.push_back(std::move(copy));
        } else {
            out.push_back(e);
        }
    }
    return out;
}

// Every entry with a key and an action, or with `rolesOnly` only the text-editing role entries.
void collectShortcuts(const std::vector<VhMenuEntry>& entries, std::vector<const VhMenuAction*>& out,
                      bool rolesOnly) {
    for (const auto& e : entries) {
        if (const auto* s = std::get_if<VhSubmenu>(&e)) collectShortcuts(s->entries, out, rolesOnly);
        if (const auto* a = std::get_if<VhMenuAction>(&e);
            a && a->shortcut && a->action && (!rolesOnly || a->textEditingRole))
            out.push_back(a);
    }
}
}  // namespace

WindowMenuBar::WindowMenuBar(std::vector<VhSubmenu> menus, QWidget* content, QWidget* parent)
    : QWidget(parent), menus_(std::move(menus)), content_(content), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vh-window-menu-bar"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (content_) layout_->addWidget(content_, 1);
    connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    qApp->installEventFilter(this);
    TypingFocusTracker::refresh(*this);
    rebuild();
}

WindowMenuBar::~WindowMenuBar() {
    // The children go after this body, and a focused one moves the focus as it goes: the bar must not
    // hear of it any more.
    if (qApp) {
        qApp->removeEventFilter(this);
        disconnect(qApp, nullptr, this, nullptr);
    }
    delete platformBar_;
}

void WindowMenuBar::setMenus(std::vector<VhSubmenu> menus) {
    menus_ = std::move(menus);
    rebuild();
}

void WindowMenuBar::setBindsShortcuts(bool binds) {
    if (binds == bindsShortcuts_) return;
    bindsShortcuts_ = binds;
    rebuild();
}

void WindowMenuBar::onFocusChanged() {
    if (!TypingFocusTracker::refresh(*this)) return;
    // Typing changes the entries, never the titles of the in-window bar, so its buttons stay. A window
    // that is going away moves its focus while it hides: creating widgets in it then would touch a
    // half-destroyed tree.
    ++rebuildCounter_;
    rewrite();
    bindShortcuts();
    if (apple_) buildPlatformBar();
}

bool WindowMenuBar::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        const bool apple = brisquel::isApplePlatform(brisquel::BqScope::targetPlatformOf(this));
        if (apple != apple_) rebuild();
    }
    return QWidget::event(event);
}

void WindowMenuBar::rebuild() {
    ++rebuildCounter_;
    apple_ = brisquel::isApplePlatform(brisquel::BqScope::targetPlatformOf(this));
    rewrite();
    bindShortcuts();
    buildBar();
}

void WindowMenuBar::rewrite() {
    effective_.clear();
    for (const auto& m : menus_) {
        effective_.push_back(VhSubmenu{m.label, rewriteEntries(m.entries, typing_, apple_, remembered_)});
    }
}

void WindowMenuBar::bindShortcuts() {
    // On Apple platforms the operating system's menu items carry the shortcuts themselves.
    // Disabled at once (two live shortcuts on one key would both be ambiguous), deleted later since a
    // rebuild can come from inside one of their own activations.
    for (auto* s : shortcuts_) {
        s->setEnabled(false);
        s->deleteLater();
    }
    shortcuts_.clear();
    std::vector<const VhMenuAction*> actions;
    // In display-only mode the window's key scope binds its commands; the text-editing entries (undo, copy,
    // select all, ...) are no command of it, so the bar still binds those.
    if (!apple_) {
        for (const auto& m : effective_) collectShortcuts(m.entries, actions, !bindsShortcuts_);
    }
    const BqTargetPlatform platform = brisquel::BqScope::targetPlatformOf(this);
    for (const auto* a : actions) {
        auto* shortcut = new QShortcut(a->shortcut->forPlatform(platform).keySequence(), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        auto action = a->action;
        connect(shortcut, &QShortcut::activated, this,
                runtime::guarded(runtime::area::varnholt, QStringLiteral("menu shortcut"),
                                 [action] { action(); }));
        shortcuts_.push_back(shortcut);
    }
}

void WindowMenuBar::buildBar() {
    if (bar_) {
        layout_->removeWidget(bar_);
        bar_->hide();
        bar_->deleteLater();
        bar_ = nullptr;
    }
    // On Apple platforms the operating system's menu bar carries the menus.
    buildPlatformBar();
    if (apple_) return;
    auto* strip = new MenuBarStrip(this);
    strip->setObjectName(QStringLiteral("vh-menu-bar"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 3);
    row->setSpacing(2);
    for (int i = 0; i < int(effective_.size()); ++i) {
        auto* button = new MenuBarButton(effective_[i].label, strip);
        button->setOnPressed([this, i] { openMenu(i); });
        // Reached with F10 or Alt, never by Tab: a menu title is no stop of the window's focus chain.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->addStretch(1);
    bar_ = strip;
    layout_->insertWidget(0, strip);
}

namespace {
void fillPlatformMenu(QMenu* menu, const std::vector<VhMenuEntry>& entries,
                      const l10n::VarnholtLocalizations& kit, bool bindsShortcuts) {
    for (const auto& e : entries) {
        if (std::holds_alternative<VhMenuDivider>(e)) {
            menu->addSeparator();
        } else if (const auto* s = std::get_if<VhSubmenu>(&e)) {
            fillPlatformMenu(menu->addMenu(s->label), s->entries, kit, bindsShortcuts);
        } else if (const auto* a = std::get_if<VhMenuAction>(&e)) {
            // `&` would be taken for a mnemonic.
            QAction* item = menu->addAction(QString(a->label).replace(QChar('&'), QStringLiteral("&&")));
            if (a->shortcut) {
                item->setShortcut(a->shortcut->forPlatform(BqTargetPlatform::macOS).keySequence());
                // Shown beside the item; only the open menu itself answers the key.
                if (!bindsShortcuts) item->setShortcutContext(Qt::WidgetShortcut);
            }
            item->setEnabled(static_cast<bool>(a->action));
            if (a->action)
                QObject::connect(item, &QAction::triggered, item,
                                 runtime::guarded(runtime::area::varnholt, QStringLiteral("menu entry"),
                                                  [run = a->action](bool) { run(); }));
        } else if (const auto* provided = std::get_if<VhProvidedMenuItem>(&e)) {
            // Qt places the application menu's own items; the window items are plain actions.
            switch (provided->type) {
                case VhProvidedMenuItemType::about:
                    menu->addAction(QString())->setMenuRole(QAction::AboutRole);
                    break;
                case VhProvidedMenuItemType::quit: {
                    QAction* quit = menu->addAction(kit.menuQuit());
                    quit->setMenuRole(QAction::QuitRole);
                    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
                    break;
                }
                case VhProvidedMenuItemType::minimize:
                    QObject::connect(menu->addAction(kit.menuMinimize()), &QAction::triggered, menu, [] {
                        if (QWidget* w = QApplication::activeWindow()) w->showMinimized();
                    });
                    break;
                case VhProvidedMenuItemType::fullScreen:
                    QObject::connect(menu->addAction(kit.menuFullScreen()), &QAction::triggered, menu, [] {
                        if (QWidget* w = QApplication::activeWindow()) {
                            w->isFullScreen() ? w->showNormal() : w->showFullScreen();
                        }
                    });
                    break;
                default:
                    // Offered by the operating system itself (services, hide, zoom...) or not at all.
                    break;
            }
        }
    }
}
}  // namespace

void WindowMenuBar::buildPlatformBar() {
    delete platformBar_;
    platformBar_ = nullptr;
    if (!apple_) return;
    // A menu bar without a parent is the application's global one on macOS.
    platformBar_ = new QMenuBar(nullptr);
    platformBar_->setObjectName(QStringLiteral("vh-platform-menu-bar"));
    const auto& kit = l10n::VarnholtLocalizations::of(this);
    for (const auto& m : effective_)
        fillPlatformMenu(platformBar_->addMenu(m.label), m.entries, kit, bindsShortcuts_);
}

std::vector<QWidget*> WindowMenuBar::menuButtons() const {
    std::vector<QWidget*> out;
    if (!bar_) return out;
    for (QObject* child : bar_->children()) {
        if (auto* w = qobject_cast<VhInteractive*>(child)) out.push_back(w);
    }
    return out;
}

std::optional<int> WindowMenuBar::openMenuIndex() const {
    const auto menu = currentContextMenu();
    if (!menu || openMenu_ < 0) return std::nullopt;
    const auto buttons = menuButtons();
    if (openMenu_ >= int(buttons.size()) || menu->route.content() == nullptr) return std::nullopt;
    // Only a drop-down this bar opened counts, not a context menu opened since.
    const auto* layer = dynamic_cast<const menus_detail::MenuLayer*>(menu->route.content());
    if (!layer || layer->opener != buttons[openMenu_]) return std::nullopt;
    return openMenu_;
}

void WindowMenuBar::toggleFromKeyboard() {
    if (openMenuIndex()) {
        BqRoute route = currentContextMenu()->route;
        route.dismiss();
        return;
    }
    openMenu(0);
}

bool WindowMenuBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::MouseButtonPress && type != QEvent::WindowDeactivate &&
        type != QEvent::ApplicationDeactivate && type != QEvent::Wheel)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (type == QEvent::ApplicationDeactivate ||
        (target && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
         type != QEvent::ShortcutOverride)) {
        // A click, a scroll or leaving the window (Alt+Tab) ends a lone Alt.
        altArmed_ = false;
        return false;
    }
    if (!target) return false;
    bool consumed = false;
    runtime::runGuarded(runtime::area::varnholt, u"menu bar key",
                        [&] { consumed = handleMenuKey(target, event); });
    return consumed;
}

bool WindowMenuBar::handleMenuKey(QWidget* target, QEvent* event) {
    if (apple_ || !bar_ || !bar_->isVisible() || target->window() != window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // One key event reaches the filter once for each widget it is offered to on its way up.
    const bool seen =
        event == lastKeyEvent_ && key->timestamp() == lastKeyTimestamp_ && event->type() == lastKeyType_;
    lastKeyEvent_ = event;
    lastKeyTimestamp_ = key->timestamp();
    lastKeyType_ = event->type();
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    const bool f10 = k == Qt::Key_F10 && mods == Qt::NoModifier;
    // A dialog or sheet over the window keeps the keyboard to itself; an open drop-down of this bar
    // does not count (the key then closes it).
    const auto* host = brisquel::BqOverlayHost::find(this);
    const auto top = host ? host->topModal() : BqRoute();
    const bool overMenu = top && top.kind() == brisquel::BqRouteKind::menu;
    if (top && !(overMenu && openMenuIndex())) {
        altArmed_ = false;
        return false;
    }
    const BqTargetPlatform platform = brisquel::BqScope::targetPlatformOf(this);
    const bool reserved = isTextFieldFocused() && isReservedWhileTyping(VhKeyActivator{k}, platform);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed before any shortcut of the window; the press comes back as a key press.
        if (f10 && !reserved) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        if (seen) return f10 && !reserved;
        if (k == Qt::Key_Alt && mods == Qt::AltModifier && !key->isAutoRepeat()) {
            altArmed_ = true;
            return false;
        }
        if (k != Qt::Key_Alt) altArmed_ = false;
        if (f10 && !reserved) {
            if (!key->isAutoRepeat()) toggleFromKeyboard();
            return true;
        }
        return false;
    }
    // Key release.
    if (seen || k != Qt::Key_Alt) return false;
    // X11 reports the release of Alt with Alt still among the modifiers; other systems without it.
    const bool lone = altArmed_ && (mods & ~Qt::AltModifier) == Qt::NoModifier;
    altArmed_ = false;
    if (!lone) return false;
    toggleFromKeyboard();
    return true;
}

void WindowMenuBar::openMenu(int index) {
    const auto buttons = menuButtons();
    if (index < 0 || index >= int(buttons.size()) || index >= int(effective_.size())) return;
    QWidget* button = buttons[index];
    openMenu_ = index;
    // The open menu's title stays highlighted while its drop-down is shown.
    for (int i = 0; i < int(buttons.size()); ++i) {
        if (auto* b = qobject_cast<VhInteractive*>(buttons[i])) b->setSelected(i == index);
    }
    auto task = showVhContextMenu(button, effective_[index].entries,
                                  button->mapToGlobal(QPoint(0, button->height())));
    if (auto menu = currentContextMenu(); menu && menu->panel) {
        QPointer<VhInteractive> opened(qobject_cast<VhInteractive*>(button));
        menu->route.onClosed([opened](const brisquel::BqRoute::Result&) {
            if (opened) opened->setSelected(false);
        });
        menu->panel->moveCurrent(1);
        QPointer<WindowMenuBar> self(this);
        const int count = int(effective_.size());
        menu->panel->setOnSwitchMenu([self, index, count](int step) {
            if (!self || count == 0) return;
            const int next = (index + step + count) % count;
            QTimer::singleShot(0, self, [self, next] {
                if (self) self->openMenu(next);
            });
        });
    }
}

}  // namespace pebbla::varnholt
