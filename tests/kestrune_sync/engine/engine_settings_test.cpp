// Settings over the engine and the test server: adoption of the account's values on a first sign-in, and
// the family exchange in the platform's shared space with the answers that switch it off or rebuild it.
#include "tests/kestrune_sync/engine/engine_fixture.h"

#include <functional>

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;

namespace {

const QString kTheme = QStringLiteral("theme_mode");
const QString kFont = QStringLiteral("font_family");

class EngineSettings : public EngineTest {
  protected:
    // key -> value of the live settings records the server holds in a space.
    std::map<QString, QString> serverSettings(const std::string& space, const QString& user = kUser) {
        std::map<QString, QString> values;
        const auto& spaces = server->service().state().spaces;
        const auto userSpaces = spaces.find(user.toStdString());
        if (userSpaces == spaces.end()) return values;
        const auto held = userSpaces->second.find(space);
        if (held == userSpaces->second.end()) return values;
        for (const auto& [key, change] : held->second.current) {
            if (change.deleted || key.first != "settings") continue;
            const Json payload = Json::parse(change.payload);
            values[QString::fromStdString(payload["key"].get<std::string>())] =
                QString::fromStdString(payload["value"].get<std::string>());
        }
        return values;
    }
    void setLocally(Device& d, const QString& key, const QString& value) {
        d.preferences.write(key, value);
        runTask(d.settings.onLocalSettingChanged(key));
    }
    qint64 counter(const std::string& name) {
        const Json counters = admin("GET", QStringLiteral("counters"))["counters"];
        return counters.contains(name) ? counters[name].get<qint64>() : 0;
    }
    qint64 familyCalls() {
        return counter("kestrune/pull") + counter("kestrune/push") + counter("kestrune/snapshot");
    }
};

// A device signs in for the first time with its own theme and font; the account may already hold a theme.
struct AdoptionCase {
    const char* name;
    std::optional<const char*> accountTheme;  // set by another device of the account first
    const char* themeAfter;                   // the new device's theme afterwards
    std::map<QString, QString> pebblaAfter;   // the account's settings afterwards
};

class Adoption : public EngineSettings, public testing::WithParamInterface<AdoptionCase> {};

TEST_P(Adoption, AFirstSignInTakesTheAccountsValuesOrGivesItTheDevicesOwn) {
    const AdoptionCase& c = GetParam();
    if (c.accountTheme) {
        a->account.signIn(kUser);
        a->start();
        setLocally(*a, kTheme, QString::fromUtf8(*c.accountTheme));
        a->sync();
        ASSERT_EQ(serverSettings("kestrune")[kTheme], QString::fromUtf8(*c.accountTheme));
    }
    // Chosen on this computer long before it was signed in: values without a stamp.
    b->preferences.write(kTheme, QStringLiteral("light"));
    b->preferences.write(kFont, QStringLiteral("manrope"));
    b->account.signIn(kUser);
    b->start();
    b->settle();
    b->sync();
    b->sync();
    EXPECT_EQ(b->state(), SyncState::idle) << b->controller->status().toString().toStdString();
    EXPECT_EQ(b->preferences.read(kTheme), QString::fromUtf8(c.themeAfter));
    // The device keeps its font either way; only a new account gets it.
    EXPECT_EQ(b->preferences.read(kFont), QStringLiteral("manrope"));
    EXPECT_EQ(serverSettings("pebbla"), c.pebblaAfter);
    EXPECT_FALSE(b->metaValue(QStringLiteral("settings_adopt")).has_value());
}

INSTANTIATE_TEST_SUITE_P(Engine, Adoption,
                         testing::Values(AdoptionCase{"theAccountsThemeWinsAndNothingOfTheDeviceIsPushed",
                                                      "dark",
                                                      "dark",
                                                      {{kTheme, QStringLiteral("dark")}}},
                                         AdoptionCase{"anAccountWithoutSettingsTakesTheDevicesValues",
                                                      std::nullopt,
                                                      "light",
                                                      {{kTheme, QStringLiteral("light")},
                                                       {kFont, QStringLiteral("manrope")}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the shared space answers the exchange after a settings change; the app's own settings sync goes on.
struct FamilyCase {
    const char* name;
    std::function<Json()> arrange;  // an admin call: {"call": ..., "body": ...}
    bool switchedOff;               // no further exchange in this run
    std::optional<const char*> schema;
    bool rebuiltBySnapshot;
};

class FamilyExchange : public EngineSettings, public testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyExchange, AnswersOfTheSharedSpace) {
    const FamilyCase& c = GetParam();
    a->account.signIn(kUser);
    a->start();
    setLocally(*a, kTheme, QStringLiteral("dark"));
    a->sync();
    ASSERT_EQ(serverSettings("kestrune")[kTheme], QStringLiteral("dark"));
    ASSERT_TRUE(a->metaValue(QStringLiteral("family_cursor")).has_value());

    const Json arrangement = c.arrange();
    admin("POST", QString::fromStdString(arrangement["call"].get<std::string>()), arrangement["body"]);
    const qint64 snapshotsBefore = counter("kestrune/snapshot");
    setLocally(*a, kTheme, QStringLiteral("light"));
    a->sync();
    EXPECT_EQ(a->state(), SyncState::idle) << a->controller->status().toString().toStdString();
    EXPECT_EQ(serverSettings("pebbla")[kTheme], QStringLiteral("light"));
    EXPECT_EQ(a->metaValue(QStringLiteral("family_schema")),
              c.schema ? std::optional(QString::fromUtf8(*c.schema)) : std::nullopt);
    EXPECT_EQ(counter("kestrune/snapshot") - snapshotsBefore, c.rebuiltBySnapshot ? 1 : 0);
    if (c.rebuiltBySnapshot) EXPECT_EQ(serverSettings("kestrune")[kTheme], QStringLiteral("light"));

    // Another change: the shared space hears of it unless the exchange is off.
    admin("POST", QStringLiteral("clear_injections"));
    const qint64 callsBefore = familyCalls();
    setLocally(*a, kTheme, QStringLiteral("system"));
    a->sync();
    EXPECT_EQ(a->state(), SyncState::idle);
    EXPECT_EQ(serverSettings("pebbla")[kTheme], QStringLiteral("system"));
    EXPECT_EQ(familyCalls() == callsBefore, c.switchedOff);
}

Json inject(const char* endpoint, int status) {
    return Json{
        {"call", "inject"},
        {"body", Json{{"endpoint", endpoint}, {"status", status}, {"body", Json{{"message", "no"}}}}}};
}

INSTANTIATE_TEST_SUITE_P(
    Engine, FamilyExchange,
    testing::Values(FamilyCase{"forbiddenSwitchesItOff", [] { return inject("kestrune/pull", 403); }, true,
                               std::nullopt, false},
                    FamilyCase{"notFoundSwitchesItOff", [] { return inject("kestrune/pull", 404); }, true,
                               std::nullopt, false},
                    FamilyCase{"aServerFaultIsTriedAgainLater", [] { return inject("kestrune/pull", 500); },
                               false, std::nullopt, false},
                    FamilyCase{"aNewerSchemaStopsIt",
                               [] {
                                   return Json{{"call", "config"},
                                               {"body", Json{{"max_schema_version", Json{{"kestrune", 2}}}}}};
                               },
                               true, "2", false},
                    FamilyCase{"goneFallsBackToTheSnapshot", [] { return inject("kestrune/pull", 410); },
                               false, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
