/*
 * Holds the process-wide vault counters, atomic so that threads can count without a lock, and the
 * text forms of a vault's status.
 */
#include "platform/vault/secret_vault.h"

namespace pebbla::platform {

std::atomic<int> VaultCounters::keychainVaultsConstructed{0};
std::atomic<int> VaultCounters::keychainCalls{0};
std::atomic<int> VaultCounters::fileVaultReads{0};

QString memberName(VaultProblem problem) {
    switch (problem) {
        case VaultProblem::noKeyring:
            return QStringLiteral("noKeyring");
        case VaultProblem::unavailable:
            return QStringLiteral("unavailable");
    }
    return QStringLiteral("unavailable");
}

// With a noKeyring problem this gives "unavailable(noKeyring)".
QString VaultStatus::toString() const {
    if (!problem) return QStringLiteral("ok");
    return QStringLiteral("unavailable(") + memberName(*problem) + u')';
}

}  // namespace pebbla::platform
