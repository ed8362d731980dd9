#include "app/app_entry.h"
#include "host/quit_on_signal.h"
#include "platform/embedding/messenger.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pebbla"));
    QApplication::setApplicationVersion(QStringLiteral(PEBBLA_VERSION));

    pebbla::host::QuitOnSignal quitOnSignal;
    pebbla::embedding::MessengerPair channels;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pebbla"));
    window.resize(1280, 820);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }

    pebbla::embedding::HostContext context{&window, &channels.app};
    if (const int code = pebblaAppMain(&context); code != 0) return code;

    window.show();
    return application.exec();
}
