#include "settings/home_privacy.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "settings/local_auth.h"
#include "settings/privacy_auto_hide.h"
#include "settings/privacy_notices.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "tests/board/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using namespace std::chrono_literals;
using board::NoteEditorStatus;

// The home window's pieces around the auto-hide: the real editor over the notes store, the application's
// private-notes access and its flag, fake time. Linux, so showing needs no prompt.
class HomePrivacyTest : public test::EditorTest {
  protected:
    platform::MemoryPreferenceStore settingsPreferences;
    SettingsStore settingsStore{settingsPreferences};
    ScriptedLocalAuth auth;
    std::unique_ptr<PrivateNotesAccess> access;
    std::unique_ptr<PrivacyAutoHide> autoHide;
    std::unique_ptr<HomePrivacyAttachment> window;
    int dictationCancels = 0;

    void SetUp() override {
        EditorTest::SetUp();
        access = std::make_unique<PrivateNotesAccess>(settingsStore, auth, ProtectionSystem::linux);
        editor.reset();
        editor = makeEditor(&access->reveal());
        autoHide = std::make_unique<PrivacyAutoHide>(*access, time, time);
        window = std::make_unique<HomePrivacyAttachment>(*autoHide, *editor, [this] { ++dictationCancels; });
    }
    void TearDown() override {
        window.reset();
        autoHide.reset();
        EditorTest::TearDown();
        access.reset();
    }

    void showOnBoard() {
        ASSERT_EQ(await(access->requestShow("To show private notes")), PrivateAccess::granted);
    }

    // A private note opened on its own in the editor after the access check; the board keeps private
    // notes hidden.
    qint64 unmaskPrivateNoteAlone() {
        const qint64 id = addNote(QStringLiteral("Secret"), QStringLiteral("Body"), false, true);
        EXPECT_TRUE(await(editor->open(id)));
        EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
        varnholt::VhToastQueue toasts(time);
        EXPECT_EQ(await(unmaskPrivateNote(nullptr, toasts, *access, *editor, id)), PrivateAccess::granted);
        EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
        EXPECT_FALSE(access->reveal().shown());
        return id;
    }
};

TEST_F(HomePrivacyTest, VisibleWhileTheBoardShowsThemOrTheEditorShowsOne) {
    EXPECT_FALSE(window->visible());
    EXPECT_FALSE(autoHide->armed());
    const qint64 open = addNote(QStringLiteral("Open"), QStringLiteral("Body"));
    openNote(open);
    EXPECT_FALSE(window->visible());

    showOnBoard();
    EXPECT_TRUE(window->visible());
    EXPECT_TRUE(autoHide->armed());
    access->reveal().hide();
    EXPECT_FALSE(autoHide->armed());

    unmaskPrivateNoteAlone();
    EXPECT_TRUE(window->visible());
    EXPECT_TRUE(autoHide->armed());  // the editor's change re-evaluated the guard
}

TEST_F(HomePrivacyTest, AnEditorNoteShownAloneIsMaskedAfterFiveIdleMinutes) {
    const qint64 id = unmaskPrivateNoteAlone();
    typeContent(QStringLiteral("Changed"));
    advance(299s);
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    advance(1s);
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(editor->contentText().text(), QString());
    EXPECT_EQ(stored(id).content, QStringLiteral("Changed"));  // saved before it was masked
    EXPECT_EQ(autoHide->hideCount(PrivateHideReason::idle), 1);
    EXPECT_EQ(dictationCancels, 1);
    EXPECT_FALSE(autoHide->armed());
}

TEST_F(HomePrivacyTest, TheWindowGoingAwayHidesOnlyWhatIsShown) {
    unmaskPrivateNoteAlone();
    window->windowGoingAway();
    drain();
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(autoHide->hideCount(PrivateHideReason::window), 1);
    EXPECT_EQ(autoHide->lastReason(), PrivateHideReason::window);

    window->windowGoingAway();  // nothing private left: not counted, nothing run
    window->beforeMinimize();   // counted only when something shows
    drain();
    EXPECT_EQ(autoHide->hideCount(PrivateHideReason::window), 1);
    EXPECT_EQ(autoHide->hideCount(PrivateHideReason::minimize), 0);
    EXPECT_EQ(dictationCancels, 2);  // the minimise still hides (and stops dictation) to be safe
}

TEST_F(HomePrivacyTest, SigningOutHidesTheBoardsPrivateNotes) {
    showOnBoard();
    window->beforeSignOut();
    EXPECT_FALSE(access->reveal().shown());
    EXPECT_EQ(autoHide->hideCount(PrivateHideReason::account), 1);
}

// Granted, but the editor moved on to another note meanwhile (or shows it already): nothing is revealed.
TEST_F(HomePrivacyTest, UnmaskingANoteTheEditorNoLongerShowsChangesNothing) {
    const qint64 first = addNote(QStringLiteral("First"), QStringLiteral("One"), false, true);
    const qint64 second = addNote(QStringLiteral("Second"), QStringLiteral("Two"), false, true);
    ASSERT_TRUE(await(editor->open(second)));
    varnholt::VhToastQueue toasts(time);
    EXPECT_EQ(await(unmaskPrivateNote(nullptr, toasts, *access, *editor, first)), PrivateAccess::granted);
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(editor->noteId(), second);
    EXPECT_FALSE(autoHide->armed());
    EXPECT_TRUE(toasts.toasts().empty());
}

// A window closing after a newer one attached must not take the newer one's guard with it.
TEST_F(HomePrivacyTest, AnOlderWindowGoingAwayLeavesTheNewerAttached) {
    auto newer = std::make_unique<HomePrivacyAttachment>(*autoHide, *editor);
    window.reset();
    EXPECT_TRUE(autoHide->attached());
    showOnBoard();
    EXPECT_TRUE(autoHide->armed());
    newer.reset();
    EXPECT_FALSE(autoHide->attached());
    EXPECT_FALSE(autoHide->armed());
}

}  // namespace
