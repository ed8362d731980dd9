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

// Passes of 40 ms, long enough for the posted updates of a hidden window to be handled too, which
// delivers no paint at all.
QCoro::Task<void> pumpFrames(int count = 4);

// The editor's short frames: a 16 ms wait per frame lets posted updates paint without slowing the
// typing benchmarks.
QCoro::Task<void> waitFrames(int count = 3);

// Until the board has no reload or search running or waiting on its timer; ends at once when the
// window goes meanwhile.
QCoro::Task<void> waitBoardIdle(QPointer<shell::HomeWindowShell> shell);

// The open editor's fields, or none while no editor is shown.
QLineEdit* titleField(const shell::HomeWindowShell& shell);
QTextEdit* contentField(const shell::HomeWindowShell& shell);

}  // namespace pebbla::devhooks
