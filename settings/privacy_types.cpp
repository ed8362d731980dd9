/*
 * Converts the privacy enums to and from text and picks the protection system at compile time. The
 * short names are the bare members, and the long forms put the type name and a dot in front. Only
 * the privacy mode is read back, by a parser that accepts both forms.
 */
#include "settings/privacy_types.h"

#include <QtGlobal>

namespace pebbla::settings {

// The enum member ends in an underscore because `protected` is a C++ keyword; the text does not.
// privacyModeFromStored() compares with this exact word, so changing it on one side alone would
// turn protected into unprotected.
QString memberName(PrivacyMode mode) {
    return mode == PrivacyMode::protected_ ? QStringLiteral("protected") : QStringLiteral("unprotected");
}

QString textForm(PrivacyMode mode) {
    return QStringLiteral("PrivacyMode.") + memberName(mode);
}

PrivacyMode privacyModeFromStored(QStringView text) {
    // In "PrivacyMode.protected" the last dot is at index 11, so the name starts at 12. A bare
    // "protected" gives -1 and is taken whole. "Protected" or an empty text ends as unprotected.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const QStringView name = dot < 0 ? text : text.mid(dot + 1);
    return name == u"protected" ? PrivacyMode::protected_ : PrivacyMode::unprotected;
}

QString memberName(PrivateAccess access) {
    switch (access) {
        case PrivateAccess::granted:
            return QStringLiteral("granted");
        case PrivateAccess::notConfigured:
            return QStringLiteral("notConfigured");
        case PrivateAccess::denied:
            return QStringLiteral("denied");
    }
    // Reached only by a value outside the enum, which is named as a refusal and not as a grant.
    return QStringLiteral("denied");
}

QString textForm(PrivateAccess access) {
    return QStringLiteral("PrivateAccess.") + memberName(access);
}

QString memberName(ProtectionSystem system) {
    switch (system) {
        case ProtectionSystem::mac:
            return QStringLiteral("mac");
        case ProtectionSystem::windows:
            return QStringLiteral("windows");
        case ProtectionSystem::linux:
            return QStringLiteral("linux");
    }
    return QStringLiteral("linux");
}

QString textForm(ProtectionSystem system) {
    return QStringLiteral("ProtectionSystem.") + memberName(system);
}

ProtectionSystem protectionPlatformOf() {
#if defined(Q_OS_DARWIN)
    return ProtectionSystem::mac;
#elif defined(Q_OS_WIN)
    return ProtectionSystem::windows;
#else
    return ProtectionSystem::linux;
#endif
}

QString memberName(PrivateHideReason reason) {
    switch (reason) {
        case PrivateHideReason::window:
            return QStringLiteral("window");
        case PrivateHideReason::minimize:
            return QStringLiteral("minimize");
        case PrivateHideReason::idle:
            return QStringLiteral("idle");
        case PrivateHideReason::sleep:
            return QStringLiteral("sleep");
        case PrivateHideReason::account:
            return QStringLiteral("account");
    }
    // A value outside the enum is named like the first member.
    return QStringLiteral("window");
}

QString textForm(PrivateHideReason reason) {
    return QStringLiteral("PrivateHideReason.") + memberName(reason);
}

}  // namespace pebbla::settings
