/*
 * Decides whether a hook may touch a path named by a client, by comparing canonical paths and
 * returning either the resolved path or a refusal text.
 */
#include "devhooks/dev_paths.h"

#include <QDir>
#include <QFileInfo>

namespace pebbla::devhooks {

namespace {

bool inside(const QString& canonical, const QString& folder) {
    if (folder.isEmpty()) return false;
    // The folder is resolved too, so one reached through a link still matches.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return false;
    // The added slash keeps "/data" from matching "/database/x".
    return canonical == root ||
           canonical.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

}  // namespace

AllowedDevPath resolveAllowedDevPath(const QString& path, const QString& dataFolder) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {{}, QStringLiteral("caminho não absoluto: ") + path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return {{}, QStringLiteral("caminho não existe: ") + path};
    if (!inside(canonical, dataFolder) && !inside(canonical, qEnvironmentVariable(kDevFixturesVariable)))
        return {{}, QStringLiteral("caminho fora das pastas permitidas: ") + path};
    return {canonical, {}};
}

}  // namespace pebbla::devhooks
