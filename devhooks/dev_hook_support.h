#pragma once

// Waits and window lookups the hook groups share. Internal to the hooks; clients never see it.

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <chrono>

class QLineEdit;
class QTextEdit;

namespace pebbla::shell {
class HomeWindowShell;
}

namespace pebbla::devhooks {

// Waits on the system scheduler; other events and other requests run meanwhile.
QCoro::Task<void> wait(std::chrono::milliseconds delay);

// `count` passes: 40 ms for the app's posted work, then one frame of the main window (paintedFrame),
// unless a frame is being delivered already, which the pass only waits for.
QCoro::Task<void> pumpFrames(int count = 4);

// `count` frames of the main window in a row, each requested and waited for until painted.
QCoro::Task<void> waitFrames(int count = 3);

// The end of the current frame of the main window (one is requested when none is on its way), at most
// `limit`; on time-out the caller goes on.
QCoro::Task<void> frameEndWithin(std::chrono::milliseconds limit);

// Completes true once `window` is hidden (at once when it is not shown or gone), false after `limit`.
// Wait for it before asking for the hide, so a hide delivered at once is not missed.
QCoro::Task<bool> windowHidden(QPointer<QWidget> window, std::chrono::milliseconds limit);

// Until the board has no reload or search running or waiting on its timer; ends at once when the
// window goes meanwhile.
QCoro::Task<void> waitBoardIdle(QPointer<shell::HomeWindowShell> shell);

// The open editor's fields, or none while no editor is shown.
QLineEdit* titleField(const shell::HomeWindowShell& shell);
QTextEdit* contentField(const shell::HomeWindowShell& shell);

}  // namespace pebbla::devhooks
