#pragma once

#include "kits/varnholt/vh_enums.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::shell {

// What happens when the user closes the window or quits, and what must be stored first. Flush guards
// store or hide something and answer whether that worked; decision guards may stop a quit. One run of
// the guards serves every concurrent quit request, and once a quit is approved every later close or
// quit passes at once.
//
// Close action: `hide` (macOS: the window hides and the Dock brings it back) or `quit` (Linux: there is
// nothing to bring a hidden window back, so closing the window is a quit request; the exit request the
// host sends when the window has closed then finds the quit approved and runs no guard again).
class CloseGuards : public QObject {
    Q_OBJECT
  public:
    using FlushGuard = std::function<QCoro::Task<bool>()>;
    // None lets the quit go on; VhCloseAnswer::cancel stops it.
    using DecisionGuard = std::function<QCoro::Task<std::optional<varnholt::VhCloseAnswer>>()>;
    using ErrorReporter = std::function<void(std::exception_ptr error)>;
    using GuardId = quint64;

    CloseGuards(varnholt::VhWindow& window, varnholt::VhCloseAction closeAction,
                ErrorReporter reportError = defaultErrorReporter(), QObject* parent = nullptr);
    ~CloseGuards() override;

    // Once: routes the window's close requests and the host's exit requests through the guards; in hide
    // mode a reopen from the host shows the window again.
    void attach();

    // Guards run in the order they were added; the id removes the same guard again.
    GuardId addFlushGuard(FlushGuard guard);
    void removeFlushGuard(GuardId id);
    GuardId addDecisionGuard(DecisionGuard guard);
    void removeDecisionGuard(GuardId id);

    // Every flush guard runs whatever the others answered; false when one answered false or threw.
    QCoro::Task<bool> runFlushGuards();
    // Stops at the first cancel or throw (false).
    QCoro::Task<bool> runDecisionGuards();
    // Decision guards, then, when they pass, the flush guards.
    QCoro::Task<bool> runAllGuards();

    // May the program end? Concurrent callers share one run and one answer.
    QCoro::Task<bool> requestQuit();
    // The Quit command: all guards, then the window closes.
    QCoro::Task<void> closeWindow();
    // The answer to the window's close request (true: let it close).
    QCoro::Task<bool> onCloseRequest();
    QCoro::Task<void> hideWindow();

    bool approved() const { return approved_; }
    int flushGuardCount() const { return int(flushGuards_.size()); }
    bool quitPending() const { return pendingQuit_.has_value(); }
    varnholt::VhCloseAction closeAction() const { return closeAction_; }

    // Logs "janela: falha ao gravar antes de fechar: " and the error's kind.
    static ErrorReporter defaultErrorReporter();

  private:
    template <typename Guard>
    struct Entry {
        GuardId id;
        Guard guard;
    };
    static QCoro::Task<void> runQuit(QPointer<CloseGuards> self, runtime::SharedResult<bool> result);
    void report(std::exception_ptr error) const;

    varnholt::VhWindow& window_;
    varnholt::VhCloseAction closeAction_;
    ErrorReporter reportError_;
    std::vector<Entry<FlushGuard>> flushGuards_;
    std::vector<Entry<DecisionGuard>> decisionGuards_;
    GuardId nextId_ = 1;
    bool approved_ = false;
    bool attached_ = false;
    std::optional<runtime::SharedResult<bool>> pendingQuit_;
    QMetaObject::Connection reopenSubscription_;
};

}  // namespace pebbla::shell
