/*
 * Matches key combinations against key events and turns them into the text shown to users. A
 * platform shortcut holds two combinations; forPlatform picks one, and the shortcutText overloads
 * all end in the one that joins modifier names with the label from keyLabel. The overload taking a
 * widget finds platform and catalogue from that widget's place, and VhShortcutText relies on it.
 * The widget keeps no copy of its text for drawing or measuring, but its accessible name is a
 * stored copy that has to be renewed when the place or theme changes.
 */
#include "kits/varnholt/input/vh_shortcuts.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "l10n/varnholt_localizations.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace pebbla::varnholt {

using brisquel::BqTargetPlatform;

bool VhKeyActivator::matches(const QKeyEvent& event) const {
    if (event.key() != key) return false;
    const Qt::KeyboardModifiers m = event.modifiers();
    // The test works one way: with `keypad` set the event must come from the keypad, without it
    // both sources match. An activator for Key_5 without the flag accepts the 5 of the number row
    // and of the keypad.
    if (keypad && !m.testFlag(Qt::KeypadModifier)) return false;
    // Each flag is compared for equality, so an extra modifier fails as surely as a missing one:
    // Control+K does not match a press of Control+Shift+K.
    return m.testFlag(Qt::ControlModifier) == control && m.testFlag(Qt::ShiftModifier) == shift &&
           m.testFlag(Qt::AltModifier) == alt && m.testFlag(Qt::MetaModifier) == meta;
}

QKeySequence VhKeyActivator::keySequence() const {
    // On macOS Qt reads ControlModifier as Command; the Apple activator's meta then maps onto it. This
    // build runs on Linux, where the flags mean the keys they name.
    int combined = key;
    // Modifier flags occupy bits above the key codes, so OR-ing them in leaves the key intact:
    // Key_K (0x4b) with Control (0x04000000) gives 0x0400004b.
    if (control) combined |= Qt::ControlModifier;
    if (shift) combined |= Qt::ShiftModifier;
    if (alt) combined |= Qt::AltModifier;
    if (meta) combined |= Qt::MetaModifier;
    if (keypad) combined |= Qt::KeypadModifier;
    return QKeySequence(combined);
}

// make(Qt::Key_K, true) yields Shift+Meta+K for Apple platforms and Control+Shift+K for the
// others; alt and keypad stay false in both.
VhPlatformShortcut VhPlatformShortcut::make(int key, bool shift) {
    return {VhKeyActivator{.key = key, .shift = shift, .meta = true},
            VhKeyActivator{.key = key, .control = true, .shift = shift}};
}

// The reference points into this object, so it must not outlive the shortcut it was taken from.
const VhKeyActivator& VhPlatformShortcut::forPlatform(BqTargetPlatform platform) const {
    return brisquel::isApplePlatform(platform) ? apple : other;
}

QString keyLabel(int key, bool apple, const l10n::VarnholtLocalizations& kit) {
    // U+2212 is the true minus sign, not the hyphen character found on the keyboard, so comparing
    // this label with "-" fails.
    const QString minus = QString(QChar(0x2212));
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return apple ? QStringLiteral("⏎") : kit.keyEnter();
        case Qt::Key_Escape:
            return apple ? QStringLiteral("⎋") : kit.keyEscape();
        case Qt::Key_Tab:
            return apple ? QStringLiteral("⇥") : kit.keyTab();
        case Qt::Key_Backspace:
            return apple ? QStringLiteral("⌫") : kit.keyBackspace();
        case Qt::Key_Delete:
            return apple ? QStringLiteral("⌦") : kit.keyDelete();
        case Qt::Key_Space:
            return kit.keySpace();
        case Qt::Key_Up:
            return QStringLiteral("↑");
        case Qt::Key_Down:
            return QStringLiteral("↓");
        case Qt::Key_Left:
            return QStringLiteral("←");
        case Qt::Key_Right:
            return QStringLiteral("→");
        case Qt::Key_Home:
            return apple ? QStringLiteral("↖") : kit.keyHome();
        case Qt::Key_End:
            return apple ? QStringLiteral("↘") : kit.keyEnd();
        case Qt::Key_PageUp:
            return apple ? QStringLiteral("⇞") : kit.keyPageUp();
        case Qt::Key_PageDown:
            return apple ? QStringLiteral("⇟") : kit.keyPageDown();
        case Qt::Key_Menu:
            return kit.keyMenu();
        case Qt::Key_Plus:
            return QStringLiteral("+");
        case Qt::Key_Equal:
            return QStringLiteral("=");
        case Qt::Key_Minus:
            return minus;
        case Qt::Key_Comma:
            return QStringLiteral(",");
        case Qt::Key_Period:
            return QStringLiteral(".");
        case Qt::Key_Slash:
            return QStringLiteral("/");
        case Qt::Key_Backslash:
            return QStringLiteral("\\");
        case Qt::Key_BracketLeft:
            return QStringLiteral("[");
        case Qt::Key_BracketRight:
            return QStringLiteral("]");
        case Qt::Key_Semicolon:
            return QStringLiteral(";");
        case Qt::Key_QuoteDbl:
        case Qt::Key_Apostrophe:
            return QStringLiteral("'");
        case Qt::Key_QuoteLeft:
            return QStringLiteral("`");
        default:
            break;
    }
    // Not in the table: Qt's own name of the key (its character for a character key).
    QString label = QKeySequence(key).toString(QKeySequence::PortableText);
    // Only single characters are upper-cased; longer names such as "F5" keep Qt's spelling.
    if (label.size() == 1) label = label.toUpper();
    return label;
}

QString keyLabel(int key, bool apple) {
    return keyLabel(key, apple, l10n::VarnholtLocalizations::english());
}

// Modifier order is fixed here, whatever order the caller set the flags in. Control, Shift and K
// give "⌃⇧K" on Apple platforms, without separators, and "Ctrl+Shift+K" with the English catalogue
// elsewhere.
QString shortcutText(const VhKeyActivator& a, BqTargetPlatform platform,
                     const l10n::VarnholtLocalizations& kit) {
    const bool apple = brisquel::isApplePlatform(platform);
    const QString key = keyLabel(a.key, apple, kit);
    if (apple) {
        QString out;
        if (a.control) out += QStringLiteral("⌃");
        if (a.alt) out += QStringLiteral("⌥");
        if (a.shift) out += QStringLiteral("⇧");
        if (a.meta) out += QStringLiteral("⌘");
        return out + key;
    }
    QStringList parts;
    if (a.control) parts << kit.keyControl();
    if (a.alt) parts << kit.keyAlt();
    if (a.shift) parts << kit.keyShift();
    if (a.meta) parts << kit.keyMeta();
    parts << key;
    return parts.join(u'+');
}

QString shortcutText(const VhPlatformShortcut& shortcut, BqTargetPlatform platform,
                     const l10n::VarnholtLocalizations& kit) {
    // The same platform chooses the combination and its notation, so Command symbols cannot end up
    // on the Control variant.
    return shortcutText(shortcut.forPlatform(platform), platform, kit);
}

QString shortcutText(const VhKeyActivator& a, BqTargetPlatform platform) {
    return shortcutText(a, platform, l10n::VarnholtLocalizations::english());
}

QString shortcutText(const VhPlatformShortcut& shortcut, BqTargetPlatform platform) {
    return shortcutText(shortcut, platform, l10n::VarnholtLocalizations::english());
}

QString shortcutText(const VhPlatformShortcut& shortcut, const QWidget* place) {
    return shortcutText(shortcut, brisquel::BqScope::targetPlatformOf(place),
                        l10n::VarnholtLocalizations::of(place));
}

VhShortcutText::VhShortcutText(VhPlatformShortcut shortcut, QWidget* parent,
                               std::optional<brisquel::BqTextStyle> style)
    : QWidget(parent), shortcut_(shortcut), style_(std::move(style)) {
    brisquel::installBqAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
    brisquel::BqThemeHub::repaintOnChange(this);
    // A restyle can change the text and its font, so both the stored accessible name and the size
    // known to the layout are renewed. Repainting is registered separately above.
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        setAccessibleName(text());
        updateGeometry();
    });
}

QString VhShortcutText::text() const {
    return shortcutText(shortcut_, this);
}

brisquel::BqTextStyle VhShortcutText::effectiveStyle() const {
    // A style given by the caller is used as it is, with its colour; the default is looked up on
    // each call and so follows the palette of the current place.
    if (style_) return *style_;
    // Noto Sans, IBM Plex Sans and Manrope draw lining figures of equal width by default, so the caps
    // line up without asking for tabular figures (which this Qt cannot request per font).
    return brisquel::BqTypography::style(this, 12, 400, brisquel::BqPalette::of(this).mutedText);
}

QSize VhShortcutText::sizeHint() const {
    const QFontMetrics metrics(effectiveStyle().font);
    // The extra pixel is slack against rounding, so that at its hinted width the text is not cut
    // with an ellipsis. An advance of 40 asks for a width of 41.
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

void VhShortcutText::paintEvent(QPaintEvent*) {
    // Uses the same style source as sizeHint; measuring and drawing with different fonts would
    // make the hinted width wrong.
    const brisquel::BqTextStyle s = effectiveStyle();
    QPainter painter(this);
    painter.setFont(s.font);
    painter.setPen(s.color.toQColor());
    const QFontMetrics metrics(s.font);
    // Text is elided only when the widget is narrower than its hint. AlignLeading follows the
    // layout direction, so the caps start at the right in a right-to-left layout.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, width()));
}

bool VhShortcutText::event(QEvent* event) {
    // Platform and catalogue are looked up from the widget's place, so a new parent can change the
    // text and would leave the stored name stale. The event still goes on to QWidget.
    if (event->type() == QEvent::ParentChange) setAccessibleName(text());
    return QWidget::event(event);
}

}  // namespace pebbla::varnholt
