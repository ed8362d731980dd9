// The account hook: starts the account flows as the sidebar and the settings start them (the ones with
// dialogs are left running, so a script answers the dialog with the dialog hooks) and reports the
// account, the sync engine and the local store in one map.

#include "board/views/account_actions.h"
#include "board/views/sign_in_dialog.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/api_client.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kestrune_sync/meta_store.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"
#include "shell/home/home_window_shell.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

constexpr int kDefaultFrames = 8;

// Where account dialogs open: the home window while one is shown, else none.
QWidget* accountContext() {
    return shell::HomeWindowShell::current();
}

// The number of sign-in views open in the process.
int signInDialogsOpen() {
    return board::SignInView::openCount();
}

// What the hook works with; the account actions are the window's own when the program registers them,
// else one set over the same account and engine, made at the first flow that needs it.
class AccountHookServices {
  public:
    explicit AccountHookServices(shell::ServiceRegistry& registry) : registry_(registry) {}

    std::shared_ptr<sync::AccountService> account() { return registry_.resolve<sync::AccountService>(); }
    std::shared_ptr<sync::SyncEngine> engine() { return registry_.resolve<sync::SyncEngine>(); }

    std::shared_ptr<board::AccountActions> actions() {
        if (registry_.isRegistered<board::AccountActions>())
            return registry_.resolve<board::AccountActions>();
        if (!ownActions_) {
            const auto engine = this->engine();
            auto backend = shell::buildHolding<board::AccountActionsBackend>(
                std::make_shared<board::EngineAccountBackend>(account(), engine->controller()), engine);
            ownActions_ = std::make_shared<board::AccountActions>(
                std::move(backend), registry_.resolve<varnholt::VhToastQueue>());
        }
        return ownActions_;
    }

    // The sign-in dialog's port over the account service's Google sign-in.
    board::SignInDialogPort signInPort() {
        const auto account = this->account();
        const auto google = registry_.resolve<sync::SignInProvider>(QStringLiteral("google"));
        const auto actions = this->actions();
        board::SignInDialogPort port;
        port.signIn = [account] { return account->signIn(QStringLiteral("google")); };
        port.isConfigured = [google] { return google->isConfigured(); };
        if (std::dynamic_pointer_cast<sync::GoogleDesktopSignIn>(google)) {
            port.cancelBrowser = [google] {
                std::static_pointer_cast<sync::GoogleDesktopSignIn>(google)->cancel();
            };
        }
        port.resolvePendingSwitch = [actions](QWidget* context) {
            return actions->resolvePendingSwitch(context);
        };
        return port;
    }

    data::NotesDatabase& database() { return *registry_.resolve<data::NotesDatabase>(); }
    std::shared_ptr<data::NoteRepository> notes() { return registry_.resolve<data::NoteRepository>(); }

  private:
    shell::ServiceRegistry& registry_;
    std::shared_ptr<board::AccountActions> ownActions_;
};

// The flows the hook leaves running: their outcomes reach the person as the flows report them.
QCoro::Task<void> runFlow(QCoro::Task<bool> flow) {
    co_await std::move(flow);
}

// The account-binding check: the engine binds to the signed-in user, and a pending switch that results is
// asked about as the app asks it.
QCoro::Task<void> resolveFlow(std::shared_ptr<AccountHookServices> services, QPointer<QWidget> context) {
    const auto engine = services->engine();
    // Before the engine has started, its start makes the first bind itself.
    if (engine->controller().initialised()) {
        const auto user = services->account()->currentUser();
        const runtime::SharedResult<> bound =
            engine->controller().bind(user ? std::optional<QString>(user->id) : std::nullopt, false);
        co_await bound;
    }
    if (!context) co_return;
    auto resolving = services->actions()->resolvePendingSwitch(context);
    co_await std::move(resolving);
}

struct StoreCounts {
    int notes = 0;
    int trash = 0;
    int privateNotes = 0;
    int pinned = 0;
    int noteTombstones = 0;
    int tags = 0;
    qint64 pending = 0;
};

QCoro::Task<StoreCounts> readCounts(AccountHookServices& services) {
    const auto notes = services.notes();
    auto reading = services.database().run([notes](data::Connection& c) {
        StoreCounts counts;
        for (const auto& row : notes->store().allNoteRows(c)) {
            if (row.deletedAt) {
                ++counts.noteTombstones;
                continue;
            }
            if (row.trashedAt) ++counts.trash;
            if (!row.trashedAt) ++counts.notes;
            if (row.isPrivate) ++counts.privateNotes;
            if (row.isPinned && !row.trashedAt) ++counts.pinned;
        }
        for (const auto& row : notes->store().allTagRows(c))
            if (!row.deletedAt) ++counts.tags;
        // The outbox as the engine keeps it (the store makes its tables when they are missing).
        sync::SyncMetaStore meta;
        counts.pending = meta.countPending(c);
        return counts;
    });
    co_return co_await std::move(reading);
}

struct DeviceCounts {
    DevJson devices = nullptr;
    DevJson desktops = nullptr;
    DevJson thisComputerListed = nullptr;
};

QCoro::Task<DeviceCounts> readDevices(std::shared_ptr<sync::AccountService> account) {
    DeviceCounts counts;
    if (!account->currentUser()) co_return counts;
    std::vector<sync::AccountDevice> devices;
    std::exception_ptr error;
    try {
        auto listing = account->listDevices();
        devices = co_await std::move(listing);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        runtime::logFailure(runtime::area::prova, u"falha ao ler os aparelhos",
                            runtime::errorKindName(error));
        co_return counts;
    }
    int pebbla = 0;
    int desktops = 0;
    bool current = false;
    for (const auto& device : devices) {
        if (device.appId != QStringLiteral("pebbla")) continue;
        ++pebbla;
        if (device.platform == QStringLiteral("macos") || device.platform == QStringLiteral("windows") ||
            device.platform == QStringLiteral("linux"))
            ++desktops;
        if (device.current) current = true;
    }
    counts.devices = pebbla;
    counts.desktops = desktops;
    counts.thisComputerListed = current;
    co_return counts;
}

QCoro::Task<DevJson> accountState(std::shared_ptr<AccountHookServices> services) {
    const auto account = services->account();
    const auto engine = services->engine();
    auto devicesReading = readDevices(account);
    const DeviceCounts devices = co_await std::move(devicesReading);
    auto countsReading = readCounts(*services);
    const StoreCounts counts = co_await std::move(countsReading);

    const auto& session = account->currentSession();
    const sync::SyncController& controller = engine->controller();
    const auto* readOnly = dynamic_cast<const sync::ReadOnlyRequestGuard*>(&account->api());
    DevJson state = DevJson::object();
    state["signedIn"] = account->currentUser().has_value();
    state["provider"] = session ? DevJson(session->provider.toStdString()) : DevJson(nullptr);
    state["syncState"] = sync::syncStateName(controller.status().state).toStdString();
    state["realtime"] = controller.status().realtime;
    state["pending"] = counts.pending;
    state["started"] = controller.initialised();
    state["cursorZero"] = controller.cursor() == 0;
    state["firstPullActive"] = engine->firstPull().firstPullRunning();
    state["firstPulls"] = engine->firstPull().guardsStarted();
    state["signInDialogOpen"] = signInDialogsOpen() > 0;
    state["notes"] = counts.notes;
    state["trash"] = counts.trash;
    state["private"] = counts.privateNotes;
    state["pinned"] = counts.pinned;
    state["noteTombstones"] = counts.noteTombstones;
    state["tags"] = counts.tags;
    state["devices"] = devices.devices;
    state["desktops"] = devices.desktops;
    state["thisComputerListed"] = devices.thisComputerListed;
    state["readOnly"] = readOnly != nullptr;
    state["refusedWrites"] = readOnly ? DevJson(readOnly->refused().size()) : DevJson(nullptr);
    co_return state;
}

QCoro::Task<DevReply> account(std::shared_ptr<AccountHookServices> services, DevParams params) {
    const QString what = textParam(params, QStringLiteral("do"), QStringLiteral("state"));
    QWidget* context = accountContext();
    const bool dialogFlow = what == QStringLiteral("signIn") || what == QStringLiteral("signOut") ||
                            what == QStringLiteral("resolve");
    if (dialogFlow && !context) co_return DevReply::refuse(QStringLiteral("sem o contexto da conta"));
    if (what == QStringLiteral("signIn")) {
        // The dialog itself refuses a second one while one is open.
        runtime::startDetached(runtime::area::prova, u"falha ao entrar",
                               runFlow(board::showSignInDialog(context, services->signInPort())));
    } else if (what == QStringLiteral("signOut")) {
        runtime::startDetached(runtime::area::prova, u"falha ao sair",
                               runFlow(services->actions()->signOut(context)));
    } else if (what == QStringLiteral("resolve")) {
        runtime::startDetached(runtime::area::prova, u"falha ao resolver a troca de conta",
                               resolveFlow(services, context));
    } else if (what == QStringLiteral("syncNow")) {
        // The actions log a failure themselves ("conta: falha ao sincronizar agora: ...").
        auto syncing = services->actions()->syncNow();
        co_await std::move(syncing);
    } else if (what != QStringLiteral("state")) {
        co_return DevReply::refuse(QStringLiteral("ação desconhecida"));
    }
    co_await wait(300ms);
    const long long frames = intParam(params, QStringLiteral("frames"), kDefaultFrames);
    co_await pumpFrames(int(std::clamp<long long>(frames, 0, std::numeric_limits<int>::max())));
    auto building = accountState(services);
    DevJson state = co_await std::move(building);
    co_return DevReply::json(std::move(state));
}

}  // namespace

namespace DevServiceExtensions {

void registerAccount(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window) {
    auto services = std::make_shared<AccountHookServices>(*window->services);
    registry.registerDev(QStringLiteral("account"), [services](DevParams params) -> QCoro::Task<DevReply> {
        return account(services, std::move(params));
    });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
