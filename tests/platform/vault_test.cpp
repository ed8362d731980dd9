/*
 * Runs KeychainSecretVault against a scripted in-memory store on fake time, so limits of many
 * seconds pass without real waiting. The store and the vault share one FakeTime; drive() wraps a
 * vault task in watch(), advances that clock until the Outcome is done, then returns the value or
 * rethrows the error. Tests set delays and failures on the store before a call, then check the
 * result, the order of store calls and the log lines. The fixture points the runtime's log sink at
 * its own list and must clear it again on the way out.
 */
#include "platform/runtime/log.h"
#include "platform/vault/keychain_vault.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

using namespace std::chrono_literals;
using namespace pebbla::platform;
using pebbla::test::FakeTime;
using pebbla::test::runTask;

namespace {

// A secure store whose every answer comes after a chosen delay of fake time.
class ScriptedStore : public SecureStore {
  public:
    explicit ScriptedStore(FakeTime& time) : time_(time) {}

    std::map<QString, QString> items;
    std::chrono::milliseconds removeDelay{0}, writeDelay{0};
    SecureStoreResult::Status failWith = SecureStoreResult::Status::ok;
    // When set, write() still answers ok but keeps nothing, so only reading the value back can
    // reveal the loss.
    bool forgetWrites = false;
    QStringList calls;

    QCoro::Task<SecureStoreResult> read(QString key) override {
        calls << "read " + key;
        // The scripted failure is checked before the lookup, so it hides whether the key exists; a
        // missing key on a working store is notFound instead.
        if (failWith != SecureStoreResult::Status::ok)
            co_return SecureStoreResult{failWith, "AccessDenied", {}};
        const auto found = items.find(key);
        if (found == items.end())
            co_return SecureStoreResult{SecureStoreResult::Status::notFound, "EntryNotFound", {}};
        co_return SecureStoreResult{SecureStoreResult::Status::ok, "NoError", found->second};
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override {
        // The call is noted before the pause, so a step that the vault gives up on still appears
        // in `calls`.
        calls << "write " + key;
        auto pause = pebbla::runtime::sleepFor(time_, writeDelay);
        co_await pause;
        if (failWith != SecureStoreResult::Status::ok)
            co_return SecureStoreResult{failWith, "OtherError", {}};
        if (!forgetWrites) items[key] = value;
        co_return SecureStoreResult{};
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override {
        calls << "remove " + key;
        auto pause = pebbla::runtime::sleepFor(time_, removeDelay);
        co_await pause;
        if (failWith != SecureStoreResult::Status::ok)
            co_return SecureStoreResult{failWith, "OtherError", {}};
        items.erase(key);
        co_return SecureStoreResult{};
    }

  private:
    FakeTime& time_;
};

template <typename T>
struct Outcome {
    bool done = false;
    // An optional cannot hold void, so a void task that succeeds is recorded as true.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, Outcome<T>* outcome) {
    // An exception is kept here so that drive() can rethrow it in the test's own call. `done` is
    // set last because drive() takes it to mean that value or error is already filled.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

class VaultTest : public testing::Test {
  protected:
    VaultTest() {
        pebbla::runtime::setLogSink([this](const QString& line) { log << line; });
    }
    ~VaultTest() override { pebbla::runtime::setLogSink({}); }

    // Runs `task` while fake time moves on in steps of a second, until it completes.
    template <typename T>
    T drive(QCoro::Task<T> task, std::chrono::seconds budget = 60s) {
        Outcome<T> outcome;
        auto watcher = watch<T>(std::move(task), &outcome);
        // The budget counts fake seconds: 60s allows at most 60 steps, and a task that is already
        // complete takes none.
        for (auto spent = 0s; !outcome.done && spent < budget; spent += 1s) time.advance(1s);
        if (!outcome.done) throw std::runtime_error("still running");
        if (outcome.error) std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
    }

    // Order matters: the store and the vault are built from `time`, so it must come before them
    // and is destroyed after them.
    FakeTime time;
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>(time);
    KeychainSecretVault vault{store, time};
    QStringList log;
};

}  // namespace

TEST_F(VaultTest, EachWriteStepHasItsOwnTenSeconds) {
    store->removeDelay = 9s;
    store->writeDelay = 9s;
    // The delete and the write take 9 s each, 18 s together, yet the call succeeds because neither
    // step alone reaches ten.
    drive(vault.write("ai_api_key_openai", "sk-secret"));
    EXPECT_EQ(store->items["ai_api_key_openai"], "sk-secret");
    EXPECT_EQ(store->calls, (QStringList{"remove ai_api_key_openai", "write ai_api_key_openai"}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(VaultTest, AStepOverTheLimitOrAPlatformErrorIsUnavailableAndLogged) {
    struct Row {
        const char* what;
        std::chrono::milliseconds writeDelay, removeDelay;
        SecureStoreResult::Status fail;
        bool remove;
        QString line;
    } rows[] = {
        {"write step late", 11s, 0s, SecureStoreResult::Status::ok, false,
         "cofre: a gravação passou do prazo: VaultTimeoutException"},
        {"write refused", 0s, 0s, SecureStoreResult::Status::failed, false,
         "cofre: a gravação falhou: OtherError"},
        {"delete late", 0s, 11s, SecureStoreResult::Status::ok, true,
         "cofre: o apagar passou do prazo: VaultTimeoutException"},
        {"delete refused", 0s, 0s, SecureStoreResult::Status::failed, true,
         "cofre: o apagar falhou: OtherError"},
    };
    // The store is shared by the rows, so each one sets both delays and the failure again. In the
    // "write refused" row the store refuses the delete step too, yet one line, about the write, is
    // expected.
    for (const Row& row : rows) {
        store->writeDelay = row.writeDelay;
        store->removeDelay = row.removeDelay;
        store->failWith = row.fail;
        log.clear();
        try {
            if (row.remove) {
                drive(vault.remove("k"));
            } else {
                drive(vault.write("k", "secret"));
            }
            ADD_FAILURE() << row.what << ": no error";
        } catch (const VaultUnavailableException& error) {
            EXPECT_EQ(error.toString(), "VaultUnavailableException(unavailable)");
        }
        EXPECT_EQ(log, QStringList{row.line}) << row.what;
        EXPECT_FALSE(log.join(u'\n').contains("secret")) << "a secret never reaches the log";
    }
}

TEST_F(VaultTest, ReadNeverFailsAndTheProbeAlwaysCleansUp) {
    store->items["k"] = "v";
    EXPECT_EQ(drive(vault.read("k")), QString("v"));
    // A missing key and a refused read both give nullopt; only the refusal leaves a log line.
    EXPECT_EQ(drive(vault.read("missing")), std::nullopt);
    EXPECT_TRUE(log.isEmpty());

    store->failWith = SecureStoreResult::Status::failed;
    EXPECT_EQ(drive(vault.read("k")), std::nullopt);
    EXPECT_EQ(log, QStringList{"cofre: a leitura falhou: AccessDenied"});

    store->failWith = SecureStoreResult::Status::ok;
    EXPECT_EQ(drive(vault.probe()), VaultStatus{});
    store->forgetWrites = true;
    store->calls.clear();
    EXPECT_EQ(drive(vault.probe()).toString(), "unavailable(unavailable)");
    EXPECT_EQ(store->calls.last(), "remove pebbla_vault_probe");
    // count() is used because operator[] would insert the key it is asked about.
    EXPECT_EQ(store->items.count(SecretVault::kProbeKey), 0u);

    store->forgetWrites = false;
    store->failWith = SecureStoreResult::Status::noBackend;
    EXPECT_EQ(drive(vault.probe()).toString(), "unavailable(noKeyring)");
}
