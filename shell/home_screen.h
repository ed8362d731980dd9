#pragma once

class QWidget;

namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::shell {

class WindowBoundsSaver;

// Builds the page the window shows once the board is prepared. The home window lives in a library
// above the shell, so the app root reaches it only through this service; without one it shows a plain
// placeholder.
class HomeScreenFactory {
  public:
    virtual ~HomeScreenFactory() = default;
    virtual QWidget* create(WindowBoundsSaver& boundsSaver, varnholt::VhWindow& window, QWidget* parent) = 0;
};

}  // namespace pebbla::shell
