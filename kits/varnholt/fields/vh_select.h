#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/views/vh_surface_views.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pebbla::varnholt {

class VhFillAnimation;
class VhRevealAnimation;

struct VhSelectOption {
    QVariant value;
    QString label;
};

// The opening of a select's list at progress t (0 to 1): how much of its height shows, how visible
// entry j of n is, and how strong its background and border are.
double selectMenuHeightFactor(double t);
double selectEntryOpacity(int j, int n, double t);
double selectMenuSurfaceOpacity(double t);

class VhSelectMenu;

// A button that shows the chosen option and opens the list of options under itself (theme, language,
// font and dictation provider settings). Without a change callback it is disabled.
class VhSelect : public VhInteractive {
    Q_OBJECT
  public:
    VhSelect(std::vector<VhSelectOption> options, std::optional<QVariant> value,
             std::function<void(const QVariant&)> onChanged, QString semanticsLabel,
             QWidget* parent = nullptr);
    ~VhSelect() override;

    void setValue(std::optional<QVariant> value);
    void setOptions(std::vector<VhSelectOption> options);
    void setOnChanged(std::function<void(const QVariant&)> onChanged);
    const std::optional<QVariant>& value() const { return value_; }
    const std::vector<VhSelectOption>& options() const { return options_; }
    bool isEnabledSelect() const { return static_cast<bool>(onChanged_); }

    // The label of the option whose value is the selected one; empty when none is.
    QString shownLabel() const;
    int selectedIndex() const;

    bool isOpen() const { return route_.isOpen(); }
    VhSelectMenu* menu() const { return menu_; }
    void open();
    void close();

    QSize sizeHint() const override;

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    void toggle();
    void choose(int index);
    void refresh();

    std::vector<VhSelectOption> options_;
    std::optional<QVariant> value_;
    std::function<void(const QVariant&)> onChanged_;
    VhFillAnimation* fill_;
    brisquel::BqRoute route_;
    QPointer<VhSelectMenu> menu_;
};

// The settings screens know the select as a choice.
using VhChoice = VhSelect;

// One entry of an open select list.
class VhSelectEntry : public VhInteractive {
    Q_OBJECT
  public:
    VhSelectEntry(VhSelectMenu* menu, int index, QString label, bool selected);
    int index() const { return index_; }
    QSize sizeHint() const override { return {160, 32}; }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    VhSelectMenu* menu_;
    int index_;
    QString label_;
};

// The open list of a select: one entry per option, the chosen one with a check mark. Up and Down move
// between entries; Enter or Space choose.
class VhSelectMenu : public QWidget {
    Q_OBJECT
  public:
    VhSelectMenu(const std::vector<VhSelectOption>& options, int selected, bool enabled,
                 std::function<void(int)> onChoose, QWidget* parent = nullptr);

    const std::vector<VhSelectEntry*>& entries() const { return entries_; }
    double progress() const;
    VhRevealAnimation& reveal() const { return *reveal_; }
    QSize sizeHint() const override;
    // Once the list lies in its overlay: its shadow on what is under it.
    void castShadow();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyProgress();

    std::vector<VhSelectEntry*> entries_;
    VhRevealAnimation* reveal_;
    VhSelectMenuStyle style_;
};

}  // namespace pebbla::varnholt
