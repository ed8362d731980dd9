// Every extension the running program lists, called bare on an empty board: each answers its own result
// or its own refusal, checked by name, none ends or breaks the program, none leaves an error behind. The
// ones that end the program run last, each in a program of its own.

#include "devhooks/dev_extensions.h"
#include "tests/devhooks/dev_app.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <map>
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

// What a hook answers when it is called bare on an empty board (no note, nothing selected, no dialog):
// a result with exactly these keys in this order, or a refusal with this detail (a prefix where the
// detail goes on with what was missing), or a failure of the call itself.
struct Answer {
    enum class Kind { result, refusal, failure } kind;
    std::vector<std::string> keys;  // result
    std::string detail;             // refusal: the detail's beginning
    std::vector<Answer> otherwise;  // answers that count as well
};

Answer result(std::vector<std::string> keys) {
    return {Answer::Kind::result, std::move(keys), {}};
}
Answer refusal(std::string detail) {
    return {Answer::Kind::refusal, {}, std::move(detail)};
}
Answer failure() {
    return {Answer::Kind::failure, {}, {}};
}
Answer either(Answer first, Answer second) {
    first.otherwise.push_back(std::move(second));
    return first;
}

const std::vector<std::string> kBoardState = {
    "loaded", "section",  "query",   "mural", "pinned",    "trash",    "tags", "visible",     "visiblePinned",
    "masked", "selected", "focused", "open",  "openIndex", "revealed", "list", "tagsVisible", "firstUids"};
const std::vector<std::string> kEditorState = {
    "status",         "noteId",       "isNew",          "save",          "showSaving",      "editedNow",
    "emptyWarning",   "pending",      "titleLength",    "contentLength", "color",           "tags",
    "pinned",         "private",      "notice",         "noticeDevice",  "elsewhereDevice", "textScale",
    "fieldsRevision", "titleFocused", "contentFocused", "focus",         "selection"};
const std::vector<std::string> kPrivacyState = {
    "mode",           "offerSeen",   "revealed",           "maskedVisible",
    "privateVisible", "editor",      "editorShowsPrivate", "guardArmed",
    "idleSeconds",    "hides",       "lastReason",         "authService",
    "devAuthCalls",   "lastFailure", "localAuthCalls",     "semanticsOn"};
const std::vector<std::string> kDictationState = {
    "gate",    "enabled", "dictationProvider", "providers", "aiBaseUrl",
    "session", "editor",  "dictationFolder",   "ports",     "counters"};
// The host's map comes in the order of its keys.
const std::vector<std::string> kHostState = {"activationPolicy", "active",       "alpha",
                                             "frontmostIsMe",    "ignoresMouse", "keyWindow",
                                             "nativeVisible",    "onScreen"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<std::string, Answer>& expectedAnswers() {
    static const std::map<std::string, Answer> answers = {
        {"capture", result({"width", "height"})},
        {"window", result(plus({"bounds", "visible", "title", "view", "lifecycle"}, kHostState))},
        {"minimize", result({"visible"})},
        {"maximize", result({"bounds"})},
        {"reopen", result({"sent", "visible"})},
        {"menuState", result({"textFieldFocused", "menus"})},
        // An empty path names no entry.
        {"menu", refusal("sem o item de menu: ")},
        {"resume", result({"before", "after", "focusRestored"})},
        {"focus", result({"label", "scope", "textFieldFocused", "area", "widget", "spoken"})},
        // No file named: nothing may be read.
        {"seed", refusal("caminho não absoluto")},
        // No uids: the selection is cleared.
        {"select", result(kBoardState)},
        {"mural", result(kBoardState)},
        {"act", refusal("ação desconhecida")},
        {"semantics", result({"labels", "maskedNodes", "maskedVisible", "privateTitleLeaked"})},
        {"scroll", result({"framesAsked", "framesTimed", "extent", "step", "elapsedMs", "worstBuildUs",
                           "p99BuildUs", "medianBuildUs", "worstRasterUs", "p99RasterUs", "medianRasterUs",
                           "buildOver16_7", "rasterOver16_7", "rssMb"})},
        // A board without cards has no probe note.
        {"bench", failure()},
        {"editor", result(kEditorState)},
        {"tag", refusal("sem o editor")},
        {"type", refusal("sem campo em foco")},
        {"typeBench", refusal("sem campo em foco")},
        // The editor's content field takes the focus first; an empty exit is no exit.
        {"typeExit", refusal("saída desconhecida")},
        // The content field typeExit focused.
        {"selector", result({"before", "after", "selection"})},
        {"key", refusal("tecla desconhecida")},
        {"remote", refusal("sem anotação aberta")},
        {"clipboard", result({"length"})},
        {"settings", result({"open", "title", "selected", "sections", "update", "discardAsked", "draft",
                             "app", "fontInUse"})},
        {"click", refusal("não achado (")},
        {"choose", refusal("não é uma escolha: ")},
        {"pop", refusal("nenhum diálogo aberto")},
        {"errors", result({"count", "errors"})},
        {"pick", result({"next"})},
        {"drop", refusal("sem zona de soltar ou sem caminhos")},
        {"backup", result({"busy", "lastExportAt", "progressOpen", "dialogs"})},
        {"privacy", result(kPrivacyState)},
        {"idle", result(kPrivacyState)},
        {"dictation", result(kDictationState)},
        {"gate", result({"configured", "available", "recorder"})},
        // Nothing runs, so start is allowed; no note is open, so no dictation begins.
        {"dictate", result(kDictationState)},
        {"micStatus", result({"status", "microphoneChannelCalls", "detail"})},
        {"account", result(kAccountStateKeys)},
    };
    return answers;
}

// What is wrong with `reply` for `expected`; empty when nothing is.
std::string mismatch(const Json& reply, const Answer& expected) {
    switch (expected.kind) {
        case Answer::Kind::result: {
            if (!reply.contains("result") || !reply["result"].is_object()) return "no result";
            std::vector<std::string> keys;
            for (const auto& [key, value] : reply["result"].items()) keys.push_back(key);
            return keys == expected.keys ? "" : "other keys";
        }
        case Answer::Kind::refusal: {
            if (!reply.contains("error") || reply["error"].value("code", 0) != rpc::refused)
                return "no refusal";
            const std::string detail = reply["error"].value("message", std::string());
            return detail.rfind(expected.detail, 0) == 0 ? "" : "another refusal";
        }
        case Answer::Kind::failure:
            if (!reply.contains("error") || reply["error"].value("code", 0) != rpc::internalError)
                return "no failure";
            return "";
    }
    return "?";
}

std::string mismatchOfAll(const Json& reply, const Answer& expected) {
    const std::string first = mismatch(reply, expected);
    if (first.empty()) return first;
    for (const Answer& other : expected.otherwise)
        if (mismatch(reply, other).empty()) return "";
    return first;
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
        const auto expected = expectedAnswers().find(name);
        if (expected == expectedAnswers().end()) {
            faults.push_back(name + ": no expected answer");
            continue;
        }
        errorLog(app, true);
        const Json reply = app.raw(QString::fromStdString(name));
        if (const std::string fault = mismatchOfAll(reply, expected->second); !fault.empty())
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
        // The program may end before its answer leaves; an answer that left is the hook's own.
        const bool noReply = reply.contains("error") && reply["error"].value("code", -1) == 0;
        const Answer expected = name == "close"  ? result({"visible"})
                                : name == "quit" ? result({"quit"})
                                                 : result({"sent"});
        if (!noReply) EXPECT_EQ(mismatch(reply, expected), "") << reply.dump();
        ASSERT_TRUE(app.waitExit()) << "the program did not end";
        EXPECT_EQ(app.process()->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process()->exitCode(), 0);
    }
}

}  // namespace
}  // namespace pebbla::devhooks::test
