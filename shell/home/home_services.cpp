#include "shell/home/home_services.h"

#include "board/actions/command_context.h"
#include "board/dialogs/widget_command_context.h"
#include "board/editor/editor_services.h"
#include "board/private_reveal.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "kits/varnholt/vh_toasts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_state.h"
#include "shell/clipboard_service.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

namespace {

using R = ServiceRegistry;

// The system clipboard as the note commands write to it.
class ClipboardText final : public board::TextClipboard {
  public:
    explicit ClipboardText(std::shared_ptr<ClipboardService> clipboard) : clipboard_(std::move(clipboard)) {}
    QCoro::Task<void> setText(QString text) override {
        auto writing = clipboard_->setText(std::move(text));
        co_await std::move(writing);
    }

  private:
    std::shared_ptr<ClipboardService> clipboard_;
};

class RegistryHomeScreenFactory final : public HomeScreenFactory {
  public:
    explicit RegistryHomeScreenFactory(R& registry) : registry_(registry) {}
    QWidget* create(WindowBoundsSaver& boundsSaver, varnholt::VhWindow& window, QWidget* parent) override {
        return new HomeWindowShell(homeWindowServicesFrom(registry_), boundsSaver, window, nullptr, parent);
    }

  private:
    R& registry_;
};

template <typename T>
void registerStandIn(R& registry) {
    if (!registry.isRegistered<T>())
        registry.registerLazySingleton<T>([](R&) { return std::make_shared<T>(); });
}

}  // namespace

void registerHomeServices(ServiceRegistry& registry) {
    if (!registry.isRegistered<board::PrivateNotesAccessPort>())
        registry.registerLazySingleton<board::PrivateNotesAccessPort>([](R& r) {
            auto access = r.resolve<settings::PrivateNotesAccess>();
            return buildHolding<board::PrivateNotesAccessPort>(
                std::make_shared<board::SettingsPrivateNotesAccess>(*access), access);
        });
    if (!registry.isRegistered<board::DeviceNameLookup>())
        registry.registerLazySingleton<board::DeviceNameLookup>(
            [](R&) { return std::make_shared<board::NoDeviceNames>(); });
    if (!registry.isRegistered<board::TextClipboard>())
        registry.registerFactory<board::TextClipboard>(
            [](R& r) { return std::make_shared<ClipboardText>(r.resolve<ClipboardService>()); });
    if (!registry.isRegistered<board::KeepAwake>())
        registry.registerLazySingleton<board::KeepAwake>(
            [](R&) { return std::make_shared<board::DirectKeepAwake>(); });
    registerStandIn<AccountService>(registry);
    registerStandIn<AccountActions>(registry);
    registerStandIn<BackupFlow>(registry);
    registry.registerLazySingleton<HomeScreenFactory>(
        [](R& r) { return std::make_shared<RegistryHomeScreenFactory>(r); });
}

HomeWindowServices homeWindowServicesFrom(ServiceRegistry& r) {
    HomeWindowServices s;
    s.notes = r.resolve<data::NoteRepository>();
    s.loadBoard = r.resolve<data::LoadBoardUseCase>();
    s.watch = r.resolve<data::WatchNoteUseCase>();
    s.save = r.resolve<data::SaveNoteUseCase>();
    s.attributes = r.resolve<data::UpdateNoteAttributesUseCase>();
    s.trash = r.resolve<data::TrashNoteUseCase>();
    s.restore = r.resolve<data::RestoreNoteUseCase>();
    s.discardBlank = r.resolve<data::DiscardBlankNoteUseCase>();
    s.listTags = r.resolve<data::ListTagsUseCase>();
    s.bulk = r.resolve<data::BulkNoteActionUseCase>();
    s.emptyTrash = r.resolve<data::EmptyTrashUseCase>();
    s.saveTag = r.resolve<data::SaveTagUseCase>();
    s.privateReveal = r.resolve<board::PrivateReveal>();
    s.privateAccess = r.resolve<board::PrivateNotesAccessPort>();
    s.privateNotesAccess = r.resolve<settings::PrivateNotesAccess>();
    s.settings = r.resolve<settings::SettingsBloc>();
    s.deviceNames = r.resolve<board::DeviceNameLookup>();
    s.preferences = r.resolve<platform::PreferenceStore>();
    s.clipboard = r.resolve<board::TextClipboard>();
    s.keepAwake = r.resolve<board::KeepAwake>();
    s.closeGuards = r.resolve<CloseGuards>();
    s.toasts = r.resolve<varnholt::VhToastQueue>();
    s.privacyAutoHide = r.resolve<settings::PrivacyAutoHide>();
    s.dictation = r.resolve<dictation::DictationController>();
    s.dictationGate = r.resolve<dictation::DictationGate>();
    s.accountService = r.resolve<AccountService>();
    s.accountActions = r.resolve<AccountActions>();
    s.backupFlow = r.resolve<BackupFlow>();
    s.clock = r.resolve<runtime::Clock>().get();
    // Tests put their fake time in the registry; the program runs on the event loop's timers.
    s.scheduler = r.isRegistered<runtime::Scheduler>() ? r.resolve<runtime::Scheduler>().get()
                                                       : &runtime::systemScheduler();
    return s;
}

}  // namespace pebbla::shell
