#pragma once

#include "kits/brisquel/controls/bq_accessible.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <optional>

class QKeyEvent;

namespace pebbla::l10n {
class VarnholtLocalizations;
}

namespace pebbla::varnholt {

// One key combination: a logical key (a Qt::Key; `keypad` for the numeric keypad's own keys) with the
// four modifier flags, which must match exactly. Num Lock is ignored and key repeats count.
struct VhKeyActivator {
    int key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    bool keypad = false;

    // Whether a key press triggers it.
    bool matches(const QKeyEvent& event) const;
    // For Qt's own shortcut machinery (QAction, QShortcut) on this machine.
    QKeySequence keySequence() const;
    friend bool operator==(const VhKeyActivator&, const VhKeyActivator&) = default;
};

// A command's key combination for Apple platforms and for all others.
struct VhPlatformShortcut {
    VhKeyActivator apple;
    VhKeyActivator other;

    // The usual pair: Command+key on Apple platforms, Control+key elsewhere, Shift added when asked.
    static VhPlatformShortcut make(int key, bool shift = false);
    const VhKeyActivator& forPlatform(brisquel::BqTargetPlatform platform) const;
    friend bool operator==(const VhPlatformShortcut&, const VhPlatformShortcut&) = default;
};

// The key label of one key for Apple platforms or the others. Apple platforms show symbols; the others
// name the keys in the catalogue's language ("Entf" in German). Without a catalogue: English.
QString keyLabel(int key, bool apple, const l10n::VarnholtLocalizations& kit);
QString keyLabel(int key, bool apple);
// Key caps: "⌃⌥⇧⌘K" on Apple platforms, "Ctrl+Alt+Shift+Win+K" elsewhere (only the flags set), with
// the modifiers named by the catalogue ("Strg+Umschalt+K" in German). Without a catalogue: English.
QString shortcutText(const VhKeyActivator& activator, brisquel::BqTargetPlatform platform,
                     const l10n::VarnholtLocalizations& kit);
QString shortcutText(const VhPlatformShortcut& shortcut, brisquel::BqTargetPlatform platform,
                     const l10n::VarnholtLocalizations& kit);
QString shortcutText(const VhKeyActivator& activator, brisquel::BqTargetPlatform platform);
QString shortcutText(const VhPlatformShortcut& shortcut, brisquel::BqTargetPlatform platform);
// The caps as a control placed at `place` shows them: its scope's platform and its catalogue.
QString shortcutText(const VhPlatformShortcut& shortcut, const QWidget* place);

// Shows a shortcut's key caps for the target platform of its place, on one line, 12 px in the
// palette's muted text unless a style is given; assistive technology reads the same text.
class VhShortcutText : public QWidget, public brisquel::BqAccessibleDescription {
    Q_OBJECT
  public:
    explicit VhShortcutText(VhPlatformShortcut shortcut, QWidget* parent = nullptr,
                            std::optional<brisquel::BqTextStyle> style = std::nullopt);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Read as static text whose name is the caps themselves.
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    brisquel::BqTextStyle effectiveStyle() const;

    VhPlatformShortcut shortcut_;
    std::optional<brisquel::BqTextStyle> style_;
};

}  // namespace pebbla::varnholt
