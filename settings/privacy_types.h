#pragma once

#include "board/editor/editor_services.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pebbla::settings {

// Whether showing private notes asks the operating system to confirm the user first. Per computer:
// stored under "privacy_mode" as the member name ("protected", "unprotected"), never synced.
enum class PrivacyMode { protected_, unprotected };
QString memberName(PrivacyMode mode);  // "protected"
QString textForm(PrivacyMode mode);    // "PrivacyMode.protected"
// The text after the last "." names the member, case-sensitively; anything else reads as unprotected.
PrivacyMode privacyModeFromStored(QStringView text);

// The answer to a request for private content; the board and the editor ask through the same gate.
using PrivateAccess = board::PrivateAccess;
QString memberName(PrivateAccess access);  // "notConfigured"
QString textForm(PrivateAccess access);    // "PrivateAccess.notConfigured"

// GNU dialects and moc predefine `linux` as a macro, which would swallow the member below.
#ifdef linux
#undef linux
#endif

// The system whose local authentication and wording apply.
enum class ProtectionSystem { mac, windows, linux };
QString memberName(ProtectionSystem system);
QString textForm(ProtectionSystem system);
// mac on Apple platforms, windows on Windows, linux everywhere else.
ProtectionSystem protectionPlatformOf();

// Why private notes were hidden again, in the order the counts are kept.
enum class PrivateHideReason { window, minimize, idle, sleep, account };
inline constexpr PrivateHideReason kPrivateHideReasons[] = {
    PrivateHideReason::window, PrivateHideReason::minimize, PrivateHideReason::idle, PrivateHideReason::sleep,
    PrivateHideReason::account};
QString memberName(PrivateHideReason reason);
QString textForm(PrivateHideReason reason);  // "PrivateHideReason.idle"

}  // namespace pebbla::settings
