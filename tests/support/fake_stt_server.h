#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace pebbla::test {

// A local speech-to-text service for the dictation tests: HTTP/1.1 on 127.0.0.1 only, an OpenAI-style
// "/audio/transcriptions" that records every request it receives and answers as the test scripts it.
class FakeSttServer : public QObject {
    Q_OBJECT

  public:
    struct Part {
        QString name;
        std::optional<QString> fileName;
        QByteArray contentType;
        QByteArray data;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<std::string, std::string> headers;  // lower-cased names
        QByteArray body;
        QList<Part> parts;  // in the order they were sent
        QByteArray header(const char* lowerName) const;
        const Part* part(const QString& name) const;
        QStringList partNames() const;
    };
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = R"({"text":"hello"})";
        // Never answered: the connection stays open until the client gives up.
        bool hold = false;
    };

    explicit FakeSttServer(QObject* parent = nullptr);
    ~FakeSttServer() override;

    // The API base to hand the client ("http://127.0.0.1:port/v1").
    QString apiBase() const;
    quint16 port() const;

    // The next requests' answers, in order; once used up, the default answer.
    void enqueue(Answer answer) { script_.push_back(std::move(answer)); }
    void setDefaultAnswer(Answer answer) { default_ = std::move(answer); }
    static Answer text(const QByteArray& json, QByteArray contentType = "application/json");
    static Answer status(int code);

    const QList<Request>& requests() const { return requests_; }
    // Requests whose first bytes have arrived (whole or not).
    int connectionsSeen() const { return connectionsSeen_; }
    int openConnections() const;

  signals:
    void requestReceived();

  private:
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Answer& answer);

    QTcpServer* server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::deque<Answer> script_;
    Answer default_;
    QList<Request> requests_;
    int connectionsSeen_ = 0;
};

// Splits a multipart/form-data body at its boundary; parts in order.
QList<FakeSttServer::Part> parseMultipart(const QByteArray& body, const QByteArray& contentType);

}  // namespace pebbla::test
