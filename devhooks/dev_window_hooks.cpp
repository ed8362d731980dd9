/*
 * Registers the named developer commands through which a running app can be inspected and driven
 * from outside: picture capture, window state, close, minimise, maximise, quit, reopen, menus,
 * lifecycle and focus. Each command is a coroutine that reads the shared window context, acts if
 * it has to, and answers with a JSON object or a refusal. Closing commands write a line to the
 * flushers log before they act, and a flush guard writes its own line when it runs, so the log
 * shows the order of command and flush. Some commands also ask the native runner over the
 * "pebbla/dev" channel, and a failed call there becomes an empty or false result instead of an
 * error.
 */
#include "devhooks/dev_error_log.h"
#include "devhooks/dev_frames.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "devhooks/menu_recorder.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/log.h"
#include "platform/runtime/scheduler.h"
#include "shell/app_root.h"
#include "shell/close_guards.h"
#include "shell/home/home_window_shell.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {
// How long close waits for the guards to let the window go.
constexpr std::chrono::milliseconds kCloseLimit{5000};
}  // namespace

// Opens, writes and closes the file on each call, so no descriptor or buffer outlives an entry and
// the line has been handed to the system when this returns. Throws std::runtime_error if opening
// or writing fails; callers that append before acting therefore don't act when the log can't be
// written.
void FlushersLog::append(const QString& event) const {
    // Local time to the millisecond with no zone offset, then a space, the event and a newline, as
    // in "2031-02-03T04:05:06.789 comando: close".
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                         QLatin1Char(' ') + event + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    const QByteArray path = QFile::encodeName(path_);
    // O_APPEND makes each write land at the current end of the file, even if something else has
    // added to it since the open. The 0600 mode counts only when the file is created.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("flushers.log cannot be opened");
    qsizetype done = 0;
    // write() may take fewer bytes than offered. With a 60-byte line and a first write of 40, done
    // becomes 40 and the next round offers the remaining 20 from that offset.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // A signal interrupted the call before anything was written, so done stays as it is and
        // the same bytes are offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("flushers.log cannot be written");
        }
        done += n;
    }
    ::close(fd);
}

// Makes a caller's text usable as a single file name: ASCII letters, digits, '_', '.' and '-'
// stay, and every other UTF-16 unit becomes '_'. "home/dark 1" gives "home_dark_1", so a slash
// can't lead into another folder. The length never changes, an empty name stays empty, and
// different inputs may meet: "a b" and "a/b" both give "a_b".
QString sanitizeCaptureName(const QString& name) {
    QString clean = name;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '_' || u == '.' || u == '-';
        if (!keep) c = QLatin1Char('_');
    }
    return clean;
}

namespace {

// False also when there is no window object or no native window behind it, so callers need no
// check of their own.
bool nativeVisible(const WindowHookContext& context) {
    const auto native = context.vhWindow() ? context.vhWindow()->nativeWindow() : nullptr;
    return native && native->isVisible();
}

// Gives JSON null, not an empty object, when the window, its native side or the bounds reading is
// absent.
DevJson boundsJson(const WindowHookContext& context) {
    if (!context.vhWindow() || !context.vhWindow()->nativeWindow()) return nullptr;
    const auto bounds = context.vhWindow()->readBounds();
    // The reading itself can come back empty even though the native window exists, hence a second
    // check.
    if (!bounds) return nullptr;
    DevJson json = DevJson::object();
    json["x"] = bounds->rect.left;
    json["y"] = bounds->rect.top;
    json["width"] = bounds->rect.width();
    json["height"] = bounds->rect.height();
    json["maximized"] = bounds->maximized;
    return json;
}

const char* lifecycleName() {
    switch (QGuiApplication::applicationState()) {
        case Qt::ApplicationActive:
            return "resumed";
        case Qt::ApplicationInactive:
            return "inactive";
        case Qt::ApplicationHidden:
            return "hidden";
        case Qt::ApplicationSuspended:
            return "paused";
    }
    // Reached only if Qt reports a value outside the four cases. The switch has no default, so
    // compilers can warn when an enumerator is left out.
    return "resumed";
}

// Converts a channel value to JSON, descending into lists and maps. A type not tried here becomes
// null, so one unknown value inside a map doesn't cost the rest of the reply.
DevJson encodableToJson(const embedding::EncodableValue& value) {
    if (value.isNull()) return nullptr;
    if (const auto* b = value.tryAs<bool>()) return *b;
    if (const auto i = value.toInt64()) return *i;
    if (const auto* d = value.tryAs<double>()) return *d;
    if (const auto* s = value.tryAs<std::string>()) return *s;
    if (const auto* list = value.tryAs<embedding::EncodableList>()) {
        DevJson out = DevJson::array();
        for (const auto& item : *list) out.push_back(encodableToJson(item));
        return out;
    }
    if (const auto* map = value.tryAs<embedding::EncodableMap>()) {
        DevJson out = DevJson::object();
        for (const auto& [key, item] : *map) out[key] = encodableToJson(item);
        return out;
    }
    return nullptr;
}

}  // namespace

// Calls a runner method and reduces the outcome to a bool. True means that the runner answered
// exactly true; no messenger, a reply of another type and a ChannelException all give false. The
// messenger is held by pointer across the wait, so it must outlive the call, while the method name
// is taken by value and lives in the coroutine.
QCoro::Task<bool> devCallForHooks(embedding::Messenger* messenger, std::string method) {
    if (!messenger) co_return false;
    embedding::MethodChannel channel(*messenger, QStringLiteral("pebbla/dev"));
    try {
        auto calling = channel.invoke(method);
        const embedding::EncodableValue reply = co_await std::move(calling);
        // Null when the reply isn't a bool, which the next line treats as false.
        const bool* answer = reply.tryAs<bool>();
        co_return answer&&* answer;
    } catch (const embedding::ChannelException& error) {
        // Only an error sent back by the runner is logged; the other kinds of channel failure end
        // in a silent false.
        if (error.kind() == embedding::ChannelException::Kind::errorReply)
            runtime::logRawLine(QStringLiteral("prova: o runner recusou ") +
                                QString::fromStdString(error.message()));
        co_return false;
    }
}

namespace {

// Asks the runner for its own view of the state. The result is an object in every case, and an
// empty one if there is no messenger, the call fails or the reply isn't a map, so the caller can
// merge it without a check.
QCoro::Task<DevJson> devState(embedding::Messenger* messenger) {
    DevJson state = DevJson::object();
    if (!messenger) co_return state;
    embedding::MethodChannel channel(*messenger, QStringLiteral("pebbla/dev"));
    try {
        auto calling = channel.invoke("state");
        const embedding::EncodableValue reply = co_await std::move(calling);
        if (const auto* map = reply.tryAs<embedding::EncodableMap>())
            for (const auto& [key, value] : *map) state[key] = encodableToJson(value);
    } catch (const embedding::ChannelException&) {
    }
    co_return state;
}

QWidget* captureBoundary(const WindowHookContext& context) {
    if (!context.mainWindow) return nullptr;
    // Searches all descendants by object name, so the boundary may sit at any depth below the main
    // window; null if it hasn't been built.
    return context.mainWindow->findChild<QWidget*>(shell::AppRoot::kCaptureKey);
}

// The entries of one level as the menu hooks see them: dividers are no entries of their own.
std::vector<const varnholt::VhMenuEntry*> menuEntries(const std::vector<varnholt::VhMenuEntry>& entries) {
    // The result points into the vector passed in, which must stay alive and unchanged while the
    // pointers are used.
    std::vector<const varnholt::VhMenuEntry*> out;
    for (const auto& entry : entries)
        if (!std::holds_alternative<varnholt::VhMenuDivider>(entry)) out.push_back(&entry);
    return out;
}

// Keeps what follows the last dot: "Type.about" becomes "about", and a text without a dot is
// returned whole.
QString providedName(varnholt::VhProvidedMenuItemType type) {
    const QString text = varnholt::toString(type);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? text.mid(dot + 1) : text;
}

// Describes one entry and, for a submenu, everything below it. The kind shows in the keys:
// "provided" for a provided item, "items" for a submenu, "enabled" for an action. The place widget
// is passed down unchanged because the shortcut text is worked out relative to it.
DevJson menuEntryJson(const varnholt::VhMenuEntry& entry, const QWidget* place) {
    DevJson json = DevJson::object();
    if (const auto* provided = std::get_if<varnholt::VhProvidedMenuItem>(&entry)) {
        json["provided"] = toStd(providedName(provided->type));
    } else if (const auto* submenu = std::get_if<varnholt::VhSubmenu>(&entry)) {
        json["label"] = toStd(submenu->label);
        DevJson items = DevJson::array();
        for (const auto* child : menuEntries(submenu->entries)) items.push_back(menuEntryJson(*child, place));
        json["items"] = std::move(items);
    } else if (const auto* item = std::get_if<varnholt::VhMenuAction>(&entry)) {
        json["label"] = toStd(item->label);
        // An action entry counts as enabled when it holds a callable; the "menu" command uses the
        // same test before running one.
        json["enabled"] = static_cast<bool>(item->action);
        if (item->shortcut) json["shortcut"] = toStd(varnholt::shortcutText(*item->shortcut, place));
    }
    return json;
}

// The text that a path part is compared with in the "menu" command. Provided items and dividers
// have no label here and give an empty string.
QString entryLabel(const varnholt::VhMenuEntry& entry) {
    if (const auto* submenu = std::get_if<varnholt::VhSubmenu>(&entry)) return submenu->label;
    if (const auto* item = std::get_if<varnholt::VhMenuAction>(&entry)) return item->label;
    return {};
}

// Whether `widget` lies in the content of an open route other than the window's own page.
bool insideRoute(const QWidget* widget) {
    const auto* host = brisquel::BqOverlayHost::find(widget);
    if (!host) return false;
    for (const auto& route : host->routes()) {
        const QWidget* content = route.content();
        // isAncestorOf() doesn't count a widget as its own ancestor, so focus on the content
        // widget itself needs the separate comparison.
        if (content && (content == widget || content->isAncestorOf(widget))) return true;
    }
    return false;
}

// Starts with the widget itself and climbs through its parents, so a named container matches as
// well as anything inside it. A null widget gives false.
bool insideNamed(const QWidget* widget, const char* name) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String(name)) return true;
    return false;
}

// Names the part of the interface that holds the focus. The first match wins, so the order is part
// of the result: a widget under "mural" that also lies in an open route is reported as "mural",
// not "diálogo". "janela" covers both no focus and a widget that fits nowhere else.
const char* focusArea(const QWidget* focused) {
    if (!focused) return "janela";
    if (insideNamed(focused, "sidebar")) return "barra lateral";
    const auto* home = shell::HomeWindowShell::current();
    if (home && home->editorView() &&
        (home->editorView() == focused || home->editorView()->isAncestorOf(focused)))
        return "editor";
    if (insideNamed(focused, "selection-summary")) return "resumo da seleção";
    if (insideNamed(focused, "mural")) return "mural";
    if (insideRoute(focused)) return "diálogo";
    return "janela";
}

// The label assistive technology reads for the focused widget: the nearest accessible name on the way up.
DevJson spokenLabel(QWidget* focused) {
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        // Without an accessibility interface the widget's own accessibleName property is used.
        const QString name = accessible ? accessible->text(QAccessible::Name) : w->accessibleName();
        if (name.isEmpty()) continue;
        // Shortens long names: 40 characters stay as they are, while 41 or more become the first
        // 40 plus an ellipsis, so the result never exceeds 41.
        if (name.size() >= 41) return toStd(name.left(40) + QChar(0x2026));
        return toStd(name);
    }
    return nullptr;
}

}  // namespace

namespace DevServiceExtensions {

// Adds the flush guard and all window commands. The handlers hold the context strongly, so it
// lives at least as long as they do. They reach it through the closure, also after a co_await, so
// a handler must not be destroyed while one of its calls is suspended. Calling this twice on the
// same guards adds a second guard and with it a second log line per flush.
void registerWindow(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> shared) {
    if (const auto guards = shared->guards()) {
        // Weak: the guards own this guard, and the context refers to the guards.
        std::weak_ptr<WindowHookContext> weak = shared;
        // Records that the flush ran and whether the window was still on screen at that moment. It
        // never holds the close back: it returns true even when the context is already gone.
        guards->addFlushGuard([weak]() -> QCoro::Task<bool> {
            if (const auto ctx = weak.lock()) {
                ctx->flushers->append(
                    QStringLiteral("gravou (visível=") +
                    (nativeVisible(*ctx) ? QStringLiteral("true") : QStringLiteral("false")) +
                    QLatin1Char(')'));
            }
            co_return true;
        });
    }

    registry.registerDev(QStringLiteral("capture"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        const QString name =
            sanitizeCaptureName(textParam(params, QStringLiteral("name"), QStringLiteral("captura")));
        QWidget* boundary = captureBoundary(*shared);
        if (!boundary) co_return DevReply::refuse(QStringLiteral("sem a fronteira de captura"));
        // grab() renders the widget and its children as they are now. The picture is in device
        // pixels, so the width and height in the reply can be larger than the widget's size on a
        // scaled screen.
        const QPixmap pixmap = boundary->grab();
        const QImage image = pixmap.toImage();
        const QString folder = shared->dataFolder + QStringLiteral("/captures");
        // mkpath() also succeeds when the folder already exists, so only a real failure refuses
        // here.
        if (image.isNull() || !QDir().mkpath(folder))
            co_return DevReply::refuse(QStringLiteral("captura falhou"));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // Removes the earlier picture of the same name first, so that a failed save doesn't leave
        // the old one looking like the new result.
        QFile::remove(path);
        if (!image.save(path, "PNG")) co_return DevReply::refuse(QStringLiteral("captura falhou"));
        DevJson reply = DevJson::object();
        reply["width"] = image.width();
        reply["height"] = image.height();
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("window"), [shared](DevParams) -> QCoro::Task<DevReply> {
        DevJson reply = DevJson::object();
        reply["bounds"] = boundsJson(*shared);
        reply["visible"] = nativeVisible(*shared);
        const auto native = shared->vhWindow() ? shared->vhWindow()->nativeWindow() : nullptr;
        reply["title"] = native ? native->title().toStdString() : std::string();
        const QWidget* window = shared->mainWindow;
        // The size of the Qt main window, given next to the native bounds so the two can be
        // compared; 0 by 0 without a window.
        reply["view"] = window ? DevJson::array({double(window->width()), double(window->height())})
                               : DevJson::array({0.0, 0.0});
        reply["lifecycle"] = lifecycleName();
        auto asking = devState(shared->messenger);
        const DevJson state = co_await std::move(asking);
        // The runner's fields go in last and replace any of the same name set above. If it gave
        // none, the reply still carries the values read here.
        for (const auto& [key, value] : state.items()) reply[key] = value;
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("close"), [shared](DevParams) -> QCoro::Task<DevReply> {
        // Logged before the close starts, so that the guard's line follows the command that caused
        // it.
        shared->flushers->append(QStringLiteral("comando: close"));
        // The close request runs the guards first; the answer waits until the window is gone from the
        // screen, or until the guards held it (a question waiting for its answer counts as held).
        QPointer<QWidget> native(shared->mainWindow);
        if (shared->vhWindow()) {
            // The wait is set up before close() is called, so a window that disappears during that
            // call isn't missed. It is bounded by kCloseLimit, and "visible" below tells which way
            // it ended.
            auto hiding = windowHidden(native, kCloseLimit);
            shared->vhWindow()->close();
            co_await std::move(hiding);
        }
        DevJson reply = DevJson::object();
        reply["visible"] = nativeVisible(*shared);
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("minimize"), [shared](DevParams) -> QCoro::Task<DevReply> {
        // The home window's own minimise (it hides private notes first) when it is on show.
        if (QPointer<shell::HomeWindowShell> home(shell::HomeWindowShell::current()); home) {
            auto minimizing = home->minimizeWindow();
            co_await std::move(minimizing);
        } else if (shared->vhWindow()) {
            shared->vhWindow()->minimize();
        }
        // A fixed pause for the window system to react before visibility is read; the reply
        // reports what holds then, not a confirmed minimise.
        co_await wait(300ms);
        DevJson reply = DevJson::object();
        reply["visible"] = nativeVisible(*shared);
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("maximize"), [shared](DevParams) -> QCoro::Task<DevReply> {
        if (const auto native = shared->vhWindow() ? shared->vhWindow()->nativeWindow() : nullptr) {
            // Works as a toggle: a maximised window is restored, so sending the command twice
            // undoes it. Without a native window nothing changes and "bounds" comes back null.
            if (native->isMaximized()) {
                native->unmaximize();
            } else {
                native->maximize();
            }
        }
        co_await wait(300ms);
        DevJson reply = DevJson::object();
        reply["bounds"] = boundsJson(*shared);
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("quit"), [shared](DevParams) -> QCoro::Task<DevReply> {
        shared->flushers->append(QStringLiteral("comando: quit"));
        // Goes straight to the guards instead of through the window as "close" does.
        if (const auto guards = shared->guards()) {
            auto closing = guards->closeWindow();
            co_await std::move(closing);
        }
        DevJson reply = DevJson::object();
        // Says that the command ran to its end. The outcome of closeWindow() isn't looked at, and
        // the value is the same when there are no guards.
        reply["quit"] = true;
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("requestExit"), [shared](DevParams) -> QCoro::Task<DevReply> {
        shared->flushers->append(QStringLiteral("comando: requestExit"));
        auto calling = devCallForHooks(shared->messenger, "requestExit");
        const bool sent = co_await std::move(calling);
        DevJson reply = DevJson::object();
        // The runner's own yes or no, not a sign that the app has already left.
        reply["sent"] = sent;
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("reopen"), [shared](DevParams) -> QCoro::Task<DevReply> {
        auto calling = devCallForHooks(shared->messenger, "reopen");
        const bool sent = co_await std::move(calling);
        // The pause also runs when the call was refused; "sent" tells that case apart from a
        // window that is merely not visible yet.
        co_await wait(500ms);
        DevJson reply = DevJson::object();
        reply["sent"] = sent;
        reply["visible"] = nativeVisible(*shared);
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("menuState"), [shared](DevParams) -> QCoro::Task<DevReply> {
        DevJson reply = DevJson::object();
        reply["textFieldFocused"] = varnholt::isTextFieldFocused();
        DevJson menus = DevJson::array();
        if (shared->menus) {
            const QWidget* place = shared->menus->place();
            for (const auto& menu : shared->menus->menus())
                menus.push_back(menuEntryJson(varnholt::VhMenuEntry(menu), place));
        }
        // Present in each reply, as an empty array when the context has no menus.
        reply["menus"] = std::move(menus);
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("menu"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        // Splitting gives at least one part even for an empty text, so the loop below runs at
        // least once.
        const QStringList path = textParam(params, QStringLiteral("path")).split(QLatin1Char('/'));
        std::vector<varnholt::VhMenuEntry> top;
        if (shared->menus)
            for (const auto& menu : shared->menus->menus()) top.emplace_back(menu);
        // level and found point into top and the entries nested in it, so top must not be changed
        // once the walk has begun.
        const std::vector<varnholt::VhMenuEntry>* level = &top;
        const varnholt::VhMenuEntry* found = nullptr;
        // Goes down one level per part. For "File/Close", "File" is found in top and its entries
        // become the level, then "Close" is found there. When labels repeat within a level, the
        // first one wins.
        for (const QString& part : path) {
            found = nullptr;
            if (level)
                for (const auto* entry : menuEntries(*level))
                    if (entryLabel(*entry) == part) {
                        found = entry;
                        break;
                    }
            if (!found) co_return DevReply::refuse(QStringLiteral("sem o item de menu: ") + part);
            const auto* submenu = std::get_if<varnholt::VhSubmenu>(found);
            // Null below anything but a submenu, so a further part finds nothing: "File/Close/Now"
            // is refused at "Now".
            level = submenu ? &submenu->entries : nullptr;
        }
        // The path must end on an action. "File" alone finds a submenu, and ending there is a
        // refusal.
        const auto* item = found ? std::get_if<varnholt::VhMenuAction>(found) : nullptr;
        if (!item) co_return DevReply::refuse(QStringLiteral("o caminho não termina num item"));
        DevJson reply = DevJson::object();
        // A disabled item is a normal answer, not a refusal, and leaves no line in the log.
        if (!item->action) {
            reply["ran"] = false;
            reply["enabled"] = false;
            co_return DevReply::json(std::move(reply));
        }
        shared->flushers->append(QStringLiteral("comando: menu"));
        // A copy: the item may rebuild the menus, and with them the entry it came from.
        const auto action = item->action;
        action();
        reply["ran"] = true;
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("resume"), [shared](DevParams) -> QCoro::Task<DevReply> {
        DevJson reply = DevJson::object();
        reply["before"] = lifecycleName();
        // Both reports take the window system's road, as the platform's own would: the application's state
        // changes, and every reaction to it (the app's and Qt's) runs before the next report.
        using Sync = QWindowSystemInterface::SynchronousDelivery;
        // Qt ignores a report of the state it is already in, so an active app must first become
        // inactive for the next report to count as a change. If it is inactive already, this step
        // is left out.
        if (QGuiApplication::applicationState() != Qt::ApplicationInactive)
            QWindowSystemInterface::handleApplicationStateChanged<Sync>(Qt::ApplicationInactive);
        QWindowSystemInterface::handleApplicationStateChanged<Sync>(Qt::ApplicationActive);
        // Gives the window a frame to take the focus back before it is read below.
        co_await nextFrame(shared->mainWindow);
        reply["after"] = lifecycleName();
        QWidget* focused = QApplication::focusWidget();
        // Focus on a top-level window doesn't count as restored; it has to be on a widget inside
        // one.
        reply["focusRestored"] = focused != nullptr && !focused->isWindow();
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("focus"), [](DevParams) -> QCoro::Task<DevReply> {
        QWidget* focused = QApplication::focusWidget();
        DevJson reply = DevJson::object();
        reply["label"] = nullptr;
        // True when no particular control has the focus: either nothing is focused or the window
        // itself is.
        reply["scope"] = !focused || focused->isWindow();
        reply["textFieldFocused"] = varnholt::isTextFieldFocused();
        reply["area"] = focusArea(focused);
        reply["widget"] = focused ? DevJson(focused->metaObject()->className()) : DevJson(nullptr);
        reply["spoken"] = focused ? spokenLabel(focused) : DevJson(nullptr);
        co_return DevReply::json(std::move(reply));
    });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
