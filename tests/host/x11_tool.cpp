// A small X11 helper for the host's shell tests: moves another program's window, covers the screen with
// a window of its own, or saves a picture of the screen.
//   x11_tool move <window id> <x> <y>
//   x11_tool cover <seconds>
//   x11_tool shot <file.png> [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "move") {
        bool ok = false;
        const WId id = args[2].toULongLong(&ok, 0);
        if (!ok) return 2;
        QWindow* foreign = QWindow::fromWinId(id);
        if (!foreign) return 1;
        foreign->setPosition(args[3].toInt(), args[4].toInt());
        app.processEvents();
        app.sync();
        return 0;
    }
    if (args.size() == 3 && args[1] == "cover") {
        QRasterWindow cover;
        cover.setTitle(QStringLiteral("Cover"));
        cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
        cover.show();
        QTimer::singleShot(args[2].toInt() * 1000, &app, &QGuiApplication::quit);
        return app.exec();
    }
    if ((args.size() == 3 || args.size() == 7) && args[1] == "shot") {
        QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        if (args.size() == 7)
            screen = screen.copy(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
        return screen.save(args[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: x11_tool move <id> <x> <y> | cover <seconds> | shot <file.png>\n");
    return 2;
}
