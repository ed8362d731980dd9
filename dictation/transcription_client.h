#pragma once

#include "dictation/ai_provider.h"
#include "dictation/stop_signal.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace pebbla::dictation {

// A key that would change the request it goes into (a line break or another control character) is
// refused before it reaches a header.
bool isSendableApiKey(const QString& key);

// The transcript text of a 200 answer's body: a JSON object whose "text" member is a text. The body is
// read by the charset its content type names, else as UTF-8 (what the services send). None otherwise.
std::optional<QString> transcriptFromBody(const QByteArray& body, const QByteArray& contentType);

// Uploads one recording to a provider's "/audio/transcriptions" and answers the transcript. Built per
// transcription over the one shared HTTP client. It never logs: its failures are AiClientException kinds
// for the session to show, and no key, address or answer ever goes into them.
class TranscriptionClient {
  public:
    static constexpr std::chrono::milliseconds kTimeLimit{120000};
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;

    TranscriptionClient(QNetworkAccessManager& http, runtime::Scheduler& scheduler, QString apiBase,
                        std::optional<QString> apiKey, QString model);

    const QString& apiBase() const { return apiBase_; }
    const QString& model() const { return model_; }
    bool hasKey() const { return apiKey_ && !apiKey_->isEmpty(); }

    // Throws AiClientException.
    QCoro::Task<QString> transcribe(QString filePath, StopSignal stop, std::optional<QString> languageCode);

  private:
    QCoro::Task<QString> send(QString filePath, StopSignal stop, std::optional<QString> languageCode);

    QNetworkAccessManager* http_;
    runtime::Scheduler* scheduler_;
    QString apiBase_;
    std::optional<QString> apiKey_;
    QString model_;
};

}  // namespace pebbla::dictation
