/*
 * Wires the home window to the service registry. registerHomeServices must run first: it fills in
 * defaults for services not yet registered and adds the factory that makes the window's screen.
 * When that factory is asked for a screen, homeWindowServicesFrom gathers the services into one
 * struct, the board views are built from it, and the struct moves into the shell. Many of the
 * objects built here take plain references or pointers, so the owners are kept beside them, by
 * buildHolding or in closures. The registry itself is held by reference and must outlive the
 * factory and the windows.
 */
#include "shell/home/home_services.h"

#include "board/actions/command_context.h"
#include "board/dialogs/widget_command_context.h"
#include "board/editor/editor_services.h"
#include "board/private_reveal.h"
#include "board/views/account_actions.h"
#include "data/use_cases.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/transcription_service.h"
#include "dictation/views/dictation_settings_section.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/scheduler.h"
#include "platform/vault/secret_vault.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"
#include "settings/views/account_section.h"
#include "settings/views/backup_flow.h"
#include "settings/views/settings_dialog.h"
#include "settings/views/tags_source.h"
#include "shell/clipboard_service.h"
#include "shell/home/backup_file_dialogs.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

namespace {

using R = ServiceRegistry;

// The system clipboard as the note commands write to it.
class ClipboardText final : public board::TextClipboard {
  public:
    explicit ClipboardText(std::shared_ptr<ClipboardService> clipboard) : clipboard_(std::move(clipboard)) {}
    QCoro::Task<void> setText(QString text) override {
        // The call ends when the clipboard service's own task does, and an exception from that
        // task comes out of the co_await here.
        auto writing = clipboard_->setText(std::move(text));
        co_await std::move(writing);
    }

  private:
    std::shared_ptr<ClipboardService> clipboard_;
};

// The account's device names, for the notices about a note changed on another device.
class AccountDeviceNames final : public board::DeviceNameLookup {
  public:
    explicit AccountDeviceNames(std::shared_ptr<sync::DeviceNameDirectory> directory)
        : directory_(std::move(directory)) {}
    std::optional<QString> nameFor(const QString& deviceId) override { return directory_->name(deviceId); }

  private:
    std::shared_ptr<sync::DeviceNameDirectory> directory_;
};

// A bulk command over many notes runs inside the host's keep-awake activity, as backups and sync do.
class HostKeepAwake final : public board::KeepAwake {
  public:
    explicit HostKeepAwake(std::shared_ptr<KeepAwakeBridge> bridge) : bridge_(std::move(bridge)) {}
    QCoro::Task<data::BulkNoteResult> runKeepingAwake(QCoro::Task<data::BulkNoteResult> task) override {
        // The result of the bulk command passes through the bridge unchanged in type, so callers
        // cannot tell this from DirectKeepAwake, which stands in when there is no bridge.
        auto running = bridge_->runKeepingAwake(std::move(task));
        co_return co_await std::move(running);
    }

  private:
    std::shared_ptr<KeepAwakeBridge> bridge_;
};

class RegistryHomeScreenFactory final : public HomeScreenFactory {
  public:
    // Keeps a reference to the registry and resolves at each create, so every window gets its own
    // struct of services while singletons in it are shared.
    explicit RegistryHomeScreenFactory(R& registry) : registry_(registry) {}
    QWidget* create(WindowBoundsSaver& boundsSaver, varnholt::VhWindow& window, QWidget* parent) override {
        auto services = homeWindowServicesFrom(registry_);
        // Has to come before the move below, which empties services. The toast queue is passed as
        // a bare pointer; the shell owns it afterwards through the struct it receives.
        auto views = makeBoardHomeViews(BoardHomeViewServices{
            services.privateReveal, services.privateAccess, registry_.resolve<data::TagRepository>(),
            registry_.resolve<data::DeleteTagUseCase>(), services.toasts.get()});
        return new HomeWindowShell(std::move(services), boundsSaver, window, std::move(views), parent);
    }

  private:
    R& registry_;
};

// The window's account actions over the process's account service and sync engine.
std::shared_ptr<board::AccountActions> buildAccountActions(R& r) {
    auto account = r.resolve<sync::AccountService>();
    auto engine = r.resolve<sync::SyncEngine>();
    // The backend works on the engine's controller, which is part of the engine, so the engine is
    // held along with the account for as long as the backend lives.
    auto backend = buildHolding<board::AccountActionsBackend>(
        std::make_shared<board::EngineAccountBackend>(account, engine->controller()), account, engine);
    return std::make_shared<board::AccountActions>(std::move(backend), r.resolve<varnholt::VhToastQueue>());
}

// The sign-in dialog over the account service's "google" sign-in; the browser flow can be cancelled.
board::SignInDialogPort signInPortFrom(R& r) {
    auto account = r.resolve<sync::AccountService>();
    auto google = r.resolve<sync::SignInProvider>(QStringLiteral("google"));
    auto actions = r.resolve<board::AccountActions>();
    // Built for the window and again for the settings dialog. The closures hold shared pointers
    // and nothing of the registry, so a port can be copied and kept freely.
    board::SignInDialogPort port;
    port.signIn = [account]() -> QCoro::Task<sync::SignInResult> {
        auto signingIn = account->signIn(QStringLiteral("google"));
        co_return co_await std::move(signingIn);
    };
    // Both must agree: an account service that is configured is not enough while the provider
    // lacks its own configuration.
    port.isConfigured = [account, google] { return account->api().isConfigured() && google->isConfigured(); };
    // Only the desktop provider has a browser flow to stop. With another provider the cast gives
    // null and cancelBrowser stays empty, which users of the port have to check.
    if (auto browser = std::dynamic_pointer_cast<sync::GoogleDesktopSignIn>(google))
        port.cancelBrowser = [browser] { browser->cancel(); };
    // Holds the account actions, so the question of a pending switch goes to the same object that
    // the window uses.
    port.resolvePendingSwitch = [actions](QWidget* context) {
        return actions->resolvePendingSwitch(context);
    };
    return port;
}

// The one backup controller of the program, over the backup use cases; it keeps what it refers to alive.
std::shared_ptr<settings::BackupFlow> buildBackupFlow(R& r) {
    auto exporter = r.resolve<settings::ExportBackup>();
    auto preview = r.resolve<settings::PreviewBackupImport>();
    auto apply = r.resolve<settings::ApplyBackupImport>();
    auto notes = r.resolve<data::NoteRepository>();
    auto access = r.resolve<settings::PrivateNotesAccess>();
    auto store = r.resolve<settings::SettingsStore>();
    auto clock = r.resolve<runtime::Clock>();
    // Tests put their fake time in the registry; the program runs on the event loop's timers.
    auto scheduler = r.isRegistered<runtime::Scheduler>()
                         ? r.resolve<runtime::Scheduler>()
                         : std::shared_ptr<runtime::Scheduler>(&runtime::systemScheduler(), [](auto*) {});
    auto dialogs = r.resolve<settings::BackupDialogs>();
    auto toasts = r.resolve<varnholt::VhToastQueue>();
    auto launcher = r.resolve<LinkLauncher>();
    auto awake = r.resolve<KeepAwakeBridge>();
    // The fields filled with get() do not own what they point to; the pointers resolved above have
    // to be handed to buildHolding at the end.
    settings::BackupFlowServices services;
    services.exporter = exporter.get();
    services.preview = preview.get();
    services.apply = apply.get();
    services.notes = notes.get();
    services.access = access.get();
    services.store = *store;
    services.clock = clock.get();
    services.scheduler = scheduler.get();
    services.dialogs = dialogs.get();
    services.toasts = toasts.get();
    // This closure and the next own the launcher and the bridge, which is why those two are
    // missing from the list given to buildHolding.
    services.openFolder = [launcher](QString path) { return launcher->openFolder(std::move(path)); };
    services.keepAwake = [awake](QCoro::Task<void> work) { return awake->runKeepingAwake(std::move(work)); };
    // A service added above as a bare pointer must be added to this list too, or the flow could
    // outlive it. The system scheduler can be listed like the rest because its shared pointer has
    // a deleter that does nothing.
    return buildHolding(std::make_shared<settings::BackupFlow>(std::move(services)), exporter, preview, apply,
                        notes, access, store, clock, scheduler, dialogs, toasts);
}

// The settings dialog over the registry's services: the settings and their store, the privacy layer, the
// tags page over the note store, the data section over the backup flow, the dictation section, and the
// links and data folder of its last page.
std::function<brisquel::BqRoute(QWidget*, QString)> settingsOpener(R& r) {
    auto tags = r.resolve<data::TagRepository>();
    auto list = r.resolve<data::ListTagsUseCase>();
    auto save = r.resolve<data::SaveTagUseCase>();
    auto remove = r.resolve<data::DeleteTagUseCase>();
    auto notes = r.resolve<data::NoteRepository>();
    auto toasts = r.resolve<varnholt::VhToastQueue>();
    auto bloc = r.resolve<settings::SettingsBloc>();
    auto privacy = r.resolve<settings::PrivateNotesAccess>();
    auto store = r.resolve<settings::SettingsStore>();
    auto launcher = r.resolve<LinkLauncher>();
    auto folders = r.resolve<AppFolders>();
    auto backup = r.resolve<settings::BackupFlow>();
    auto gate = r.resolve<dictation::DictationGate>();
    auto recorder = r.resolve<dictation::DictationRecorder>();
    auto vault = r.resolve<platform::SecretVault>();
    auto account = r.resolve<sync::AccountService>();
    auto engine = r.resolve<sync::SyncEngine>();
    auto accountActions = r.resolve<board::AccountActions>();
    auto clock = r.resolve<runtime::Clock>();
    auto signIn = signInPortFrom(r);
    // The tags source takes the stores and use cases by reference, so they must live as long as it
    // does; the closure returned below sees to that.
    auto source = std::make_shared<settings::StoreTagsSource>(
        *notes, *tags, *list, *save, *remove,
        board::WidgetCommandServices{
            *toasts, bloc.get(),
            [save](data::SaveTagRequest request) { return save->call(std::move(request)); }, privacy.get()});
    // A default capture takes only the variables that the body names. The source's services are
    // used by nothing else in it, so the discarded expressions are what makes the closure hold
    // them; removing them as useless would leave the source with dangling references.
    return [=](QWidget* context, QString section) {
        // The source's services stay alive as long as the opener does.
        (void)tags, (void)list, (void)remove, (void)notes;
        // Built anew for each opening. Its bare pointers are backed by the closure's captures, so
        // whoever keeps the opener must keep it while a dialog is open.
        settings::SettingsDialogServices services;
        services.settings = bloc.get();
        services.store = *store;
        services.privacy = privacy.get();
        services.toasts = toasts.get();
        services.tags = source.get();
        services.openLink = [launcher](QUrl url) { return launcher->openLink(std::move(url)); };
        services.openFolder = [launcher](QString path) { return launcher->openFolder(std::move(path)); };
        services.dataFolder = folders->applicationSupport();
        // Has to name the same sections as extraPage below: that one answers null for a section
        // without a case, so an id added here alone would promise a page that is never built.
        services.hasExtraPage = [](settings::SettingsSectionId id) {
            switch (id) {
                case settings::SettingsSectionId::data:
                case settings::SettingsSectionId::dictation:
                case settings::SettingsSectionId::account:
                    return true;
                default:
                    return false;
            }
        };
        // Pages are built on demand, after this opener has returned. The closure therefore has its
        // own copies of the shared pointers it names, including those behind the bare pointers
        // given to the pages.
        services.extraPage = [=](settings::SettingsSectionId id, QWidget* place) -> QWidget* {
            switch (id) {
                case settings::SettingsSectionId::dictation: {
                    dictation::DictationSectionServices pageServices;
                    pageServices.toasts = toasts.get();
                    pageServices.openLink = [launcher](QUrl url) {
                        return launcher->openLink(std::move(url));
                    };
                    return dictation::buildDictationSection(
                        place,
                        [=](QObject* owner) {
                            // Made when the section asks for it and handed the owner it names. The
                            // recorder is passed as a shared pointer, the store and the vault by
                            // reference.
                            return new dictation::DictationSettingsModel(*store, *vault, recorder, gate.get(),
                                                                         owner);
                        },
                        std::move(pageServices), place);
                }
                case settings::SettingsSectionId::data:
                    return settings::buildDataPage(*backup, place);
                case settings::SettingsSectionId::account: {
                    settings::AccountSectionServices pageServices;
                    pageServices.account = account.get();
                    // Points into the engine, which the surrounding closure keeps alive.
                    pageServices.controller = &engine->controller();
                    pageServices.actions = accountActions.get();
                    pageServices.clock = clock.get();
                    pageServices.openSignIn = [signIn](QWidget* context) {
                        // The click handler returns at once and the dialog runs on in a task that
                        // nobody awaits, so failures are reported under the area and message given
                        // here.
                        runtime::startDetached(
                            runtime::area::conta, u"falha ao abrir o início de sessão",
                            [](QPointer<QWidget> place, board::SignInDialogPort port) -> QCoro::Task<void> {
                                // The widget and the port are parameters, not captures: a
                                // coroutine keeps its parameters in its own frame, whereas
                                // captures would be gone with this temporary lambda. The QPointer
                                // turns null if the page is closed before the dialog can open, and
                                // then nothing is shown.
                                if (!place) co_return;
                                auto signingIn = board::showSignInDialog(place, std::move(port));
                                co_await std::move(signingIn);
                            }(context, signIn));
                    };
                    return new settings::AccountSettingsSection(std::move(pageServices), place);
                }
                default:
                    return nullptr;
            }
        };
        // A name that matches no section, such as a misspelt one, opens the appearance page
        // instead of failing.
        const auto id =
            settings::settingsSectionFromName(section).value_or(settings::SettingsSectionId::appearance);
        return settings::openSettingsDialog(context, std::move(services), id);
    };
}

}  // namespace

// The checks let an earlier registration win, so a test or a host can put its own service in place
// before calling this. The factories run on demand, so what they resolve may be registered after
// this call, as long as it is there by the first use.
void registerHomeServices(ServiceRegistry& registry) {
    if (!registry.isRegistered<board::PrivateNotesAccessPort>())
        registry.registerLazySingleton<board::PrivateNotesAccessPort>([](R& r) {
            // The port wraps a reference to the settings' access object, hence the hold on it.
            auto access = r.resolve<settings::PrivateNotesAccess>();
            return buildHolding<board::PrivateNotesAccessPort>(
                std::make_shared<board::SettingsPrivateNotesAccess>(*access), access);
        });
    if (!registry.isRegistered<board::DeviceNameLookup>())
        registry.registerLazySingleton<board::DeviceNameLookup>(
            [](R& r) -> std::shared_ptr<board::DeviceNameLookup> {
                // Asked inside the factory, at the first use, not at registration. Without a
                // directory the notices get NoDeviceNames, so callers have a lookup in either
                // case.
                if (!r.isRegistered<sync::DeviceNameDirectory>())
                    return std::make_shared<board::NoDeviceNames>();
                return std::make_shared<AccountDeviceNames>(r.resolve<sync::DeviceNameDirectory>());
            });
    // A factory and not a singleton like its neighbours: the wrapper has no state beyond the
    // shared clipboard, so separate instances behave the same.
    if (!registry.isRegistered<board::TextClipboard>())
        registry.registerFactory<board::TextClipboard>(
            [](R& r) { return std::make_shared<ClipboardText>(r.resolve<ClipboardService>()); });
    if (!registry.isRegistered<board::KeepAwake>())
        registry.registerLazySingleton<board::KeepAwake>([](R& r) -> std::shared_ptr<board::KeepAwake> {
            // Without a host bridge bulk commands still run, through DirectKeepAwake.
            if (!r.isRegistered<KeepAwakeBridge>()) return std::make_shared<board::DirectKeepAwake>();
            return std::make_shared<HostKeepAwake>(r.resolve<KeepAwakeBridge>());
        });
    if (!registry.isRegistered<board::AccountActions>())
        registry.registerLazySingleton<board::AccountActions>([](R& r) { return buildAccountActions(r); });
    if (!registry.isRegistered<settings::BackupDialogs>()) {
        registry.registerLazySingleton<settings::BackupDialogs>([](R&) { return makeBackupFileDialogs(); });
    }
    if (!registry.isRegistered<settings::BackupFlow>())
        registry.registerLazySingleton<settings::BackupFlow>([](R& r) { return buildBackupFlow(r); });
    // Registered without the check used above, so it does not give way to an earlier factory.
    registry.registerLazySingleton<HomeScreenFactory>(
        [](R& r) { return std::make_shared<RegistryHomeScreenFactory>(r); });
}

// Collects what one window needs. Services that may be absent are asked for with isRegistered and
// their fields stay empty otherwise; the rest are resolved outright and have to be registered
// before a window is made.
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
    // The same service as behind s.clipboard, here without the wrapper for the note commands; left
    // empty when it is not registered.
    if (r.isRegistered<ClipboardService>()) s.textClipboard = r.resolve<ClipboardService>();
    if (r.isRegistered<LinkLauncher>()) {
        // This closure holds the launcher weakly, so it does not keep it alive by itself.
        std::weak_ptr<LinkLauncher> launcher = r.resolve<LinkLauncher>();
        s.openLink = [launcher](QUrl link) -> QCoro::Task<bool> {
            // Locked into a local of the coroutine, so the launcher stays alive across the await.
            // When it is already gone the link counts as not opened.
            const std::shared_ptr<LinkLauncher> alive = launcher.lock();
            if (!alive) co_return false;
            auto opening = alive->openLink(std::move(link));
            co_return co_await std::move(opening);
        };
    }
    s.keepAwake = r.resolve<board::KeepAwake>();
    s.closeGuards = r.resolve<CloseGuards>();
    s.toasts = r.resolve<varnholt::VhToastQueue>();
    s.privacyAutoHide = r.resolve<settings::PrivacyAutoHide>();
    s.dictation = r.resolve<dictation::DictationController>();
    s.dictationGate = r.resolve<dictation::DictationGate>();
    s.accountService = r.resolve<sync::AccountService>();
    s.accountActions = r.resolve<board::AccountActions>();
    s.syncEngine = r.resolve<sync::SyncEngine>();
    s.signIn = signInPortFrom(r);
    s.backupFlow = r.resolve<settings::BackupFlow>();
    // The recorder and the transcription service are resolved when first asked for, not when the
    // window is made. Both closures refer to the registry, which must still be there at that time.
    s.dictationRecorder = [&r] { return r.resolve<dictation::DictationRecorder>(); };
    s.transcription = [&r] { return r.resolve<dictation::TranscriptionService>(); };
    // Optional; without a registered port the field stays empty.
    if (r.isRegistered<dictation::DictationPopoverPort>())
        s.dictationPopover = r.resolve<dictation::DictationPopoverPort>();
    // A registry without the dialog's services (a test's) opens no settings.
    if (r.isRegistered<settings::SettingsStore>() && r.isRegistered<LinkLauncher>() &&
        r.isRegistered<AppFolders>() && r.isRegistered<data::TagRepository>())
        s.openSettings = settingsOpener(r);
    // Bare pointers, unlike most fields here: the struct does not keep the clock or a registered
    // scheduler alive, so the registry has to.
    s.clock = r.resolve<runtime::Clock>().get();
    // Tests put their fake time in the registry; the program runs on the event loop's timers.
    s.scheduler = r.isRegistered<runtime::Scheduler>() ? r.resolve<runtime::Scheduler>().get()
                                                       : &runtime::systemScheduler();
    return s;
}

}  // namespace pebbla::shell
