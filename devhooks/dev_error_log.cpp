/*
 * Gathers Qt's warning, critical and fatal messages in one process-wide list and serves them
 * through the "errors" hook. collect runs on the reporting thread, reduces a message to a short
 * text, appends it and then passes the message on to the earlier handler. The list is a
 * function-local static reached through append, snapshot and take, which hold the mutex while they
 * touch it.
 */
#include "devhooks/dev_error_log.h"

#include "devhooks/dev_extensions.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace pebbla::devhooks {

namespace {

// Qt may report from any thread: the list is guarded.
QMutex& mutex() {
    static QMutex m;
    return m;
}
QStringList& texts() {
    static QStringList list;
    return list;
}
QtMessageHandler previousHandler = nullptr;
bool installed = false;

const char* kindName(QtMsgType type) {
    switch (type) {
        case QtWarningMsg:
            return "QtWarningMsg";
        case QtCriticalMsg:
            return "QtCriticalMsg";
        case QtFatalMsg:
            return "QtFatalMsg";
        default:
            // Null means not collected: debug and info messages are only passed on.
            return nullptr;
    }
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const char* kind = kindName(type)) {
        QString text;
        if (message.contains(QStringLiteral("overflowed"))) {
            text = message;
        } else {
            text = QString::fromLatin1(kind);
            const QString category = QString::fromLatin1(context.category ? context.category : "");
            // A warning in category "qt.qpa" becomes "QtWarningMsg (qt.qpa)", one in "default"
            // just "QtWarningMsg".
            if (!category.isEmpty() && category != QStringLiteral("default"))
                text += QStringLiteral(" (") + category + QLatin1Char(')');
        }
        DevErrorLog::instance().append(text);
    }
    // Qt hands back its default handler when none was installed, so the output goes on as before.
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

DevErrorLog& DevErrorLog::instance() {
    static DevErrorLog log;
    return log;
}

void DevErrorLog::installCollector() {
    // A second install would hand back collect as the previous handler, and collect would then
    // call itself without end.
    if (installed) return;
    installed = true;
    previousHandler = qInstallMessageHandler(collect);
}

void DevErrorLog::append(const QString& text) {
    QMutexLocker lock(&mutex());
    texts().append(text);
}

QStringList DevErrorLog::snapshot() const {
    QMutexLocker lock(&mutex());
    return texts();
}

QStringList DevErrorLog::take() {
    QMutexLocker lock(&mutex());
    // Copy and clear share one lock, so a text appended by another thread meanwhile stays for the
    // next reader instead of being cleared unread.
    QStringList copy = texts();
    texts().clear();
    return copy;
}

void registerErrorsHook(DevExtensionRegistry& registry) {
    registry.registerDev(QStringLiteral("errors"), [](DevParams params) -> QCoro::Task<DevReply> {
        const QStringList texts = flagParam(params, QStringLiteral("clear"))
                                      ? DevErrorLog::instance().take()
                                      : DevErrorLog::instance().snapshot();
        DevJson list = DevJson::array();
        for (const QString& text : texts) list.push_back(text.toStdString());
        DevJson reply = DevJson::object();
        reply["count"] = texts.size();
        reply["errors"] = std::move(list);
        co_return DevReply::json(std::move(reply));
    });
}

}  // namespace pebbla::devhooks
