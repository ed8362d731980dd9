/*
 * Holds the signed-in session in memory and in the store, and supplies its access token to the
 * server calls. signIn trades a provider's credential for a session, and restore loads the stored
 * one; until one of them has set current_, accessToken throws SyncSignedOutException. Account and
 * sync requests go through authorizedCall, which takes its token from accessToken and, near expiry
 * or after an expired-token answer, from the one refresh that refreshShared lets callers join. A
 * refused session ends in clearLocalSession. Each co_await lets other work run on the same event
 * loop, so code that resumes checks current_ and generation_ again before it changes the session.
 */
#include "kestrune_sync/account/account_service.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <QUrl>

namespace pebbla::sync {

namespace {

// Compared with the message of a 401: this one value leads to a refresh and a retry, any other
// ends the session.
const QString kTokenExpired = QStringLiteral("token_expired");

// A missing key and a value of another type, null included, fail alike; the exception carries the
// key's name.
QString requiredString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) throw SyncFormatException(QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

// Null is allowed but absence is not: {"email": null} gives no value, while {} throws.
std::optional<QString> nullableString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value && value->is_null()) return std::nullopt;
    if (!value || !value->is_string()) throw SyncFormatException(QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

qint64 requiredInteger(const Json& object, const char* key) {
    const Json* value = member(object, key);
    const std::optional<qint64> number = value ? jsonInteger(*value) : std::nullopt;
    if (!number) throw SyncFormatException(QString::fromLatin1(key));
    return *number;
}

// Text that is present but does not parse as a time throws under the same key as a missing one.
UtcMicros requiredTime(const Json& object, const char* key) {
    const std::optional<UtcMicros> time = parseIsoTime(requiredString(object, key));
    if (!time) throw SyncFormatException(QString::fromLatin1(key));
    return *time;
}

// The id must be a string; display_name and email may be null, but their keys must be there.
AccountUser userOf(const Json& answer) {
    const Json* user = member(answer, "user");
    if (!user || !user->is_object()) throw SyncFormatException(QStringLiteral("user"));
    return AccountUser{requiredString(*user, "id"), nullableString(*user, "display_name"),
                       nullableString(*user, "email")};
}

// Far-off expiries stay in range: the server's seconds are added to a microsecond clock.
UtcMicros expiryAfter(const runtime::Clock& clock, qint64 seconds) {
    // 100 years are 3,153,600,000 s, about 3.2e15 microseconds, far inside the 64-bit range of
    // about 9.2e18. An expires_in of 3600 passes unchanged; a negative one gives an expiry in the
    // past, so the next accessToken refreshes.
    constexpr qint64 kCeiling = 100LL * 365 * 24 * 3600;
    const qint64 bounded = std::clamp<qint64>(seconds, -kCeiling, kCeiling);
    return fromUnixMillis(clock.nowMs()) + std::chrono::seconds(bounded);
}

// Only 401 speaks about the session. Other statuses, such as 403 or 500, travel on to the caller
// and leave it in place.
bool isSessionRefusal(const SyncApiException& error) {
    return error.status() == 401;
}

}  // namespace

AccountDevice AccountDevice::fromJson(const Json& json) {
    if (!json.is_object()) throw SyncFormatException(QStringLiteral("device"));
    AccountDevice device;
    device.id = requiredString(json, "id");
    device.appId = requiredString(json, "app_id");
    device.platform = requiredString(json, "platform");
    device.name = requiredString(json, "name");
    // app_version and created_at are checked but not kept: a device entry without them, or with an
    // unreadable creation time, is rejected all the same.
    requiredString(json, "app_version");
    requiredTime(json, "created_at");
    device.lastSeenAt = requiredTime(json, "last_seen_at");
    const Json* current = member(json, "current");
    // Must be a real JSON boolean; 0 or 1 throws.
    if (!current || !current->is_boolean()) throw SyncFormatException(QStringLiteral("current"));
    device.current = current->get<bool>();
    return device;
}

// clock_ and scheduler_ are references, so a clock or scheduler passed in must live as long as the
// service.
AccountService::AccountService(Inputs inputs)
    : api_(std::move(inputs.api)),
      store_(std::move(inputs.store)),
      device_(std::move(inputs.device)),
      google_(std::move(inputs.google)),
      apple_(std::move(inputs.apple)),
      photos_(std::move(inputs.photos)),
      clock_(inputs.clock ? *inputs.clock : runtime::systemClock()),
      scheduler_(inputs.scheduler ? *inputs.scheduler : runtime::systemScheduler()) {}

std::optional<AccountUser> AccountService::currentUser() const {
    if (!current_) return std::nullopt;
    return current_->user;
}

data::Subscription AccountService::onUserChanged(
    std::function<void(const std::optional<AccountUser>&)> listener) {
    return users_->subscribe(std::move(listener));
}

data::Subscription AccountService::onProfileChanged(
    std::function<void(const std::optional<AccountProfile>&)> listener) {
    return profiles_->subscribe(std::move(listener));
}

// Sends the state as it is now to both streams, so callers change current_ first. A token refresh
// does not come through here, since neither stream carries tokens.
void AccountService::publish() {
    if (current_) {
        users_->notify(current_->user);
        profiles_->notify(AccountProfile::of(*current_));
    } else {
        users_->notify(std::nullopt);
        profiles_->notify(std::nullopt);
    }
}

QCoro::Task<void> AccountService::restore() {
    if (restored_) co_return;
    // A second caller during the read waits for the first one's result instead of reading the
    // store again.
    if (restoring_) {
        auto waiting = restoring_->wait();
        co_await waiting;
        co_return;
    }
    runtime::SharedResult<void> done;
    restoring_ = done;
    std::exception_ptr failure;
    try {
        auto reading = store_->readSession();
        std::optional<SessionRecord> stored = co_await std::move(reading);
        // A sign-in that finished meanwhile is newer than what was stored before it.
        if (!restored_) {
            // Set only after a successful read, even one that found no session; a failed read
            // leaves it false, which is what lets a later call try again.
            restored_ = true;
            current_ = std::move(stored);
            ++generation_;
            if (current_) publish();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Emptied before the result is completed, so a waiter that resumes and calls restore again
    // does not join a finished read.
    restoring_.reset();
    if (failure) {
        done.setError(failure);
        std::rethrow_exception(failure);
    }
    done.setValue();
}

QCoro::Task<QString> AccountService::deviceId() {
    auto reading = store_->deviceId();
    co_return co_await std::move(reading);
}

// Runs in order: provider credential, device id, exchange with the server, store, memory,
// listeners. A provider's reported failure and the server's network or API errors come back as a
// status; a malformed answer or a failing store throws.
QCoro::Task<SignInResult> AccountService::signIn(QString providerName) {
    // This version may have no server at all: then nothing is offered, whatever the provider says.
    if (!api_->isConfigured()) co_return SignInResult{SignInStatus::notConfigured, {}, {}};
    const std::shared_ptr<SignInProvider> provider = providerName == QLatin1String("google")  ? google_
                                                     : providerName == QLatin1String("apple") ? apple_
                                                                                              : nullptr;
    if (!provider) co_return SignInResult{SignInStatus::notConfigured, {}, {}};

    auto signing = provider->signIn();
    const ProviderSignInResult obtained = co_await std::move(signing);
    // No credential means no sign-in; a result that names no failure either counts as failed.
    if (!obtained.credential) {
        switch (obtained.failure.value_or(SignInFailure::failed)) {
            case SignInFailure::canceled:
                co_return SignInResult{SignInStatus::canceled, {}, {}};
            case SignInFailure::notConfigured:
                co_return SignInResult{SignInStatus::notConfigured, {}, {}};
            case SignInFailure::failed:
                break;
        }
        co_return SignInResult{SignInStatus::failed, {}, {}};
    }
    const SignInCredential credential = *obtained.credential;

    auto readingId = store_->deviceId();
    const QString id = co_await std::move(readingId);
    Json body = Json::object();
    body["id_token"] = toJsonText(credential.idToken);
    body["device"] = device_.toJson(id);

    ApiResponse answer;
    try {
        auto exchanging =
            api_->request("POST", QStringLiteral("/v1/auth/google"), ApiRequestOptions{{}, body, {}, {}});
        answer = co_await std::move(exchanging);
    } catch (const SyncNetworkException& error) {
        co_return SignInResult{SignInStatus::offline, {}, error.reason()};
    } catch (const SyncApiException& error) {
        // Both parts must match: a 503 whose message ends in "_not_configured" means the server
        // lacks this sign-in, while a 503 with another message is an ordinary failure.
        const bool notConfigured =
            error.status() == 503 && error.message().endsWith(QLatin1String("_not_configured"));
        co_return SignInResult{
            notConfigured ? SignInStatus::notConfigured : SignInStatus::failed, {}, error.message()};
    }

    // The whole record is built before anything is changed, so a missing or mistyped field throws
    // while the previous session is still in place.
    SessionRecord session;
    session.accessToken = requiredString(answer.body, "access_token");
    session.refreshToken = requiredString(answer.body, "refresh_token");
    session.accessExpiresAt = expiryAfter(clock_, requiredInteger(answer.body, "expires_in"));
    session.user = userOf(answer.body);
    session.provider = QStringLiteral("google");
    session = session.withResolvedPhoto(credential.photoUrl);
    // Signing in shows the photo again, even if the same user had hidden it before.
    session.photoHidden = false;

    // Another user's photo must not stay in the cache; the same user signing in again keeps it.
    if (current_ && current_->user.id != session.user.id && photos_)
        runtime::runGuarded(runtime::area::conta, u"falha ao limpar a foto", [&] { photos_->clear(); });

    // The session becomes current inside its own link of the chain, so no refresh queued behind it can
    // slip an older write in between.
    auto writing = runSerially([this, session]() -> QCoro::Task<void> {
        auto storing = store_->writeSession(session);
        co_await std::move(storing);
        // Memory follows the store: if the write throws, current_, generation_ and restored_ stay
        // as they were and nothing is published.
        current_ = session;
        ++generation_;
        restored_ = true;
    });
    co_await std::move(writing);
    publish();
    co_return SignInResult{SignInStatus::ok, session.user, {}};
}

// Memory and the profile listeners change at once, and the store write follows in the chain. The
// user stream stays silent because the user did not change.
QCoro::Task<void> AccountService::setPhotoHidden(bool hidden) {
    if (!current_ || current_->photoHidden == hidden) co_return;
    current_ = current_->withPhotoHidden(hidden);
    profiles_->notify(AccountProfile::of(*current_));
    const QString userId = current_->user.id;
    auto writing = runSerially([this, userId]() -> QCoro::Task<void> {
        // While this waited its turn the user may have signed out or been replaced; writing then
        // would store a session that was dropped. *current_ is read here rather than captured
        // earlier, so tokens renewed meanwhile are the ones written.
        if (!current_ || current_->user.id != userId) co_return;
        auto storing = store_->writeSession(*current_);
        co_await std::move(storing);
    });
    co_await std::move(writing);
}

QCoro::Task<void> AccountService::restorePhoto() {
    co_return;
}

QCoro::Task<void> AccountService::signOutProviders() {
    // Shared by the timer and both provider tasks, because a slow provider can outlast this
    // method's wait and still count down afterwards.
    struct Progress {
        runtime::SharedResult<void> done;
        // One for each entry of the loop below, empty ones included; the two must change together
        // or the wait runs to its limit or ends early.
        int left = 2;
    };
    auto progress = std::make_shared<Progress>();
    runtime::TimerHandle limit =
        scheduler_.singleShot(kProviderSignOutLimit, [progress] { progress->done.setValue(); });
    for (const auto& provider : {google_, apple_}) {
        if (!provider) {
            if (--progress->left == 0) progress->done.setValue();
            continue;
        }
        // The provider and progress are parameters, not captures: a coroutine copies its
        // parameters into its own frame, while captures live in the lambda object, which is gone
        // at the end of this loop pass.
        auto one = [](std::shared_ptr<SignInProvider> provider,
                      std::shared_ptr<Progress> progress) -> QCoro::Task<void> {
            try {
                auto leaving = provider->signOut();
                co_await std::move(leaving);
            } catch (...) {
                // A provider that cannot sign out does not keep the account.
            }
            if (--progress->left == 0) progress->done.setValue();
        };
        runtime::startDetached(runtime::area::conta, u"falha ao sair do provedor", one(provider, progress));
    }
    auto waiting = progress->done.wait();
    co_await waiting;
    limit.cancel();
}

// ---- tokens ---------------------------------------------------------------------------------------------

QCoro::Task<QString> AccountService::accessToken(bool force) {
    if (!current_) throw SyncSignedOutException();
    const auto left = current_->accessExpiresAt - fromUnixMillis(clock_.nowMs());
    // With 61 s left the current token is returned at once; with exactly 60 s, or with force, the
    // caller waits for a refresh.
    if (force || left <= kRefreshMargin) {
        auto refreshing = refreshShared();
        co_return co_await std::move(refreshing);
    }
    co_return QString(current_->accessToken);
}

QCoro::Task<QString> AccountService::refreshShared() {
    // A refresh still running for a user who has signed out since renews nothing for the one signed in
    // now: that one gets a refresh of its own.
    const QString user = current_ ? current_->user.id : QString();
    if (!pendingRefresh_ || pendingRefreshUser_ != user) {
        runtime::SharedResult<QString> result;
        pendingRefresh_ = result;
        pendingRefreshUser_ = user;
        // Numbers each refresh, so one that ends late can tell whether it is still the pending
        // one.
        const quint64 id = ++pendingRefreshId_;
        runtime::startDetached(runtime::area::conta, u"falha ao renovar a sessão", runRefresh(result, id));
    }
    // A copy of its own, because runRefresh empties pendingRefresh_ when it ends, while callers
    // are still waiting on the result.
    const runtime::SharedResult<QString> result = *pendingRefresh_;
    auto waiting = result.wait();
    co_return co_await waiting;
}

QCoro::Task<void> AccountService::runRefresh(runtime::SharedResult<QString> result, quint64 id) {
    // The service outlives the refresh it started.
    const std::shared_ptr<AccountService> keep = weak_from_this().lock();
    // Success and failure both go into the shared result, so each waiting caller gets the same
    // token or the same exception.
    std::exception_ptr failure;
    QString token;
    try {
        auto refreshing = refresh();
        token = co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    // If user A's refresh has id 1 and user B's started since with id 2, the end of A's must leave
    // B's pending, or the next caller would start a second refresh for B.
    if (pendingRefreshId_ == id) pendingRefresh_.reset();
    if (failure)
        result.setError(failure);
    else
        result.setValue(token);
}

QString AccountService::tokenOfChangedSession(const SessionRecord& old) const {
    // The session this refresh began with is gone. The same user signed in again has a token of its own;
    // anyone else's is not handed to a call made for the old one.
    if (current_ && current_->user.id == old.user.id) return current_->accessToken;
    throw SyncSignedOutException();
}

// Looks first for newer tokens in the store, then asks the server, then stores the answer and only
// afterwards adopts it. After each wait it checks that the session it began with is still the
// current one.
QCoro::Task<QString> AccountService::refresh() {
    if (!current_) throw SyncSignedOutException();
    SessionRecord old = *current_;
    quint64 generation = generation_;
    // Reads generation and old by reference: once the stored record is adopted below and both are
    // updated, the same check guards the adopted session.
    auto still = [&] {
        return generation_ == generation && current_ && current_->refreshToken == old.refreshToken;
    };

    auto reading = store_->readSession();
    const std::optional<SessionRecord> stored = co_await std::move(reading);
    if (!still()) co_return tokenOfChangedSession(old);

    // Another writer refreshed already: its refresh token is the live one, ours may be spent.
    if (stored && stored->user.id == old.user.id && stored->refreshToken != old.refreshToken) {
        // Both flags are taken before the merge replaces current_. If they differ, the merged
        // record is written back, so store and memory agree again.
        const bool storedHidden = stored->photoHidden;
        const bool currentHidden = current_->photoHidden;
        current_ = mergeWithCurrent(current_, *stored);
        generation = ++generation_;
        old = *current_;
        if (storedHidden != currentHidden) {
            const SessionRecord merged = *current_;
            auto writing = runSerially([this, merged]() -> QCoro::Task<void> {
                // A change of the session while this was queued makes the merged record outdated,
                // so it is not written.
                if (current_ != merged) co_return;
                auto storing = store_->writeSession(merged);
                co_await std::move(storing);
            });
            co_await std::move(writing);
            if (!still()) co_return tokenOfChangedSession(old);
        }
        // An adopted token with more than 60 s left saves the server call, also for a forced
        // refresh. Otherwise the request below goes out with the adopted refresh token, now in
        // old.
        if (current_->accessExpiresAt - fromUnixMillis(clock_.nowMs()) > kRefreshMargin)
            co_return QString(current_->accessToken);
    }

    Json body = Json::object();
    body["refresh_token"] = toJsonText(old.refreshToken);
    // Carries the refusal out of the catch block, since C++ does not allow co_await inside a
    // handler.
    std::optional<SyncApiException> refused;
    ApiResponse answer;
    try {
        auto posting =
            api_->request("POST", QStringLiteral("/v1/auth/refresh"), ApiRequestOptions{{}, body, {}, {}});
        answer = co_await std::move(posting);
    } catch (const SyncApiException& error) {
        if (!isSessionRefusal(error)) throw;
        refused = error;
    }
    if (refused) {
        // The refusal concerns the token that was sent. If the session changed during the request,
        // the newer one must not be cleared for it.
        if (!still()) co_return tokenOfChangedSession(old);
        auto losing = sessionLost(refused->message());
        co_await std::move(losing);
        throw SyncSessionLostException(refused->message());
    }

    // All three fields are read before anything is written, so a malformed answer throws and keeps
    // the session as it was.
    const QString access = requiredString(answer.body, "access_token");
    const QString refreshToken = requiredString(answer.body, "refresh_token");
    const UtcMicros expiresAt = expiryAfter(clock_, requiredInteger(answer.body, "expires_in"));
    const SessionRecord fresh = mergeWithCurrent(current_, old.withTokens(access, expiresAt, refreshToken));

    bool adopted = false;
    // Capturing by reference works because this coroutine waits for the operation before its
    // locals go away.
    auto writing = runSerially([&]() -> QCoro::Task<void> {
        // A sign-in or a clear may have changed the session before this operation got its turn;
        // its tokens are then dropped unwritten.
        if (!still()) co_return;
        auto storing = store_->writeSession(fresh);
        co_await std::move(storing);
        // Cleared or replaced while the keychain wrote: the clear or the newer write is queued behind us.
        if (!still()) co_return;
        // Merged once more because setPhotoHidden can replace current_ during the write without
        // making still() false. generation_ is not raised: new tokens continue the same session.
        current_ = mergeWithCurrent(current_, fresh);
        adopted = true;
    });
    co_await std::move(writing);
    if (!adopted) co_return tokenOfChangedSession(old);
    co_return QString(current_->accessToken);
}

QCoro::Task<ApiResponse> AccountService::authorized(Call call) {
    auto calling = authorizedCall(std::move(call), false);
    co_return co_await std::move(calling);
}

QCoro::Task<ApiResponse> AccountService::authorizedSync(Call call) {
    auto calling = authorizedCall(std::move(call), true);
    co_return co_await std::move(calling);
}

QCoro::Task<ApiResponse> AccountService::authorizedCall(Call call, bool syncVariant) {
    auto first = accessToken(false);
    QString token = co_await std::move(first);
    // Read after the token arrived, because getting it may have adopted a stored session and
    // raised generation_. The number then belongs to the session whose token is sent.
    quint64 generation = generation_;
    std::optional<SyncApiException> refused;
    try {
        auto attempt = call(token);
        co_return co_await std::move(attempt);
    } catch (const SyncApiException& error) {
        if (!isSessionRefusal(error)) throw;
        refused = error;
    }
    if (refused->message() != kTokenExpired) {
        auto losing = sessionLostSince(refused->message(), generation);
        co_await std::move(losing);
        throw SyncSessionLostException(refused->message());
    }
    // Forced because the server has called the token expired, even if the local clock still gives
    // it time.
    auto forced = accessToken(true);
    token = co_await std::move(forced);
    generation = generation_;
    // The account variant hands any error of the retry to its caller, a second 401 included, and
    // the session stays.
    if (!syncVariant) {
        auto retry = call(token);
        co_return co_await std::move(retry);
    }
    refused.reset();
    try {
        auto retry = call(token);
        co_return co_await std::move(retry);
    } catch (const SyncApiException& error) {
        if (!isSessionRefusal(error)) throw;
        refused = error;
    }
    // In the sync variant any second 401 ends the session, "token_expired" too, so a call is made
    // at most twice.
    auto losing = sessionLostSince(refused->message(), generation);
    co_await std::move(losing);
    throw SyncSessionLostException(refused->message());
}

QCoro::Task<void> AccountService::sessionLost(QString reason) {
    Q_UNUSED(reason);
    // Nothing to do when the session is already gone, so several calls refused together do not
    // clear the store and notify once each.
    if (!current_) co_return;
    auto clearing = clearLocalSession();
    co_await std::move(clearing);
}

QCoro::Task<void> AccountService::sessionLostSince(QString reason, quint64 generation) {
    // A refusal of a call made with an earlier session says nothing about the one signed in since.
    if (generation != generation_) co_return;
    auto losing = sessionLost(std::move(reason));
    co_await std::move(losing);
}

QCoro::Task<void> AccountService::clearLocalSession() {
    // Memory goes first, before the first wait: from here on accessToken throws, and a refresh
    // under way sees the raised generation_ and drops its tokens, even while the store's delete is
    // still queued. If someone signs in before the delete ends, "none" is not published over the
    // new session.
    current_.reset();
    ++generation_;
    // The store's error is held back until the photo cache is emptied and the listeners are told,
    // then thrown.
    std::exception_ptr failure;
    try {
        auto clearing = runSerially([this]() -> QCoro::Task<void> {
            auto removing = store_->clearSession();
            co_await std::move(removing);
        });
        co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (photos_)
        runtime::runGuarded(runtime::area::conta, u"falha ao limpar a foto", [&] { photos_->clear(); });
    // The app never goes on showing a session it has dropped, even when the keychain kept it.
    if (!current_) publish();
    if (failure) std::rethrow_exception(failure);
}

// The operations passed in here never call runSerially themselves; on a one-at-a-time chain the
// inner one would wait for the outer to end, and the outer for the inner.
QCoro::Task<void> AccountService::runSerially(std::function<QCoro::Task<void>()> operation) {
    auto running = chain_.run(std::move(operation));
    co_await std::move(running);
}

// ---- leaving the account and its devices ----------------------------------------------------------------

QCoro::Task<void> AccountService::logout() {
    if (!current_) co_return;
    // The providers sign out while the server is being told, and the result is awaited last, so
    // their limit of 2 s overlaps with the request instead of adding to it.
    runtime::SharedResult<void> providersDone;
    auto leaveProviders = [](AccountService* self, runtime::SharedResult<void> done) -> QCoro::Task<void> {
        auto leaving = self->signOutProviders();
        co_await std::move(leaving);
        done.setValue();
    };
    runtime::startDetached(runtime::area::conta, u"falha ao sair dos provedores",
                           leaveProviders(this, providersDone));
    try {
        // Comes before the local clear because the request needs a token; one close to expiry is
        // refreshed first.
        auto getting = accessToken(false);
        const QString token = co_await std::move(getting);
        // Sent directly rather than through authorized: a 401 needs no refresh and retry when the
        // session is cleared next anyway.
        auto posting =
            api_->request("POST", QStringLiteral("/v1/auth/logout"), ApiRequestOptions{{}, {}, token, {}});
        co_await std::move(posting);
    } catch (const SyncSessionLostException&) {
    } catch (const SyncNetworkException&) {
    } catch (const SyncApiException&) {
        // The server forgets the session by itself; a failed logout never keeps the user signed in here.
    }
    auto clearing = clearLocalSession();
    co_await std::move(clearing);
    auto waiting = providersDone.wait();
    co_await waiting;
}

QCoro::Task<QString> AccountService::deleteAccount(QString confirm) {
    if (!current_) throw SyncSignedOutException();
    Json body = Json::object();
    body["confirm"] = toJsonText(confirm);
    // body is captured by value and the token comes in as a parameter, because authorized may call
    // this a second time with a refreshed token.
    auto deleting = authorized([this, body](QString token) {
        return api_->request("DELETE", QStringLiteral("/v1/me"), ApiRequestOptions{{}, body, token, {}});
    });
    const ApiResponse answer = co_await std::move(deleting);
    const QString jobId = requiredString(answer.body, "job_id");
    // Providers and the local session are left only after the server accepted the deletion; when
    // the request fails, the exception skips both steps.
    auto leaving = signOutProviders();
    co_await std::move(leaving);
    auto clearing = clearLocalSession();
    co_await std::move(clearing);
    co_return jobId;
}

QCoro::Task<std::vector<AccountDevice>> AccountService::listDevices() {
    auto listing = authorized([this](QString token) {
        return api_->request("GET", QStringLiteral("/v1/me/devices"), ApiRequestOptions{{}, {}, token, {}});
    });
    const ApiResponse answer = co_await std::move(listing);
    const Json* devices = member(answer.body, "devices");
    if (!devices || !devices->is_array()) throw SyncFormatException(QStringLiteral("devices"));
    std::vector<AccountDevice> out;
    out.reserve(devices->size());
    // One malformed entry throws and fails the whole list; no partial list is returned.
    for (const Json& item : *devices) out.push_back(AccountDevice::fromJson(item));
    co_return out;
}

QCoro::Task<void> AccountService::revokeDevice(QString deviceId) {
    // One path segment, whatever the id holds.
    const QString path =
        QStringLiteral("/v1/me/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId));
    auto revoking = authorized([this, path](QString token) {
        return api_->request("DELETE", path, ApiRequestOptions{{}, {}, token, {}});
    });
    co_await std::move(revoking);
}

QCoro::Task<ApiResponse> AccountService::syncRequest(QByteArray method, QString path,
                                                     ApiRequestOptions options) {
    // Holds its own shared pointer to the API client and copies of the arguments, so the lambda
    // does not depend on this method's parameters.
    auto calling = authorizedSync([api = api_, method, path, options](QString token) {
        // Each attempt fills its token into a fresh copy, leaving the captured options unchanged
        // for a retry.
        ApiRequestOptions withToken = options;
        withToken.token = std::move(token);
        return api->request(method, path, std::move(withToken));
    });
    co_return co_await std::move(calling);
}

}  // namespace pebbla::sync
