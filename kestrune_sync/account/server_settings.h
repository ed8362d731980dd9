#pragma once

#include <QString>

#include <chrono>

namespace pebbla::sync {

// The build's choice of account and sync server and of the desktop OAuth client. Empty by default: this
// version then has no server, and sign-in says it is not available yet. Tests and developer builds set the
// values at run time.
struct ServerApiSettings {
    QString baseUrl;  // trailing "/" removed by the client
    std::chrono::milliseconds timeout{30000};

    static ServerApiSettings fromBuild();
};

struct GoogleDesktopSettings {
    QString clientId;
    QString clientSecret;
    QString authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");

    bool isConfigured() const { return !clientId.isEmpty() && !clientSecret.isEmpty(); }
    static GoogleDesktopSettings fromBuild();
};

}  // namespace pebbla::sync
