/*
 * Drives the developer transport over real loopback sockets, with a client in the same process, to
 * pin down its replies, its limits on who may connect and its endpoint file. Each test gets a
 * fresh registry and transport: SetUp registers handlers that answer, refuse and throw, then
 * starts listening. Requests travel from the client through the transport to the registry and back
 * as JSON-RPC text, and runTask runs each coroutine to its end. The error log is the exception to
 * this isolation, being one instance for the whole process.
 */
#include "devhooks/dev_client.h"
#include "devhooks/dev_error_log.h"
#include "devhooks/dev_extensions.h"
#include "devhooks/dev_transport.h"
#include "platform/runtime/log.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <sys/stat.h>

#include <chrono>

namespace pebbla::devhooks {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// A harness with a few extensions of its own, listening on the loopback, and a client for it.
class TransportTest : public ::testing::Test {
  protected:
    // The order of registration is part of the fixture: the list test expects these three names
    // first and the errors hook last.
    void SetUp() override {
        // The keys go in out of alphabetical order on purpose, so that sorting anywhere on the way
        // out would show.
        registry.registerDev(QStringLiteral("ordered"), [](DevParams params) -> QCoro::Task<DevReply> {
            DevJson reply = DevJson::object();
            reply["zeta"] = 1;
            reply["alpha"] = textParam(params, QStringLiteral("text"), QStringLiteral("none")).toStdString();
            reply["mid"] = nullptr;
            co_return DevReply::json(std::move(reply));
        });
        registry.registerDev(QStringLiteral("refusing"), [](DevParams) -> QCoro::Task<DevReply> {
            co_return DevReply::refuse(QStringLiteral("não achado (0)"));
        });
        registry.registerDev(QStringLiteral("throwing"), [](DevParams) -> QCoro::Task<DevReply> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The exception is therefore raised inside the task, where a failing handler would
            // raise it, and not while the task is being created.
            throw std::runtime_error("secret text of the note");
            co_return DevReply::refuse({});
        });
        DevErrorLog::instance().installCollector();
        registerErrorsHook(registry);
        ASSERT_TRUE(transport.listen());
    }

    bool connect(DevClient& client, const QUrl& url) { return runTask(client.open(url, 5s)); }

    // Declared before transport, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the registry outlives the transport.
    DevExtensionRegistry registry;
    DevTransport transport{registry};
};

TEST_F(TransportTest, AnswersPingListAndExtensionsWithKeysInTheHandlersOrder) {
    DevClient client;
    ASSERT_TRUE(connect(client, QUrl(transport.url())));
    const auto ping = runTask(client.call(QStringLiteral("pebbla.ping")));
    EXPECT_EQ(ping["result"]["pong"], true);

    const auto list = runTask(client.call(QStringLiteral("pebbla.listExtensions")));
    // Names come in registration order, and the built-in pebbla.ping and pebbla.listExtensions are
    // not among them.
    const std::vector<std::string> expected{"ext.pebbla.dev.ordered", "ext.pebbla.dev.refusing",
                                            "ext.pebbla.dev.throwing", "ext.pebbla.dev.errors"};
    EXPECT_EQ(list["result"]["extensions"].get<std::vector<std::string>>(), expected);

    // The raw text keeps the handler's order (zeta before alpha), which a sorting encoder would lose.
    const auto raw = runTask(client.sendRaw(QStringLiteral(
        R"({"jsonrpc":"2.0","id":7,"method":"ext.pebbla.dev.ordered","params":{"text":"olá"}})")));
    EXPECT_EQ(raw["id"], 7);
    ASSERT_TRUE(raw.contains("result"));
    EXPECT_EQ(raw["result"]["alpha"], "olá");
    // Without params the handler falls back to its default, "none".
    const auto orderedRaw = runTask(client.call(QStringLiteral("ext.pebbla.dev.ordered")));
    EXPECT_EQ(orderedRaw["result"]["alpha"], "none");
}

TEST_F(TransportTest, ReplyTextListsKeysAsBuilt) {
    // Calls the registry directly, with no socket between, so the exact text can be compared.
    // Parsing the reply first could hide a change in key order. The id "a" comes back as a string,
    // and the null member is written out, not dropped.
    const std::optional<std::string> text =
        runTask(registry.handle(R"({"jsonrpc":"2.0","id":"a","method":"ext.pebbla.dev.ordered"})"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"jsonrpc":"2.0","id":"a","result":{"zeta":1,"alpha":"none","mid":null}})");
}

TEST_F(TransportTest, ErrorRepliesForRefusalsUnknownNamesAndMalformedRequests) {
    struct Case {
        const char* request;
        int code;
        const char* message;
    };
    // Params must be an object whose values are texts, so both the array and the number 3 are
    // invalid. The request with version "1.0" fails although its method exists, and a missing
    // method is an invalid request, not an unknown method.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ext.pebbla.dev.refusing"})", rpc::refused, "não achado (0)"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ext.pebbla.dev.nothing"})", rpc::methodNotFound,
         "Method not found"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ext.pebbla.dev.ordered","params":["a"]})", rpc::invalidParams,
         "Invalid params"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ext.pebbla.dev.ordered","params":{"text":3}})",
         rpc::invalidParams, "Invalid params"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ext.pebbla.dev.throwing"})", rpc::internalError,
         "Internal error"},
        {R"({"jsonrpc":"2.0","id":1})", rpc::invalidRequest, "Invalid Request"},
        {R"({"jsonrpc":"1.0","id":1,"method":"pebbla.ping"})", rpc::invalidRequest, "Invalid Request"},
        {R"({not json)", rpc::parseError, "Parse error"},
    };
    // One connection serves all the cases, so this also shows that an error reply, even to text
    // that does not parse, leaves it open for the next request.
    DevClient client;
    ASSERT_TRUE(connect(client, QUrl(transport.url())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const auto reply = runTask(client.sendRaw(QString::fromUtf8(c.request)));
        ASSERT_TRUE(reply.contains("error")) << reply.dump();
        EXPECT_EQ(reply["error"]["code"], c.code);
        EXPECT_EQ(reply["error"]["message"], c.message);
        EXPECT_FALSE(reply.contains("result"));
    }
    // A thrown error reports its kind only, never its message.
    const auto thrown = runTask(client.call(QStringLiteral("ext.pebbla.dev.throwing")));
    // The whole reply is searched, so the text may not turn up in any other member either.
    EXPECT_EQ(thrown.dump().find("secret"), std::string::npos);
}

TEST_F(TransportTest, RefusesAWebPageAndAWrongToken) {
    // A browser sends Origin: the handshake fails.
    DevClient page(QStringLiteral("http://example.com"));
    // The address carries the right token, so Origin is the only reason left for the refusal.
    EXPECT_FALSE(connect(page, QUrl(transport.url())));

    // A wrong token of the right length, and none at all: closed before any request is answered.
    QByteArray wrong = transport.tokenForTests();
    // Changing one character, to "b" if it was "a" and to "a" otherwise, gives a token that surely
    // differs and keeps its length.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const QUrl base(QStringLiteral("ws://127.0.0.1:") + QString::number(transport.port()));
    for (const QString& path : {QStringLiteral("/") + QString::fromLatin1(wrong), QStringLiteral("/")}) {
        SCOPED_TRACE(path.toStdString());
        DevClient client;
        QUrl url = base;
        url.setPath(path);
        // The open itself may succeed or fail. If it succeeds, the connection must then be closed
        // by the other side, and a ping on it must bring no result.
        const bool opened = connect(client, url);
        if (opened) {
            EXPECT_TRUE(runTask(client.waitClosed(5s)));
            // No answer is expected, so a short limit keeps the test from waiting long.
            const auto reply = runTask(client.call(QStringLiteral("pebbla.ping"), {}, 500ms));
            EXPECT_FALSE(reply.contains("result"));
        }
    }
    // The two token attempts must be counted. The bound is a minimum, so the test does not depend
    // on whether the page refused during the handshake counts as well.
    EXPECT_GE(transport.refusedConnections(), 2);
    EXPECT_EQ(transport.openConnections(), 0);
}

TEST_F(TransportTest, ListensOnTheLoopbackOnly) {
    DevExtensionRegistry other;
    for (const char* address : {"0.0.0.0", "192.168.1.20", "::"}) {
        DevTransport refused(other);
        EXPECT_FALSE(refused.listen(QHostAddress(QString::fromLatin1(address)))) << address;
    }
    struct Peer {
        const char* address;
        bool allowed;
    };
    // The peer check is called directly, because a test on one machine cannot connect from a
    // foreign address.
    for (const Peer& peer :
         {Peer{"127.0.0.1", true}, Peer{"::1", true}, Peer{"10.0.0.5", false}, Peer{"192.168.1.20", false}}) {
        EXPECT_EQ(DevTransport::peerAllowed(QHostAddress(QString::fromLatin1(peer.address))), peer.allowed)
            << peer.address;
    }
    // On ::1 the address it hands out is the one it listens on, and a client reaches it there.
    DevTransport six(registry);
    // A machine without IPv6 cannot listen on ::1, so this part is skipped there instead of
    // failing.
    if (six.listen(QHostAddress(QHostAddress::LocalHostIPv6))) {
        // An IPv6 address needs brackets in a URL, to keep its colons apart from the one before
        // the port.
        EXPECT_TRUE(six.url().startsWith(QStringLiteral("ws://[::1]:"))) << six.url().toStdString();
        DevClient client;
        EXPECT_TRUE(connect(client, QUrl(six.url())));
    }
}

TEST_F(TransportTest, EndsAConnectionWhoseMessageIsTooLarge) {
    DevClient client;
    ASSERT_TRUE(connect(client, QUrl(transport.url())));
    // A well-formed ping apart from its size. The filler alone is 16 characters over the limit, so
    // the message is too large whatever the text around it adds.
    const QString huge = QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"pebbla.ping","params":{"x":")") +
                         QString(DevTransport::kMaxMessageBytes + 16, QLatin1Char('x')) +
                         QStringLiteral("\"}}");
    const auto reply = runTask(client.sendRaw(huge, 5s));
    EXPECT_FALSE(reply.contains("result"));
    // The missing result alone could be a plain error reply; the connection itself must end as
    // well.
    EXPECT_TRUE(runTask(client.waitClosed(5s)));
}

TEST_F(TransportTest, WritesTheEndpointFilePrivatelyAndNeverLogsTheToken) {
    QStringList lines;
    // Gathers what is logged while the endpoint file is written. The sink refers to the local
    // list, so it is replaced by an empty one before the list is examined.
    runtime::setLogSink([&](const QString& line) { lines << line; });
    const QString path = test::TempXdg::current().root() + QStringLiteral("/dev/harness.json");
    ASSERT_TRUE(transport.writeEndpointFile(path));
    runtime::setLogSink({});

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask leaves only the permission bits: read and write for the owner, nothing for group or
    // others. The file holds the address with the token in it, so nobody else may read it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No partly written file may stay behind beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    const auto endpoint = readEndpointFile(path);
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->url, transport.url());
    EXPECT_GT(endpoint->pid, 0);
    EXPECT_FALSE(endpoint->startedAt.isEmpty());
    EXPECT_EQ(transport.tokenForTests().size(), 64);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(transport.tokenForTests())));

    DevClient client;
    // The client gets only the folder and finds the address through harness.json, so this covers
    // the path from the written file to a working connection.
    ASSERT_TRUE(runTask(client.openFolder(test::TempXdg::current().root() + QStringLiteral("/dev"), 5s)));
    EXPECT_EQ(runTask(client.call(QStringLiteral("pebbla.ping")))["result"]["pong"], true);
}

TEST_F(TransportTest, ErrorsReportsAQtWarningOnceWhenCleared) {
    // Drops what earlier tests in this process may have left in the shared log; otherwise the
    // count of 1 below would not hold.
    DevErrorLog::instance().take();
    DevClient client;
    ASSERT_TRUE(connect(client, QUrl(transport.url())));
    qWarning("QPainter::begin: raised on purpose");
    const auto first = runTask(client.call(QStringLiteral("ext.pebbla.dev.errors"),
                                           {{QStringLiteral("clear"), QStringLiteral("true")}}));
    ASSERT_TRUE(first.contains("result")) << first.dump();
    // The reply still counts the warning although the same call clears the log: entries are
    // reported first, then dropped.
    EXPECT_EQ(first["result"]["count"], 1);
    // The entry names the kind of message and leaves out its text.
    EXPECT_EQ(first["result"]["errors"][0], "QtWarningMsg");
    // Sent without clear, so the 0 can only come from the clearing done by the first call.
    const auto second = runTask(client.call(QStringLiteral("ext.pebbla.dev.errors")));
    EXPECT_EQ(second["result"]["count"], 0);
}

}  // namespace
}  // namespace pebbla::devhooks
