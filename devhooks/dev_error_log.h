#pragma once

#include <QStringList>

namespace pebbla::devhooks {

class DevExtensionRegistry;

// The texts of the errors the toolkit reported since the collector was installed, in order. Qt reports
// its errors as warning, critical and fatal messages; the collector keeps each one's kind (and its
// category) rather than its text, which may quote what the app was handed, except for layout-overflow
// reports, which are kept whole.
class DevErrorLog {
  public:
    static DevErrorLog& instance();

    // Installs the collector once, in front of the message handler in place (which still gets every
    // message).
    void installCollector();
    void append(const QString& text);
    QStringList snapshot() const;
    // The texts, emptying the log.
    QStringList take();

  private:
    DevErrorLog() = default;
};

// "errors": the collected texts and their count; with clear "true" the log is emptied after the copy.
void registerErrorsHook(DevExtensionRegistry& registry);

}  // namespace pebbla::devhooks
