#pragma once

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

class QWebSocket;

namespace pebbla::devhooks {

// The harness's client, for the end-to-end fixture and pebbla-devctl: one connection, one request at a
// time, each answered by the JSON-RPC reply object (with "result" or "error").
class DevClient : public QObject {
    Q_OBJECT
  public:
    // `origin` non-empty sends an Origin header, as a web page would (tests of the refusal).
    explicit DevClient(QString origin = {}, QObject* parent = nullptr);
    ~DevClient() override;

    // Connects to the endpoint URL; false when the connection was refused or did not open in time.
    QCoro::Task<bool> open(QUrl url, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Connects with the endpoint file of a data folder.
    QCoro::Task<bool> openFolder(QString dataFolder,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool connected() const;

    // Sends one request; the reply object, or {"error": {"code": 0, "message": "no reply"}} when the
    // connection ends or the limit passes first.
    QCoro::Task<nlohmann::ordered_json> call(QString method, std::map<QString, QString> params = {},
                                             std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Sends a raw text (tests of malformed requests) and awaits the next text message.
    QCoro::Task<nlohmann::ordered_json> sendRaw(QString text,
                                                std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Waits until the server closes the connection; true when it did within the limit.
    QCoro::Task<bool> waitClosed(std::chrono::milliseconds limit);

  private:
    std::unique_ptr<QWebSocket> socket_;
    long long nextId_ = 1;
};

// The endpoint file's URL of a data folder, or an empty URL.
QUrl endpointUrl(const QString& dataFolder);

}  // namespace pebbla::devhooks
