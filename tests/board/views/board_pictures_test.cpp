/*
 * Renders the home window's sidebar, board and inspector, and saves one picture for each scene,
 * look and language. A test brings the controller and the editor into a state, then hands a scene
 * name to shoot, which builds new widgets for each combination, lets a callback adjust them,
 * checks them and grabs them. Only the widgets are rebuilt: database, controller, editor and
 * selection carry over from picture to picture and from scene to scene, so the order of the scenes
 * matters. Delays run on the fixture's clock, which the tests advance by hand.
 */
#include "board/views/board_grid_view.h"
#include "board/views/board_panels.h"
#include "board/views/board_view.h"
#include "board/views/home_sidebar.h"
#include "board/views/inspector_panel.h"
#include "board/views/view_parts.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/vh_motion.h"
#include "tests/board/views/views_fixture.h"

#include <QDir>

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace pebbla::test {
namespace {

// A look is a mode and a variant together: ocean is the light mode with another variant. The name
// becomes part of the file name, so two looks with the same name would overwrite each other's
// pictures.
struct Look {
    const char* name;
    gallery::GalleryMode mode;
    brisquel::BqThemeVariant variant;
};
constexpr Look kLooks[] = {{"light", gallery::GalleryMode::light, brisquel::BqThemeVariant::standard},
                           {"dark", gallery::GalleryMode::dark, brisquel::BqThemeVariant::standard},
                           {"ocean", gallery::GalleryMode::light, brisquel::BqThemeVariant::ocean},
                           {"hc", gallery::GalleryMode::highContrast, brisquel::BqThemeVariant::standard}};
// Four looks by three languages make twelve pictures a scene, and twelve calls of the scene's
// callback.
constexpr const char* kLocales[] = {"en", "de", "ja"};

// The three panes of the home window at its default size, in every look and in a long and a wide-glyph
// language, saved as pictures next to the test binary. Each picture is also checked for clipped
// controls and cut labels.
class BoardPictures : public EditorViewsFixture {
  protected:
    // Leaves 30 notes on the board and 5 in the Trash, the counts asserted later. It runs before
    // the board starts, so the first load finds them. The cycles for titles, texts, colours and
    // tags differ in length to vary the combinations: 9 is divisible by 3, leaves 1 when divided
    // by 4 and 2 when divided by 7, so note 9 carries all three tags.
    void seed() {
        const qint64 work = addTag(QStringLiteral("Arbeit"));
        const qint64 home = addTag(QStringLiteral("家"));
        const qint64 ideas = addTag(QStringLiteral("ideas"));
        const data::NoteColor colours[] = {
            data::NoteColor::yellow, data::NoteColor::none, data::NoteColor::orange, data::NoteColor::pink,
            data::NoteColor::lilac,  data::NoteColor::blue, data::NoteColor::green,  data::NoteColor::gray};
        const QString titles[] = {QStringLiteral("Einkaufsliste für das Wochenende"),
                                  QStringLiteral("買い物リスト"),
                                  QStringLiteral("Ideas for the garden"),
                                  QString(),
                                  QStringLiteral("Telefonnummern"),
                                  QStringLiteral("会議のメモ")};
        const QString body = QStringLiteral(
            "Milch, Eier, Brot und Butter. Danach zur Post, das Paket abholen und die Rechnung "
            "bezahlen. 牛乳と卵とパンを買うこと。 Then water the tomatoes before it gets dark.");
        for (int i = 0; i < 30; ++i) {
            // Titles repeat every 6 notes and empty texts every 5, so note 3 alone has neither.
            // The text length is 40 plus a remainder: note 1 gets 40 + 37 = 77 characters. Where
            // the sum passes the end of the body, left() returns the whole body.
            data::NoteDraft draft{titles[i % 6],
                                  i % 5 == 3 ? QString() : body.left(40 + (i * 37) % body.size()),
                                  data::PostItColor::named(colours[i % 8]),
                                  {},
                                  i < 3,
                                  i == 7};
            if (i % 3 == 0) draft.tagIds.push_back(work);
            if (i % 4 == 1) draft.tagIds.push_back(home);
            if (i % 7 == 2) draft.tagIds.push_back(ideas);
            // Replaces the colour from the cycle, which for note 11 is colours[3], pink, so that
            // one card has a custom colour.
            if (i == 11) draft.color = data::PostItColor::custom(0x2B4C7E);
            // Each note is 5000 seconds older than the one before: ids[0] is the newest and
            // ids[29] about 40 hours old.
            ids.push_back(onDatabase([&, now = time.nowSeconds() - i * 5000](data::Connection& c) {
                return data::runInTransaction(c, [&] { return notes.createNote(c, draft, now); });
            }));
        }
        // These go into trashed and not into ids, so ids starts out as the list of what is on the
        // board.
        for (int i = 0; i < 5; ++i) {
            const qint64 id = addNote(QStringLiteral("Alte Notiz ") + QString::number(i), body.left(60));
            runTask(trashNote.call(id));
            trashed.push_back(id);
        }
    }

    // Builds the panes for one look and language, lets `arrange` put the board in its state, checks and
    // saves the picture.
    void shoot(const QString& scene, const std::function<void(QWidget*)>& arrange) {
        const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
        QDir().mkpath(folder);
        // The callback runs once in each round, so one that changes the controller or the database
        // has to cope with what its previous run left.
        for (const Look& look : kLooks) {
            for (const char* locale : kLocales) {
                gallery::GalleryOptions options;
                options.mode = look.mode;
                options.variant = look.variant;
                options.locale = QString::fromLatin1(locale);
                auto stage = std::make_unique<QWidget>();
                // Applied while the stage is still empty, so that the panes are built with the
                // look and language in place.
                gallery::applyGalleryScope(stage.get(), options);
                auto* row = new QHBoxLayout(stage.get());
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(0);
                auto* sidebar = new HomeSidebar(nullptr, *controller, *commands, nullptr, stage.get());
                sidebar->setFixedWidth(240);
                row->addWidget(sidebar);
                auto* board = new BoardView(BoardViewInputs{*controller, *commands, time, {}, nullptr, [] {}},
                                            stage.get());
                // The board takes what the two fixed panes leave: 1280 - 240 - 380 = 660 pixels.
                row->addWidget(board, 1);
                NoteEditorViewInputs inputs{*editor, *controller, *commands, time};
                auto* inspector = new InspectorPanel(std::move(inputs), stage.get());
                inspector->setFixedWidth(380);
                row->addWidget(inspector);
                stage->resize(1280, 800);
                stage->show();
                // A widget has keyboard focus only in the active window, and the keyboard scene
                // sets the focus in its callback, so this has to come before arrange.
                QApplication::setActiveWindow(stage.get());
                pumpEvents();
                arrange(stage.get());
                drain();
                pumpEvents();
                const QString name = scene + QLatin1Char('-') + QString::fromLatin1(look.name) +
                                     QLatin1Char('-') + QString::fromLatin1(locale);
                // Its checks are EXPECTs, so a cut label doesn't keep the picture from being
                // saved. The name says which picture to open, for example trash-hc-ja.
                checkNothingIsCut(stage.get(), name);
                stage->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
                stage.reset();
                pumpEvents();
            }
        }
    }

    static void checkNothingIsCut(QWidget* stage, const QString& name) {
        for (auto* button : stage->findChildren<varnholt::VhButton*>()) {
            if (!button->isVisibleTo(stage)) continue;
            EXPECT_GE(button->width(), button->sizeHint().width())
                << name.toStdString() << ": " << button->label().toStdString();
        }
        for (auto* label : stage->findChildren<QLabel*>()) {
            // Only a wrapping label needs more height when it gets narrower, so single-line labels
            // are not measured.
            if (!label->isVisibleTo(stage) || label->text().isEmpty() || !label->wordWrap()) continue;
            // One pixel of tolerance: a label that needs 33 pixels passes at a height of 32 and
            // fails at 31.
            EXPECT_LE(label->heightForWidth(label->width()), label->height() + 1)
                << name.toStdString() << ": " << label->text().toStdString();
        }
    }

    std::vector<qint64> ids;
    std::vector<qint64> trashed;
};

TEST_F(BoardPictures, TheBoardWithAnOpenNoteTheTrashAndASelection) {
    seed();
    startBoardAndEditor();
    drain();
    ASSERT_EQ(controller->visibleCount(), 30);
    controller->selection().selectOnly(ids[4]);
    controller->focusNote(ids[4]);
    drain();
    ASSERT_EQ(editor->status(), NoteEditorStatus::ready);
    shoot(QStringLiteral("board"), [](QWidget*) {});

    controller->selection().selectOnly(ids[5]);
    controller->selection().toggle(ids[6]);
    controller->selection().toggle(ids[7]);
    shoot(QStringLiteral("selection"), [](QWidget*) {});

    // The keyboard's focus ring on a card.
    controller->selection().clear();
    // The focus is set in the callback because each round builds a new grid. The 4 is a place on
    // the board, not a note id.
    shoot(QStringLiteral("keyboard"), [this](QWidget* stage) {
        stage->findChild<QWidget*>(QStringLiteral("mural-grid"))->setFocus(Qt::TabFocusReason);
        varnholt::VhKeyboardMode::instance().setActive(true);
        controller->selection().moveFocusToIndex(4, false);
    });
    // The keyboard mode is one instance for the whole process, so left on it would reach the
    // scenes and tests that follow.
    varnholt::VhKeyboardMode::instance().setActive(false);

    // The expanded view: one full-width card a row.
    controller->selection().selectOnly(ids[4]);
    controller->setExpandedView(true);
    drain();
    shoot(QStringLiteral("expanded"), [](QWidget*) {});
    controller->setExpandedView(false);

    controller->selection().clear();
    controller->showSection(MuralSection::trash());
    drain();
    ASSERT_EQ(controller->visibleCount(), 5);
    controller->focusNote(trashed[0]);
    drain();
    ASSERT_EQ(editor->status(), NoteEditorStatus::inTrash);
    shoot(QStringLiteral("trash"), [](QWidget*) {});

    // Counts and the selection that change on the sidebar shown: a tagged note goes to the Trash (or
    // comes back from it) and the board's section is shown again.
    runTask(editor->close());
    drain();
    shoot(QStringLiteral("counts-changed"), [this](QWidget*) {
        // Each run flips the note, with trashed as the record of where it is: light-en shows it in
        // the Trash, light-de back on the board, light-ja in the Trash again. Twelve runs are an
        // even number, so the note ends where it began. Its one tag is Arbeit, whose notes outside
        // the Trash go from 10 to 9.
        const bool inTrash = std::find(trashed.begin(), trashed.end(), ids[0]) != trashed.end();
        if (inTrash) {
            runTask(restoreNote.call(ids[0]));
            trashed.erase(std::find(trashed.begin(), trashed.end(), ids[0]));
        } else {
            runTask(trashNote.call(ids[0]));
            trashed.push_back(ids[0]);
        }
        controller->showSection(MuralSection::mural());
        reloadAfterWrites();
    });
}

TEST_F(BoardPictures, TheEmptyBoardAndASearchWithoutResults) {
    startBoardAndEditor();
    drain();
    shoot(QStringLiteral("empty"), [](QWidget*) {});
    // With a note present, the search below has something to miss, unlike on the empty board. The
    // clock must pass the reload delay for the board to pick the note up, and later the search
    // delay for the query to run.
    addNote(QStringLiteral("Only one"), QStringLiteral("note"));
    time.advance(BoardController::reloadDelay);
    drain();
    controller->setSearchQuery(QStringLiteral("zebra"));
    time.advance(BoardController::searchDelay);
    drain();
    shoot(QStringLiteral("nothing-found"), [](QWidget*) {});
}

}  // namespace
}  // namespace pebbla::test
