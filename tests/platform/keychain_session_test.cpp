// Against the real Secret Service: keychain_session.sh runs this inside a private D-Bus session with
// gnome-keyring unlocked (PEBBLA_EXPECT_KEYRING=1), and again with no keyring service at all.
#include "platform/vault/keychain_vault.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace pebbla::platform;
using pebbla::test::runTask;

namespace {
bool keyringExpected() {
    return qgetenv("PEBBLA_EXPECT_KEYRING") == "1";
}
}  // namespace

TEST(KeychainSession, WritesReadsAndDeletesOrReportsTheMissingKeyring) {
    KeychainSecretVault vault;
    const QString key = QStringLiteral("pebbla_test_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString secret = QStringLiteral("sk-tést \"quoted\"\nline");
    if (keyringExpected()) {
        EXPECT_EQ(runTask(vault.probe()), VaultStatus{});
        runTask(vault.write(key, secret));
        EXPECT_EQ(runTask(vault.read(key)), secret);
        runTask(vault.write(key, QStringLiteral("replaced")));
        EXPECT_EQ(runTask(vault.read(key)), QStringLiteral("replaced"));
        runTask(vault.remove(key));
        EXPECT_EQ(runTask(vault.read(key)), std::nullopt);
        runTask(vault.remove(key));  // deleting what is gone is no failure
    } else {
        EXPECT_EQ(runTask(vault.probe()).toString(), "unavailable(noKeyring)");
        EXPECT_THROW(runTask(vault.write(key, secret)), VaultUnavailableException);
        EXPECT_EQ(runTask(vault.read(key)), std::nullopt);
    }
}
