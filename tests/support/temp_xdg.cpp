/*
 * Creates a fresh folder tree, points the process environment at it and deletes it again; a
 * file-level pointer names the newest instance for current().
 */
#include "tests/support/temp_xdg.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <stdexcept>

namespace pebbla::test {

namespace {
const TempXdg* currentXdg = nullptr;
}

TempXdg::TempXdg() {
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/pebbla-test-XXXXXX";
    // mkdtemp replaces the X's in the buffer itself, so `pattern` then holds the real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary test folder");
    root_ = QString::fromLocal8Bit(pattern);
    const QDir dir(root_);
    for (const char* sub : {"data", "config", "cache", "runtime"}) dir.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cacheHome().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    // Code that falls back on HOME stays below the root too.
    qputenv("HOME", root_.toLocal8Bit());
    currentXdg = this;
}

TempXdg::~TempXdg() {
    // An older instance that ends later must not clear a newer one's pointer.
    if (currentXdg == this) currentXdg = nullptr;
    QDir(root_).removeRecursively();
}

const TempXdg& TempXdg::current() {
    if (!currentXdg) throw std::logic_error("no temporary XDG folders outside a test");
    return *currentXdg;
}

}  // namespace pebbla::test
