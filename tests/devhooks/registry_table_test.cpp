// Every extension the running program lists, called bare on an empty board: each answers a result or a
// refusal, none ends or breaks the program, none leaves an error behind. The ones that end the program
// run last, each in a program of its own.

#include "devhooks/dev_extensions.h"
#include "tests/devhooks/dev_app.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pebbla::devhooks::test {
namespace {

const std::set<std::string> kEndingHooks = {"close", "quit", "requestExit"};

// Every hook of the developer build, in the order the groups register them.
const std::vector<std::string> kHooks = {
    "capture",   "window",    "close",  "minimize",  "maximize", "quit",   "requestExit", "reopen",
    "menuState", "menu",      "resume", "focus",     "seed",     "select", "mural",       "act",
    "semantics", "scroll",    "bench",  "editor",    "tag",      "type",   "typeBench",   "typeExit",
    "selector",  "key",       "remote", "clipboard", "settings", "click",  "choose",      "pop",
    "errors",    "pick",      "drop",   "backup",    "privacy",  "idle",   "dictation",   "gate",
    "dictate",   "micStatus", "account"};

QString home() {
    return pebbla::test::TempXdg::current().root() + QStringLiteral("/devhome");
}

std::vector<std::string> shortNames(DevApp& app) {
    const Json listed = app.callMethod(QStringLiteral("pebbla.listExtensions"));
    std::vector<std::string> names;
    const std::string prefix = kExtensionPrefix;
    for (const auto& name : listed["result"]["extensions"]) {
        const std::string full = name.get<std::string>();
        names.push_back(full.rfind(prefix, 0) == 0 ? full.substr(prefix.size()) : full);
    }
    return names;
}

// A result object, or an error reply of the harness: a handler's refusal or a failure the registry
// caught. What is not one of those (no reply at all, an unknown method) is described.
std::string malformed(const Json& reply) {
    if (reply.contains("result")) return reply["result"].is_object() ? "" : "a result that is no object";
    if (!reply.contains("error") || !reply["error"].is_object()) return "neither result nor error";
    const Json& error = reply["error"];
    if (!error["code"].is_number_integer() || !error["message"].is_string()) return "a malformed error";
    const int code = error["code"].get<int>();
    if (code != rpc::refused && code != rpc::internalError) return "error " + error.dump();
    return "";
}

Json errorLog(DevApp& app, bool clear) {
    return app.call(QStringLiteral("errors"),
                    clear ? Params{{QStringLiteral("clear"), QStringLiteral("true")}} : Params{});
}

TEST(RegistryTable, EveryListedHookAnswersBareOnAnEmptyBoard) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    const std::vector<std::string> names = shortNames(app);
    ASSERT_FALSE(names.empty());

    std::vector<std::string> faults;
    for (const std::string& name : names) {
        if (kEndingHooks.count(name)) continue;
        errorLog(app, true);
        const Json reply = app.raw(QString::fromStdString(name));
        if (const std::string fault = malformed(reply); !fault.empty())
            faults.push_back(name + ": " + fault + " " + reply.dump());
        if (!app.running()) {
            faults.push_back(name + ": the program ended");
            break;
        }
        const Json log = errorLog(app, false);
        if (log.value("count", -1) != 0) faults.push_back(name + ": left errors " + log.dump());
    }
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const auto& fault : faults) all += fault + "\n";
        return all;
    }();
    EXPECT_EQ(app.callMethod(QStringLiteral("pebbla.ping"))["result"]["pong"], true);
    app.kill();
}

TEST(RegistryTable, TheHooksThatEndTheProgramEndItCleanly) {
    std::vector<std::string> listed;
    {
        DevApp app(home() + QStringLiteral("/list"));
        ASSERT_TRUE(app.start());
        std::vector<std::string> expected;
        for (const std::string& name : kHooks) expected.push_back("ext.pebbla.dev." + name);
        EXPECT_EQ(app.callMethod(QStringLiteral("pebbla.listExtensions"))["result"]["extensions"],
                  Json(expected));
        listed = shortNames(app);
        app.kill();
    }
    for (const std::string& name : listed) {
        if (!kEndingHooks.count(name)) continue;
        SCOPED_TRACE(name);
        DevApp app(home() + QStringLiteral("/") + QString::fromStdString(name));
        ASSERT_TRUE(app.start());
        const Json reply = app.raw(QString::fromStdString(name));
        // The program may end before its answer leaves.
        const bool noReply = reply.contains("error") && reply["error"].value("code", -1) == 0;
        if (!noReply) EXPECT_EQ(malformed(reply), "") << reply.dump();
        ASSERT_TRUE(app.waitExit()) << "the program did not end";
        EXPECT_EQ(app.process()->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process()->exitCode(), 0);
    }
}

}  // namespace
}  // namespace pebbla::devhooks::test
