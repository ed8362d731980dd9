#pragma once

#include "kits/brisquel/theme/bq_color.h"
#include "platform/runtime/shared_result.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::brisquel {

class BqOverlayHost;

enum class BqRouteKind { modalDialog, sheet, popover, menu, selectList, tooltip, toastLayer };
QString toString(BqRouteKind kind);

// What lies between a route and the window below it. A modal route's barrier takes every pointer event
// aimed below the route; `dismissible` lets a press on it (or Escape) close the route with no value.
struct BqBarrier {
    BqColor color = BqColor::transparent();
    bool dismissible = true;
    QString accessibleLabel;
    // The barrier as it looks at a place of the window; when given, the open barrier reads its colour
    // and label again on every change of theme or language, so it never keeps the old ones.
    std::function<BqBarrier(const QWidget* place)> at;
};

// Where a route's content goes: given the overlay's size (the window's) and the content's preferred
// size, the content's rectangle in overlay coordinates. Re-run whenever the window is resized.
using BqPlacement = std::function<QRect(const QSize& overlay, const QSize& preferred)>;

namespace BqPlacements {
// Centred in the overlay, at most the overlay's size.
QRect centred(const QSize& overlay, const QSize& preferred);
// Full width (at most `maxWidth`), resting on the bottom edge.
BqPlacement bottom(int maxWidth = 640);
// The whole overlay (a layer that places its own children).
QRect fill(const QSize& overlay, const QSize& preferred);
}  // namespace BqPlacements

struct BqRouteOptions {
    BqRouteKind kind = BqRouteKind::modalDialog;
    BqBarrier barrier;
    BqPlacement placement = BqPlacements::centred;
    // Escape closes the route with no value; defaults to the barrier's dismissible flag.
    std::optional<bool> dismissOnEscape;
    // The widget the route was opened from: its kit scope is copied into the content at that moment.
    QPointer<const QWidget> openedFrom;
};

// Modal kinds block input below them and keep the keyboard focus inside; tooltips, popovers...
bool isModalKind(BqRouteKind kind);

// One open route. The handle is the only way to close it: closing a route never closes "whatever is
// on top", so a late answer from one dialog cannot close another. The result is delivered once: the
// first close wins, later ones do nothing.
class BqRoute {
  public:
    using Result = std::optional<QVariant>;

    BqRouteKind kind() const;
    bool isOpen() const;
    QWidget* content() const;
    const BqBarrier& barrier() const;

    // Closes with a value; `dismiss` closes with none. Both remove the route from its host.
    void close(QVariant value);
    void dismiss();

    // `co_await route->result()`: the value the route was closed with, none when dismissed.
    runtime::SharedResult<Result> result() const;
    // Called once, synchronously, when the route closes (after it left the stack).
    void onClosed(std::function<void(const Result&)> callback);

  private:
    friend class BqOverlayHost;

  public:
    struct State;  // shared between the handle and its host; opaque to users
  private:
    explicit BqRoute(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;

  public:
    BqRoute() = default;
    explicit operator bool() const { return state_ != nullptr; }
    friend bool operator==(const BqRoute& a, const BqRoute& b) { return a.state_ == b.state_; }
};

// One per top-level window: a transparent layer over the whole window that holds the stack of routes
// (dialogs, sheets, popovers, menus, select lists, tooltips and the toast layer). Routes are drawn in
// the window itself, so no second top-level window and no nested event loop is involved. Tooltips and
// the toast layer stay above the other routes.
class BqOverlayHost : public QWidget {
    Q_OBJECT
  public:
    // The host of the window that `place` belongs to, created on first use.
    static BqOverlayHost& of(QWidget* place);
    // Routes still open when the window goes away end without a value.
    ~BqOverlayHost() override;
    static BqOverlayHost* find(const QWidget* place);

    // Pushes a route over `content` (the host takes ownership of it) and shows it.
    BqRoute push(QWidget* content, BqRouteOptions options);

    // The open routes, bottom first.
    std::vector<BqRoute> routes() const;
    // The top modal route, if any: the one that holds the keyboard focus.
    BqRoute topModal() const;

    // Places every route again (the window's size changed).
    void relayout();

  signals:
    void routesChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class BqRoute;
    explicit BqOverlayHost(QWidget* window);
    void remove(const std::shared_ptr<BqRoute::State>& state, BqRoute::Result result);
    void restack();
    void onFocusChanged(QWidget* old, QWidget* now);
    bool moveFocusWithin(QWidget* content, bool forward);
    std::shared_ptr<BqRoute::State> topModalState() const;

    QPointer<QWidget> window_;
    std::vector<std::shared_ptr<BqRoute::State>> stack_;
    QPointer<QWidget> focusBeforeModal_;
};

}  // namespace pebbla::brisquel
