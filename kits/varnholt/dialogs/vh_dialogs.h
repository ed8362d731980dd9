#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/vh_enums.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

class QPainter;

namespace pebbla::varnholt {

class VhButton;
class VhIconButton;

// The margin that keeps dialogs off the window edges, on each side.
inline constexpr int kDialogMargin = 24;
inline constexpr std::chrono::milliseconds kProgressDelay{400};
// A dialog fades in over this time when it opens.
inline constexpr std::chrono::milliseconds kDialogEntryDuration{150};

// Progress of the entry of a dialog surface (a route's content), 0 to 1; 1 once it is in.
double dialogEntryProgress(const QWidget* surface);
// Gives a dialog surface that was just pushed (a route's content) the theme's dialog shadow and the
// entry fade; `context` is the place it was opened from.
void presentVhDialogSurface(QWidget* surface, QWidget* context);

// One button of a dialog. The callback receives the dialog's own route, so it closes that dialog and
// never whichever happens to be on top. Without a callback the button is disabled.
struct VhDialogAction {
    QString label;
    std::function<void(const brisquel::BqRoute& dialog)> onPressed;
    VhButtonKind kind = VhButtonKind::secondary;
    bool isDefault = false;

    // Callbacks that close the dialog with a value, or with none.
    static std::function<void(const brisquel::BqRoute&)> closeWith(QVariant value);
    static std::function<void(const brisquel::BqRoute&)> closeWithNoValue();
};

// The dialog's width for a window width: the size's width while the window is wider than that plus
// the margins, else what fits (never negative).
int dialogWidthIn(VhDialogSize size, int windowWidth);
// The tallest a dialog may be in a window: the window height minus the margins, never negative.
int dialogMaxHeightIn(int windowHeight);

// A modal dialog: header (title, optional close button), scrollable body (message, content) and a
// wrapping row of actions aligned to the end. Enter runs the default action, Escape closes it.
class VhDialog : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString title;
        std::optional<QString> message;
        QWidget* content = nullptr;  // taken over
        std::vector<VhDialogAction> actions;
        VhDialogSize size = VhDialogSize::small;
        bool showCloseButton = true;
    };

    explicit VhDialog(Options options, QWidget* parent = nullptr);

    // The route the dialog is shown in (set by the code that pushes it).
    void attach(const brisquel::BqRoute& route);
    const brisquel::BqRoute& route() const { return route_; }

    VhDialogSize dialogSize() const { return size_; }
    const QString& title() const { return title_; }
    QWidget* bodyContent() const { return content_; }
    // The buttons in display order.
    const std::vector<VhButton*>& actionButtons() const { return buttons_; }
    VhIconButton* closeButton() const { return closeButton_; }
    // Replaces the actions (the progress dialog relabels its cancel button).
    void setActions(std::vector<VhDialogAction> actions);
    void setTitle(QString title);

    // Enter as the dialog handles it: whether it ran the default action.
    bool handleEnter();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab goes through the dialog's fields, then its buttons, then the close button, and round again.
    bool focusNextPrevChild(bool next) override;

  private:
    void rebuildActions();

    QString title_;
    VhDialogSize size_;
    std::vector<VhDialogAction> actions_;
    std::vector<VhButton*> buttons_;
    brisquel::BqRoute route_;
    QLabel* titleLabel_ = nullptr;
    VhIconButton* closeButton_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// Pushes a dialog over the whole window on the kit's barrier; a click on the barrier dismisses it
// when `barrierDismissible`. The route's result is the value the dialog was closed with.
brisquel::BqRoute pushVhDialog(QWidget* context, VhDialog::Options options, bool barrierDismissible = true);
// The same, awaited: the closing value, none when dismissed (barrier, Escape, close button).
QCoro::Task<std::optional<QVariant>> showVhDialog(QWidget* context, VhDialog::Options options,
                                                  bool barrierDismissible = true);

// Any widget as a modal route over the kit's barrier. The builder receives the route's handle.
brisquel::BqRoute pushVhModalRoute(QWidget* context,
                                   std::function<QWidget*(const brisquel::BqRoute&)> builder,
                                   bool dismissible = true);
QCoro::Task<std::optional<QVariant>> showVhModalRoute(
    QWidget* context, std::function<QWidget*(const brisquel::BqRoute&)> builder, bool dismissible = true);

// A yes/no question: cancel (secondary, false), confirm (primary, default, true).
struct VhConfirmDialog {
    QString title;
    QString message;
    QString confirmLabel;
    std::optional<QString> cancelLabel;

    VhDialog::Options options(const QWidget* place) const;
    brisquel::BqRoute push(QWidget* context) const;
    // True only when confirmed; dismissal counts as no.
    QCoro::Task<bool> show(QWidget* context) const;
};

// "Leave without saving?": true to leave, false to keep editing (also for Enter and dismissal).
struct VhLeaveWithoutSavingDialog {
    std::optional<QString> title;  // the kit's own question when none is given
    VhDialog::Options options(const QWidget* place) const;
    brisquel::BqRoute push(QWidget* context) const;
    QCoro::Task<bool> show(QWidget* context) const;
};

// The frame every dialog surface of the kit draws (fill, corners from the theme's dialog look, the
// high-contrast outline), so a dialog-like surface of its own looks the same.
void paintVhDialogFrame(QPainter& painter, const QWidget* surface);

// The about dialog's frame; the about section supplies its texts.
struct VhAboutDialog {
    QWidget* logo = nullptr;  // taken over; shown in a 64 x 64 box
    QString appName;
    QString versionLine;
    QString subtitle;
    std::vector<QString> extraLines;
    QString footer;

    brisquel::BqRoute push(QWidget* context) const;
};

// What the shown progress dialog and its operation share.
class VhProgressHandle : public QObject {
    Q_OBJECT
  public:
    explicit VhProgressHandle(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    void setMessage(QString message);
    bool cancelling() const { return cancelling_; }
    void setCancelling();
    bool shown() const { return route_.isOpen(); }
    const brisquel::BqRoute& route() const { return route_; }
    void setRoute(brisquel::BqRoute route) { route_ = std::move(route); }
    void forgetRoute() { route_ = {}; }

  signals:
    void changed();

  private:
    QString message_;
    bool cancelling_ = false;
    brisquel::BqRoute route_;
};

// The progress dialog of a long operation: title, message and an indeterminate bar, with a cancel
// button when the operation can be cancelled.
class VhProgressDialog : public VhDialog {
    Q_OBJECT
  public:
    VhProgressDialog(VhProgressHandle* handle, QString title, std::function<void()> onCancel,
                     QWidget* parent = nullptr);
    // Escape and the cancel button: marks the handle cancelling and calls the callback once.
    void requestCancel();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refresh();

    QPointer<VhProgressHandle> handle_;
    std::function<void()> onCancel_;
    QLabel* messageLabel_;
};

// Shows the progress dialog of a long operation only when it still runs 400 ms after `start`.
class VhDelayedProgress : public QObject {
    Q_OBJECT
  public:
    explicit VhDelayedProgress(runtime::Scheduler& scheduler = runtime::systemScheduler(),
                               QObject* parent = nullptr);
    ~VhDelayedProgress() override;

    // Once per object: a second start is a programming error (asserted in debug builds, logged and
    // ignored otherwise), so it never brings down the operation that is running.
    void start(QWidget* context, QString title, QString message, bool cancellable);
    void setMessage(QString message);
    void finish();

    bool cancelRequested() const { return cancelRequested_; }
    bool finished() const { return finished_; }
    bool isShown() const { return handle_ && handle_->shown(); }
    VhProgressHandle* handle() const { return handle_; }
    const QString& message() const { return message_; }

  private:
    void showDialog();

    runtime::Scheduler& scheduler_;
    QPointer<QWidget> context_;
    QString title_;
    QString message_;
    bool cancellable_ = false;
    bool started_ = false;
    bool cancelRequested_ = false;
    bool finished_ = false;
    runtime::TimerHandle timer_;
    QPointer<VhProgressHandle> handle_;
};

}  // namespace pebbla::varnholt
