#pragma once

// A TLS identity for servers that tests start on 127.0.0.1.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace pebbla::test::account {

// A self-signed certificate for 127.0.0.1, which no system trusts.
inline constexpr char kSelfSignedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBgDCCASWgAwIBAgIUHJbfEGFCYSu1Y6ifAk/Qw+QX/u8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIzMTE1NDgwNVoYDzIxMjYxMjA3
MTU0ODA1WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQ1xVFj7ycR6beY8cKcJ/oP0im3tjdXdPJqukLPoD+X98XHuUNgPSDO
FCmFf+BR2B+bLaharU/CaJjA8XNyMAKvo1MwUTAdBgNVHQ4EFgQUrw9oDX9d+PP4
NF7zNrKHtR9jk0EwHwYDVR0jBBgwFoAUrw9oDX9d+PP4NF7zNrKHtR9jk0EwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAi7rcERN7HQi0glGZ8vZz
9CJXiqmqqyjfx1DVaGBtSDICIQDfvYqeGI8XT6vhSB0aBnoqx0H1UHYpi9HmVu5v
GHaHPQ==
-----END CERTIFICATE-----
)";
inline constexpr char kSelfSignedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgDy/jD6YbkoeBq7fc
DLAJEipBluiY30AMb/ENXTQnEM6hRANCAAQ1xVFj7ycR6beY8cKcJ/oP0im3tjdX
dPJqukLPoD+X98XHuUNgPSDOFCmFf+BR2B+bLaharU/CaJjA8XNyMAKv
-----END PRIVATE KEY-----
)";

// A server configuration with that identity.
inline QSslConfiguration selfSignedServerTls() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(kSelfSignedCertificate), QSsl::Pem));
    tls.setPrivateKey(QSslKey(QByteArray(kSelfSignedKey), QSsl::Ec, QSsl::Pem));
    return tls;
}

}  // namespace pebbla::test::account
