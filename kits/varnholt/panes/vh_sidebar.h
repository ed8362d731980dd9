#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/views/vh_surface_views.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pebbla::brisquel {
class BqAnimationController;
}

namespace pebbla::varnholt {

class VhBadge;
class VhFillAnimation;
class VhWindow;

// One row of the sidebar: an icon, the label and an optional count.
class VhSidebarItem : public VhInteractive {
    Q_OBJECT
  public:
    struct Description {
        QString label;
        brisquel::BqIcons icon = brisquel::BqIcons::folder;
        std::optional<qint64> count;
        std::optional<QString> countLabel;
        bool selected = false;
        std::function<void()> onTap;
        std::vector<VhMenuEntry> contextMenu;
        // The element key ("sidebar-mural", "sidebar-trash", "sidebar-tag-<id>").
        QString key;
        int indent = 0;
    };
    explicit VhSidebarItem(Description description, QWidget* parent = nullptr);

    const Description& description() const { return description_; }
    // What a reload changes on a row: its count (none hides the badge) and its selection, set in place.
    void setCountAndSelection(std::optional<qint64> count, std::optional<QString> countLabel, bool selected);
    VhBadge* badge() const { return badge_; }
    bool tertiaryDown() const { return tertiaryDown_; }
    // The background drawn for the current state (settled, without the animation in between).
    brisquel::BqColor targetFill() const;
    QSize sizeHint() const override;

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void placeBadge();

    Description description_;
    VhBadge* badge_ = nullptr;
    VhFillAnimation* fill_;
    bool tertiaryDown_ = false;
};

// A titled group of sidebar items whose header collapses and expands it.
class VhSidebarSection : public QWidget {
    Q_OBJECT
  public:
    // The section takes the items. Every section of the app is collapsible.
    VhSidebarSection(QString title, std::vector<QWidget*> items, bool collapsible = true,
                     QWidget* parent = nullptr);

    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    VhInteractive* header() const;
    // The chevron's turn: 0 while open, -0.25 while collapsed (animated in between).
    double chevronTurn() const;
    const QString& title() const { return title_; }

  private:
    class Header;
    QString title_;
    bool collapsible_;
    bool collapsed_ = false;
    Header* header_;
    QWidget* body_;
    brisquel::BqAnimationController* turn_;
};

// The window's sidebar: on the card colour, a title-bar strip at the top once the window hides the
// system title bar, the sections in a scrolling list, and a footer under a divider.
class VhSidebar : public QWidget {
    Q_OBJECT
  public:
    VhSidebar(std::vector<VhSidebarSection*> sections, QWidget* footer, VhWindow* window,
              QString semanticsLabel, QWidget* parent = nullptr);

    // Whether the title-bar strip is shown (the window is set up with a hidden title bar).
    bool hasTitleStrip() const;
    // Looks at the window again (after its set-up).
    void refreshTitleStrip();
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* footer() const { return footer_; }

    // A double click on the strip (the shell maximises or restores the window).
    void setOnTitleBarDoubleClick(std::function<void()> callback) {
        onTitleBarDoubleClick_ = std::move(callback);
    }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    std::function<void()> onTitleBarDoubleClick_;
    class Strip;
    QPointer<VhWindow> window_;
    Strip* strip_;
    VhSidebarStyle style_;
    QScrollArea* scroll_;
    QWidget* footer_;
};

}  // namespace pebbla::varnholt
