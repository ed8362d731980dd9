/*
 * Finds the computer's pretty name by asking two sources in turn, the host name service over D-Bus
 * and then the text of /etc/machine-info, and keeps one name for the whole process. The sources
 * are passed in as functions, so a caller can put others in their place. A source that has nothing
 * lets the search go on, while one that throws ends it with a log line and no name. Reading and
 * storing are separate steps: computerName gives only what setComputerName last stored.
 */
#include "shell/computer_name.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/named_error.h"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>

#include <exception>

namespace pebbla::shell {

namespace {

class MachineInfoReadError : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("MachineInfoReadError"); }
};

class HostnameServiceError : public runtime::NamedError {
  public:
    explicit HostnameServiceError(QString name) : name_(std::move(name)) {}
    QString typeName() const override { return QStringLiteral("HostnameServiceError"); }
    QString detail() const override { return name_; }

  private:
    QString name_;  // the D-Bus error name, never its message
};

QCoro::Task<std::optional<QString>> askHostnamed() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // Start-up waits for this answer, so a hung service must not hold the first frame back for long.
    QDBusPendingCall pending = bus.asyncCall(call, 1000);
    auto awaited = qCoro(pending).waitForFinished();
    const QDBusMessage reply = co_await std::move(awaited);
    // A call that runs out of its 1000 ms also arrives here as an error message, and NoReply is
    // among the names that count as no service.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        // Not installed, not activatable, no answer: the machine simply has no hostnamed.
        if (name == QLatin1StringView("org.freedesktop.DBus.Error.ServiceUnknown") ||
            name == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            name == QLatin1StringView("org.freedesktop.DBus.Error.NoReply") ||
            name == QLatin1StringView("org.freedesktop.DBus.Error.Timeout") ||
            name == QLatin1StringView("org.freedesktop.DBus.Error.Spawn.ChildExited") ||
            name == QLatin1StringView("org.freedesktop.systemd1.NoSuchUnit"))
            co_return std::nullopt;
        // Other errors, such as a denied access, are thrown; readComputerName then logs the name
        // and does not go on to the file.
        throw HostnameServiceError(name);
    }
    if (reply.arguments().isEmpty()) co_return std::nullopt;
    // Properties.Get wraps its value in a variant, hence the double unwrapping. A reply of another
    // type turns into an empty string and so into none.
    const QString name = reply.arguments().front().value<QDBusVariant>().variant().toString().trimmed();
    if (name.isEmpty()) co_return std::nullopt;
    co_return name;
}

std::optional<QByteArray> readMachineInfoFile() {
    QFile file(QStringLiteral("/etc/machine-info"));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw MachineInfoReadError();
    // At most 65536 bytes are read, which bounds the memory whatever the size of the file.
    return file.read(64 * 1024);
}

// One value of an os-release style line: quoting and backslash escapes as a shell reads them.
QString unquote(QByteArrayView raw) {
    QByteArray out;
    // The quote character now open, 0 outside quotes. A backslash yields the next byte except in
    // single quotes, where it is an ordinary byte: "a\"b" gives a"b, but 'a\b' stays a\b. A quote
    // left open simply runs to the end of the value.
    char quote = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < raw.size()) {
                out.append(raw[++i]);
            } else {
                out.append(c);
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && i + 1 < raw.size()) {
            out.append(raw[++i]);
        } else {
            out.append(c);
        }
    }
    // Decoded only now: quotes and backslashes are ASCII and cannot occur inside a multi-byte
    // UTF-8 character, so working on bytes splits none.
    return QString::fromUtf8(out);
}

std::optional<QString>& storedName() {
    // Created on first use, so it does not depend on the order of static initialisation. No lock
    // guards the value, so reads and writes belong on one thread.
    static std::optional<QString> name;
    return name;
}

}  // namespace

ComputerNameSources ComputerNameSources::system() {
    return {askHostnamed, readMachineInfoFile};
}

std::optional<QString> prettyHostnameOfMachineInfo(const QByteArray& text) {
    std::optional<QString> found;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME=")) continue;
        // sizeof counts the closing zero, so 17 - 1 = 16 bytes of key and equals sign are cut off.
        // The loop goes on after a match: the last assignment wins, even an empty one, which then
        // gives none.
        found = unquote(QByteArrayView(line).sliced(qsizetype(sizeof("PRETTY_HOSTNAME=") - 1))).trimmed();
    }
    if (found && found->isEmpty()) return std::nullopt;
    return found;
}

QCoro::Task<std::optional<QString>> readComputerName(ComputerNameSources sources) {
    try {
        if (sources.prettyHostname) {
            auto ask = sources.prettyHostname();
            std::optional<QString> name = co_await std::move(ask);
            // A blank name counts as no name, so the file still gets its turn.
            if (name && !name->trimmed().isEmpty()) co_return name;
        }
        if (sources.machineInfo) {
            if (auto text = sources.machineInfo()) co_return prettyHostnameOfMachineInfo(*text);
        }
        co_return std::nullopt;
    } catch (...) {
        runtime::logFailure(runtime::area::aparelho, u"falha ao ler o nome do computador",
                            runtime::errorKindName(std::current_exception()));
        co_return std::nullopt;
    }
}

const std::optional<QString>& computerName() {
    // A reference to the stored value itself: whoever keeps it sees a later setComputerName.
    return storedName();
}

void setComputerName(std::optional<QString> name) {
    storedName() = std::move(name);
}

}  // namespace pebbla::shell
