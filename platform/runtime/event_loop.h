#pragma once

#include <functional>

namespace pebbla::runtime {

// Runs `work` later on the application's event loop (the UI thread), never inside the caller's stack.
// Callable from any thread. Exceptions from `work` are logged, never unwound into Qt.
void post(std::function<void()> work);

}  // namespace pebbla::runtime
