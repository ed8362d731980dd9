#pragma once

// The home window inside the app root, over the program's own registry (real store in the test's data
// folder, real preferences) with fake time: what every test of the assembled window starts from.

#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/embedding/messenger.h"
#include "settings/startup_appearance.h"
#include "shell/app_root.h"
#include "shell/home/home_services.h"
#include "shell/home/home_window_shell.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace pebbla::test {

class HomeWindowRig : public testing::Test {
  protected:
    FakeTime time;
    QWidget hostWindow;
    embedding::MessengerPair channels;
    shell::ServiceRegistry registry;
    std::unique_ptr<shell::AppRoot> root;

    // The program's services with the fake clock and scheduler; `more` replaces further registrations.
    // Without motion (`still`), menus and dialogs are whole at once.
    void registerServices(const std::function<void(shell::ServiceRegistry&)>& more = {}, bool still = false) {
        hostWindow.resize(1280, 820);
        shell::configureServices(registry, {&hostWindow, &channels.app});
        shell::registerStartupServices(registry);
        shell::registerHomeServices(registry);
        registry.replaceRegistration([this, &more](shell::ServiceRegistry& r) {
            r.registerLazySingleton<runtime::Clock>([this](shell::ServiceRegistry&) {
                return std::shared_ptr<runtime::Clock>(&time, [](auto*) {});
            });
            r.registerLazySingleton<runtime::Scheduler>([this](shell::ServiceRegistry&) {
                return std::shared_ptr<runtime::Scheduler>(&time, [](auto*) {});
            });
            if (more) more(r);
        });
        if (still) registry.resolve<shell::AccessibilityFlagsHolder>()->setValue({false, true});
    }
    void TearDown() override {
        root.reset();
        pumpEvents();
        shell::shutDownServices(registry);
    }

    // The app root as at a start with `seeds` and the stored layout, shown and active; once the board is
    // prepared, its shell.
    shell::HomeWindowShell& startRoot(const settings::StartupAppearance& seeds = {}) {
        root = std::make_unique<shell::AppRoot>(
            registry, seeds, runTask(registry.resolve<varnholt::WindowLayoutPrefs>()->load()),
            *registry.resolve<varnholt::VhWindow>(), *registry.resolve<shell::AccessibilityFlagsHolder>(),
            time, time, &hostWindow);
        root->resize(hostWindow.size());
        hostWindow.show();
        root->show();
        QApplication::setActiveWindow(&hostWindow);
        waitUntil([&] { return root->status() == shell::AppRootStatus::ready && shell(); });
        EXPECT_NE(shell(), nullptr);
        waitUntil([&] { return shell() && shell()->board().loaded(); });
        return *shell();
    }
    shell::HomeWindowShell* shell() const {
        return root ? qobject_cast<shell::HomeWindowShell*>(root->screen()) : nullptr;
    }

    // Spins the event loop (the database answers from its own thread) until `done`, at most 10 s.
    template <typename F>
    void waitUntil(F done, int line = __builtin_LINE()) {
        SCOPED_TRACE(testing::Message() << "waited at line " << line);
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(done()) << "timed out";
    }
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
};

}  // namespace pebbla::test
