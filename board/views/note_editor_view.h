#pragma once

#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "board/views/editor_view_models.h"
#include "board/views/note_command_port.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QTextEdit;
class QLabel;

namespace pebbla::brisquel {
class BqRoute;
enum class BqBrightness;
}  // namespace pebbla::brisquel
namespace pebbla::runtime {
class Clock;
}
namespace pebbla::shell {
class ClipboardService;
class TitleBarDragArea;
}  // namespace pebbla::shell
namespace pebbla::varnholt {
class VhIconButton;
class VhToastQueue;
class VhWindow;
}  // namespace pebbla::varnholt

namespace pebbla::board {

class ElidedLine;

// What the window shell hands the editor panel.
struct NoteEditorViewInputs {
    NoteEditorController& editor;
    BoardController& board;
    NoteCommandPort& commands;
    runtime::Clock& clock;
    std::function<void()> newNote;
    std::function<void()> leaveEditor;
    // The element key of the empty state's new-note button: "panel-new-note" in the inspector, none when
    // the editor is expanded over the board.
    QString newNoteKey;
    varnholt::VhWindow* window = nullptr;
    // Room in front of the toolbar for the window's own buttons (72 or 0).
    int leadingInset = 0;
    shell::ClipboardService* clipboard = nullptr;
    varnholt::VhToastQueue* toasts = nullptr;
    // The masked face's Show: asks for access to this one note (the editor is then told to reveal it).
    std::function<void(qint64)> openPrivateNote;
    // The tags popover's content for the open note, built under `place` so it reads the window's
    // catalogues before the popover takes it.
    std::function<QWidget*(const brisquel::BqRoute& popover, QWidget* place)> tagsField;
    // Dictation: whether it can run now, whether one runs, and its toggle.
    std::function<bool()> dictationAvailable;
    std::function<bool()> dictationRunning;
    std::function<void()> toggleDictation;
};

// The editor panel: one of six faces (nothing open, loading, failed, masked, editable, read-only with its
// banner) over the editor controller, which it reads in one idempotent sync whenever it notifies. The
// fields write every edit into the controller's texts; the controller decides everything else.
class NoteEditorView : public QWidget {
    Q_OBJECT
  public:
    NoteEditorView(NoteEditorViewInputs inputs, QWidget* parent = nullptr);
    ~NoteEditorView() override;

    void sync();

    QLineEdit* titleField() const { return title_; }
    QTextEdit* contentField() const { return content_; }
    QWidget* currentFace() const;
    const EditorFooterModel& footerModel() const { return footerModel_; }
    // Copies a text as the banners' copy actions do (nothing for an empty text).
    void copyText(const QString& title, const QString& content);
    void openTagsPopover(QWidget* anchor);
    void openMoreMenu();
    // The banners' copy actions and the toolbar's buttons, for the tests and the developer hooks.
    QWidget* toolbar() const { return toolbar_; }
    QWidget* bannerArea() const { return banners_; }
    QWidget* footer() const { return footer_; }
    ElidedLine* footerText() const { return footerText_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildFaces();
    void buildTextFaces();
    // A new language: the faces without typed text are built again, the editing face re-reads its texts.
    void retranslate();
    void showFace(QWidget* face);
    void buildEditorFace();
    void syncEditorFace();
    void syncBanners();
    void syncTags();
    void syncFooter();
    void syncTexts();
    void applyTextStyles();
    void applyNoteColours();
    void titleEdited();
    void contentEdited();
    void runOnNote(NoteCommand command);
    bool composing() const { return titleComposing_ || contentComposing_; }

    NoteEditorViewInputs in_;
    QStackedLayout* faces_;
    QWidget* emptyFace_ = nullptr;
    QWidget* loadingFace_ = nullptr;
    QWidget* failedFace_ = nullptr;
    QWidget* maskedFace_ = nullptr;
    QWidget* editorFace_ = nullptr;

    QWidget* toolbar_ = nullptr;
    shell::TitleBarDragArea* dragArea_ = nullptr;
    varnholt::VhIconButton* colourButton_ = nullptr;
    varnholt::VhIconButton* tagsButton_ = nullptr;
    varnholt::VhIconButton* pinButton_ = nullptr;
    varnholt::VhIconButton* privateButton_ = nullptr;
    varnholt::VhIconButton* dictateButton_ = nullptr;
    varnholt::VhIconButton* moreButton_ = nullptr;
    QWidget* banners_ = nullptr;
    QScrollArea* body_ = nullptr;
    QWidget* column_ = nullptr;
    QLineEdit* title_ = nullptr;
    QTextEdit* content_ = nullptr;
    QWidget* tagRow_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* footerIcon_ = nullptr;
    ElidedLine* footerText_ = nullptr;
    QWidget* footerRetry_ = nullptr;

    std::optional<std::vector<EditorBannerModel>> shownBanners_;
    std::optional<std::vector<data::Tag>> shownTags_;
    std::optional<bool> shownTagsEditable_;
    EditorFooterModel footerModel_;
    int textGeneration_ = -1;
    int lastFocusRequest_ = 0;
    double appliedScale_ = 0;
    std::optional<data::PostItColor> appliedColour_;
    std::optional<brisquel::BqBrightness> appliedBrightness_;
    QWidget* maskedBody_ = nullptr;
    std::vector<QWidget*> tagChips_;
    // The toolbar's buttons with their actions: the kit draws a button without an action as disabled.
    std::vector<std::pair<varnholt::VhIconButton*, std::function<void()>>> readyActions_;
    bool syncing_ = false;
    bool titleComposing_ = false;
    bool contentComposing_ = false;
    bool titleHadFocusLast_ = false;
};

}  // namespace pebbla::board
