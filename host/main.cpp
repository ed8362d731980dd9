#include "app/app_entry.h"
#include "host/host_application.h"
#include "host/single_instance.h"
#include "platform/embedding/messenger.h"

#include <QApplication>
#include <QStandardPaths>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pebbla"));
    QApplication::setApplicationVersion(QStringLiteral(PEBBLA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pebbla"));
    // The App's guards decide when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Pebbla per user and data folder (the notes database lives in it).
    const QString dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pebbla");
    pebbla::host::SingleInstance instance(dataFolder);
    if (instance.claim() == pebbla::host::SingleInstance::Role::secondary) return 0;

    pebbla::embedding::MessengerPair channels;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pebbla"));
    pebbla::host::HostApplication host(window, channels.host,
                                       pebbla::host::HostApplication::backgroundOnly());
    QObject::connect(&instance, &pebbla::host::SingleInstance::reopenRequested, &host,
                     &pebbla::host::HostApplication::reopen);

    pebbla::embedding::HostContext context{&window, &channels.app};
    if (const int code = pebblaAppMain(&context); code != 0) return code;
    return application.exec();
}
