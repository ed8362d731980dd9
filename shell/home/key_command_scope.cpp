#include "shell/home/key_command_scope.h"

#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace pebbla::shell {

using brisquel::BqTargetPlatform;
using varnholt::VhKeyActivator;

namespace {

bool isLetter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

// A key whose character the layout may put on a shifted level: punctuation and digits.
bool isCharacterKey(int key) {
    return (key >= 0x21 && key <= 0x7e && !isLetter(key)) || (key >= 0xa1 && key <= 0xbf);
}

// The unshifted key of a shifted character on the common Latin layouts, for a command that names
// Shift with a punctuation key ("Control+Shift+\" arrives as Control+Shift+| on them).
int unshiftedKey(int key) {
    switch (key) {
        case Qt::Key_Bar:
            return Qt::Key_Backslash;
        case Qt::Key_Plus:
            return Qt::Key_Equal;
        case Qt::Key_Underscore:
            return Qt::Key_Minus;
        case Qt::Key_Question:
            return Qt::Key_Slash;
        case Qt::Key_Less:
            return Qt::Key_Comma;
        case Qt::Key_Greater:
            return Qt::Key_Period;
        case Qt::Key_BraceLeft:
            return Qt::Key_BracketLeft;
        case Qt::Key_BraceRight:
            return Qt::Key_BracketRight;
        case Qt::Key_Colon:
            return Qt::Key_Semicolon;
        case Qt::Key_QuoteDbl:
            return Qt::Key_Apostrophe;
        case Qt::Key_AsciiTilde:
            return Qt::Key_QuoteLeft;
        default:
            return 0;
    }
}

VhKeyActivator activatorOf(const QKeyEvent& event) {
    const auto m = event.modifiers();
    return VhKeyActivator{.key = event.key(),
                          .control = m.testFlag(Qt::ControlModifier),
                          .shift = m.testFlag(Qt::ShiftModifier),
                          .alt = m.testFlag(Qt::AltModifier),
                          .meta = m.testFlag(Qt::MetaModifier),
                          .keypad = m.testFlag(Qt::KeypadModifier)};
}

}  // namespace

KeyCommandScope::KeyCommandScope(QWidget* root, QObject* parent) : QObject(parent), root_(root) {
    qApp->installEventFilter(this);
}

KeyCommandScope::~KeyCommandScope() {
    if (qApp) qApp->removeEventFilter(this);
    for (auto& s : shortcuts_) delete s.data();
}

void KeyCommandScope::setCommands(const HomeCommands& commands, BqTargetPlatform platform) {
    commands_ = commands;
    platform_ = platform;
    if (!root_) return;
    for (HomeCommand c : allHomeCommands()) {
        auto& slot = shortcuts_[static_cast<int>(c)];
        if (!commands_.available(c)) {
            if (slot) {
                // Off at once, gone later: this build may run inside the shortcut's own activation.
                slot->setEnabled(false);
                slot->deleteLater();
                slot = nullptr;
            }
            continue;
        }
        const QKeySequence key = homeCommandShortcut(c).forPlatform(platform_).keySequence();
        if (!slot) {
            slot = new QShortcut(key, root_);
            slot->setContext(Qt::WindowShortcut);
            slot->setAutoRepeat(true);
            slot->setObjectName(QStringLiteral("home-command-") + toString(c));
            connect(slot, &QShortcut::activated, this,
                    runtime::guarded(runtime::area::janela, u"falha no comando", [this, c] { run(c); }));
        } else if (slot->key() != key) {
            slot->setKey(key);
        }
    }
}

QShortcut* KeyCommandScope::shortcutFor(HomeCommand command) const {
    return shortcuts_[static_cast<int>(command)].data();
}

int KeyCommandScope::boundCount() const {
    int n = 0;
    for (const auto& s : shortcuts_) n += (s && s->isEnabled()) ? 1 : 0;
    return n;
}

void KeyCommandScope::run(HomeCommand command) {
    // Copied: the command may rebuild the page, which replaces the record.
    const auto callback = commands_[command];
    if (callback) callback();
}

bool KeyCommandScope::inScope(QObject* watched) const {
    if (!root_ || !root_->isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == root_->window();
}

std::optional<HomeCommand> KeyCommandScope::exactCommandFor(const QKeyEvent& event) const {
    for (HomeCommand c : allHomeCommands()) {
        if (commands_.available(c) && homeCommandShortcut(c).forPlatform(platform_).matches(event)) return c;
    }
    return std::nullopt;
}

std::optional<HomeCommand> KeyCommandScope::fallbackCommandFor(const QKeyEvent& event) const {
    const VhKeyActivator pressed = activatorOf(event);
    if (!pressed.shift || !isCharacterKey(pressed.key)) return std::nullopt;
    const int unshifted = unshiftedKey(pressed.key);
    for (HomeCommand c : allHomeCommands()) {
        if (!commands_.available(c)) continue;
        const VhKeyActivator& a = homeCommandShortcut(c).forPlatform(platform_);
        if (a.control != pressed.control || a.alt != pressed.alt || a.meta != pressed.meta) continue;
        // The Shift only produced the character the command names.
        if (!a.shift && a.key == pressed.key) return c;
        // The command names Shift with the key under the character.
        if (a.shift && unshifted != 0 && a.key == unshifted) return c;
    }
    return std::nullopt;
}

bool KeyCommandScope::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    bool consumed = false;
    runtime::runGuarded(runtime::area::janela, u"falha no comando", [&] {
        if (!inScope(watched)) return;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress) {
            const auto claimed = std::exchange(claimed_, std::nullopt);
            if (claimed && fallbackCommandFor(*key) == claimed) {
                run(*claimed);
                consumed = true;
            }
            return;
        }
        claimed_.reset();
        const bool typing = varnholt::isTextFieldFocused();
        if (const auto exact = exactCommandFor(*key)) {
            if (typing && varnholt::isReservedWhileTyping(homeCommandShortcut(*exact).forPlatform(platform_),
                                                          platform_)) {
                // The field takes the key: no shortcut runs and the key press reaches it.
                key->accept();
                consumed = true;
            }
            return;
        }
        if (const auto fallback = fallbackCommandFor(*key)) {
            if (typing && varnholt::isReservedWhileTyping(
                              homeCommandShortcut(*fallback).forPlatform(platform_), platform_))
                return;
            // Qt would match the shifted press against the unshifted key (Control+0 for Control+=):
            // the press comes here instead and runs the command the character names.
            key->accept();
            claimed_ = fallback;
            consumed = true;
        }
    });
    return consumed;
}

}  // namespace pebbla::shell
