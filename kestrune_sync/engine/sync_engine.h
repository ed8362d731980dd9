/*
 * Builds the whole sync stack in one object and owns it. The constructor moves the shared services
 * in, then wires each layer to the ones before it by reference: storage and registry, appliers,
 * settings, API client, controller, and last the two objects that watch the controller. Because of
 * those references the member order is part of the design.
 */
#pragma once

#include "data/data_change_listeners.h"
#include "data/notes_database.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "kestrune_sync/engine/settings_sync.h"
#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/engine/sync_controller.h"
#include "kestrune_sync/engine/sync_coordinator.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/remote_apply.h"
#include "platform/preferences/preference_store.h"

#include <memory>

namespace pebbla::sync {

// The app's one sync engine with everything it is built from: the shared database, clock and recorder
// are the app's own (kept alive here), the sync data layer, the settings kind, the controller and the
// coordinator.
class SyncEngine {
  public:
    // Every shared pointer here is dereferenced in the constructor without a test, so none may be
    // null. Only keepAwake may be empty; FirstPullGuard then waits without it.
    struct Inputs {
        std::shared_ptr<data::NotesDatabase> database;
        std::shared_ptr<data::DataChangeListeners> listeners;
        std::shared_ptr<runtime::Clock> clock;
        std::shared_ptr<runtime::Scheduler> scheduler;
        std::shared_ptr<data::HybridLogicalClock> hlc;
        std::shared_ptr<data::OutboxChangeRecorder> recorder;
        std::shared_ptr<platform::PreferenceStore> preferences;
        std::shared_ptr<SyncAccount> account;
        QStringList syncedKeys;
        QStringList familyKeys;
        FirstPullGuard::KeepAwake keepAwake;
    };
    // The initialisers read inputs_, never the parameter, which has been moved from by the time
    // they run.
    explicit SyncEngine(Inputs inputs)
        : inputs_(std::move(inputs)),
          persistence_(*inputs_.hlc, *inputs_.database),
          registry_(*inputs_.database, *inputs_.listeners),
          applier_(registry_, *inputs_.hlc, meta_, *inputs_.recorder),
          pages_(*inputs_.database, *inputs_.clock, persistence_, meta_, registry_, applier_),
          settings_(*inputs_.database, *inputs_.preferences, *inputs_.clock, inputs_.syncedKeys,
                    inputs_.familyKeys),
          api_(*inputs_.account),
          controller_(SyncEngineParts{*inputs_.database, *inputs_.clock, *inputs_.scheduler, *inputs_.hlc,
                                      persistence_, *inputs_.recorder, meta_, registry_, applier_, pages_,
                                      *inputs_.account, api_, &settings_}),
          coordinator_(controller_, *inputs_.account),
          firstPull_(controller_, *inputs_.account, inputs_.keepAwake) {
        // Done in the body because settings_ is constructed after registry_, so the registry
        // cannot be given it while it is itself being built.
        registry_.addKind(settings_);
    }

    // The references handed out here are to members, so they are valid only as long as this engine
    // lives.
    SyncController& controller() { return controller_; }
    SyncCoordinator& coordinator() { return coordinator_; }
    FirstPullGuard& firstPull() { return firstPull_; }
    SettingsSync& settings() { return settings_; }
    SyncAccount& account() { return *inputs_.account; }
    SyncEntityRegistry& registry() { return registry_; }

  private:
    // C++ constructs members in the order declared, whatever the initialiser list says, and
    // destroys them in reverse. inputs_ comes first so the services exist before, and last beyond,
    // all that refers to them. A new member belongs below those it uses.
    Inputs inputs_;
    data::ClockPersistence persistence_;
    SyncMetaStore meta_;
    SyncEntityRegistry registry_;
    RemoteChangeApplier applier_;
    SyncPageApplier pages_;
    SettingsSync settings_;
    SyncApiClient api_;
    SyncController controller_;
    // Kept below controller_: this object and firstPull_ are then destroyed first and drop their
    // status connections while the controller still exists.
    SyncCoordinator coordinator_;
    FirstPullGuard firstPull_;
};

}  // namespace pebbla::sync
