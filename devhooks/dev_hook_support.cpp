#include "devhooks/dev_hook_support.h"

#include "board/board_controller.h"
#include "platform/runtime/scheduler.h"
#include "shell/home/home_window_shell.h"

#include <QLineEdit>
#include <QTextEdit>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

QCoro::Task<void> wait(std::chrono::milliseconds delay) {
    co_await runtime::sleepFor(runtime::systemScheduler(), delay);
}

QCoro::Task<void> pumpFrames(int count) {
    for (int i = 0; i < count; ++i) co_await wait(40ms);
}

QCoro::Task<void> waitFrames(int count) {
    for (int i = 0; i < count; ++i) co_await wait(16ms);
}

QCoro::Task<void> waitBoardIdle(QPointer<shell::HomeWindowShell> shell) {
    while (shell && (shell->board().reloadRunning() || shell->board().searchRunning() ||
                     shell->board().reloadTimerPending() || shell->board().searchTimerPending()))
        co_await wait(20ms);
}

QLineEdit* titleField(const shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QLineEdit*>() : nullptr;
}

QTextEdit* contentField(const shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QTextEdit*>() : nullptr;
}

}  // namespace pebbla::devhooks
