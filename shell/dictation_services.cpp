/*
 * Registers the dictation services as lazy singletons, so each is built when it is first resolved,
 * and lets the developer switch choose the recorder and the AI address. Building one resolves what
 * it needs: the transcription service asks for the provider resolver, which asks for the vault and
 * the scheduler. Several constructors take such services by plain reference or pointer, so the
 * owning pointers go to buildHolding together with the new object. Services wanted only later are
 * passed as functions that ask the registry when called.
 */
#include "pebbla_build_switches.h"

#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/recordings_folder.h"
#include "dictation/transcription_service.h"
#include "dictation/views/dictation_popover_presenter.h"
#include "platform/recorder/linux_audio_recorder.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_store.h"
#include "shell/service_modules.h"

#include <QtGlobal>

namespace pebbla::shell {

namespace {

using R = ServiceRegistry;

// The recorder of this computer: parecord and ffmpeg in the per-user runtime folder.
std::shared_ptr<dictation::DictationRecorder> linuxRecorder(R& r) {
    auto clock = r.resolve<runtime::Clock>();
    auto scheduler = r.resolve<runtime::Scheduler>();
    dictation::PlatformRecorderInputs inputs;
    // A function, not a path: the folder is looked up when the recorder asks for it, not when the
    // recorder is built.
    inputs.temporaryFolder = [] { return dictation::runtimeTemporaryFolder(); };
    inputs.clock = clock.get();
    inputs.system = dictation::DictationSystem::linux;
    inputs.pathVariable = qEnvironmentVariable("PATH");
    inputs.createdRecorders = &dictation::audioRecordersCreated;
    // Copied out before inputs is moved away below. The factory owns its copy of the path and a
    // share of the scheduler, so it can run long after this function has returned.
    const QString path = inputs.pathVariable;
    inputs.makeAudioRecorder = [path, scheduler]() -> std::unique_ptr<platform::AudioRecorder> {
        return std::make_unique<platform::LinuxAudioRecorder>(path, *scheduler);
    };
    // inputs.clock is a bare pointer that keeps nothing alive, so the clock is handed over here as
    // well. The template argument names the interface, where deduction would give the concrete
    // class.
    return buildHolding<dictation::DictationRecorder>(
        std::make_shared<dictation::PlatformDictationRecorder>(std::move(inputs)), clock, scheduler);
}

// Developer builds record nothing unless PEBBLA_DEV_RECORDER asks for the platform's recorder or for a
// fixture file played as the recording.
[[maybe_unused]] std::shared_ptr<dictation::DictationRecorder> developerRecorder(R& r) {
    const auto choice = dictation::parseDeveloperRecorderChoice(qEnvironmentVariable("PEBBLA_DEV_RECORDER"));
    using Kind = dictation::DeveloperRecorderChoice::Kind;
    switch (choice.kind) {
        case Kind::platform:
            return linuxRecorder(r);
        case Kind::fixture: {
            auto clock = r.resolve<runtime::Clock>();
            auto scheduler = r.resolve<runtime::Scheduler>();
            return buildHolding<dictation::DictationRecorder>(
                std::make_shared<dictation::ScriptedDictationRecorder>(
                    choice.fixture, [] { return dictation::runtimeTemporaryFolder(); }, *clock, *scheduler),
                clock, scheduler);
        }
        case Kind::unsupported:
            // Leaves the switch for the recorder that supports nothing, so a choice without a case
            // of its own never starts the platform's recorder.
            break;
    }
    return std::make_shared<dictation::UnsupportedDictationRecorder>();
}

}  // namespace

// The order of the registrations does not matter to their dependencies, since a factory resolves
// them when it runs, not when it is registered.
void registerDictationServices(ServiceRegistry& registry) {
    registry.registerLazySingleton<dictation::AiProviderResolver>([](R& r) {
        auto vault = r.resolve<platform::SecretVault>();
        auto scheduler = r.resolve<runtime::Scheduler>();
        // The delivered build has no override: every provider is reached at its own https address.
        std::optional<QString> apiBaseOverride;
        if constexpr (build::developerBuild)
            apiBaseOverride =
                dictation::parseApiBaseOverride(qEnvironmentVariable(dictation::kDeveloperAiBaseVariable));
        // The settings store is resolved only when the function is called. That function holds the
        // registry by reference, so the registry must outlive the resolver.
        return buildHolding(
            std::make_shared<dictation::AiProviderResolver>(
                [&r] { return r.resolve<settings::SettingsStore>(); }, *vault, *scheduler, apiBaseOverride),
            vault, scheduler);
    });
    registry.registerLazySingleton<dictation::TranscriptionService>([](R& r) {
        auto resolver = r.resolve<dictation::AiProviderResolver>();
        return buildHolding(std::make_shared<dictation::TranscriptionService>(*resolver), resolver);
    });
    registry.registerLazySingleton<dictation::DictationRecorder>([](R& r) {
        // In a delivered build this branch is discarded and does not count as a use of
        // developerRecorder, hence the [[maybe_unused]] there.
        if constexpr (build::developerBuild) return developerRecorder(r);
        return linuxRecorder(r);
    });
    registry.registerLazySingleton<dictation::DictationGate>([](R& r) {
        // Given as functions, so building the gate builds neither the transcription service nor a
        // recorder. Here too the registry must outlive the object that calls them.
        return std::make_shared<dictation::DictationGate>(
            [&r] { return r.resolve<dictation::TranscriptionService>(); },
            [&r] { return r.resolve<dictation::DictationRecorder>(); });
    });
    registry.registerLazySingleton<dictation::DictationController>(
        [](R&) { return std::make_shared<dictation::DictationController>(); });
    // The popover below the editor's dictate button and the provider problem dialog, in the window the
    // user works in.
    registry.registerLazySingleton<dictation::DictationPopoverPort>(
        [](R&) { return std::make_shared<dictation::DictationPopoverPresenter>(); });
}

}  // namespace pebbla::shell
