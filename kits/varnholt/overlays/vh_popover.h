#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace pebbla::brisquel {
class BqAnimationController;
}

namespace pebbla::varnholt {

inline constexpr int kPopoverMaxHeight = 480;
inline constexpr std::chrono::milliseconds kTooltipDelay{600};
// A change of the popover surface's colours animates over this time.
inline constexpr std::chrono::milliseconds kPopoverSurfaceChange{200};
inline constexpr double kPopoverElevation = 8;

// The popover's size in an overlay: the requested width, at most the overlay width minus 16; the
// content's height, at most the smaller of 480 and the overlay height minus 16. Never negative.
QSize popoverSize(const QSize& overlay, int requestedWidth, int contentHeight);
// Where a popover of `size` goes for an anchor rectangle (overlay coordinates): below the anchor when
// it fits, else above when that fits, else below; kept 8 px inside the overlay.
QPoint popoverPosition(const QSize& overlay, const QSize& size, const QRect& anchor);

// Builds a popover's content; the route is the popover's own handle (close it with a value, or
// dismiss it).
using VhPopoverBuilder = std::function<QWidget*(const brisquel::BqRoute& popover)>;

// Opens a popover attached to `anchor` (in `context`'s coordinates; none: `context`'s own box) over
// everything in the window, dialogs included. The route's result is the value it was closed with.
brisquel::BqRoute pushAnchoredPopover(QWidget* context, std::optional<QRect> anchor, VhPopoverBuilder builder,
                                      QString semanticsLabel, int width);
// The same, awaited: the value the popover was closed with, none when dismissed.
QCoro::Task<std::optional<QVariant>> showAnchoredPopover(QWidget* context, std::optional<QRect> anchor,
                                                         VhPopoverBuilder builder, QString semanticsLabel,
                                                         int width);

// The frame of an open popover: the surface, the entry transition and the semantic scope around the
// content. Exposed so that tests and the developer hooks can read its state.
class VhSurfaceShadow;

// The colours of a popover's surface in one palette.
struct VhPopoverLook {
    brisquel::BqColor background;
    brisquel::BqColor border;
    double borderWidth = 1;
    brisquel::BqColor shadow;
    friend bool operator==(const VhPopoverLook&, const VhPopoverLook&) = default;

    static VhPopoverLook of(const brisquel::BqPalette& palette);
    static VhPopoverLook lerp(const VhPopoverLook& a, const VhPopoverLook& b, double t);
};

class VhPopoverFrame : public QWidget {
    Q_OBJECT
  public:
    VhPopoverFrame(QWidget* content, QString semanticsLabel, int width, bool animate,
                   QWidget* parent = nullptr);

    int requestedWidth() const { return width_; }
    // Progress of the entry transition, 0 to 1.
    double progress() const;
    QWidget* content() const { return content_; }
    // Puts the content in (once, after the route exists).
    void setContent(QWidget* content);
    QSize sizeHint() const override;

    // The look drawn now (between two palettes while a change animates) and the one it heads for.
    VhPopoverLook look() const;
    VhPopoverLook targetLook() const { return to_; }
    // Takes the look of the scope it now lies in without a transition and puts its shadow under it;
    // called once the frame is in its overlay.
    void settleInOverlay();
    VhSurfaceShadow* shadow() const { return shadow_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void applyProgress();
    void onScopeChanged();
    double visibleFactor() const;
    double entryOpacity() const;

    QWidget* content_;
    int width_;
    brisquel::BqAnimationController* entry_;
    QGraphicsOpacityEffect* opacity_;
    brisquel::BqAnimationController* surfaceChange_;
    VhPopoverLook from_;
    VhPopoverLook to_;
    bool settled_ = false;
    // The entry runs from the first show, once the frame sits in its window and so on that scope's time.
    bool entryPending_ = false;
    VhSurfaceShadow* shadow_ = nullptr;
};

// Shows a tooltip bubble under `rect` (in `place`'s coordinates), kept inside the window: the message,
// then two spaces and `keys` in muted text. Closes when the route is dismissed.
brisquel::BqRoute showTooltipBubble(QWidget* place, const QRect& rect, const QString& message,
                                    const QString& keys, bool hiddenFromAccessibility);
// The scheduler for the tooltip delay of a control at `place`: its kit scope's (tests put their fake
// time on the window's scope with BqScopeProvider::setScheduler).
runtime::Scheduler& tooltipScheduler(const QWidget* place);

// The kit's tooltip for a control: the message, then two spaces and the shortcut's key caps in muted
// text, shown after the pointer has rested 600 ms on the control. Owned by the control.
class TooltipHint : public QObject {
    Q_OBJECT
  public:
    // `kitOwned` marks the kit's own controls, which already carry the text as their accessible name:
    // the tooltip then stays out of the accessible tree.
    TooltipHint(QWidget* control, QString message, std::optional<VhPlatformShortcut> shortcut = std::nullopt,
                bool kitOwned = false);
    ~TooltipHint() override;

    void setMessage(QString message);
    void setShortcut(std::optional<VhPlatformShortcut> shortcut);
    const QString& message() const { return message_; }
    // What the tooltip shows, shortcut included.
    QString text() const;
    bool isShowing() const { return route_.isOpen(); }
    void hideNow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showNow();

    QPointer<QWidget> control_;
    QString message_;
    std::optional<VhPlatformShortcut> shortcut_;
    bool kitOwned_;
    runtime::TimerHandle timer_;
    brisquel::BqRoute route_;
};

}  // namespace pebbla::varnholt
