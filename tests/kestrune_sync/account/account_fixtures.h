#pragma once

// Shared pieces of the account tests: the in-process test server with its admin calls, an in-memory
// session store that a test can hold up, a raw TCP server that answers from a script, and a way to
// start a task and look at it while virtual time moves.

#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/session_store.h"
#include "kestrune_sync/account/sign_in.h"
#include "platform/runtime/shared_result.h"
#include "tests/support/fake_time.h"
#include "tests/sync_server/sync_test_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace pebbla::test::account {

using ServerJson = syncserver::Json;

// The test server in this process, on 127.0.0.1 and its own fake time.
struct ServerFixture {
    FakeTime serverTime;
    std::unique_ptr<syncserver::SyncTestServer> server;

    ServerFixture() {
        syncserver::SyncTestServerOptions options;
        options.clock = &serverTime;
        options.scheduler = &serverTime;
        server = std::make_unique<syncserver::SyncTestServer>(options);
        server->start();
    }

    QString url() const { return server->url().toString(); }

    // An admin call straight into the service (no network), answering the body.
    ServerJson admin(const std::string& method, const std::string& call, const ServerJson& body = nullptr) {
        syncserver::HttpRequest request;
        request.method = method;
        request.path = "/__test/" + call;
        request.target = request.path;
        request.version = "HTTP/1.1";
        request.headers["authorization"] = "Bearer " + server->adminToken();
        if (!body.is_null()) {
            request.headers["content-type"] = "application/json";
            request.body = body.dump();
        }
        const syncserver::ServiceReply reply = server->service().handle(request);
        EXPECT_LT(reply.response.status, 300) << call << ": " << reply.response.body;
        if (reply.response.body.empty()) return nullptr;
        return ServerJson::parse(reply.response.body, nullptr, false);
    }
    void inject(const ServerJson& injection) { admin("POST", "inject", injection); }
    int counter(const std::string& endpoint) {
        const ServerJson counters = admin("GET", "counters");
        return counters["counters"].value(endpoint, 0);
    }
};

// The session and device id in memory. A test can hold the next write or read until it releases it.
class MemoryStore final : public sync::SessionStore {
  public:
    std::optional<sync::SessionRecord> stored;
    QString storedDeviceId;
    int reads = 0;
    int writes = 0;
    int clears = 0;
    bool failWrites = false;
    bool failClears = false;

    void holdNextWrite() { holdWrite_ = true; }
    void holdNextRead() { holdRead_ = true; }
    bool holding() const { return !gates_.empty(); }
    void release() {
        if (gates_.empty()) return;
        runtime::SharedResult<void> gate = gates_.front();
        gates_.pop_front();
        gate.setValue();
    }

    QCoro::Task<std::optional<sync::SessionRecord>> readSession() override {
        ++reads;
        if (std::exchange(holdRead_, false)) {
            auto waiting = gate();
            co_await waiting;
        }
        // A copy made here: GCC 12 moves a member named in co_return.
        std::optional<sync::SessionRecord> copy = stored;
        co_return copy;
    }
    QCoro::Task<void> writeSession(sync::SessionRecord session) override {
        ++writes;
        if (std::exchange(holdWrite_, false)) {
            auto waiting = gate();
            co_await waiting;
        }
        if (failWrites) throw sync::KeychainException(QStringLiteral("refused"), false);
        stored = std::move(session);
    }
    QCoro::Task<void> clearSession() override {
        ++clears;
        if (failClears) throw sync::KeychainException(QStringLiteral("refused"), false);
        stored.reset();
        co_return;
    }
    QCoro::Task<QString> deviceId() override {
        if (storedDeviceId.isEmpty()) storedDeviceId = QStringLiteral("0123456789abcdef0123456789abcdef");
        QString copy = storedDeviceId;
        co_return copy;
    }

  private:
    QCoro::Task<void> gate() {
        runtime::SharedResult<void> gate;
        gates_.push_back(gate);
        co_await gate.wait();
    }
    bool holdWrite_ = false;
    bool holdRead_ = false;
    std::deque<runtime::SharedResult<void>> gates_;
};

// A task started from a test body and left running; the test looks at it between steps.
template <typename T>
struct Started {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;

    template <typename E>
    bool failedWith() const {
        if (!error) return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

namespace detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Started<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value.emplace(true);
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
}  // namespace detail

template <typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Started<T>>();
    // The driver runs on by itself; `out` keeps what it finds.
    detail::drive<T>(std::move(task), out);
    return out;
}

// Runs the real event loop until `ready` or 10 s.
inline bool waitFor(const std::function<bool()>& ready) {
    return QTest::qWaitFor(ready, 10000);
}

// A raw HTTP server on 127.0.0.1 that reads one request head per connection and then runs `script`
// with the socket (write an answer, write half of one, or nothing at all).
class ScriptedServer {
  public:
    using Script = std::function<void(QTcpSocket&)>;
    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    if (buffer->contains("\r\n\r\n")) return;
                    *buffer += socket->readAll();
                    if (buffer->contains("\r\n\r\n")) {
                        lastRequest = *buffer;
                        ++requests;
                        script_(*socket);
                    }
                });
            }
        });
    }
    QString url(const QString& scheme = QStringLiteral("http")) const {
        return scheme + QStringLiteral("://127.0.0.1:") + QString::number(server_.serverPort());
    }
    int connections = 0;
    int requests = 0;
    QByteArray lastRequest;

  private:
    QTcpServer server_;
    Script script_;
};

// The account service over the server at `baseUrl` on the fake time, its session in `store`.
inline std::shared_ptr<sync::AccountService> accountOver(
    const QString& baseUrl, FakeTime& time, std::shared_ptr<sync::SessionStore> store,
    std::shared_ptr<sync::SignInProvider> google, std::shared_ptr<sync::ProfilePhotoCache> photos,
    sync::DeviceDescriptor device = sync::DeviceDescriptor::forThisDevice(QStringLiteral("Test Laptop"),
                                                                          {})) {
    sync::ApiClientConfig api;
    api.baseUrl = baseUrl;
    sync::AccountService::Inputs inputs;
    inputs.api = std::make_shared<sync::AccountApiClient>(std::move(api), time);
    inputs.store = std::move(store);
    inputs.device = std::move(device);
    inputs.google = std::move(google);
    inputs.photos = std::move(photos);
    inputs.clock = &time;
    inputs.scheduler = &time;
    return std::make_shared<sync::AccountService>(std::move(inputs));
}

// A provider that answers what the test set, and counts.
class FakeProvider final : public sync::SignInProvider {
  public:
    sync::ProviderSignInResult next = sync::ProviderSignInResult::failed(sync::SignInFailure::failed);
    int signIns = 0;
    int signOuts = 0;
    QCoro::Task<sync::ProviderSignInResult> signIn() override {
        ++signIns;
        co_return next;
    }
    // A provider whose sign-out never finishes until the test releases it.
    bool hangSignOut = false;
    runtime::SharedResult<void> signOutGate;
    QCoro::Task<void> signOut() override {
        ++signOuts;
        if (!hangSignOut) co_return;
        auto waiting = signOutGate.wait();
        co_await waiting;
    }
    bool isConfigured() const override { return true; }
    // A credential carrying an ID token the test server accepts for `sub`, and the provider's photo.
    void signInAs(ServerFixture& server, const std::string& sub, const std::string& email,
                  std::optional<QString> photo = {}) {
        const ServerJson token =
            server.admin("POST", "id_token", {{"sub", sub}, {"email", email}, {"name", sub}});
        next = sync::ProviderSignInResult::success(sync::SignInCredential{
            QStringLiteral("google"), QString::fromStdString(token["id_token"].get<std::string>()),
            std::move(photo)});
    }
};

// The account service over the in-process test server on fake time, its session in memory and Google
// answered by the test. The owner builds `account` (accountOver) with the photo cache it needs.
struct ServedAccount {
    ServerFixture server;
    FakeTime time;
    QTemporaryDir support;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeProvider> google = std::make_shared<FakeProvider>();
    std::shared_ptr<sync::AccountService> account;

    sync::AccountUser signIn(const std::string& sub = "alice",
                             const std::string& email = "alice@example.test",
                             std::optional<QString> photo = {}) {
        google->signInAs(server, sub, email, std::move(photo));
        const sync::SignInResult result = runTask(account->signIn(QStringLiteral("google")));
        EXPECT_EQ(result.status, sync::SignInStatus::ok) << result.message.value_or(QString()).toStdString();
        return result.user.value_or(sync::AccountUser{});
    }
};

// One HTTP exchange over a raw socket, as a browser would make it: the whole answer up to the server's
// close.
struct RawAnswer {
    int status = 0;  // 0: no answer (the connection was cut)
    QByteArray head;
    QByteArray body;
    bool closedByServer = false;

    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith(name.toLower() + ':'))
                return trimmed.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

inline RawAnswer rawRequest(quint16 port, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    RawAnswer answer;
    // Connected, or refused (nobody listens any more).
    waitFor([&] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (socket.state() != QAbstractSocket::ConnectedState) return answer;
    socket.write(bytes);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    received += socket.readAll();
    answer.closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    answer.head = received.left(end);
    answer.body = received.mid(end + 4);
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2) answer.status = statusLine[1].toInt();
    return answer;
}

inline RawAnswer rawGet(quint16 port, const QByteArray& target) {
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                "\r\nConnection: close\r\n\r\n");
}

}  // namespace pebbla::test::account
