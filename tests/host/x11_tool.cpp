// A small X11 helper for the host's shell tests: moves another program's window, covers the screen with
// a window of its own, or saves a picture of the screen.
//   x11_tool move <window id> <x> <y>
//   x11_tool close <window id>       (what a window manager's close button sends: WM_DELETE_WINDOW)
//   x11_tool cover <seconds>
//   x11_tool shot <file.png> [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

int closeWindow(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&message));
    // The round trip makes the server handle the request before this connection ends: an X server that
    // sees the socket close first can drop what it has not read yet.
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const bool failed = error != nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return failed ? 1 : 0;
}
}  // namespace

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
    if (args.size() == 3 && args[1] == "close") {
        bool ok = false;
        const auto id = static_cast<xcb_window_t>(args[2].toULongLong(&ok, 0));
        return ok ? closeWindow(id) : 2;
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
    std::fprintf(stderr,
                 "usage: x11_tool move <id> <x> <y> | close <id> | cover <seconds> | shot <file.png>\n");
    return 2;
}
