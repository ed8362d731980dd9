#pragma once

class QApplication;

namespace pebbla::host {

// Tells the person who launched Pebbla that another Pebbla has their notes open but does not answer,
// in the language they chose (or the system's), and ends when they close the notice. Returns the
// process's exit code. A background-only run shows nothing and ends at once.
int showNotAnsweringNotice(QApplication& application, bool backgroundOnly);

}  // namespace pebbla::host
