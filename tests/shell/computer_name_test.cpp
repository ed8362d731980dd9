/*
 * Checks how the computer's name is found: how machine-info text is parsed, the order in which
 * readComputerName asks its two sources, and what reaches the log when a source throws. The
 * sources are members filled with lambdas, so the tests choose every answer, and runTask drives
 * each coroutine to its result. A LogCapture has to exist before the read whose lines it counts.
 */
#include "shell/computer_name.h"
#include "platform/runtime/named_error.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pebbla;
using shell::ComputerNameSources;
using shell::prettyHostnameOfMachineInfo;
using shell::readComputerName;

// Takes the name by value, so the coroutine keeps its own copy and callers may pass a temporary.
QCoro::Task<std::optional<QString>> answer(std::optional<QString> name) {
    co_return name;
}

TEST(ComputerNameTest, MachineInfoTable) {
    // A value of spaces only counts as no name, just like a missing key, and HOSTNAME must not
    // pass for PRETTY_HOSTNAME.
    const std::vector<std::pair<QByteArray, std::optional<QString>>> cases = {
        {"PRETTY_HOSTNAME=\"Ana's Laptop\"\n", QString("Ana's Laptop")},
        {"# comment\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Büro PC\"\n", QString("Büro PC")},
        {"PRETTY_HOSTNAME='single quoted'", QString("single quoted")},
        {"PRETTY_HOSTNAME=\"say \\\"hi\\\"\"", QString("say \"hi\"")},
        {"PRETTY_HOSTNAME=Kitchen\\ Mac", QString("Kitchen Mac")},
        {"PRETTY_HOSTNAME=\"  \"\n", std::nullopt},
        {"HOSTNAME=box\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(prettyHostnameOfMachineInfo(text), expected) << text.toStdString();
}

TEST(ComputerNameTest, HostnamedFirstThenTheFileThenNone) {
    ComputerNameSources sources;
    sources.prettyHostname = [] { return answer(QString("From hostnamed")); };
    sources.machineInfo = [] { return std::optional<QByteArray>("PRETTY_HOSTNAME=From file"); };
    EXPECT_EQ(test::runTask(readComputerName(sources)), QString("From hostnamed"));
    sources.prettyHostname = [] { return answer(std::nullopt); };
    EXPECT_EQ(test::runTask(readComputerName(sources)), QString("From file"));
    sources.machineInfo = [] { return std::optional<QByteArray>(); };
    test::LogCapture log;
    EXPECT_EQ(test::runTask(readComputerName(sources)), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());  // a computer without a name of its own is no error
}

class SecretBearingError : public std::runtime_error {
  public:
    SecretBearingError() : std::runtime_error("/home/ana/.secret: permission denied") {}
};

TEST(ComputerNameTest, AFailureLogsOnlyTheErrorsTypeName) {
    ComputerNameSources sources;
    sources.prettyHostname = []() -> QCoro::Task<std::optional<QString>> {
        throw SecretBearingError();
        // Not reached, but it makes the lambda a coroutine: the exception is kept in the task and
        // comes out where the task is awaited, not at the call.
        co_return std::nullopt;
    };
    test::LogCapture log;
    EXPECT_EQ(test::runTask(readComputerName(sources)), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith("aparelho: falha ao ler o nome do computador: "));
    // Only the end is compared, which leaves room for a namespace in front of the class name.
    EXPECT_TRUE(log.lines().front().endsWith("SecretBearingError"));
    EXPECT_FALSE(log.lines().front().contains("permission"));
}

}  // namespace
