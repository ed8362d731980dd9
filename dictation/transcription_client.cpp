/*
 * Sends one recording to the provider as a multipart upload and turns the outcome into a
 * transcript or an AiClientException with a kind. transcribe() checks key and model before send()
 * opens the file. In send() the network handlers, the time limit and the stop signal write to one
 * shared Exchange, and the coroutine waits on its done result. Once it resumes, the outcome is
 * judged in a fixed order: too large, aborted, HTTP status, no status. The Cleanup object releases
 * the timer, the listener and the reply on each way out after its creation.
 */
#include "dictation/transcription_client.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/shared_result.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <memory>

namespace pebbla::dictation {

// Refuses control characters: those below 0x20, 0x7F, and 0x80 to 0x9F. A key ending in a line
// feed (0x0A) fails; an empty key passes here, so the caller tests for that separately.
bool isSendableApiKey(const QString& key) {
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
    }
    return true;
}

namespace {

std::optional<QByteArray> charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> params = contentType.split(';');
    // Starts at 1 because part 0 is the media type. For application/json; charset="utf-8" the
    // answer is utf-8, without the quotes.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty()) return value;
    }
    return std::nullopt;
}

// A quoted-string value of a multipart header: our file names are digits, but a name is never allowed
// to end the quotes early.
QString quotedFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        safe.append(c);
    }
    return safe;
}

}  // namespace

std::optional<QString> transcriptFromBody(const QByteArray& body, const QByteArray& contentType) {
    QString text;
    if (const auto charset = charsetOf(contentType)) {
        QStringDecoder decoder(charset->constData());
        // A named charset that the decoder does not know fails the whole body; there is no
        // fallback to UTF-8.
        if (!decoder.isValid()) return std::nullopt;
        text = decoder.decode(body);
        if (decoder.hasError()) return std::nullopt;
    } else {
        // Without a charset the body is UTF-8: Latin-1 would garble every accented or Japanese word.
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(body);
        if (decoder.hasError()) return std::nullopt;
    }
    QJsonParseError parseError{};
    // QJsonDocument parses UTF-8 only, so the decoded text is encoded again whatever charset it
    // arrived in.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue member = document.object().value(QStringLiteral("text"));
    // Only a missing or non-string member fails. An empty string is a valid answer and is returned
    // as it is.
    if (!member.isString()) return std::nullopt;
    return member.toString();
}

TranscriptionClient::TranscriptionClient(QNetworkAccessManager& http, runtime::Scheduler& scheduler,
                                         QString apiBase, std::optional<QString> apiKey, QString model)
    : http_(&http),
      scheduler_(&scheduler),
      apiBase_(std::move(apiBase)),
      apiKey_(std::move(apiKey)),
      model_(std::move(model)) {}

QCoro::Task<QString> TranscriptionClient::transcribe(QString filePath, StopSignal stop,
                                                     std::optional<QString> languageCode) {
    if (!apiKey_ || apiKey_->isEmpty()) throw AiClientException(AiClientErrorKind::noApiKey);
    if (model_.isEmpty()) throw AiClientException(AiClientErrorKind::sttNotSupported);
    // A line break in the key would end the header and start another one of the caller's choosing.
    if (!isSendableApiKey(*apiKey_)) throw AiClientException(AiClientErrorKind::providerKeyRejected);
    try {
        auto sending = send(std::move(filePath), std::move(stop), std::move(languageCode));
        co_return co_await std::move(sending);
    } catch (const AiClientException&) {
        // Kinds chosen in send() pass through unchanged; any other exception becomes requestFailed
        // below, so callers have one exception type to handle.
        throw;
    } catch (...) {
        throw AiClientException(AiClientErrorKind::requestFailed);
    }
}

QCoro::Task<QString> TranscriptionClient::send(QString filePath, StopSignal stop,
                                               std::optional<QString> languageCode) {
    // A signal that has already fired ends the call before a file is opened or a request is built.
    if (stop.fired()) throw AiClientException(AiClientErrorKind::cancelled);

    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly)) throw AiClientException(AiClientErrorKind::requestFailed);

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto field = [multipart](const QString& name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"") + name + QLatin1Char('"'));
        part.setBody(value.toUtf8());
        multipart->append(part);
    };
    field(QStringLiteral("model"), model_);
    if (languageCode) field(QStringLiteral("language"), *languageCode);
    {
        QHttpPart part;
        const QString name = quotedFileName(QFileInfo(filePath).fileName());
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"") + name + QLatin1Char('"'));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        // Streamed from disk; the multipart owns the file from here on.
        part.setBodyDevice(file.get());
        // setBodyDevice() does not take ownership, so the file is handed to the multipart, which
        // has to keep it open while the upload reads from it.
        file.release()->setParent(multipart);
        multipart->append(part);
    }

    QNetworkRequest request(QUrl(apiBase_ + QStringLiteral("/audio/transcriptions")));
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + apiKey_->toUtf8());
    // A refused key is answered, not retried with other credentials, and a redirect never carries the key
    // to another address.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Zero turns off Qt's own transfer timeout, leaving kTimeLimit below as the time limit set
    // here.
    request.setTransferTimeout(0);

    QPointer<QNetworkReply> reply = http_->post(request, multipart);
    // Completes the ownership chain of file, multipart and reply: deleting the reply frees all
    // three, and the body outlives the upload.
    multipart->setParent(reply.data());

    struct Exchange {
        runtime::SharedResult<void> done;
        QByteArray body;
        bool timedOut = false;
        bool aborted = false;
        bool tooLarge = false;
    };
    auto exchange = std::make_shared<Exchange>();
    // Shared by the size check, the time limit and the stop signal; calls after the first do
    // nothing. The flag is set before reply->abort() because that call emits finished, whose
    // handler completes done.
    auto abort = [exchange, reply] {
        if (exchange->aborted) return;
        exchange->aborted = true;
        if (reply) reply->abort();
    };

    QObject::connect(
        reply.data(), &QNetworkReply::readyRead, reply.data(),
        runtime::guarded(runtime::area::ditado, u"resposta da transcrição", [exchange, reply, abort] {
            if (!reply) return;
            const QByteArray chunk = reply->readAll();
            // Checked before appending, so the stored body stays within the limit. A body of
            // exactly kMaxBodyBytes passes; one byte more aborts the exchange.
            if (exchange->body.size() + chunk.size() > kMaxBodyBytes) {
                exchange->tooLarge = true;
                abort();
                return;
            }
            exchange->body.append(chunk);
        }));
    QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(),
                     runtime::guarded(runtime::area::ditado, u"fim da transcrição",
                                      [exchange] { exchange->done.setValue(); }));

    // One limit over the whole exchange, sending the file and reading the whole answer.
    runtime::TimerHandle timer = scheduler_->singleShot(
        kTimeLimit, runtime::guarded(runtime::area::ditado, u"limite da transcrição", [exchange, abort] {
            // Set before aborting: aborted alone is reported as cancelled, and this flag is what
            // makes it a timeout.
            exchange->timedOut = true;
            abort();
        }));
    // The id is kept for Cleanup, because the signal's shared state may outlive this request and
    // would go on holding the listener.
    const int stopListener = stop.onFire(abort);

    struct Cleanup {
        runtime::TimerHandle& timer;
        StopSignal& stop;
        int listener;
        QPointer<QNetworkReply>& reply;
        // Runs on a normal return, on a throw and when the suspended coroutine is destroyed. The
        // members are references to locals declared earlier, which are destroyed after this
        // object.
        ~Cleanup() {
            timer.cancel();
            stop.removeListener(listener);
            if (reply) {
                // Disconnected before the abort, so the finished signal that abort() emits no
                // longer reaches the handlers above.
                reply->disconnect();
                if (reply->isRunning()) reply->abort();
                reply->deleteLater();
            }
        }
    } cleanup{timer, stop, stopListener, reply};

    // A reply that has already finished is not waited for.
    if (!reply->isFinished()) {
        auto finishing = exchange->done.wait();
        co_await finishing;
    }
    // The reply may have been destroyed while the coroutine was suspended; the QPointer is then
    // null and nothing below could be read from it.
    if (!reply) throw AiClientException(AiClientErrorKind::requestFailed);
    if (!exchange->tooLarge && !exchange->aborted) {
        // Picks up bytes that no readyRead handler has taken yet, under the same size limit. After
        // an abort there is nothing worth reading, so this is skipped.
        const QByteArray rest = reply->readAll();
        if (exchange->body.size() + rest.size() > kMaxBodyBytes)
            exchange->tooLarge = true;
        else
            exchange->body.append(rest);
    }

    // Tested before aborted: an oversized body found while receiving sets both flags and would
    // otherwise be reported as cancelled.
    if (exchange->tooLarge) throw AiClientException(AiClientErrorKind::requestFailed);
    if (exchange->aborted) {
        throw AiClientException(exchange->timedOut ? AiClientErrorKind::timedOut
                                                   : AiClientErrorKind::cancelled);
    }
    // The status first: Qt turns 401, 403 and others into error codes of its own.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is valid only when an HTTP response arrived, which separates a provider's
    // refusal from a failed connection.
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (status == 200) {
            const auto text = transcriptFromBody(exchange->body, reply->rawHeader("Content-Type"));
            if (!text) throw AiClientException(AiClientErrorKind::requestFailed);
            co_return *text;
        }
        if (status == 401 || status == 403) throw AiClientException(AiClientErrorKind::providerKeyRejected);
        if (status == 402 || status == 429) throw AiClientException(AiClientErrorKind::providerLimitReached);
        // Any other status ends here, such as 500, or 302 since redirects are not followed.
        throw AiClientException(AiClientErrorKind::requestFailed);
    }
    // No status: the request did not get through (socket and TLS failures, and the HTTP client's other
    // errors once nothing aborted it).
    throw AiClientException(AiClientErrorKind::noConnection);
}

}  // namespace pebbla::dictation
