#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/vh_enums.h"
#include "kits/varnholt/views/vh_surface_views.h"
#include "platform/runtime/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;

namespace pebbla::varnholt {

class VhButton;
class VhIconButton;

inline constexpr std::chrono::milliseconds kToastDuration{5000};
inline constexpr int kToastWidth = 360;

// One queued notice.
struct VhToast {
    qint64 id = 0;
    QString message;
    std::function<void()> onAction;
    std::optional<QString> actionLabel;
    VhToastKind kind = VhToastKind::info;
    // Zero or less: stays until closed.
    std::chrono::milliseconds duration = kToastDuration;
};

class VhToastWidget;
class VhToastStack;

// What `VhToastQueue::show` takes besides the message. Callers that pass an action pass its label too.
struct VhToastOptions {
    VhToastKind kind = VhToastKind::info;
    std::function<void()> onAction;
    std::optional<QString> actionLabel;
    std::chrono::milliseconds duration = kToastDuration;
};

// The app-wide queue of short notices in the window's bottom-right corner: at most the three newest
// are kept, each closes by itself after its duration unless the pointer rests on it.
class VhToastQueue : public QObject {
    Q_OBJECT
  public:
    static constexpr int maxVisible = 3;

    explicit VhToastQueue(runtime::Scheduler& scheduler = runtime::systemScheduler(),
                          QObject* parent = nullptr);
    ~VhToastQueue() override;

    // Queues a notice over the window of `context`; returns its id.
    qint64 show(QWidget* context, QString message, VhToastOptions options = {});
    void dismiss(qint64 id);
    void dismissAll();
    void removeOverlay();

    const std::vector<VhToast>& toasts() const { return toasts_; }
    // The layer that shows the stack, while there is one.
    const brisquel::BqRoute& layer() const { return layer_; }
    // The widget showing a toast, while it is on screen.
    VhToastWidget* widgetFor(qint64 id) const;
    runtime::Scheduler& scheduler() const { return scheduler_; }

  signals:
    void toastsChanged();

  private:
    void publish(std::vector<VhToast> toasts);

    runtime::Scheduler& scheduler_;
    std::vector<VhToast> toasts_;
    brisquel::BqRoute layer_;
    QPointer<brisquel::BqOverlayHost> overlay_;
    QPointer<VhToastStack> stack_;
    qint64 nextId_ = 0;
};

// One toast on screen: kind icon, message (three lines at most), optional action, close button. It
// keeps its own timer and hover state while others come and go.
class VhToastWidget : public QWidget {
    Q_OBJECT
  public:
    VhToastWidget(VhToastQueue& queue, VhToast toast, QWidget* parent = nullptr);
    ~VhToastWidget() override;

    const VhToast& toast() const { return toast_; }
    // The message as shown (cut to three lines).
    QString shownMessage() const;
    VhButton* actionButton() const { return action_; }
    VhIconButton* closeButton() const { return close_; }
    bool timerRunning() const { return timer_.active(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void startTimer();
    void layoutParts(int width);

    VhToastQueue& queue_;
    VhToast toast_;
    runtime::TimerHandle timer_;
    QLabel* text_;
    VhButton* action_ = nullptr;
    VhIconButton* close_;
    VhToastView view_{this};
    VhToastStyle style_;
};

}  // namespace pebbla::varnholt
