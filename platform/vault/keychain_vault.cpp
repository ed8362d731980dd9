/*
 * Keeps secrets in the session keyring by running qtkeychain jobs as coroutines. The store starts
 * one job per call and reduces its outcome to a status, a log code and, for a read, the text. The
 * vault on top counts the calls, logs failures without the key or the secret, puts a time limit on
 * writes and deletes, and turns their failures into VaultUnavailableException. Writing goes
 * through the delete step first, and the probe sends a test entry through write, read and delete.
 */
#include "platform/vault/keychain_vault.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/shared_result.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace pebbla::platform {

namespace {

const QString kArea = runtime::area::cofre.toString();

// The kind named in the log when a step runs out of time.
class VaultTimeoutException : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("VaultTimeoutException"); }
};

// Gives the log a stable name instead of a number. There is no default, so a compiler that checks
// switches can point out a newly added error; the return after the switch serves values outside
// the enum.
QString errorCodeName(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return QStringLiteral("NoError");
        case QKeychain::EntryNotFound:
            return QStringLiteral("EntryNotFound");
        case QKeychain::CouldNotDeleteEntry:
            return QStringLiteral("CouldNotDeleteEntry");
        case QKeychain::AccessDeniedByUser:
            return QStringLiteral("AccessDeniedByUser");
        case QKeychain::AccessDenied:
            return QStringLiteral("AccessDenied");
        case QKeychain::NoBackendAvailable:
            return QStringLiteral("NoBackendAvailable");
        case QKeychain::NotImplemented:
            return QStringLiteral("NotImplemented");
        case QKeychain::OtherError:
            return QStringLiteral("OtherError");
    }
    return QStringLiteral("OtherError");
}

// Whether the session has a Secret Service at all (running, or one the bus can start). qtkeychain reports
// a missing one as a generic error, which would hide the "no keyring" case from the settings.
bool secretServiceExists() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nobody to ask, which counts as having no service.
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    // A running service settles it. One that is installed but not started yet is found only among
    // the activatable names, and an invalid reply there counts as absent.
    if (bus.interface()->isServiceRegistered(name)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

// Runs one job to its end and translates the result. The job is taken by value, so the coroutine
// frame owns it across the wait and it is still alive when its error and text are read.
template <typename JobType>
QCoro::Task<SecureStoreResult> runJob(std::unique_ptr<JobType> job) {
    // qtkeychain deletes a job after it finishes unless told otherwise; here the unique_ptr does
    // that, and both together would free it twice.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QKeychain::Job* raw = job.get();
    job->start();
    // The wait begins after start(), so it relies on finished arriving later from the event loop.
    co_await qCoro(raw, &QKeychain::Job::finished);
    SecureStoreResult result;
    switch (job->error()) {
        case QKeychain::NoError:
            result.status = SecureStoreResult::Status::ok;
            break;
        case QKeychain::EntryNotFound:
            result.status = SecureStoreResult::Status::notFound;
            break;
        case QKeychain::NoBackendAvailable:
            result.status = SecureStoreResult::Status::noBackend;
            break;
        default:
            result.status = SecureStoreResult::Status::failed;
            break;
    }
    // Only the unspecific failures are looked at again, because the bus lookups block. For example
    // OtherError with no service on the bus becomes noBackend, while the code below still says
    // "OtherError" for the log.
    if (result.status == SecureStoreResult::Status::failed && !secretServiceExists()) {
        result.status = SecureStoreResult::Status::noBackend;
    }
    result.code = errorCodeName(job->error());
    // Only the read job has textData(), so the branch must be left out at compile time for the
    // others. The text stays empty unless the read succeeded.
    if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
        if (result.status == SecureStoreResult::Status::ok) result.text = job->textData();
    }
    co_return result;
}

// Has three states: a result when the step ended, an error when it threw, and neither when the
// time limit came first.
struct StepOutcome {
    std::optional<SecureStoreResult> result;
    std::exception_ptr error;
};

// Runs detached, so nobody awaits it and an exception has to travel inside the outcome. After a
// timeout it still sets the outcome when the step ends, so setValue has to accept a second call.
QCoro::Task<void> runStep(QCoro::Task<SecureStoreResult> step, runtime::SharedResult<StepOutcome> outcome) {
    try {
        SecureStoreResult result = co_await std::move(step);
        outcome.setValue(StepOutcome{std::move(result), nullptr});
    } catch (...) {
        outcome.setValue(StepOutcome{std::nullopt, std::current_exception()});
    }
}

// For a read, notFound passes as well: its empty text then means "no secret" and nothing is
// logged.
bool failed(const SecureStoreResult& result) {
    // Deleting what is not there is no failure.
    return result.status != SecureStoreResult::Status::ok &&
           result.status != SecureStoreResult::Status::notFound;
}

}  // namespace

QCoro::Task<SecureStoreResult> QtKeychainStore::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    job->setKey(key);
    co_return co_await runJob(std::move(job));
}

QCoro::Task<SecureStoreResult> QtKeychainStore::write(QString key, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await runJob(std::move(job));
}

QCoro::Task<SecureStoreResult> QtKeychainStore::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    job->setKey(key);
    co_return co_await runJob(std::move(job));
}

// The scheduler is held by reference and must outlive the vault.
KeychainSecretVault::KeychainSecretVault(std::shared_ptr<SecureStore> store, runtime::Scheduler& scheduler)
    : store_(std::move(store)), scheduler_(scheduler) {
    ++VaultCounters::keychainVaultsConstructed;
}

// Waits for the step or the limit, whichever comes first, and returns nullopt for the limit. An
// exception from the step is thrown again here. QCoro tasks start when they are called, so the
// step is already under way on arrival and the limit bounds the waiting, not the work.
QCoro::Task<std::optional<SecureStoreResult>> KeychainSecretVault::limited(
    QCoro::Task<SecureStoreResult> step) {
    // A step that runs out of time is abandoned, not cancelled: the store may still complete it later.
    runtime::SharedResult<StepOutcome> outcome;
    // The lambda holds its own copy of outcome, so it does not depend on this coroutine's frame.
    runtime::TimerHandle timer =
        scheduler_.singleShot(kStepLimit, [outcome]() mutable { outcome.setValue(StepOutcome{}); });
    runtime::startDetached(kArea, QStringLiteral("operação do chaveiro"), runStep(std::move(step), outcome));
    auto waiting = outcome.wait();
    StepOutcome result = co_await waiting;
    // Comes before the rethrow, so the timer is stopped when the step failed too.
    timer.cancel();
    if (result.error) std::rethrow_exception(result.error);
    co_return std::move(result.result);
}

// Goes to the store without limited(), so it takes as long as the store needs.
QCoro::Task<std::optional<QString>> KeychainSecretVault::read(QString key) {
    try {
        ++VaultCounters::keychainCalls;
        auto reading = store_->read(std::move(key));
        const SecureStoreResult result = co_await std::move(reading);
        if (failed(result)) {
            runtime::logFailure(kArea, u"a leitura falhou", result.code);
            co_return std::nullopt;
        }
        co_return result.text;
    } catch (...) {
        runtime::logFailure(kArea, u"a leitura falhou", runtime::errorKindName(std::current_exception()));
    }
    co_return std::nullopt;
}

// The delete shared by write() and remove(), which pass their own log lines so that the log names
// the operation the caller asked for. A missing entry counts as deleted.
QCoro::Task<void> KeychainSecretVault::removeStep(QString key, QString failedLine, QString lateLine) {
    ++VaultCounters::keychainCalls;
    auto step = limited(store_->remove(std::move(key)));
    const std::optional<SecureStoreResult> removed = co_await std::move(step);
    if (!removed) {
        // The exception is built just for its name in the log; callers get
        // VaultUnavailableException.
        runtime::logFailure(kArea, lateLine, VaultTimeoutException().typeName());
        throw VaultUnavailableException();
    }
    if (failed(*removed)) {
        runtime::logFailure(kArea, failedLine, removed->code);
        throw VaultUnavailableException(removed->status == SecureStoreResult::Status::noBackend);
    }
}

// Two steps, delete and then write, each with its own limit, so a call can wait up to about 20 s.
// When the delete throws, nothing is written.
QCoro::Task<void> KeychainSecretVault::write(QString key, QString value) {
    auto clearing =
        removeStep(key, QStringLiteral("a gravação falhou"), QStringLiteral("a gravação passou do prazo"));
    co_await std::move(clearing);
    ++VaultCounters::keychainCalls;
    auto step = limited(store_->write(std::move(key), std::move(value)));
    const std::optional<SecureStoreResult> written = co_await std::move(step);
    if (!written) {
        runtime::logFailure(kArea, u"a gravação passou do prazo", VaultTimeoutException().typeName());
        throw VaultUnavailableException();
    }
    // Stricter than failed(): a write must end in ok, so notFound is an error here.
    if (written->status != SecureStoreResult::Status::ok) {
        runtime::logFailure(kArea, u"a gravação falhou", written->code);
        throw VaultUnavailableException(written->status == SecureStoreResult::Status::noBackend);
    }
}

QCoro::Task<void> KeychainSecretVault::remove(QString key) {
    auto step = removeStep(std::move(key), QStringLiteral("o apagar falhou"),
                           QStringLiteral("o apagar passou do prazo"));
    co_await std::move(step);
}

// Succeeds only when the test entry can be written, read back unchanged and deleted. One full run
// adds 4 to keychainCalls: two for the write, one for the read and one for the delete.
QCoro::Task<VaultStatus> KeychainSecretVault::probe() {
    try {
        auto writing = write(kProbeKey, QStringLiteral("ok"));
        co_await std::move(writing);
        ++VaultCounters::keychainCalls;
        // Asks the store directly, because the vault's read() would hide the status behind an
        // empty value.
        auto reading = store_->read(kProbeKey);
        const SecureStoreResult read = co_await std::move(reading);
        // The entry is removed before the read is judged, so a wrong or failed read does not leave
        // it behind.
        auto removing = remove(kProbeKey);
        co_await std::move(removing);
        if (read.status == SecureStoreResult::Status::ok && read.text == QStringLiteral("ok"))
            co_return VaultStatus{};
        co_return VaultStatus{VaultProblem::unavailable};
    } catch (const VaultUnavailableException& error) {
        co_return VaultStatus{error.noKeyring() ? VaultProblem::noKeyring : VaultProblem::unavailable};
    } catch (...) {
        // Only other kinds are logged here; the steps above already logged before throwing
        // VaultUnavailableException.
        runtime::logFailure(kArea, u"a conferência falhou", runtime::errorKindName(std::current_exception()));
    }
    co_return VaultStatus{VaultProblem::unavailable};
}

}  // namespace pebbla::platform
