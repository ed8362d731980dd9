/*
 * Registers the developer calls that inspect and drive the app's window: reading the settings
 * dialog, clicking, choosing an option, dismissing a dialog, scripting the file dialogs, dropping
 * files and reporting on the backup flow. The handlers share one UiHookContext and look their
 * widgets up afresh from its main window on each call, by type, object name or shown text. They
 * act through the controls or through window events, then give the interface time to settle and
 * answer with JSON, or with a refusal when the target is not there. A widget pointer needed after
 * a co_await has to be a QPointer or be looked up again, because the interface can change while a
 * handler is suspended.
 */
#include "devhooks/dev_error_log.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "devhooks/dev_paths.h"
#include "kestrune_sync/iso_time.h"
#include "kits/brisquel/controls/bq_interactive.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_drop_zone.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/app_languages.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/scheduler.h"
#include "settings/settings_state.h"
#include "settings/views/backup_flow.h"
#include "settings/views/settings_dialog.h"
#include "shell/app_root.h"
#include "shell/home/home_window_shell.h"
#include "shell/home/scripted_file_dialogs.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointingDevice>
#include <QScrollArea>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

constexpr qint64 kHarnessMouseId = 78;

// Every widget of type T under the window, in tree pre-order (the first is the one nearest the root).
template <typename T>
QList<T*> findAll(const UiHookContext& context) {
    // Without a window the list is empty, so findFirst() gives null and the hooks answer with a
    // refusal or a null field.
    if (!context.mainWindow) return {};
    return context.mainWindow->findChildren<T*>();
}

template <typename T>
T* findFirst(const UiHookContext& context) {
    const auto all = findAll<T>(context);
    return all.isEmpty() ? nullptr : all.first();
}

// The key is the widget's object name. Callers cast the result to the control they expect, so a
// missing widget and one of another type look the same to them.
QWidget* findKeyed(const UiHookContext& context, const QString& key) {
    return context.mainWindow ? context.mainWindow->findChild<QWidget*>(key) : nullptr;
}

// The text a widget shows as its plain text, for a search by text.
std::optional<QString> shownText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<varnholt::VhButton*>(widget)) return button->label();
    // The raw text is compared, mnemonic marker included: a button set to "&Ok" is found by "&Ok"
    // and not by "Ok". In the same way a rich-text label is matched with its markup.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    // No value means the widget has no text to search by, which differs from a label whose text is
    // empty.
    return std::nullopt;
}

// Laid out and on screen, with a size: a person could press it.
bool onScreen(const QWidget* widget) {
    // A widget scrolled out of its viewport still passes, as isVisible() looks at the shown state
    // and not at the position. The click hook therefore scrolls to its target before pressing.
    return widget->isVisible() && !widget->size().isEmpty();
}

// The text form of a choice control's value. The app's selects hold their enumerations as integers;
// the three settings selects name theirs as the app stores them.
QString choiceText(const QString& key, const QVariant& value) {
    // The key decides how a number is read: 1 under "settings-theme" becomes the name of a theme
    // mode, while under an unlisted key it stays "1". A value that does not convert to a number
    // falls through to its plain string form.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok && key == QStringLiteral("settings-theme"))
        return toString(static_cast<brisquel::BqThemeMode>(number));
    if (ok && key == QStringLiteral("settings-language"))
        return l10n::appLanguageText(static_cast<l10n::AppLanguages>(number));
    if (ok && key == QStringLiteral("settings-font"))
        return toString(static_cast<brisquel::BqFontFamily>(number));
    return value.toString();
}

DevJson choiceValue(const UiHookContext& context, const QString& key) {
    auto* select = qobject_cast<varnholt::VhSelect*>(findKeyed(context, key));
    // One null answer covers three cases: no widget with this key, a widget that is no VhSelect,
    // and a select with nothing chosen. With the settings dialog closed, the draft fields
    // therefore come out null.
    if (!select || !select->value()) return nullptr;
    return toStd(choiceText(key, *select->value()));
}

// toString is called unqualified, so the overload is found in the namespace of the enumeration
// itself. A new enumeration needs its toString declared there.
template <typename E>
DevJson textOrNull(const std::optional<E>& value) {
    if (!value) return nullptr;
    return toStd(toString(*value));
}

void scrollIntoView(QWidget* target) {
    // Goes from the innermost scroll area outwards and does not stop at the first, so a target
    // inside nested areas is brought into view in each of them.
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // The target must sit inside the scrolled content; a scroll bar, for one, is a
            // descendant of the area but cannot be scrolled to.
            if (!area->widget() || !area->widget()->isAncestorOf(target)) continue;
            const QSize viewport = area->viewport()->size();
            // Half the spare space as margin centres the target as far as the scroll range allows:
            // a 40-pixel-high target in a 400-pixel viewport gets (400 - 40) / 2 = 180 above and
            // below. A target larger than the viewport would give a negative margin, hence the
            // floor of 0.
            area->ensureWidgetVisible(target, std::max(0, (viewport.width() - target->width()) / 2),
                                      std::max(0, (viewport.height() - target->height()) / 2));
        }
    }
}

// The pointing device the harness clicks with, known to the window system like any other mouse.
const QPointingDevice* harnessMouse() {
    // Created and registered once, on the first click, and reused after that. qApp is its parent,
    // so it lives as long as the application object.
    static const QPointingDevice* mouse = [] {
        auto* device =
            new QPointingDevice(QStringLiteral("pebbla-dev-mouse"), kHarnessMouseId,
                                QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                                QInputDevice::Capability::Position | QInputDevice::Capability::Hover, 1, 3,
                                QString(), QPointingDeviceUniqueId(), qApp);
        QWindowSystemInterface::registerInputDevice(device);
        return device;
    }();
    return mouse;
}

// The five events of a tap as the window system reports them, all at `at` (window coordinates): the
// pointer arrives, hovers, presses the primary button 16 ms later, releases it at 80 ms and leaves at
// 96 ms, so hover, press and release states change as under a real mouse.
void sendClick(QWindow* window, QPointF at) {
    using Sync = QWindowSystemInterface::SynchronousDelivery;
    const QPointF global = window->mapToGlobal(at);
    const QPointingDevice* mouse = harnessMouse();
    // The offsets below exist only in the event timestamps. The five calls follow one another
    // without waiting, and synchronous delivery has each event handled before the next is sent.
    const ulong t = ulong(QDateTime::currentMSecsSinceEpoch());
    QWindowSystemInterface::handleEnterEvent<Sync>(window, at, global);
    QWindowSystemInterface::handleMouseEvent<Sync>(window, t, mouse, at, global, Qt::NoButton, Qt::NoButton,
                                                   QEvent::MouseMove);
    QWindowSystemInterface::handleMouseEvent<Sync>(window, t + 16, mouse, at, global, Qt::LeftButton,
                                                   Qt::LeftButton, QEvent::MouseButtonPress);
    // The first button argument is the state after the event and the second is the button that
    // changed. A release therefore carries NoButton and then LeftButton, where the press has
    // LeftButton in both places.
    QWindowSystemInterface::handleMouseEvent<Sync>(window, t + 80, mouse, at, global, Qt::NoButton,
                                                   Qt::LeftButton, QEvent::MouseButtonRelease);
    // Ends the hover, so the control is not left in its hovered look with no real pointer over it.
    QWindowSystemInterface::handleLeaveEvent<Sync>(window);
}

DevJson settingsSections(const settings::SettingsDialog* dialog) {
    DevJson sections = DevJson::array();
    // A closed dialog gives an empty array and not null, so a reader can loop over the sections
    // either way.
    if (!dialog || !dialog->settingsLayout()) return sections;
    for (const auto& section : dialog->settingsLayout()->options().sections) {
        DevJson entry = DevJson::object();
        entry["id"] = toStd(section.id);
        entry["label"] = toStd(section.label);
        entry["enabled"] = section.enabled;
        entry["hint"] = section.disabledReason ? DevJson(toStd(*section.disabledReason)) : DevJson(nullptr);
        sections.push_back(std::move(entry));
    }
    return sections;
}

// The route (dialog) that holds `widget`, from the overlay of its window.
brisquel::BqRoute routeHolding(QWidget* widget) {
    // Searches the routes from last to first and returns the first whose content is the widget or
    // one of its ancestors. With no overlay host or no such route it returns an empty BqRoute,
    // which callers test as false.
    auto* host = brisquel::BqOverlayHost::find(widget);
    if (!host) return {};
    const auto routes = host->routes();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        QWidget* content = it->content();
        if (content && (content == widget || content->isAncestorOf(widget))) return *it;
    }
    return {};
}

}  // namespace

namespace DevServiceExtensions {

// The handlers are coroutine lambdas that capture `shared`, and a capture lives in the closure,
// not in the coroutine's frame. The registered function must therefore stay alive while a call is
// suspended, since most handlers read `shared` again after a co_await.
void registerUiAndFiles(DevExtensionRegistry& registry, std::shared_ptr<UiHookContext> shared) {
    DevErrorLog::instance().installCollector();

    registry.registerDev(QStringLiteral("settings"), [shared](DevParams) -> QCoro::Task<DevReply> {
        // The one suspension of this hook comes before the lookups, so the plain pointers and the
        // state reference below stay valid until the reply is built.
        co_await pumpFrames();
        auto* root = findFirst<shell::AppRoot>(*shared);
        if (!root) co_return DevReply::refuse(QStringLiteral("sem a raiz do app"));
        auto* dialog = findFirst<settings::SettingsDialog>(*shared);
        const settings::SettingsState& state = root->settings().state();
        DevJson reply = DevJson::object();
        reply["open"] = dialog != nullptr;
        const auto* layout = dialog ? dialog->settingsLayout() : nullptr;
        reply["title"] = layout ? DevJson(toStd(layout->options().listTitle)) : DevJson(nullptr);
        reply["selected"] =
            dialog ? DevJson(toStd(settings::memberName(dialog->currentSection()))) : DevJson(nullptr);
        reply["sections"] = settingsSections(dialog);
        auto* update =
            qobject_cast<varnholt::VhButton*>(findKeyed(*shared, QStringLiteral("settings-update")));
        // Three answers: null when the button is not there, false when it is there without a press
        // action, true when pressing it would do something.
        reply["update"] = update ? DevJson(update->hasPressAction()) : DevJson(nullptr);
        reply["discardAsked"] = dialog && dialog->discardQuestionShowing();
        // "draft" is read from the dialog's controls and "app" from the settings state of the
        // root. Keeping them apart lets a caller see a choice that has not reached the app's
        // state.
        DevJson draft = DevJson::object();
        draft["theme"] = choiceValue(*shared, QStringLiteral("settings-theme"));
        draft["language"] = choiceValue(*shared, QStringLiteral("settings-language"));
        draft["font"] = choiceValue(*shared, QStringLiteral("settings-font"));
        reply["draft"] = std::move(draft);
        DevJson app = DevJson::object();
        app["theme"] = textOrNull(state.themeMode);
        app["light"] = textOrNull(state.lightThemeVariant);
        app["dark"] = textOrNull(state.darkThemeVariant);
        app["language"] =
            state.language ? DevJson(toStd(l10n::appLanguageText(*state.language))) : DevJson(nullptr);
        app["font"] = textOrNull(state.fontFamily);
        reply["app"] = std::move(app);
        reply["fontInUse"] = toStd(toString(brisquel::fontFamilyOf(root)));
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("click"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        // The iterator stays usable across the waits because `params` is a by-value parameter and
        // so lives in the coroutine's frame.
        const auto key = params.find(QStringLiteral("key"));
        const QString text = textParam(params, QStringLiteral("text"));
        const long long index = intParam(params, QStringLiteral("index"), 0);
        co_await pumpFrames();
        QList<QPointer<QWidget>> matches;
        for (QWidget* widget : findAll<QWidget>(*shared)) {
            if (!onScreen(widget)) continue;
            // A given key takes precedence and the text is then ignored. Both forms need an exact
            // match.
            if (key != params.end()) {
                if (widget->objectName() == key->second) matches.append(widget);
            } else if (const auto shown = shownText(widget); shown && *shown == text) {
                matches.append(widget);
            }
        }
        const auto count = matches.size();
        // The index counts from 0 in tree order: with two matches 0 and 1 are valid, and 2 is
        // refused with "(2)" in the message. No match at all is refused here too, as index 0 is
        // then not below the count.
        if (index < 0 || index >= count)
            co_return DevReply::refuse(QStringLiteral("não achado (") + QString::number(count) +
                                       QLatin1Char(')'));
        QPointer<QWidget> target = matches[qsizetype(index)];
        scrollIntoView(target);
        co_await wait(250ms);
        co_await pumpFrames(6);
        // The target, the window or its native handle may have gone during the waits, so all three
        // are tested before the position is computed.
        if (!target || !shared->mainWindow || !shared->mainWindow->windowHandle())
            co_return DevReply::refuse(QStringLiteral("o alvo sumiu"));
        // Measured after the scroll has settled, or the click would land where the target used to
        // be. An 80 by 20 target at (100, 40) gives (140, 50). The event goes to the window at
        // this point, so whatever covers the target there receives it instead.
        const QPointF at = target->mapTo(shared->mainWindow, QRectF(target->rect()).center());
        sendClick(shared->mainWindow->windowHandle(), at);
        co_await wait(400ms);
        co_await pumpFrames();
        // The reply uses only the stored point and count, because the click may have destroyed the
        // target.
        DevJson reply = DevJson::object();
        reply["at"] = DevJson::array({at.x(), at.y()});
        reply["matches"] = count;
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("choose"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        const QString key = textParam(params, QStringLiteral("key"));
        const QString value = textParam(params, QStringLiteral("value"));
        auto* select = qobject_cast<varnholt::VhSelect*>(findKeyed(*shared, key));
        if (!select) co_return DevReply::refuse(QStringLiteral("não é uma escolha: ") + key);
        std::optional<varnholt::VhSelectOption> chosen;
        for (const auto& option : select->options()) {
            const QString form = choiceText(key, option.value);
            // Only the part after the last dot is compared, so a form "a.dark" is chosen with
            // "dark", and a form without a dot is compared whole. A requested value that itself
            // contains a dot matches nothing. The first matching option wins.
            const qsizetype dot = form.lastIndexOf(QLatin1Char('.'));
            if ((dot < 0 ? form : form.mid(dot + 1)) == value) {
                chosen = option;
                break;
            }
        }
        if (!chosen || !select->isEnabledSelect())
            co_return DevReply::refuse(QStringLiteral("opção não achada: ") + value);
        // Through the control's own list, so it updates its value and tells its owner as a pick does.
        const auto at = std::find_if(select->options().begin(), select->options().end(),
                                     [&](const auto& o) { return o.value == chosen->value; }) -
                        select->options().begin();
        select->open();
        varnholt::VhSelectMenu* menu = select->menu();
        // The menu's entries are taken to stand in the same order as the options, so an option's
        // position is also its entry's. The bound check covers a menu with fewer entries than
        // options.
        if (!menu || at >= qsizetype(menu->entries().size()))
            co_return DevReply::refuse(QStringLiteral("a lista da escolha não abriu"));
        menu->entries()[size_t(at)]->activate();
        co_await pumpFrames();
        DevJson reply = DevJson::object();
        // Answers with the full form, prefix included, and not with the short value the caller
        // sent.
        reply["chosen"] = toStd(choiceText(key, chosen->value));
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("pop"), [shared](DevParams) -> QCoro::Task<DevReply> {
        QWidget* top = nullptr;
        // There is no break on purpose: the last dialog in tree order is kept, so with several
        // open it is the one found latest in the tree that gets dismissed.
        for (QWidget* widget : findAll<QWidget>(*shared))
            if (qobject_cast<settings::SettingsDialog*>(widget) || qobject_cast<varnholt::VhDialog*>(widget))
                top = widget;
        brisquel::BqRoute route = top ? routeHolding(top) : brisquel::BqRoute();
        // Reached both when no dialog exists and when the one found belongs to no route of an
        // overlay host.
        if (!route) co_return DevReply::refuse(QStringLiteral("nenhum diálogo aberto"));
        route.dismiss();
        co_await wait(300ms);
        co_await pumpFrames();
        DevJson reply = DevJson::object();
        reply["popped"] = true;
        co_return DevReply::json(std::move(reply));
    });

    registerErrorsHook(registry);

    registry.registerDev(QStringLiteral("pick"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        // An expired service and one of another type both come out null here and share the same
        // refusal.
        auto* dialogs = dynamic_cast<shell::ScriptedFileDialogs*>(shared->fileDialogs.lock().get());
        if (!dialogs) co_return DevReply::refuse(QStringLiteral("os diálogos de arquivo são os do sistema"));
        std::optional<QString> next;
        if (const auto path = params.find(QStringLiteral("path")); path != params.end()) {
            const AllowedDevPath allowed = resolveAllowedDevPath(path->second, shared->dataFolder);
            // Refuses before setNextPath() is called, so a path that is not allowed leaves the
            // earlier setting as it was.
            if (!allowed.allowed()) co_return DevReply::refuse(allowed.refusal);
            next = allowed.path;
        }
        // Without a "path" parameter an empty optional is passed on, and the reply then says
        // "next": false.
        dialogs->setNextPath(next);
        DevJson reply = DevJson::object();
        reply["next"] = next.has_value();
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("drop"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        QStringList paths = listParam(params, QStringLiteral("paths"));
        // Blank entries are dropped first, so a list holding nothing else counts as no paths and
        // is refused below.
        paths.removeAll(QString());
        auto* zone = findFirst<varnholt::VhDropZone>(*shared);
        if (!zone || !zone->isEnabledZone() || paths.isEmpty())
            co_return DevReply::refuse(QStringLiteral("sem zona de soltar ou sem caminhos"));
        std::vector<varnholt::VhDroppedFile> items;
        for (const QString& path : paths) {
            const AllowedDevPath allowed = resolveAllowedDevPath(path, shared->dataFolder);
            // One path that is not allowed refuses the whole drop, and nothing has been sent to
            // the zone by then.
            if (!allowed.allowed()) co_return DevReply::refuse(allowed.refusal);
            items.push_back({allowed.path, QFileInfo(allowed.path).isDir()});
        }
        // Not awaited: the window handles a drop in its own time, as after a real one. The zone gets the
        // drag and the drop a file manager would send it, so it runs its own checks on the files.
        QPointer<varnholt::VhDropZone> target(zone);
        QMetaObject::invokeMethod(zone,
                                  runtime::guarded(runtime::area::prova, u"falha ao soltar os arquivos",
                                                   [target, items] {
                                                       if (!target) return;
                                                       QList<QUrl> urls;
                                                       for (const auto& item : items)
                                                           urls << QUrl::fromLocalFile(item.path);
                                                       // The events only point to this data and do not own
                                                       // it. It can live on the stack because sendEvent()
                                                       // returns after the event has been handled.
                                                       QMimeData data;
                                                       data.setUrls(urls);
                                                       QDragEnterEvent enter(QPoint(0, 0), Qt::CopyAction,
                                                                             &data, Qt::LeftButton,
                                                                             Qt::NoModifier);
                                                       QApplication::sendEvent(target, &enter);
                                                       // Handling the enter event may have destroyed the
                                                       // zone, so it is tested again before the drop.
                                                       if (!target) return;
                                                       QDropEvent drop(QPointF(0, 0), Qt::CopyAction, &data,
                                                                       Qt::LeftButton, Qt::NoModifier);
                                                       QApplication::sendEvent(target, &drop);
                                                   }),
                                  Qt::QueuedConnection);
        co_await wait(600ms);
        co_await pumpFrames();
        DevJson reply = DevJson::object();
        // Counts the files sent in the drop; which of them the zone took is not part of the
        // answer.
        reply["dropped"] = qsizetype(items.size());
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("backup"), [shared](DevParams) -> QCoro::Task<DevReply> {
        // The locked pointer is kept for the whole call, so the flow cannot be destroyed during
        // the wait below.
        const auto flow = shared->backup.lock();
        if (!flow) co_return DevReply::refuse(QStringLiteral("sem o fluxo de backup"));
        // Asked for on each call and followed by a wait, so that the fields below are read after
        // the interface has had time to run.
        flow->loadLastExportTime();
        co_await pumpFrames();
        DevJson reply = DevJson::object();
        reply["busy"] = flow->busy();
        reply["lastExportAt"] =
            flow->lastExport() ? DevJson(toStd(sync::formatIsoTime(*flow->lastExport()))) : DevJson(nullptr);
        reply["progressOpen"] = findFirst<varnholt::VhProgressDialog>(*shared) != nullptr;
        DevJson dialogs = DevJson::array();
        // Titles are listed in tree order with no visibility filter, so a dialog that exists but
        // is hidden is listed too.
        for (auto* dialog : findAll<varnholt::VhDialog>(*shared)) dialogs.push_back(toStd(dialog->title()));
        reply["dialogs"] = std::move(dialogs);
        co_return DevReply::json(std::move(reply));
    });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
