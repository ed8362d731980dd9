// Built only in developer builds: the environment of a developer run picks the recorder and the speech
// services' address.
#include "dictation/dictation_recorder.h"
#include "dictation/transcription_service.h"
#include "shell/service_modules.h"
#include "shell/startup_services.h"
#include "tests/dictation/dictation_support.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

// Each row sets its variable before building a registry of its own, so no service resolved under
// an earlier value is reused.
TEST_F(DictationRegistryTest, TheEnvironmentChoosesTheRecorderAndTheApiBase) {
    const std::pair<const char*, const char*> recorders[] = {{"platform", "platform"},
                                                             {"fixture:/x/voice.m4a", "fixture"}};
    // The second word only names the expected recorder type. A value starting with "fixture:"
    // carries the path of a file to play and gives the scripted recorder.
    for (const auto& [value, kind] : recorders) {
        SCOPED_TRACE(value);
        qputenv("PEBBLA_DEV_RECORDER", value);
        auto registry = makeRegistry();
        auto recorder = registry->resolve<dictation::DictationRecorder>();
        if (std::string(kind) == "platform")
            EXPECT_TRUE(std::dynamic_pointer_cast<dictation::PlatformDictationRecorder>(recorder));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<dictation::ScriptedDictationRecorder>(recorder));
        // Shut down inside the loop, so one row's services have ended before the next registry is
        // built.
        shell::shutDownServices(*registry);
    }
    // The loopback address is taken as it stands; the address on another host is ignored and
    // leaves no override.
    const std::pair<const char*, std::optional<QString>> bases[] = {
        {"http://127.0.0.1:4010/v1", QStringLiteral("http://127.0.0.1:4010/v1")},
        {"http://stt.example.com/v1", std::nullopt},
    };
    for (const auto& [value, expected] : bases) {
        SCOPED_TRACE(value);
        qputenv("PEBBLA_DEV_AI_BASE_URL", value);
        auto registry = makeRegistry();
        EXPECT_EQ(registry->resolve<dictation::AiProviderResolver>()->apiBaseOverride(), expected);
        shell::shutDownServices(*registry);
    }
}

}  // namespace
}  // namespace pebbla::test
