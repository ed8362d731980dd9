/*
 * Pins down the registry's rules for building, sharing, naming, replacing and tearing down
 * services. Database and Store write to a shared log as they come and go, so the order of its
 * lines shows when builders ran and when singletons were dropped. Database, Store and Repository
 * form a chain in which each builder resolves the service below it, while Egg and Chicken resolve
 * each other to force a cycle. Expected registry errors go through one helper that turns the
 * exception into a kind and a detail text.
 */
#include "shell/service_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using pebbla::shell::ServiceRegistry;
using pebbla::shell::ServiceRegistryException;
using Kind = ServiceRegistryException::Kind;

namespace {

struct Log {
    std::vector<std::string> lines;
};

// Holds the log by reference and writes to it from the destructor, so the log must outlive every
// instance.
struct Database {
    explicit Database(Log& log) : log(log) { log.lines.push_back("open database"); }
    ~Database() { log.lines.push_back("close database"); }
    Log& log;
};

struct Store {
    Store(Log& log, std::shared_ptr<Database> db) : log(log), db(std::move(db)) {
        log.lines.push_back("store");
    }
    // The body runs before the db member is released, so "drop store" comes before "close
    // database" even when this store holds the last reference.
    ~Store() { log.lines.push_back("drop store"); }
    Log& log;
    std::shared_ptr<Database> db;
};

struct Repository {
    explicit Repository(std::shared_ptr<Store> store) : store(std::move(store)) {}
    std::shared_ptr<Store> store;
};

struct Provider {
    explicit Provider(std::string name) : name(std::move(name)) {}
    std::string name;
};

struct Egg {};
struct Chicken {};

// Runs the call and returns the kind of registry error it threw. Other exceptions pass through,
// and a call that throws nothing raises a logic_error, so the test fails instead of comparing an
// invented kind.
ServiceRegistryException::Kind kindOf(const std::function<void()>& fn, QString* detail = nullptr) {
    try {
        fn();
    } catch (const ServiceRegistryException& error) {
        if (detail) *detail = error.detail();
        return error.kind();
    }
    throw std::logic_error("no registry error");
}

class RegistryTest : public testing::Test {
  protected:
    // Only stores builders; nothing runs until a resolve. The order of registration does not
    // matter for building, since each builder looks up its dependency when it is called.
    void registerStack() {
        registry.registerLazySingleton<Database>([this](ServiceRegistry&) {
            ++databaseBuilds;
            return std::make_shared<Database>(log);
        });
        registry.registerLazySingleton<Store>(
            [this](ServiceRegistry& r) { return std::make_shared<Store>(log, r.resolve<Database>()); });
        registry.registerFactory<Repository>(
            [](ServiceRegistry& r) { return std::make_shared<Repository>(r.resolve<Store>()); });
    }

    // Declared before the registry and so destroyed after it: singletons still alive at the end of
    // a test write their closing lines here.
    Log log;
    int databaseBuilds = 0;
    ServiceRegistry registry;
};

}  // namespace

TEST_F(RegistryTest, BuildsLazilyDepthFirstOnceAndAFactoryAtEveryResolution) {
    registerStack();
    EXPECT_TRUE(log.lines.empty()) << "nothing is built while registering";

    const auto first = registry.resolve<Repository>();
    const auto second = registry.resolve<Repository>();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->store, second->store);
    EXPECT_EQ(registry.resolve<Store>(), first->store);
    EXPECT_EQ(databaseBuilds, 1);
    // Two repositories, but one line per singleton. The store's builder resolves the database
    // before it constructs the store, hence "open database" first.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"open database", "store"}));
}

TEST_F(RegistryTest, TearsSingletonsDownInReverseCreationOrderAndRefusesLookupsAfterwards) {
    registerStack();
    // The result is not kept, so the registry holds the last reference and tearDown really
    // destroys the store.
    registry.resolve<Store>();
    registry.tearDown();
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"open database", "store", "drop store", "close database"}));
    // The builder was registered, yet the lookup fails as tornDown rather than opening a second
    // database.
    EXPECT_EQ(kindOf([&] { registry.resolve<Database>(); }), Kind::tornDown);
}

TEST_F(RegistryTest, NamesTheMissingServiceAndTheCycle) {
    QString detail;
    EXPECT_EQ(kindOf([&] { registry.resolve<Database>(); }, &detail), Kind::notRegistered);
    EXPECT_EQ(detail, QStringLiteral("notRegistered: (anonymous namespace)::Database"));

    // One side is a singleton and the other a factory, so the check has to follow a chain through
    // both kinds.
    registry.registerLazySingleton<Chicken>([](ServiceRegistry& r) {
        r.resolve<Egg>();
        return std::make_shared<Chicken>();
    });
    registry.registerFactory<Egg>([](ServiceRegistry& r) {
        r.resolve<Chicken>();
        return std::make_shared<Egg>();
    });
    EXPECT_EQ(kindOf([&] { registry.resolve<Chicken>(); }, &detail), Kind::cycle);
    // The path starts at the service asked for and ends where it is met again.
    EXPECT_EQ(detail, QStringLiteral("cycle: (anonymous namespace)::Chicken -> (anonymous namespace)::Egg -> "
                                     "(anonymous namespace)::Chicken"));
    // The failed build leaves nothing half-built behind: the same error again, not a false cycle elsewhere.
    EXPECT_EQ(kindOf([&] { registry.resolve<Egg>(); }, &detail), Kind::cycle);
    EXPECT_TRUE(detail.startsWith(QStringLiteral("cycle: (anonymous namespace)::Egg -> ")));
}

TEST_F(RegistryTest, TellsNamedInstancesApartAndRefusesTheUnnamedLookup) {
    // The name is part of the key: a second Provider under another name is no duplicate.
    registry.registerLazySingleton<Provider>(
        [](ServiceRegistry&) { return std::make_shared<Provider>("apple"); }, QStringLiteral("apple"));
    registry.registerLazySingleton<Provider>(
        [](ServiceRegistry&) { return std::make_shared<Provider>("google"); }, QStringLiteral("google"));
    EXPECT_EQ(registry.resolve<Provider>(QStringLiteral("google"))->name, "google");
    EXPECT_EQ(registry.resolve<Provider>(QStringLiteral("apple"))->name, "apple");
    QString detail;
    // An unnamed lookup does not fall back to a named entry, even though two exist.
    EXPECT_EQ(kindOf([&] { registry.resolve<Provider>(); }, &detail), Kind::notRegistered);
    EXPECT_EQ(detail, QStringLiteral("notRegistered: (anonymous namespace)::Provider"));
}

TEST_F(RegistryTest, AllowsReRegistrationOnlyInsideTheReplacementEvenWhenItThrows) {
    registerStack();
    // The first line of registerStack already throws, so the existing entries stay as they were.
    EXPECT_EQ(kindOf([&] { registerStack(); }), Kind::alreadyRegistered);

    // Done before anything is resolved, so the old builder has never run and "replacement" is the
    // first line in the log.
    registry.replaceRegistration([&](ServiceRegistry& r) {
        r.registerLazySingleton<Database>([this](ServiceRegistry&) {
            log.lines.push_back("replacement");
            return std::make_shared<Database>(log);
        });
    });
    EXPECT_FALSE(registry.reassignmentAllowed());
    registry.resolve<Database>();
    EXPECT_EQ(log.lines.front(), "replacement") << "the entry registered last is built";

    // The permission to re-register must end even when the callback throws; if it stayed on, later
    // duplicates would silently win.
    EXPECT_THROW(registry.replaceRegistration([](ServiceRegistry& r) {
        r.registerFactory<Repository>([](ServiceRegistry&) { return std::shared_ptr<Repository>(); });
        throw std::runtime_error("registration failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(registry.reassignmentAllowed());
    // The empty builder is never called: the duplicate is refused at registration.
    EXPECT_EQ(kindOf([&] { registry.registerLazySingleton<Database>({}); }), Kind::alreadyRegistered);
}

TEST_F(RegistryTest, RetriesAFailedBuilderAtTheNextResolution) {
    int attempts = 0;
    registry.registerLazySingleton<Database>([&](ServiceRegistry&) -> std::shared_ptr<Database> {
        if (++attempts == 1) throw std::runtime_error("disk not ready");
        return std::make_shared<Database>(log);
    });
    // The builder's own exception reaches the caller unchanged and nothing is cached. The second
    // resolve runs the builder again and the third reuses its result, so attempts stops at 2.
    EXPECT_THROW(registry.resolve<Database>(), std::runtime_error);
    const auto built = registry.resolve<Database>();
    EXPECT_EQ(registry.resolve<Database>(), built);
    EXPECT_EQ(attempts, 2);
}
