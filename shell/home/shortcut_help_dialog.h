#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/input/vh_shortcuts.h"

#include <QWidget>

#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
class VarnholtLocalizations;
}  // namespace pebbla::l10n

namespace pebbla::varnholt {
class VhSearchField;
}

namespace pebbla::shell {

struct ShortcutHelpEntry {
    QString label;
    varnholt::VhPlatformShortcut shortcut;
};
struct ShortcutHelpSection {
    QString title;
    std::vector<ShortcutHelpEntry> entries;
};

// The five sections of the keyboard shortcuts dialog, in their order.
std::vector<ShortcutHelpSection> shortcutHelpSections(const l10n::AppLocalizations& app,
                                                      const l10n::VarnholtLocalizations& kit);
// Entries whose label holds the trimmed filter, case-insensitively; sections left empty are dropped.
std::vector<ShortcutHelpSection> filterShortcutHelp(const std::vector<ShortcutHelpSection>& sections,
                                                    const QString& filter);

// The dialog's body: the "Filter shortcuts" field over the sections (or "Nothing found").
class ShortcutHelpView : public QWidget {
    Q_OBJECT
  public:
    explicit ShortcutHelpView(std::vector<ShortcutHelpSection> sections, QWidget* parent = nullptr);

    void setFilter(const QString& filter);
    const QString& filter() const { return filter_; }
    const std::vector<ShortcutHelpSection>& shownSections() const { return shown_; }
    // The labels of the rows shown now, in order; empty when nothing is found.
    std::vector<QString> shownLabels() const;
    bool showsNothingFound() const { return shown_.empty(); }
    varnholt::VhSearchField* searchField() const { return search_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int listTop() const;
    int listHeight() const;

    std::vector<ShortcutHelpSection> sections_;
    std::vector<ShortcutHelpSection> shown_;
    QString filter_;
    varnholt::VhSearchField* search_;
};

// Opens the dialog over the window of `context`.
brisquel::BqRoute showShortcutHelpDialog(QWidget* context);

}  // namespace pebbla::shell
