/*
 * Keeps the session and the device id as two separate entries of the secure store. Store calls go
 * through run, which turns a result into a text, none or a KeychainException. Replacing an entry
 * takes a remove and then a write with a suspension between them and no lock, so callers must not
 * overlap calls that change the same entry.
 */
#include "kestrune_sync/account/session_store.h"

#include "data/sync/hlc.h"

namespace pebbla::sync {

KeychainSessionStore::KeychainSessionStore(std::shared_ptr<platform::SecureStore> store)
    : store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> KeychainSessionStore::run(Step step, QString key, QString value) {
    using Status = platform::SecureStoreResult::Status;
    auto task = step == Step::read    ? store_->read(std::move(key))
                : step == Step::write ? store_->write(std::move(key), std::move(value))
                                      : store_->remove(std::move(key));
    const platform::SecureStoreResult result = co_await std::move(task);
    switch (result.status) {
        case Status::ok:
            co_return result.text;
        // Covers removal as well: removing an entry that does not exist succeeds, so the writers
        // can remove first without looking.
        case Status::notFound:
            co_return std::nullopt;
        case Status::noBackend:
            throw KeychainException(result.code, true);
        case Status::failed:
            break;
    }
    throw KeychainException(result.code, false);
}

QCoro::Task<std::optional<SessionRecord>> KeychainSessionStore::readSession() {
    auto reading = run(Step::read, kSessionKey);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) co_return std::nullopt;
    std::optional<SessionRecord> record;
    // Only parse and decode errors are swallowed. A KeychainException from the read above has
    // already left the method, so a failing keychain does not lead to the entry being removed.
    try {
        const QByteArray bytes = text->toUtf8();
        const Json json = Json::parse(bytes.constBegin(), bytes.constEnd());
        record = SessionRecord::fromJson(json);
    } catch (const Json::exception&) {
    } catch (const SessionDecodeException&) {
    }
    // The removal waits until after the try block because C++ allows no co_await inside a catch
    // handler.
    if (record) co_return record;
    // A damaged entry counts as signed out and goes at once, so it cannot fail every later start.
    auto removing = run(Step::remove, kSessionKey);
    co_await std::move(removing);
    co_return std::nullopt;
}

QCoro::Task<void> KeychainSessionStore::writeSession(SessionRecord session) {
    // Delete first: a keychain that then refuses the write leaves no session, never an older one.
    auto removing = run(Step::remove, kSessionKey);
    co_await std::move(removing);
    auto writing = run(Step::write, kSessionKey, session.toJsonText());
    co_await std::move(writing);
}

QCoro::Task<void> KeychainSessionStore::clearSession() {
    auto removing = run(Step::remove, kSessionKey);
    co_await std::move(removing);
}

QCoro::Task<QString> KeychainSessionStore::deviceId() {
    auto reading = run(Step::read, kDeviceIdKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored && isValidDeviceId(*stored)) co_return *stored;
    const QString fresh = data::newRandomHexId();
    auto removing = run(Step::remove, kDeviceIdKey);
    co_await std::move(removing);
    auto writing = run(Step::write, kDeviceIdKey, fresh);
    co_await std::move(writing);
    // Reached only after the write succeeded, so a caller never gets an id that was not stored.
    co_return fresh;
}

}  // namespace pebbla::sync
