#pragma once

#include <functional>

class QWidget;

namespace pebbla::shell {

// Calls `then` once, on the event loop turn after `widget` has handled its first paint, so that the frame
// is out before whatever `then` starts. Nothing happens when the widget goes before it paints.
void afterFirstPaint(QWidget* widget, std::function<void()> then);

}  // namespace pebbla::shell
