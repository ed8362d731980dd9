// Built only in developer builds: the file-backed stand-ins that replace the system's services there.
#include "kestrune_sync/account/dev_seed.h"
#include "kestrune_sync/account/json_file_session_store.h"
#include "kestrune_sync/account/server_settings.h"
#include "platform/embedding/messenger.h"
#include "platform/embedding/method_channel.h"
#include "platform/vault/file_vault.h"
#include "shell/clipboard_service.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

using namespace pebbla;
using pebbla::test::runTask;

TEST(DeveloperServices, TheDeveloperBuildKeepsSecretsClipboardAndLinksInFiles) {
    shell::ServiceRegistry registry;
    // Configured with no window and no messenger, which the services resolved here do without.
    shell::configureServices(registry, {});
    const QString folder = registry.resolve<shell::AppFolders>()->developerData();
    EXPECT_EQ(folder, pebbla::test::TempXdg::current().dataHome() + "/Pebbla/dev");
    // The registry hands out interfaces; the cast gives null for any other implementation, so
    // these checks pin which one was registered.
    EXPECT_TRUE(dynamic_cast<shell::LauncherLog*>(registry.resolve<shell::LinkLauncher>().get()));
    EXPECT_TRUE(dynamic_cast<platform::FileSecretVault*>(registry.resolve<platform::SecretVault>().get()));
    const auto clipboard = registry.resolve<shell::ClipboardService>();
    EXPECT_TRUE(dynamic_cast<shell::FileClipboard*>(clipboard.get()));
    runTask(clipboard->setText("copied"));
    EXPECT_EQ(runTask(clipboard->text()), QString("copied"));
    // Runs while the registry is still alive, as the last step of each test here that fills one.
    shell::shutDownServices(registry);
}

TEST(DeveloperServices, TheSessionLivesInAFileAndTheServerComesFromTheEnvironment) {
    // Set before the registry is configured, so the values are in place whenever the settings come
    // to read them.
    qputenv("PEBBLA_SERVER_BASE_URL", "http://127.0.0.1:8123");
    qputenv("PEBBLA_GOOGLE_TOKEN_ENDPOINT", "http://127.0.0.1:8123/token");
    shell::ServiceRegistry registry;
    shell::configureServices(registry, {});
    const auto store = std::dynamic_pointer_cast<sync::JsonFileStore>(registry.resolve<sync::SessionStore>());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->filePath(), registry.resolve<shell::AppFolders>()->developerData() + "/session.json");
    EXPECT_EQ(registry.resolve<sync::ServerApiSettings>()->baseUrl, "http://127.0.0.1:8123");
    const auto google = registry.resolve<sync::GoogleDesktopSettings>();
    EXPECT_EQ(google->tokenEndpoint, "http://127.0.0.1:8123/token");
    // No variable was set for this endpoint: overriding the token endpoint must leave its
    // neighbour at the default.
    EXPECT_EQ(google->authorizationEndpoint, "https://accounts.google.com/o/oauth2/v2/auth");
    // The environment belongs to the whole process, so a later test would otherwise inherit these
    // addresses.
    qunsetenv("PEBBLA_SERVER_BASE_URL");
    qunsetenv("PEBBLA_GOOGLE_TOKEN_ENDPOINT");
    shell::shutDownServices(registry);
}

TEST(DeveloperServices, TheFileVaultIsTheOwnersAloneAndSurvivesBadFiles) {
    const QString path = pebbla::test::TempXdg::current().root() + "/dev/secrets.json";
    platform::FileSecretVault vault(path);
    // The value holds double quotes, so it comes back whole only if writing and reading agree on
    // the escaping.
    runTask(vault.write("ai_api_key_groq", "gsk-\"secret\""));
    EXPECT_EQ(runTask(vault.read("ai_api_key_groq")), QString("gsk-\"secret\""));
    // The keyword struct is needed, since a function of the same name hides the type.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(runTask(vault.probe()), platform::VaultStatus{});
    // The probe may use its own key, but must leave no entry behind under it.
    EXPECT_EQ(runTask(vault.read(platform::SecretVault::kProbeKey)), std::nullopt);
    runTask(vault.remove("ai_api_key_groq"));
    EXPECT_EQ(runTask(vault.read("ai_api_key_groq")), std::nullopt);

    // Text that is no JSON, JSON that is no object, and an object whose "a" is a number: each must
    // read as "no secret" instead of throwing.
    for (const QByteArray& bad :
         {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray(R"({"a":1,"b":"kept"})")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bad);
        file.close();
        EXPECT_EQ(runTask(vault.read("a")), std::nullopt) << bad.constData();
    }
    // The third text is still on disk after the loop. Its number under "a" must not cost the
    // string under "b", and the value was put there behind the vault's back, so a read has to look
    // at the file again.
    EXPECT_EQ(runTask(vault.read("b")), QString("kept"));

    // The path treats secrets.json, a plain file, as a folder, so nothing can be created below it.
    // A write throws then, while a probe reports the trouble in its status.
    platform::FileSecretVault blocked(pebbla::test::TempXdg::current().root() +
                                      "/dev/secrets.json/inner.json");
    EXPECT_THROW(runTask(blocked.write("k", "v")), platform::VaultUnavailableException);
    EXPECT_FALSE(runTask(blocked.probe()).ok());
}

TEST(DeveloperServices, TheSeedStepMakesTheFolderPrivateAndRefusesAMalformedSeed) {
    shell::ServiceRegistry registry;
    shell::configureServices(registry, {});
    const QString folder = registry.resolve<shell::AppFolders>()->developerData();
    // No seed named: nothing to plant, and the developer folder is the owner's alone.
    qunsetenv("PEBBLA_DEV_SEED_FILE");
    EXPECT_FALSE(runTask(shell::plantDeveloperSeed(registry)));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString seed = pebbla::test::TempXdg::current().root() + "/seed";
    QFile file(seed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a seed");
    file.close();
    qputenv("PEBBLA_DEV_SEED_FILE", QFile::encodeName(seed));
    // Readable by others: refused before it is read.
    ASSERT_TRUE(QFile::setPermissions(
        seed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // Both refusals throw the same type. Here the file is readable by others; after the next line
    // only the owner can read it, so the second throw is down to the text itself.
    EXPECT_THROW(runTask(shell::plantDeveloperSeed(registry)), sync::DevSeedException);
    ASSERT_TRUE(QFile::setPermissions(seed, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_THROW(runTask(shell::plantDeveloperSeed(registry)), sync::DevSeedException);
    qunsetenv("PEBBLA_DEV_SEED_FILE");
    shell::shutDownServices(registry);
}

TEST(DeveloperServices, TheDeveloperBuildHoldsOneKeepAwakeActivityForItsRun) {
    // Two joined ends: the registry gets the app's end below, and the test plays the host on the
    // other.
    embedding::MessengerPair link;
    QWidget window;
    // Declared before the channel, because its handler writes to both vectors by reference and
    // they have to outlive it.
    std::vector<std::string> calls;
    std::vector<embedding::EncodableValue> arguments;
    embedding::MethodChannel host(link.host, shell::ActivityClient::kChannel);
    host.setCallHandler([&](embedding::MethodCall call) -> QCoro::Task<embedding::MethodResult> {
        calls.push_back(call.method);
        arguments.push_back(call.arguments);
        // The 7 is the activity's token, which the app would have to send back to end it.
        co_return embedding::MethodResult::success(embedding::EncodableValue(std::int64_t{7}));
    });
    shell::ServiceRegistry registry;
    shell::configureServices(registry, {&window, &link.app});
    shell::beginDeveloperKeepAwake(registry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, 5000));
    // The wait stops at the first call. This gives a second begin, or an unwanted end, the chance
    // to arrive before the list is compared.
    pebbla::test::pumpEvents();
    // Begun once with its own reason, and its token never ended.
    EXPECT_EQ(calls, std::vector<std::string>{"begin"});
    EXPECT_EQ(arguments.front(),
              embedding::EncodableValue(embedding::EncodableMap{
                  {"reason", embedding::EncodableValue(shell::kDeveloperKeepAwakeReason)}}));
    EXPECT_EQ(shell::kDeveloperKeepAwakeReason, QStringLiteral("Pebbla: build de prova"));
    shell::shutDownServices(registry);
}
