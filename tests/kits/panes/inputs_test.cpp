/*
 * Drives the input widgets with synthetic events and reads back what they report and show. Drag
 * events go through DropFixture, which sends them to a chosen widget and records what the zone
 * hands on; the other tests type, click and press keys with QTest. The field tests follow text
 * both ways between an editor and its controller, with callbacks collecting the changes made by
 * the user. The search field adds two concerns: what stands behind the text, and which Escape
 * presses it keeps from its parent.
 */
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_chip.h"
#include "kits/varnholt/fields/vh_drop_zone.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/input/vh_keys.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

using namespace pebbla::varnholt;

namespace {

// --- drop zone ---

struct DropFixture {
    // Declared first, so the files on disk outlast the widgets that are given their paths.
    QTemporaryDir dir;
    QWidget* content = new QWidget;
    QLineEdit* field = new QLineEdit(content);
    VhDropZone zone{content, QStringLiteral("Drop a backup here")};
    std::vector<std::vector<VhDroppedFile>> drops;
    std::vector<QPointF> positions;

    DropFixture() {
        zone.resize(400, 300);
        field->setGeometry(10, 10, 200, 30);
        // Files and positions are pushed together, so drops[i] and positions[i] describe the same
        // drop. The callback holds this, so a fixture has to stay where it was built.
        zone.setOnDrop([this](const std::vector<VhDroppedFile>& files, QPointF at) {
            drops.push_back(files);
            positions.push_back(at);
        });
        zone.show();
        QFile file(dir.filePath(QStringLiteral("notes.pebbla")));
        file.open(QIODevice::WriteOnly);
        file.write("x");
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    bool enter(QWidget* target, QMimeData* data) {
        QDragEnterEvent e(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // The event starts out ignored, so a true result means that some handler accepted it.
        e.ignore();
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
    void drop(QWidget* target, QMimeData* data, QPoint at = {20, 20}) {
        QDropEvent e(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    void leave(QWidget* target) {
        QDragLeaveEvent e;
        QApplication::sendEvent(target, &e);
    }
};

// The caller owns the result. The events just point to it, so it must live until they have been
// sent.
QMimeData* urls(const QList<QUrl>& list) {
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

}  // namespace

TEST(VhDropZoneTest, OnlyLocalFilesAreTaken) {
    DropFixture f;
    struct Row {
        const char* name;
        QList<QUrl> urls;
        std::vector<VhDroppedFile> want;
    };
    const QString file = f.path("notes.pebbla");
    const QString folder = f.path("folder");
    const std::vector<Row> rows{
        {"local file", {QUrl::fromLocalFile(file)}, {{file, false}}},
        {"folder", {QUrl::fromLocalFile(folder)}, {{folder, true}}},
        {"remote url", {QUrl(QStringLiteral("https://example.com/backup.pebbla"))}, {}},
        {"file url on another host", {QUrl(QStringLiteral("file://server/share/backup.pebbla"))}, {}},
        {"mixed, in drop order",
         {QUrl::fromLocalFile(folder), QUrl(QStringLiteral("ftp://example.com/x")),
          QUrl::fromLocalFile(file)},
         {{folder, true}, {file, false}}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<QMimeData> data(urls(row.urls));
        EXPECT_EQ(localDroppedFiles(data.get()), row.want) << row.name;
        // Rows with nothing local must be refused on entry. The drop is sent even then, and must
        // add nothing to drops.
        EXPECT_EQ(f.enter(&f.zone, data.get()), !row.want.empty()) << row.name;
        EXPECT_EQ(f.zone.isDragging(), !row.want.empty()) << row.name;
        f.drop(&f.zone, data.get());
        EXPECT_FALSE(f.zone.isDragging()) << row.name;
    }
    // Only the drags that carried local files were handed on.
    ASSERT_EQ(f.drops.size(), 3u);
    // Three of the five rows carry local files. The mixed one comes last, so it is drops[2], with
    // the ftp entry left out and the order kept.
    EXPECT_EQ(f.drops[2], (std::vector<VhDroppedFile>{{folder, true}, {file, false}}));
    EXPECT_EQ(VhDroppedFile{file}.toString(), QStringLiteral("VhDroppedFile(") + file + QStringLiteral(")"));
}

TEST(VhDropZoneTest, EnterAndLeaveSwitchTheOverlay) {
    DropFixture f;
    std::vector<bool> states;
    f.zone.setOnDraggingChanged([&](bool on) { states.push_back(on); });
    std::unique_ptr<QMimeData> data(urls({QUrl::fromLocalFile(f.path("notes.pebbla"))}));
    EXPECT_TRUE(f.enter(&f.zone, data.get()));
    f.leave(&f.zone);
    EXPECT_TRUE(f.enter(&f.zone, data.get()));
    f.drop(&f.zone, data.get(), {120, 80});
    // A drop ends the drag as a leave does, so two enters give two pairs of changes.
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
    ASSERT_EQ(f.positions.size(), 1u);
    EXPECT_EQ(f.positions[0], QPointF(120, 80));
    // A disabled zone takes nothing.
    f.zone.setEnabledZone(false);
    EXPECT_FALSE(f.enter(&f.zone, data.get()));
    EXPECT_FALSE(f.zone.isDragging());
}

TEST(VhDropZoneTest, AFileDraggedOverATextFieldGoesToTheWindow) {
    DropFixture f;
    std::unique_ptr<QMimeData> data(urls({QUrl::fromLocalFile(f.path("notes.pebbla"))}));
    // A line edit takes dropped text, so the path is added as text too; without it the field would
    // have no reason to compete with the zone.
    data->setText(f.path("notes.pebbla"));
    EXPECT_TRUE(f.enter(f.field, data.get()));
    EXPECT_TRUE(f.zone.isDragging());
    // The drop lands at (5, 5) in the field, which sits at (10, 10) in the content, so the zone
    // has to report (15, 15).
    f.drop(f.field, data.get(), {5, 5});
    EXPECT_TRUE(f.field->text().isEmpty());
    ASSERT_EQ(f.drops.size(), 1u);
    // The position is the zone's.
    EXPECT_EQ(f.positions[0], QPointF(15, 15));
    // Plain text still drops into the field.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_TRUE(f.enter(f.field, &text));
    EXPECT_FALSE(f.zone.isDragging());
}

TEST(VhDropZoneTest, DashesStartEvery10PixelsAndTheLastIsCut) {
    using Dashes = std::vector<std::pair<double, double>>;
    // A dash is 6 long with a gap of 4. At length 25 the third would run from 20 to 26 and is cut
    // at 25; at length 20 it would start on the end itself, so there are two.
    EXPECT_EQ(dropZoneDashes(25), (Dashes{{0, 6}, {10, 16}, {20, 25}}));
    EXPECT_EQ(dropZoneDashes(20), (Dashes{{0, 6}, {10, 16}}));
    EXPECT_EQ(dropZoneDashes(0), Dashes{});
}

// --- text field ---

TEST(VhTextFieldTest, TheControllerAndTheEditorFollowEachOther) {
    VhTextController controller;
    VhTextField field(&controller);
    std::vector<QString> changes;
    field.setOnChanged([&](const QString& t) { changes.push_back(t); });
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(controller.text(), QStringLiteral("ab"));
    EXPECT_EQ(controller.caret(), 2);
    EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("ab")}));
    // The second argument is the caret: 1 puts it after the x, where setText on a line edit alone
    // would leave it at the end.
    controller.setText(QStringLiteral("xyz"), 1);
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("xyz"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 1);
    clearTextField(controller);
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());
    EXPECT_EQ(controller.caret(), 0);
    // Code that sets the text is not the user typing.
    EXPECT_EQ(changes.size(), 2u);
}

TEST(VhTextFieldTest, BorderFollowsFocusErrorAndEnabledState) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new VhTextField;
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    // Widgets get keyboard focus only while their window is active, hence this call. Giving other
    // the focus then sets the unfocused start.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    EXPECT_EQ(field->borderWidth(), 1);
    field->setErrorText(QStringLiteral("Too long"));
    // Precedence for the width: disabled 1, then focus 2, then an error 1.5, else 1. The error
    // text stays set through the focus and disabled steps, so these show that both outrank it.
    EXPECT_EQ(field->borderWidth(), 1.5);
    field->lineEdit()->setFocus();
    EXPECT_TRUE(field->showsFocusedBorder());
    EXPECT_EQ(field->borderWidth(), 2);
    field->setEnabledField(false);
    EXPECT_FALSE(field->showsFocusedBorder());
    EXPECT_EQ(field->borderWidth(), 1);
    field->setErrorText(std::nullopt);
    EXPECT_FALSE(field->errorText());
}

TEST(VhTextFieldTest, SubmitAndObscure) {
    VhTextField field;
    QString submitted;
    field.setOnSubmitted([&](const QString& t) { submitted = t; });
    field.setObscured(true);
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("pw"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("pw"));
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field.lineEdit()->displayText(), QString::fromUtf8("••"));
}

// --- search field ---

namespace {

// Records the Escape presses that reach it, as an enclosing dialog would.
class Enclosing : public QWidget {
  public:
    int escapes = 0;

  protected:
    // Key events that a child leaves unaccepted travel up to its parent, which is how Escape gets
    // here. The base class is not called, so the event stays accepted and ends here.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) ++escapes;
    }
};

}  // namespace

TEST(VhSearchFieldTest, KeyCapsGiveWayToTheClearButtonWhileThereIsText) {
    VhSearchField field;
    field.setShortcut(VhPlatformShortcut::make(Qt::Key_F));
    std::vector<QString> changes;
    field.setOnChanged([&](const QString& t) { changes.push_back(t); });
    field.show();
    ASSERT_NE(field.shortcutCaps(), nullptr);
    EXPECT_EQ(field.clearButton(), nullptr);
    QTest::keyClicks(field.textField()->lineEdit(), QStringLiteral("q"));
    // Typing makes shortcutCaps null and clearButton valid, and clearing turns it round, so both
    // have to be fetched again after the text changes.
    EXPECT_EQ(field.shortcutCaps(), nullptr);
    ASSERT_NE(field.clearButton(), nullptr);
    EXPECT_EQ(qobject_cast<VhIconButton*>(field.clearButton())->tooltip(), QStringLiteral("Clear"));
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field.effectiveController().text().isEmpty());
    EXPECT_NE(field.shortcutCaps(), nullptr);
    EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("q"), QString()}));
    // Without a shortcut an empty field shows nothing behind its text.
    field.setShortcut(std::nullopt);
    EXPECT_EQ(field.shortcutCaps(), nullptr);
    EXPECT_EQ(field.textField()->suffix(), nullptr);
}

// A hint too long for the field beside the key caps: the caps step aside and the whole hint shows; with
// room again they come back.
TEST(VhSearchFieldTest, KeyCapsStepAsideForAHintThatWouldNotFit) {
    VhSearchField field;
    field.setShortcut(VhPlatformShortcut::make(Qt::Key_F));
    field.setHintText(QStringLiteral("Notizen durchsuchen"));
    QLineEdit* edit = field.textField()->lineEdit();
    // Measured in the editor's own font, so the widths below suit whatever font the machine has.
    const int hint = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    auto capsShown = [&](int width) {
        field.setFixedWidth(width);
        field.show();
        QCoreApplication::processEvents();
        // When room runs out the caps keep existing and their parent is hidden, so the accessor
        // stays non-null here, unlike when text is typed.
        QWidget* holder = field.shortcutCaps()->parentWidget();
        if (holder->isVisible()) EXPECT_GE(edit->width(), hint) << width;
        return holder->isVisible();
    };
    EXPECT_TRUE(capsShown(hint + 200));
    // Room for the hint without the caps, but not with them.
    const int caps = field.shortcutCaps()->parentWidget()->width();
    // What the field needs besides editor and caps, taken while the caps are shown.
    const int around = field.width() - edit->width() - caps;
    // Leaves the editor hint + 8 + caps / 2 without the caps and hint + 8 - caps / 2 with them.
    // For caps 40 wide that is hint + 28 or hint - 12, so they have to go.
    EXPECT_FALSE(capsShown(hint + 8 + around + caps / 2));
    EXPECT_GE(edit->width(), hint);
    EXPECT_TRUE(capsShown(hint + 200));
}

TEST(VhSearchFieldTest, EscapeClearsFirstAndThenReachesTheDialog) {
    Enclosing dialog;
    auto* field = new VhSearchField(&dialog);
    std::vector<QString> changes;
    field->setOnChanged([&](const QString& t) { changes.push_back(t); });
    dialog.show();
    QLineEdit* edit = field->textField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("tag"));
    // The first Escape is used up by clearing the text; on an empty field the next one passes
    // through to the parent.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(dialog.escapes, 0);
    EXPECT_EQ(changes.back(), QString());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.escapes, 1);
}

TEST(VhSearchFieldTest, AGivenControllerIsFollowedAndCanBeReplaced) {
    VhTextController first, second;
    VhSearchField field;
    field.setShortcut(VhPlatformShortcut::make(Qt::Key_F));
    EXPECT_TRUE(field.effectiveController().text().isEmpty());
    field.setController(&first);
    first.setText(QStringLiteral("a"));
    EXPECT_NE(field.clearButton(), nullptr);
    field.setController(&second);
    EXPECT_EQ(field.clearButton(), nullptr);
    // The old controller is no longer listened to.
    first.setText(QStringLiteral("ab"));
    EXPECT_EQ(field.clearButton(), nullptr);
    second.setText(QStringLiteral("z"));
    EXPECT_EQ(field.textField()->lineEdit()->text(), QStringLiteral("z"));
    // clear acts on the controller in use, so first keeps its text.
    field.clear();
    EXPECT_TRUE(second.text().isEmpty());
    EXPECT_EQ(first.text(), QStringLiteral("ab"));
}

// --- chip ---

TEST(VhChipTest, DeleteAndBackspaceRemoveAFocusedRemovableChip) {
    struct Row {
        int key;
        bool removable;
        int removes;
    };
    for (const Row& row : {Row{Qt::Key_Backspace, true, 1}, Row{Qt::Key_Delete, true, 1},
                           Row{Qt::Key_Backspace, false, 0}, Row{Qt::Key_A, true, 0}}) {
        int removes = 0;
        // An empty callback is what makes a chip fixed: no remove button, and Backspace does
        // nothing. The lambda is wrapped in std::function because it shares no common type with
        // nullptr in the conditional.
        VhChip chip(QStringLiteral("work"),
                    row.removable ? std::function<void()>([&] { ++removes; }) : nullptr,
                    QStringLiteral("Remove tag work"));
        chip.show();
        QTest::keyClick(&chip, Qt::Key(row.key));
        EXPECT_EQ(removes, row.removes) << row.key;
        EXPECT_EQ(chip.removeButton() != nullptr, row.removable);
        EXPECT_EQ(chip.height(), 28);
    }
}

TEST(VhChipTest, TheCloseButtonRemovesAndIsLabelled) {
    int removes = 0;
    VhChip chip(
        QStringLiteral("work"), [&] { ++removes; }, QStringLiteral("Remove tag work"));
    chip.show();
    ASSERT_NE(chip.removeButton(), nullptr);
    EXPECT_EQ(qobject_cast<VhCloseButton*>(chip.removeButton())->semanticLabel(),
              QStringLiteral("Remove tag work"));
    // right() is the last pixel inside, so width - 5 leaves four free pixels: in a chip 100 wide
    // the button ends at pixel 95 and 96 to 99 stay clear.
    EXPECT_EQ(chip.removeButton()->geometry().right(), chip.width() - 5);
    QTest::mouseClick(chip.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removes, 1);
}
