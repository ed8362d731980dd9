#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/controls/vh_interactive.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pebbla::brisquel {
class BqAnimationController;
}

namespace pebbla::varnholt {

class VhFillAnimation;
class VhIconButton;

// The frame of the settings dialog: a fixed box (880 x 600, smaller on small windows) that closes on
// Escape and takes the keyboard focus once it is shown.
class VhSettingsDialog : public QWidget {
    Q_OBJECT
  public:
    using BodyBuilder = std::function<QWidget*(QWidget* place)>;
    static constexpr int kWidth = 880;
    static constexpr int kHeight = 600;

    VhSettingsDialog(QString title, BodyBuilder body, QWidget* parent = nullptr);

    // min(880, screen width - 48) by min(600, screen height - 48), never negative.
    static QSize sizeFor(const QSize& screen);
    void setRoute(brisquel::BqRoute route) { route_ = std::move(route); }
    const brisquel::BqRoute& route() const { return route_; }
    QWidget* body() const { return body_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* body_ = nullptr;
    brisquel::BqRoute route_;
    bool focusAsked_ = false;
};

// Opens the settings dialog over the window; a click beside it does not close it, Escape does.
brisquel::BqRoute pushVhSettingsDialog(QWidget* context, QString title, VhSettingsDialog::BodyBuilder body);

// One section of the settings list.
struct VhSettingsSection {
    QString id;
    QString label;
    std::optional<brisquel::BqIcons> icon;
    bool enabled = true;
    // Shown as a tooltip while the section is disabled.
    std::optional<QString> disabledReason;
};

// One entry of the section list.
class VhSettingsEntry : public VhInteractive {
    Q_OBJECT
  public:
    explicit VhSettingsEntry(QWidget* parent = nullptr);
    void configure(const VhSettingsSection& section, bool current, std::function<void()> press);
    const VhSettingsSection& section() const { return section_; }
    QSize sizeHint() const override { return {200, 32}; }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    VhSettingsSection section_;
    VhFillAnimation* fill_;
    class TooltipHint* hint_ = nullptr;
};

// The settings dialog's body: the titled section list on the left, and on the right the current
// section's title, a close button, its content and an optional footer. Arrow keys, Home and End move
// the focus through the enabled sections; Enter, Space or a click pick one.
class VhSettingsLayout : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString listTitle;
        std::vector<VhSettingsSection> sections;
        QString currentId;
        std::function<void(const QString&)> onSelect;
        // The current section's content (the layout takes it).
        QWidget* body = nullptr;
        QWidget* footer = nullptr;
        std::function<void()> onClose;
    };
    explicit VhSettingsLayout(Options options, QWidget* parent = nullptr);

    // Rebuilds with new inputs: entries of vanished sections go away; a new current id gets a fresh
    // body and scroll position.
    void setOptions(Options options);

    VhSettingsEntry* entry(const QString& id) const;
    QLabel* titleLabel() const { return title_; }
    VhIconButton* closeButton() const { return close_; }
    QScrollArea* listScroll() const { return listScroll_; }
    QScrollArea* bodyScroll() const { return bodyScroll_; }
    const Options& options() const { return options_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild(Options options);
    void focusEntry(VhSettingsEntry* entry);

    Options options_;
    QHash<QString, QPointer<VhSettingsEntry>> entries_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QScrollArea* listScroll_;
    QLabel* listTitle_;
    QLabel* title_;
    VhIconButton* close_;
    QScrollArea* bodyScroll_;
    QWidget* footerHolder_;
    QWidget* column_;
    brisquel::BqAnimationController* scrollAnimation_;
    int scrollFrom_ = 0;
    int scrollTo_ = 0;
};

// A settings row: the label (and optional description) beside the control from 440 px on, above it
// when narrower.
class SettingsField : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSideBySideFrom = 440;
    SettingsField(QString label, std::optional<QString> description, QWidget* control,
                  QWidget* parent = nullptr);

    bool isStacked() const { return width() < kSideBySideFrom; }
    QWidget* control() const { return control_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Geometry {
        QRect label, description, control;
        int height = 0;
    };
    Geometry geometryFor(int width) const;

    QLabel* label_;
    QLabel* description_ = nullptr;
    QWidget* control_;
};

}  // namespace pebbla::varnholt
