#pragma once

// An https photo server on 127.0.0.1 and the trust in its certificate, for the photo cache and the
// avatars that show its photos.

#include "tests/kestrune_sync/account/test_tls.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

#include <memory>
#include <vector>

namespace pebbla::test::account {

// An https server on 127.0.0.1 that answers every request with one scripted answer, or holds the
// requests until the test releases them.
class PhotoServer {
  public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "image/png";
        QByteArray body;
        bool withLength = true;
    };

    PhotoServer() {
        server_.setSslConfiguration(selfSignedServerTls());
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    if (head->contains("\r\n\r\n")) return;
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n")) return;
                    ++requests;
                    if (hold)
                        held_.push_back(socket);
                    else
                        answer(*socket);
                });
            }
        });
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    QString url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:") + QString::number(server_.serverPort()) + path;
    }
    void release() {
        hold = false;
        for (const QPointer<QTcpSocket>& socket : held_)
            if (socket) answer(*socket);
        held_.clear();
    }

    Answer next;
    bool hold = false;
    int requests = 0;

  private:
    void answer(QTcpSocket& socket) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(next.status) +
                          " X\r\nContent-Type: " + next.contentType + "\r\nConnection: close\r\n";
        if (next.withLength) head += "Content-Length: " + QByteArray::number(next.body.size()) + "\r\n";
        socket.write(head + "\r\n" + next.body);
        socket.disconnectFromHost();
    }

    QSslServer server_;
    std::vector<QPointer<QTcpSocket>> held_;
};

// The process trusts the test server's certificate while this lives, and only then.
class TrustTestCertificate {
  public:
    TrustTestCertificate() : previous_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = previous_;
        trusting.addCaCertificate(QSslCertificate(QByteArray(kSelfSignedCertificate), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(previous_); }

  private:
    QSslConfiguration previous_;
};

// A client that goes straight to the local servers, whatever proxy the machine names.
inline std::shared_ptr<QNetworkAccessManager> directNetwork() {
    auto network = std::make_shared<QNetworkAccessManager>();
    network->setProxy(QNetworkProxy::NoProxy);
    return network;
}

// A picture as a PNG file's bytes.
inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small PNG of one colour.
inline QByteArray pngOf(const QColor& colour, int side = 64) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return pngBytes(image);
}

}  // namespace pebbla::test::account
