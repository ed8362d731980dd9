#pragma once

#include "devhooks/dev_extensions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

class QWidget;

namespace pebbla::embedding {
class Messenger;
}
namespace pebbla::shell {
class CloseGuards;
class ServiceRegistry;
}  // namespace pebbla::shell
namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::board {
class BoardController;
class NoteEditorController;
}  // namespace pebbla::board

namespace pebbla::settings {
class BackupDialogs;
class BackupFlow;
class PrivacyAutoHide;
class PrivateNotesAccess;
class SettingsStore;
}  // namespace pebbla::settings

namespace pebbla::dictation {
class DictationController;
class DictationGate;
class DictationRecorder;
}  // namespace pebbla::dictation

namespace pebbla::platform {
class SecretVault;
}

namespace pebbla::devhooks {

class DevTransport;
class MenuRecorder;

// The developer log of events in the data folder: "local time to the millisecond, a blank, the event",
// one line each, appended and written through at once, so the file's order is the order of events.
class FlushersLog {
  public:
    explicit FlushersLog(QString path) : path_(std::move(path)) {}
    // Throws std::runtime_error when the line cannot be written (the data folder is gone).
    void append(const QString& event) const;
    const QString& path() const { return path_; }

  private:
    QString path_;
};

// What the window group of hooks works on.
struct WindowHookContext {
    QString dataFolder;
    QPointer<QWidget> mainWindow;
    // Weak: the registry owns both and ends them in its own order; the hooks never keep them alive.
    std::weak_ptr<varnholt::VhWindow> window;
    std::weak_ptr<shell::CloseGuards> closeGuards;
    embedding::Messenger* messenger = nullptr;
    std::shared_ptr<FlushersLog> flushers;
    std::shared_ptr<MenuRecorder> menus;
    // The app's services; they outlive the event loop that runs the hooks.
    shell::ServiceRegistry* services = nullptr;

    std::shared_ptr<varnholt::VhWindow> vhWindow() const { return window.lock(); }
    std::shared_ptr<shell::CloseGuards> guards() const { return closeGuards.lock(); }
};

// The registry builds a new settings store at each request (it owns its preferences), so a hook asks
// for one per call and holds it for that call only; none once the app's services are shut down.
using SettingsStoreSource = std::function<std::shared_ptr<settings::SettingsStore>()>;

// What the dialog, settings and file hooks work on. Weak: the service registry owns the services and
// ends them in its own order.
struct UiHookContext {
    QString dataFolder;
    QPointer<QWidget> mainWindow;
    std::weak_ptr<settings::BackupFlow> backup;
    std::weak_ptr<settings::BackupDialogs> fileDialogs;
};

// What the privacy hooks work on.
struct PrivacyHookContext {
    std::weak_ptr<settings::PrivacyAutoHide> autoHide;
    std::weak_ptr<settings::PrivateNotesAccess> access;
    SettingsStoreSource settingsStore;
};

// What the dictation hooks work on; the microphone status is asked through `microphoneStatus`.
struct DictationHookContext {
    std::optional<QString> aiBaseOverride;
    SettingsStoreSource settingsStore;
    std::weak_ptr<dictation::DictationController> controller;
    std::weak_ptr<dictation::DictationGate> gate;
    std::weak_ptr<dictation::DictationRecorder> recorder;
    std::weak_ptr<platform::SecretVault> vault;
    // The type that keeps the session, when it has been built.
    std::optional<QString> secureStorageType;
    // The member name of the status the host reports, and how often the host was asked.
    std::function<QCoro::Task<QString>()> microphoneStatus;
    std::function<int()> microphoneChannelCalls;
};

// The developer service extensions, registered in their groups' order.
namespace DevServiceExtensions {
// capture, window, close, minimize, maximize, quit, requestExit, reopen, menuState, menu, resume,
// focus; first adds the flushers close-guard to the flush guards.
void registerWindow(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> context);
// seed, select, mural, act, semantics, scroll, bench; first starts timing the first board frame.
void registerBoard(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window);
// editor, tag, type, typeBench, typeExit, selector, key.
void registerEditor(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window);
// remote, clipboard: the end of the editor group.
void registerRemoteAndClipboard(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window);
// settings, click, choose, pop, errors, pick, drop, backup; first installs the error collector.
void registerUiAndFiles(DevExtensionRegistry& registry, std::shared_ptr<UiHookContext> context);
// privacy, idle.
void registerPrivacy(DevExtensionRegistry& registry, std::shared_ptr<PrivacyHookContext> context);
// dictation, gate, dictate, micStatus; each answers an error it meets as a refusal.
void registerDictation(DevExtensionRegistry& registry, std::shared_ptr<DictationHookContext> context);
// account.
void registerAccount(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window);
}  // namespace DevServiceExtensions

// The board state and the editor state the hooks answer with (keys in the order clients read them).
DevJson boardState(const board::BoardController& board);
DevJson editorState(const board::NoteEditorController& editor);

// The app side of "pebbla/dev" for "requestExit" and "reopen": the host's Bool, false for none, no
// handler or the host's refusal (logged).
QCoro::Task<bool> devCallForHooks(embedding::Messenger* messenger, std::string method);

// The C++ name of a type, as the state dumps name the implementation that serves a service.
QString typeNameOf(const std::type_info& type);

// The capture name with every character but A-Z, a-z, 0-9, "_", "." and "-" made "_".
QString sanitizeCaptureName(const QString& name);

// The running harness: the registry of extensions and its transport, for the life of the process.
class DevHarness : public QObject {
    Q_OBJECT
  public:
    explicit DevHarness(QObject* parent = nullptr);
    ~DevHarness() override;

    DevExtensionRegistry& extensions() { return extensions_; }
    DevTransport& transport() { return *transport_; }

    // Listens (on PEBBLA_DEV_ADDRESS and PEBBLA_DEV_PORT when given; loopback only) and writes the
    // endpoint file to the data folder. False, logged, when it cannot.
    bool start(const QString& dataFolder);

  private:
    DevExtensionRegistry extensions_;
    std::unique_ptr<DevTransport> transport_;
};

// The end of start-up in a harness build: registers every group and starts the transport.
// `menus` is the recorder the app installed as its menu delegate before anything built a menu.
void startDeveloperHarness(shell::ServiceRegistry& registry, QWidget* mainWindow,
                           embedding::Messenger* messenger, std::shared_ptr<MenuRecorder> menus);

}  // namespace pebbla::devhooks
