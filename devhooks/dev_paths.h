#pragma once

#include <QString>

namespace pebbla::devhooks {

// The folder of test fixtures the developer's environment allows hooks to read from, besides the data
// folder.
inline constexpr const char* kDevFixturesVariable = "PEBBLA_DEV_FIXTURES";

// A path a client handed to a hook, checked: `path` is the canonical form (links resolved), or `refusal`
// says why the hook must not touch it.
struct AllowedDevPath {
    QString path;
    QString refusal;
    bool allowed() const { return refusal.isEmpty(); }
};

// Accepts only an existing absolute path that, with every link resolved, lies inside the data folder or
// inside the folder named by PEBBLA_DEV_FIXTURES. A client of the harness must not make the app read or
// import files from anywhere else on the machine.
AllowedDevPath resolveAllowedDevPath(const QString& path, const QString& dataFolder);

}  // namespace pebbla::devhooks
