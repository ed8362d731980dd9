#pragma once

class QWidget;

namespace pebbla::embedding {

class Messenger;

// What the host program hands the App's entry: the main window it created and the App's side of the
// channel link. The App owns neither.
struct HostContext {
    QWidget* window = nullptr;
    Messenger* messenger = nullptr;
};

}  // namespace pebbla::embedding
