#pragma once

#include <QString>

namespace pebbla::test {

// Points XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at fresh folders below one
// temporary root, so a test never reads or writes the user's own files. The test main gives every test
// its own set; `root()` is that test's folder.
class TempXdg {
  public:
    TempXdg();
    ~TempXdg();
    TempXdg(const TempXdg&) = delete;
    TempXdg& operator=(const TempXdg&) = delete;

    const QString& root() const { return root_; }
    QString dataHome() const { return root_ + QStringLiteral("/data"); }
    QString configHome() const { return root_ + QStringLiteral("/config"); }
    QString cacheHome() const { return root_ + QStringLiteral("/cache"); }
    QString runtimeDir() const { return root_ + QStringLiteral("/runtime"); }

    // The current test's folders (valid inside a test body).
    static const TempXdg& current();

  private:
    QString root_;
};

}  // namespace pebbla::test
