/*
 * Registers the "privacy" and "idle" hooks, which both answer with the same state dump. The first
 * only lets pending work and frames pass before reading; the second moves the auto-hide's clock
 * forward, runs its check and waits for the effects to reach the screen. The dump locks its
 * services afresh for each call, so one that has gone shows up as null, false, zero or an empty
 * object instead of failing the hook.
 */
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "platform/runtime/scheduler.h"
#include "settings/local_auth.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_store.h"
#include "shell/home/home_window_shell.h"

#include <QAccessible>
#include <QPointer>

#include <chrono>
#include <cmath>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

// How many visible cards are private, counted only in the reveal state asked for.
DevJson privateCards(const shell::HomeWindowShell* home, bool whenRevealed) {
    // Null means there is no home window, while 0 means the board is in the other reveal state or
    // has no private cards. With three private cards and private notes shown, `privateVisible` is
    // 3 and `maskedVisible` is 0.
    if (!home) return nullptr;
    const board::BoardController& board = home->board();
    if (board.privateNotesShown() != whenRevealed) return 0;
    int count = 0;
    for (const auto* list : {&board.pinnedCards(), &board.otherCards()})
        for (const auto& card : *list)
            if (card->isPrivate) ++count;
    return count;
}

DevJson privacyState(const PrivacyHookContext& context) {
    const auto autoHide = context.autoHide.lock();
    const auto access = context.access.lock();
    // One store serves both fields below, and it is null once the services have ended.
    const auto store = context.settingsStore ? context.settingsStore() : nullptr;
    const shell::HomeWindowShell* home = shell::HomeWindowShell::current();
    DevJson state = DevJson::object();
    state["mode"] = store ? DevJson(toStd(settings::memberName(store->readPrivacyMode()))) : DevJson(nullptr);
    state["offerSeen"] = store ? DevJson(store->protectionOfferSeen()) : DevJson(nullptr);
    state["revealed"] = access && access->reveal().shown();
    state["maskedVisible"] = privateCards(home, false);
    state["privateVisible"] = privateCards(home, true);
    if (home) {
        const auto& editor = home->editor();
        state["editor"] = editorState(editor)["status"];
        // Only a ready editor can count as showing a private note; in any other status this is
        // false, whatever `isPrivate` says.
        state["editorShowsPrivate"] = editor.status() == board::NoteEditorStatus::ready && editor.isPrivate();
    } else {
        state["editor"] = nullptr;
        state["editorShowsPrivate"] = nullptr;
    }
    state["guardArmed"] = autoHide && autoHide->armed();
    // Integer division drops the fraction, so 1999 gives 1.
    state["idleSeconds"] = autoHide ? autoHide->idleFor().count() / 1000 : 0;
    DevJson hides = DevJson::object();
    // Reasons that have not hidden anything are left out, so an empty object means either no hides
    // or no auto-hide service.
    if (autoHide)
        for (const auto& [reason, count] : autoHide->hideCounts())
            if (count > 0) hides[toStd(settings::memberName(reason))] = count;
    state["hides"] = std::move(hides);
    state["lastReason"] = autoHide && autoHide->lastReason()
                              ? DevJson(toStd(settings::memberName(*autoHide->lastReason())))
                              : DevJson(nullptr);
    const settings::LocalAuthService* auth = access ? &access->authService() : nullptr;
    state["authService"] = auth ? DevJson(toStd(auth->typeName())) : DevJson(nullptr);
    // The cast gives null for a null service as well as for any other implementation, so
    // `devAuthCalls` is a number only with the scripted one.
    const auto* scripted = dynamic_cast<const settings::ScriptedLocalAuth*>(auth);
    state["devAuthCalls"] = scripted ? DevJson(scripted->calls()) : DevJson(nullptr);
    state["lastFailure"] = auth && auth->lastFailure()
                               ? DevJson(toStd(settings::memberName(*auth->lastFailure())))
                               : DevJson(nullptr);
    state["localAuthCalls"] = settings::LocalAuthCounters::platformCalls.load();
    state["semanticsOn"] = QAccessible::isActive();
    return state;
}

}  // namespace

namespace DevServiceExtensions {

void registerPrivacy(DevExtensionRegistry& registry, std::shared_ptr<PrivacyHookContext> shared) {
    registry.registerDev(QStringLiteral("privacy"), [shared](DevParams) -> QCoro::Task<DevReply> {
        // Two passes give posted work at least 80 ms to land before the state is read.
        co_await pumpFrames(2);
        co_return DevReply::json(privacyState(*shared));
    });

    // The order matters: the offset is added, the last check is adjusted when awake, and only then
    // does `tick` judge the absence.
    registry.registerDev(QStringLiteral("idle"), [shared](DevParams params) -> QCoro::Task<DevReply> {
        // "minutos" wins when both spellings are given.
        const QString minutesKey =
            params.count(QStringLiteral("minutos")) ? QStringLiteral("minutos") : QStringLiteral("minutes");
        // Time only runs forward: a negative amount would move the auto-hide's clock back, so that a
        // later check could never see the absence it is meant to catch.
        const double minutes = std::max(0.0, realParam(params, minutesKey));
        const bool sleep = flagParam(params, QStringLiteral("sleep"));
        const auto autoHide = shared->autoHide.lock();
        if (!autoHide) co_return DevReply::refuse(QStringLiteral("sem a proteção automática"));
        // Minutes become whole milliseconds, rounded: 1.5 gives 90000.
        autoHide->addTestOffset(settings::PrivacyAutoHide::Duration(std::llround(minutes * 60000.0)));
        // Awake the whole time: the last check counts as just now, so only idleness can hide.
        if (!sleep) autoHide->setLastCheckMs(autoHide->nowMs());
        // Runs the check now, so the reply does not depend on when the next regular one would
        // come. With `sleep` set, the last check still has its old time and the gap since then is
        // visible to it.
        autoHide->tick();
        if (QPointer<shell::HomeWindowShell> home(shell::HomeWindowShell::current()); home) {
            // Lets the editor finish its own work first, so the dump does not catch it halfway
            // through a change caused by the check.
            auto settling = home->editor().settle();
            co_await std::move(settling);
        }
        co_await pumpFrames(4);
        // Bounded, so the reply still comes when no further frame is painted.
        co_await frameEndWithin(300ms);
        co_return DevReply::json(privacyState(*shared));
    });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
