#pragma once

#include <functional>

class QObject;
class QWidget;

namespace pebbla::shell {

// Calls `then` once, on the event loop turn after `widget` has handled its first paint, so that the frame
// is out before whatever `then` starts. Nothing happens when the widget goes before it paints.
void afterFirstPaint(QWidget* widget, std::function<void()> then);

// Calls `then` once, the first time `sender` emits the argument-less signal `signature` ("boardPainted()"),
// for signals of a library above this one. False, and nothing happens, when `sender` has no such signal.
bool onSignalOnce(QObject* sender, const char* signature, std::function<void()> then);

}  // namespace pebbla::shell
