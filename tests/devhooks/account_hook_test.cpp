// The account hook against the real program: signed out, and signed in from a developer seed against the
// sync test server.

#include "tests/devhooks/dev_app.h"
#include "tests/devhooks/dev_server.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pebbla::devhooks::test {
namespace {

QString root() {
    return pebbla::test::TempXdg::current().root();
}

Params accountDo(const QString& what) {
    return {{QStringLiteral("do"), what}};
}

// A new note with a title, saved and closed; its uid.
QString createNote(DevApp& app, const QString& title) {
    const std::string uid = createSavedNote(app, title);
    app.call(QStringLiteral("act"), {{QStringLiteral("name"), QStringLiteral("close")}});
    return QString::fromStdString(uid);
}

TEST(AccountHook, SignedOutStateCountsAndTheSignInDialog) {
    DevApp app(root() + QStringLiteral("/devhome"));
    ASSERT_TRUE(app.start());
    const Json state = app.call(QStringLiteral("account"), {{QStringLiteral("frames"), QStringLiteral("x")}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : state.items()) keys.push_back(key);
    EXPECT_EQ(keys, kAccountStateKeys) << state.dump();
    EXPECT_EQ(state["signedIn"], false);
    EXPECT_TRUE(state["provider"].is_null());
    EXPECT_TRUE(state["devices"].is_null());
    EXPECT_TRUE(state["desktops"].is_null());
    EXPECT_TRUE(state["thisComputerListed"].is_null());
    EXPECT_EQ(state["readOnly"], false);
    EXPECT_TRUE(state["refusedWrites"].is_null());
    EXPECT_EQ(app.raw(QStringLiteral("account"), accountDo(QStringLiteral("login")))["error"]["message"],
              "ação desconhecida");

    // A private note in the Trash counts in both; a deleted note only as a tombstone.
    const QString kept = createNote(app, QStringLiteral("Segredo"));
    app.call(QStringLiteral("remote"), {{QStringLiteral("uid"), kept},
                                        {QStringLiteral("private"), QStringLiteral("true")},
                                        {QStringLiteral("trash"), QStringLiteral("true")}});
    const QString gone = createNote(app, QStringLiteral("Rascunho"));
    app.call(QStringLiteral("remote"),
             {{QStringLiteral("uid"), gone}, {QStringLiteral("delete"), QStringLiteral("true")}});
    const Json counted = app.call(QStringLiteral("account"));
    EXPECT_EQ(counted["notes"], 0) << counted.dump();
    EXPECT_EQ(counted["trash"], 1);
    EXPECT_EQ(counted["private"], 1);
    EXPECT_EQ(counted["pinned"], 0);
    EXPECT_EQ(counted["noteTombstones"], 1);

    // One sign-in dialog, however often it is asked for.
    EXPECT_EQ(app.call(QStringLiteral("account"), accountDo(QStringLiteral("signIn")))["signInDialogOpen"],
              true);
    const Json again = app.call(QStringLiteral("account"), accountDo(QStringLiteral("signIn")));
    EXPECT_EQ(again["signInDialogOpen"], true) << again.dump();
    EXPECT_EQ(again["signedIn"], false);
    app.kill();
}

TEST(AccountHook, SignedInFromASeedListsThisComputerAndSyncsNow) {
    ServerProcess server;
    const QString home = root() + QStringLiteral("/seeded");
    DevApp app(home, {{QStringLiteral("PEBBLA_SERVER_BASE_URL"), server.url().toString()},
                      {QStringLiteral("PEBBLA_DEV_SEED_FILE"),
                       mintSeed(server, home + QStringLiteral("/seed"), QStringLiteral("user-1"),
                                QStringLiteral("cccccccccccccccccccccccccccccccc"))}});
    ASSERT_TRUE(app.start());
    createNote(app, QStringLiteral("Viagem"));

    const Json synced = app.call(QStringLiteral("account"), accountDo(QStringLiteral("syncNow")));
    EXPECT_EQ(synced["signedIn"], true) << synced.dump();
    EXPECT_EQ(synced["provider"], "dev");
    EXPECT_EQ(synced["started"], true);
    EXPECT_EQ(synced["pending"], 0);
    EXPECT_EQ(synced["cursorZero"], false);
    EXPECT_EQ(synced["syncState"], "idle");
    EXPECT_EQ(synced["notes"], 1);
    EXPECT_EQ(synced["devices"], 1);
    EXPECT_EQ(synced["desktops"], 1);
    EXPECT_EQ(synced["thisComputerListed"], true);

    // The binding check on a board already bound to this account finds no switch to ask about.
    const Json resolved = app.call(QStringLiteral("account"), accountDo(QStringLiteral("resolve")));
    EXPECT_EQ(resolved["signedIn"], true) << resolved.dump();
    EXPECT_EQ(resolved["syncState"], "idle");

    // Sign-out asks first: the hook answers while the question is open, still signed in.
    const Json asking = app.call(QStringLiteral("account"), accountDo(QStringLiteral("signOut")));
    EXPECT_EQ(asking["signedIn"], true) << asking.dump();
    app.kill();
}

}  // namespace
}  // namespace pebbla::devhooks::test

namespace pebbla::devhooks::test {
namespace {

// A run that was meant to start signed in must not go on signed out: a seed that cannot be used ends the
// start of the build, before the harness listens.
TEST(AccountHook, ARefusedSeedEndsTheStartOfTheBuild) {
    const QString home = root() + QStringLiteral("/refused");
    QDir().mkpath(home);
    const QString seed = home + QStringLiteral("/seed");
    QFile file(seed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(R"({"device_id":"cccccccccccccccccccccccccccccccc"})").toBase64());
    file.close();
    ASSERT_TRUE(QFile::setPermissions(seed, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    DevApp app(home, {{QStringLiteral("PEBBLA_DEV_SEED_FILE"), seed}});
    EXPECT_FALSE(app.start());
    ASSERT_TRUE(app.waitExit());
    EXPECT_EQ(app.process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process()->exitCode(), 3);
    EXPECT_FALSE(QFileInfo::exists(endpointFilePath(app.dataFolder())));
    EXPECT_FALSE(QFileInfo::exists(app.dataFolder() + QStringLiteral("/session.json")));
}

}  // namespace
}  // namespace pebbla::devhooks::test
