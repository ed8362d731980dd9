#pragma once

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QString>

class QWidget;

namespace pebbla::embedding {
class Messenger;
}

namespace pebbla::shell {

class ServiceRegistry;

// The exit code of a developer build whose seed was refused at start-up.
inline constexpr int kSeedRefusedExitCode = 3;

// Started right after the toolkit exists; read for the time to the first frame.
QElapsedTimer& launchStopwatch();

// The App's start-up: wires the services, reads what the first frame needs (appearance settings, fonts,
// window layout, accessibility flags), sets the window up and attaches the root view, in that order, each
// step finished before the next begins. Only the removal of leftover recordings runs alongside. The
// window is shown with the seeds' background already set, so no frame is ever painted blank. A developer
// build first plants its seed (a refused seed ends the program with kSeedRefusedExitCode) and holds a
// keep-awake activity for its whole run. True once the root view is attached; false when start-up ended
// before (the window went, or the seed was refused).
QCoro::Task<bool> runStartupSequence(ServiceRegistry& registry, QWidget* mainWindow,
                                     embedding::Messenger* messenger);

// With PEBBLA_STARTUP_MARK set, prints one line with the launch stopwatch once the ready screen has
// painted its first frame: "pebbla-startup-mark first-frame-ms=<ms>".
inline constexpr const char* kStartupMarkVariable = "PEBBLA_STARTUP_MARK";

}  // namespace pebbla::shell
