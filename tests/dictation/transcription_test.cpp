/*
 * Runs the transcription client, the service on top of it and a whole dictation session against a
 * local fake speech-to-text server, then checks provider choice, client building and the override
 * of the base address. The network tests share one fixture holding the server, the HTTP manager
 * and a recording on disk. A test queues the server's answer first, then either runs the task to
 * its end or starts it in the background. In the second case it waits until the server has seen
 * the request before it advances the fake clock or fires the stop signal. Failures come back as
 * exceptions, and the tests compare their kind.
 */
#include "dictation/dictation_recorder.h"
#include "dictation/dictation_session.h"
#include "dictation/transcription_client.h"
#include "dictation/transcription_service.h"
#include "platform/runtime/boundary.h"
#include "tests/dictation/dictation_fixture.h"
#include "tests/support/fake_stt_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using dictation::AiClientErrorKind;
using dictation::AiProvider;

class TranscriptionTest : public DictationTest {
  protected:
    FakeSttServer server;
    QTemporaryDir dir;
    QNetworkAccessManager http;
    QString recording;
    QByteArray audio;

    void SetUp() override {
        DictationTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pebbla_dictation")));
        // The name is fixed because the request test expects exactly this file name in the
        // multipart body.
        recording = dir.path() + QStringLiteral("/pebbla_dictation/stt_1780315200000.m4a");
        // 251 is prime, so the pattern runs through every value from 0 to 250 before it repeats:
        // 0, 7, 14 and so on, with i = 36 giving 252 % 251 = 1. Zero bytes, line breaks and bytes
        // above 127 are all in it, so any handling of the file as text would show up in the
        // comparison.
        for (int i = 0; i < 70000; ++i) audio.append(static_cast<char>(i * 7 % 251));
        writeFile(recording, audio);
    }

    // Skips the resolver, the preferences and the vault: key and model come straight from the
    // arguments, so a test of the client alone needs no provider set up.
    dictation::TranscriptionClient client(QString key = QStringLiteral("sk-test"),
                                          QString model = QStringLiteral("whisper-1")) {
        return dictation::TranscriptionClient(http, time, server.apiBase(), key, model);
    }

    // The failure kind of a transcription, or none when it answered (the answer goes to `text`).
    std::optional<AiClientErrorKind> outcome(QCoro::Task<QString> task, QString* text = nullptr) {
        // Only the client's own exception becomes a kind. Any other type leaves this method and
        // fails the test instead of passing for an expected failure.
        try {
            const QString answer = runTask(std::move(task));
            // Written on success only, so after a failure the caller's text still holds what it
            // held before.
            if (text) *text = answer;
            return std::nullopt;
        } catch (const dictation::AiClientException& error) {
            return error.kind();
        }
    }

    // Starts a transcription in the background; `finished` and `kind` tell how it ended.
    struct Running {
        // Set last, after `text` or `kind`, so a test waits for this flag before it reads the
        // other two.
        bool finished = false;
        // Stays empty when the transcription answered.
        std::optional<AiClientErrorKind> kind;
        QString text;
    };
    std::shared_ptr<Running> startInBackground(QCoro::Task<QString> task) {
        // Shared by the test and the coroutine: if a failed assertion leaves the test early, the
        // coroutine still writes to a living object.
        auto running = std::make_shared<Running>();
        // The lambda captures nothing and takes the task and the state as parameters. Parameters
        // are moved into the coroutine's frame, while captures would live in the lambda object,
        // which is gone after this statement although the coroutine may still be suspended.
        runtime::startDetached(runtime::area::ditado, u"teste",
                               [](QCoro::Task<QString> t, std::shared_ptr<Running> r) -> QCoro::Task<void> {
                                   try {
                                       r->text = co_await std::move(t);
                                   } catch (const dictation::AiClientException& error) {
                                       r->kind = error.kind();
                                   }
                                   // Reached after an answer and after a client failure alike. An
                                   // exception of another type would skip it, and the waiting test
                                   // would then fail on its wait.
                                   r->finished = true;
                               }(std::move(task), running));
        return running;
    }
};

TEST_F(TranscriptionTest, TheRequestCarriesItsFieldsInOrderAndTheFileAsItIs) {
    addProvider(AiProvider::openai, QStringLiteral("sk-live-123"));
    runTask(store->writeAppLanguage(l10n::AppLanguages::english));
    // The server's address overrides the provider's own base, so the real provider choice runs but
    // the request stays on this machine.
    auto resolver = makeResolver(server.apiBase());
    dictation::TranscriptionService service(*resolver);
    server.enqueue(FakeSttServer::text(R"({"text":" hello world "})"));

    const QString text = runTask(service.transcribe(recording, dictation::StopSignal()));
    // The client answers the text unchanged; the session trims it.
    EXPECT_EQ(text, QStringLiteral(" hello world "));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    EXPECT_EQ(request.header("authorization"), "Bearer sk-live-123");
    EXPECT_TRUE(request.header("content-type").startsWith("multipart/form-data"));
    // The lists are compared in order, so the two short fields have to come before the file.
    EXPECT_EQ(request.partNames(), (QStringList{"model", "language", "file"}));
    // No model is stored in this test, so the provider's default goes out.
    EXPECT_EQ(request.part("model")->data, "gpt-4o-mini-transcribe");
    EXPECT_EQ(request.part("language")->data, "en");
    const auto* file = request.part("file");
    EXPECT_EQ(file->fileName, QStringLiteral("stt_1780315200000.m4a"));
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->data, audio);
    // Neither the client nor the service logs, and the key shows nowhere.
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(TranscriptionTest, TheLanguageFieldFollowsTheAppLanguage) {
    addProvider(AiProvider::groq);
    auto resolver = makeResolver(server.apiBase());
    dictation::TranscriptionService service(*resolver);
    using L = l10n::AppLanguages;
    // Both Portuguese variants give the same bare code, "pt". An empty code means that the field
    // must be left out, not sent empty.
    const std::pair<L, std::optional<QByteArray>> rows[] = {
        {L::brazillianPortuguese, "pt"},
        {L::portuguese, "pt"},
        {L::deutsch, "de"},
        {L::japanese, "ja"},
        {L::ukrainian, "uk"},
        {L::esperanto, std::nullopt},
    };
    // One resolver and one service handle all rows while the stored language changes, so the
    // language has to be read at each transcription. Reading it once at construction would send
    // the same code for every row.
    for (const auto& [language, code] : rows) {
        SCOPED_TRACE(static_cast<int>(language));
        runTask(store->writeAppLanguage(language));
        runTask(service.transcribe(recording, dictation::StopSignal()));
        // The server keeps the requests of earlier rows, so this row's request is the last one.
        const auto& request = server.requests().last();
        if (code) {
            EXPECT_EQ(request.partNames(), (QStringList{"model", "language", "file"}));
            EXPECT_EQ(request.part("language")->data, *code);
        } else {
            // The service detects the language itself.
            EXPECT_EQ(request.partNames(), (QStringList{"model", "file"}));
        }
        EXPECT_EQ(request.part("model")->data, "whisper-large-v3-turbo");
    }
}

TEST_F(TranscriptionTest, AnswersByStatusAndBody) {
    struct Row {
        const char* name;
        FakeSttServer::Answer answer;
        std::optional<AiClientErrorKind> kind;
        QString text;
    };
    // 0xE9 is "é" in ISO-8859-1, but before a quote it is not valid UTF-8. The row using it can
    // give "café" only if the charset named in the content type is applied.
    const QByteArray latin1 = QByteArray("{\"text\":\"caf") + char(0xE9) + "\"}";
    // An empty text is a valid answer, while a missing or non-string one is a failed request. 401
    // and 403 blame the key, 402 and 429 the limit. The last body has 4,194,305 bytes, one more
    // than 4 MiB.
    const Row rows[] = {
        {"text", FakeSttServer::text(R"({"text":"hello"})"), std::nullopt, QStringLiteral("hello")},
        {"empty text", FakeSttServer::text(R"({"text":""})"), std::nullopt, QString()},
        {"no text member", FakeSttServer::text(R"({"words":[]})"), AiClientErrorKind::requestFailed, {}},
        {"text not a text", FakeSttServer::text(R"({"text":5})"), AiClientErrorKind::requestFailed, {}},
        {"not JSON", FakeSttServer::text("hello", "text/plain"), AiClientErrorKind::requestFailed, {}},
        {"UTF-8 without charset", FakeSttServer::text(QStringLiteral(R"({"text":"café 日本語"})").toUtf8()),
         std::nullopt, QStringLiteral("café 日本語")},
        {"named charset", FakeSttServer::text(latin1, "application/json; charset=ISO-8859-1"), std::nullopt,
         QStringLiteral("café")},
        {"401", FakeSttServer::status(401), AiClientErrorKind::providerKeyRejected, {}},
        {"403", FakeSttServer::status(403), AiClientErrorKind::providerKeyRejected, {}},
        {"402", FakeSttServer::status(402), AiClientErrorKind::providerLimitReached, {}},
        {"429", FakeSttServer::status(429), AiClientErrorKind::providerLimitReached, {}},
        {"500", FakeSttServer::status(500), AiClientErrorKind::requestFailed, {}},
        {"302", FakeSttServer::status(302), AiClientErrorKind::requestFailed, {}},
        {"body over 4 MiB",
         FakeSttServer::text(QByteArray(4 * 1024 * 1024 + 1, ' ')),
         AiClientErrorKind::requestFailed,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.enqueue(row.answer);
        // Requests add up over the rows, so each row compares with the count taken before its own
        // call.
        const int before = static_cast<int>(server.requests().size());
        // A start value that no row expects: the "empty text" row passes only if an empty answer
        // was really delivered.
        QString text = QStringLiteral("unset");
        const auto kind =
            outcome(client().transcribe(recording, dictation::StopSignal(), QStringLiteral("en")), &text);
        EXPECT_EQ(kind, row.kind);
        if (!row.kind) {
            EXPECT_EQ(text, row.text);
        }
        // Exactly one request: a refused key is not retried.
        EXPECT_EQ(server.requests().size(), before + 1);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(TranscriptionTest, RefusedBeforeAnyRequest) {
    struct Row {
        const char* name;
        std::optional<QString> key;
        QString model;
        AiClientErrorKind kind;
    };
    // A missing and an empty key count as the same failure. The key with a line break would
    // otherwise put a second header line into the request, so it is refused as a bad key before
    // anything is sent.
    const Row rows[] = {
        {"no key", std::nullopt, QStringLiteral("m"), AiClientErrorKind::noApiKey},
        {"empty key", QString(), QStringLiteral("m"), AiClientErrorKind::noApiKey},
        {"empty model", QStringLiteral("sk"), QString(), AiClientErrorKind::sttNotSupported},
        {"line break in the key", QStringLiteral("sk\r\nX-Evil: 1"), QStringLiteral("m"),
         AiClientErrorKind::providerKeyRejected},
        {"control character in the key", QStringLiteral("sk\x01"), QStringLiteral("m"),
         AiClientErrorKind::providerKeyRejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dictation::TranscriptionClient refused(http, time, server.apiBase(), row.key, row.model);
        EXPECT_EQ(outcome(refused.transcribe(recording, dictation::StopSignal(), std::nullopt)), row.kind);
    }
    // A signal that fired before the call has to stop it at the start, just as the bad settings
    // above do.
    dictation::StopSignal fired;
    fired.fire();
    EXPECT_EQ(outcome(client().transcribe(recording, fired, std::nullopt)), AiClientErrorKind::cancelled);
    // Gives a connection opened by mistake the chance to reach the server before the count is
    // read.
    pumpEvents();
    // Counts connections, not requests, so one that was opened and then dropped without a request
    // would be noticed too.
    EXPECT_EQ(server.connectionsSeen(), 0);
}

TEST_F(TranscriptionTest, OneLimitOf120SecondsOverTheWholeExchange) {
    FakeSttServer::Answer hold;
    // The server takes the request but sends no answer, so only the time limit can end the
    // exchange.
    hold.hold = true;
    server.enqueue(hold);
    // The client is a temporary that is gone after this statement, while its task is still waiting
    // for the server. The task must therefore not rely on the client object after it first
    // suspends.
    auto running = startInBackground(client().transcribe(recording, dictation::StopSignal(), std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // One millisecond short of the limit: 119,999 ms must leave the request running, and the
    // single one added below makes 120,000 and ends it.
    time.advance(std::chrono::milliseconds(119999));
    pumpEvents();
    EXPECT_FALSE(running->finished);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return running->finished; }));
    EXPECT_EQ(running->kind, AiClientErrorKind::timedOut);
    // The limit's timer must not stay behind once the exchange is over.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(TranscriptionTest, TheStopSignalAbortsTheUpload) {
    FakeSttServer::Answer hold;
    hold.hold = true;
    server.enqueue(hold);
    dictation::StopSignal stop;
    auto running = startInBackground(client().transcribe(recording, stop, std::nullopt));
    // Waiting for the request makes sure that the signal hits a running exchange. Fired earlier,
    // it would only repeat the case of a call refused at its start.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    stop.fire();
    ASSERT_TRUE(waitUntil([&] { return running->finished; }));
    EXPECT_EQ(running->kind, AiClientErrorKind::cancelled);
    // Cancelling has to take the timer of the 120-second limit down as well.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(TranscriptionTest, NobodyListeningIsNoConnection) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener afterwards leaves a port
    // number that nobody answers on, so the connection is refused at once and no fixed number has
    // to be assumed free.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort()) + "/v1";
    closed.close();
    dictation::TranscriptionClient unreachable(http, time, base, QStringLiteral("sk"), QStringLiteral("m"));
    EXPECT_EQ(outcome(unreachable.transcribe(recording, dictation::StopSignal(), std::nullopt)),
              AiClientErrorKind::noConnection);
}

TEST_F(TranscriptionTest, EscapeDuringTheUploadCancelsAndDeletesTheFile) {
    addProvider(AiProvider::mistral);
    auto resolver = makeResolver(server.apiBase());
    auto service = std::make_shared<dictation::TranscriptionService>(*resolver);
    // Lies outside the "pebbla_dictation" folder, so the checks at the end can tell the deleted
    // recording from its source, which must stay.
    const QString fixture = dir.path() + QStringLiteral("/voice.m4a");
    writeFile(fixture, audio);
    auto recorder = std::make_shared<dictation::ScriptedDictationRecorder>(
        fixture, [this] { return dir.path(); }, time, time);
    auto session = std::make_shared<dictation::DictationSession>(recorder, service);
    FakeSttServer::Answer hold;
    hold.hold = true;
    server.enqueue(hold);

    runTask(session->start());
    ASSERT_EQ(session->phase(), dictation::DictationPhase::recording);
    // The recorder runs on the fake clock, so the elapsed time is exactly the 300 ms advanced
    // here.
    time.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(session->elapsedMs(), 300);
    // Started detached because the server holds its answer: running it to its end here would block
    // before the test could cancel.
    runtime::startDetached(runtime::area::ditado, u"teste", session->stopAndTranscribe());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(session->phase(), dictation::DictationPhase::transcribing);
    EXPECT_EQ(server.requests().first().part("file")->data, audio);

    runTask(session->cancel());
    // The detached upload ends on its own after the cancel. No timer left and one more round of
    // events mean that it has wound down before the folder is checked.
    ASSERT_TRUE(waitUntil([&] { return time.pendingTimers() == 0; }));
    pumpEvents();
    EXPECT_EQ(session->phase(), dictation::DictationPhase::finished);
    // SetUp put a recording into this folder too, so the folder is empty only if that one is gone
    // as well.
    EXPECT_TRUE(filesIn(dir.path() + QStringLiteral("/pebbla_dictation")).isEmpty());
    EXPECT_TRUE(QFile::exists(fixture));
    session->dispose();
}

// ---- Providers ----

TEST_F(TranscriptionTest, TheProviderIsTheChosenOneWhenUsableElseTheFirstUsable) {
    struct Row {
        const char* name;
        QMap<QString, QString> prefs;
        QMap<QString, QString> keys;
        std::optional<AiProvider> expected;
    };
    const QString added = QStringLiteral("ai_added_providers");
    const QString chosen = QStringLiteral("dictation_provider");
    // In "chosen is off", groq is chosen and has a key, but its switch is "false", so openai is
    // taken. "no" does not switch a provider off. A trailing comma yields an empty name, which is
    // dropped like an unknown one, and an empty key counts as none.
    const Row rows[] = {
        {"chosen and usable",
         {{added, "openai,groq"}, {chosen, "groq"}},
         {{"openai", "a"}, {"groq", "b"}},
         AiProvider::groq},
        {"chosen is off",
         {{added, "groq,openai"}, {chosen, "groq"}, {"ai_provider_enabled_groq", "false"}},
         {{"openai", "a"}, {"groq", "b"}},
         AiProvider::openai},
        {"chosen has no key",
         {{added, "groq,mistral"}, {chosen, "groq"}},
         {{"mistral", "m"}},
         AiProvider::mistral},
        {"chosen not added",
         {{added, "mistral"}, {chosen, "groq"}},
         {{"mistral", "m"}, {"groq", "b"}},
         AiProvider::mistral},
        {"unknown names dropped",
         {{added, "nope,openai"}, {chosen, "nope"}},
         {{"openai", "a"}},
         AiProvider::openai},
        {"trailing comma", {{added, "openai,"}}, {{"openai", "a"}}, AiProvider::openai},
        {"empty key", {{added, "openai"}}, {{"openai", ""}}, std::nullopt},
        {"any other text is on",
         {{added, "openai"}, {"ai_provider_enabled_openai", "no"}},
         {{"openai", "a"}},
         AiProvider::openai},
        {"nothing added", {{chosen, "openai"}}, {{"openai", "a"}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both stores are emptied for each row, otherwise a switch or key from an earlier row
        // would decide this one.
        preferences.values.clear();
        vault.values.clear();
        for (auto it = row.prefs.begin(); it != row.prefs.end(); ++it)
            preferences.write(it.key(), it.value());
        for (auto it = row.keys.begin(); it != row.keys.end(); ++it)
            vault.values[QStringLiteral("ai_api_key_") + it.key()] = it.value();
        auto resolver = makeResolver();
        EXPECT_EQ(runTask(resolver->resolve()), row.expected);
    }
}

TEST_F(TranscriptionTest, TheClientTakesTheStoredModelElseTheDefault) {
    addProvider(AiProvider::groq, QStringLiteral("gsk"));
    auto resolver = makeResolver();
    auto built = runTask(resolver->buildClient());
    EXPECT_EQ(built.model(), QStringLiteral("whisper-large-v3-turbo"));
    EXPECT_EQ(built.apiBase(), QStringLiteral("https://api.groq.com/openai/v1"));
    // An empty stored model counts as none, so the default is used and no empty name reaches the
    // client.
    preferences.write(QStringLiteral("ai_stt_model_groq"), QString());
    EXPECT_EQ(runTask(resolver->buildClient()).model(), QStringLiteral("whisper-large-v3-turbo"));
    // The same resolver now gives another model, so the preference has to be read at each build
    // and not kept from the first.
    preferences.write(QStringLiteral("ai_stt_model_groq"), QStringLiteral("distil"));
    EXPECT_EQ(runTask(resolver->buildClient()).model(), QStringLiteral("distil"));
    // The override replaces every provider's base.
    auto overridden = makeResolver(QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(runTask(overridden->buildClient()).apiBase(), QStringLiteral("http://127.0.0.1:9/v1"));

    // The provider is still added and switched on. Without its key it is no longer usable, and
    // building must throw instead of returning a client that has no key.
    vault.values.clear();
    try {
        runTask(resolver->buildClient());
        ADD_FAILURE() << "built a client without a usable provider";
    } catch (const dictation::AiClientException& error) {
        EXPECT_EQ(error.kind(), AiClientErrorKind::noApiKey);
    }
}

TEST(ApiBaseOverrideTest, HttpsAnywhereHttpOnlyOnLoopback) {
    // The trailing slash is cut off, so paths can be appended in one way. "127.0.0.1.example.com"
    // starts like a loopback address but is another host, so the whole host has to be compared. A
    // user name or password in the address is refused even with https.
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {"https://stt.example.com/v1/", QStringLiteral("https://stt.example.com/v1")},
        {"http://127.0.0.1:8080/v1", QStringLiteral("http://127.0.0.1:8080/v1")},
        {"http://[::1]:8080", QStringLiteral("http://[::1]:8080")},
        {"http://localhost:1/v1", QStringLiteral("http://localhost:1/v1")},
        {"http://192.168.1.4/v1", std::nullopt},
        {"http://127.0.0.1.example.com/v1", std::nullopt},
        {"ftp://127.0.0.1/v1", std::nullopt},
        {"https://user:pw@stt.example.com/v1", std::nullopt},
        {"", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(dictation::parseApiBaseOverride(QString::fromUtf8(text)), expected) << text;
}

TEST(ProviderTableTest, NamesModelsAndBases) {
    // The order is part of the check, since lists compare element by element.
    EXPECT_EQ(dictation::allAiProviders(),
              (QList<AiProvider>{AiProvider::openai, AiProvider::groq, AiProvider::mistral}));
    EXPECT_EQ(dictation::defaultModel(AiProvider::openai), QStringLiteral("gpt-4o-mini-transcribe"));
    EXPECT_EQ(dictation::defaultModel(AiProvider::mistral), QStringLiteral("voxtral-mini-latest"));
    for (const AiProvider provider : dictation::allAiProviders()) {
        EXPECT_TRUE(dictation::defaultApiBase(provider).startsWith(QStringLiteral("https://")));
        // Name and provider must convert both ways, because preferences store providers by these
        // names.
        EXPECT_EQ(dictation::aiProviderFromName(dictation::memberName(provider)), provider);
        EXPECT_EQ(dictation::apiKeyKey(provider),
                  QStringLiteral("ai_api_key_") + dictation::memberName(provider));
    }
    EXPECT_TRUE(dictation::defaultApiBase(AiProvider::groq).endsWith(QStringLiteral("/openai/v1")));
    // Names match by exact case, so "Groq" is unknown although "groq" is a provider.
    EXPECT_EQ(dictation::aiProviderFromName(QStringLiteral("Groq")), std::nullopt);
}

}  // namespace
}  // namespace pebbla::test
