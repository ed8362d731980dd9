#pragma once

#include "kits/brisquel/theme/bq_theme.h"
#include "shell/home/home_commands.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QKeyEvent;
class QShortcut;

namespace pebbla::shell {

// Binds the home window's commands to their keys: one Qt shortcut per available command, so an absent
// command binds nothing and its key goes on to the focused control. While the user types in a text
// field, the keys that text editing needs stay with the field. A key that needs Shift to produce its
// character on the user's keyboard (= on a German layout, | on most others) still reaches the command
// the character names.
class KeyCommandScope : public QObject {
    Q_OBJECT
  public:
    // `root` is the page the commands belong to; its window decides which key events count.
    explicit KeyCommandScope(QWidget* root, QObject* parent = nullptr);
    ~KeyCommandScope() override;

    // The commands of this build, for the platform of this build.
    void setCommands(const HomeCommands& commands, brisquel::BqTargetPlatform platform);
    const HomeCommands& commands() const { return commands_; }
    brisquel::BqTargetPlatform platform() const { return platform_; }

    // The key pair of a command, for tooltips.
    static const varnholt::VhPlatformShortcut& shortcutOf(HomeCommand command) {
        return homeCommandShortcut(command);
    }
    // The live shortcut of a command; none while it is not available.
    QShortcut* shortcutFor(HomeCommand command) const;
    int boundCount() const;

    // The command a key press selects beyond Qt's own matching (a shifted character), if any; exposed
    // for tests.
    std::optional<HomeCommand> fallbackCommandFor(const QKeyEvent& event) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inScope(QObject* watched) const;
    void run(HomeCommand command);
    std::optional<HomeCommand> exactCommandFor(const QKeyEvent& event) const;

    QPointer<QWidget> root_;
    HomeCommands commands_;
    brisquel::BqTargetPlatform platform_ = brisquel::BqTargetPlatform::linuxDesktop;
    std::array<QPointer<QShortcut>, kHomeCommandCount> shortcuts_{};
    // The command a shortcut-override event claimed for the key press that follows it.
    std::optional<HomeCommand> claimed_;
};

}  // namespace pebbla::shell
