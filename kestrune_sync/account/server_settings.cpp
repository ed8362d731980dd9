#include "kestrune_sync/account/server_settings.h"

namespace pebbla::sync {

// The build passes these as compile definitions; a build that passes none has no server.
#ifndef PEBBLA_SERVER_BASE_URL
#define PEBBLA_SERVER_BASE_URL ""
#endif
#ifndef PEBBLA_GOOGLE_DESKTOP_CLIENT_ID
#define PEBBLA_GOOGLE_DESKTOP_CLIENT_ID ""
#endif
#ifndef PEBBLA_GOOGLE_DESKTOP_CLIENT_SECRET
#define PEBBLA_GOOGLE_DESKTOP_CLIENT_SECRET ""
#endif

ServerApiSettings ServerApiSettings::fromBuild() {
    ServerApiSettings settings;
    settings.baseUrl = QStringLiteral(PEBBLA_SERVER_BASE_URL);
    return settings;
}

GoogleDesktopSettings GoogleDesktopSettings::fromBuild() {
    GoogleDesktopSettings settings;
    settings.clientId = QStringLiteral(PEBBLA_GOOGLE_DESKTOP_CLIENT_ID);
    settings.clientSecret = QStringLiteral(PEBBLA_GOOGLE_DESKTOP_CLIENT_SECRET);
    return settings;
}

}  // namespace pebbla::sync
