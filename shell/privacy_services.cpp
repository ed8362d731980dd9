/*
 * Registers the services around private notes, with one PrivateNotesAccess at the centre. The
 * board's reveal flag and access gate are pointers of other types into that same access, and the
 * auto-hide is built over it, so they all work on one state. The settings store, clock and
 * scheduler come from other registrations and must be in place before these are resolved.
 */
#include "board/editor/editor_services.h"
#include "board/private_reveal.h"
#include "platform/local_auth/local_auth_client.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "settings/local_auth.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_store.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

void registerPrivacyServices(ServiceRegistry& registry) {
    using R = ServiceRegistry;
    // This system offers apps no local authentication; macOS and Windows builds plug in their own client.
    registry.registerLazySingleton<platform::LocalAuthClient>(
        [](R&) { return std::make_shared<platform::UnsupportedLocalAuthClient>(); });
    registry.registerLazySingleton<settings::LocalAuthService>([](R& r) {
        return std::make_shared<settings::PlatformLocalAuth>(r.resolve<platform::LocalAuthClient>());
    });
    registry.registerLazySingleton<settings::PrivateNotesAccess>([](R& r) {
        auto store = r.resolve<settings::SettingsStore>();
        auto auth = r.resolve<settings::LocalAuthService>();
        // The access is built from dereferenced services, so this struct keeps their owners beside
        // it. It must stay the last member: it is built after the other two and destroyed before
        // them.
        struct Held {
            Held(std::shared_ptr<settings::SettingsStore> s, std::shared_ptr<settings::LocalAuthService> a)
                : store(std::move(s)), auth(std::move(a)), access(*store, *auth) {}
            std::shared_ptr<settings::SettingsStore> store;
            std::shared_ptr<settings::LocalAuthService> auth;
            settings::PrivateNotesAccess access;
        };
        auto held = std::make_shared<Held>(std::move(store), std::move(auth));
        // The aliasing pointer points at the access but shares ownership of the whole struct.
        return std::shared_ptr<settings::PrivateNotesAccess>(held, &held->access);
    });
    // The board and the editor see the access's own flag and ask through the same check.
    registry.registerLazySingleton<board::PrivateReveal>([](R& r) {
        auto access = r.resolve<settings::PrivateNotesAccess>();
        // Aliased again, so holding the flag keeps the access alive.
        return std::shared_ptr<board::PrivateReveal>(access, &access->reveal());
    });
    registry.registerLazySingleton<board::PrivateAccessGate>([](R& r) {
        return std::static_pointer_cast<board::PrivateAccessGate>(r.resolve<settings::PrivateNotesAccess>());
    });
    registry.registerLazySingleton<settings::PrivacyAutoHide>([](R& r) {
        return buildOver<settings::PrivacyAutoHide>(r.resolve<settings::PrivateNotesAccess>(),
                                                    r.resolve<runtime::Clock>(),
                                                    r.resolve<runtime::Scheduler>());
    });
}

}  // namespace pebbla::shell
