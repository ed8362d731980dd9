#pragma once

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/overlays/bq_overlay.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace pebbla::brisquel {

enum class BqKeyboardType { text, visiblePassword, number };

// A text with its selection, as a formatter sees an edit.
struct BqEditValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    friend bool operator==(const BqEditValue&, const BqEditValue&) = default;
};

// Each "\r\n", "\r" or "\n" becomes one space. When that changes the length the caret goes to the end,
// otherwise the selection is kept.
BqEditValue singleLineFormat(const BqEditValue& value);

// One item of a text field's toolbar: its kind and, optionally, a label of its own.
enum class BqTextAction { cut, copy, paste, selectAll };
struct BqToolbarItem {
    BqTextAction kind;
    QString label;  // empty: the default label of the kind
};
// The action's label in the language of the window that `place` belongs to.
QString defaultLabel(BqTextAction kind, const QObject* place);

// The toolbar the kit shows for its fields in place of a context menu: one text button per offered
// item, 14.5 px inner spacing at the outer ends and 9.5 px between. Opened as a menu route at the
// pointer, so no nested event loop runs.
class BqTextToolbar : public QWidget {
    Q_OBJECT
  public:
    BqTextToolbar(const std::vector<BqToolbarItem>& items, QWidget* parent = nullptr);
    // Run with the action of the pressed button.
    void setOnChosen(std::function<void(BqTextAction kind)> action) { onChosen_ = std::move(action); }

  private:
    std::function<void(BqTextAction)> onChosen_;
};

// The kit's text field: a filled rounded box around a line edit, an optional suffix, a reveal toggle
// for passwords and an error line below. Edits are reported once per turn of the event loop, with the
// last text.
class BqTextField : public QWidget {
    Q_OBJECT
  public:
    using TextCallback = std::function<void(const QString&)>;

    BqTextField(BqKeyboardType type, TextCallback onChanged, QWidget* parent = nullptr);
    ~BqTextField() override;

    // The text controller and focus node in one.
    QLineEdit* input() const { return input_; }
    BqKeyboardType keyboardType() const { return type_; }

    // Enter submits only when a submit callback is set.
    void setSubmitCallback(TextCallback onSubmit);
    void setPlaceholder(const QString& text);
    void setSuffixText(const QString& text);
    // Line breaks in typed or pasted text become spaces (on by default).
    void setSingleLine(bool on) { singleLine_ = on; }

    // The owner sets the message (validation); the next edit clears it.
    void setErrorMessage(std::optional<QString> message);
    const std::optional<QString>& errorMessage() const { return error_; }

    bool isRevealed() const { return revealed_; }
    BqIconButton* revealToggle() const { return reveal_; }
    bool hasPendingReport() const { return pending_.has_value(); }
    // What the toolbar offers now (cut and copy need a selection and a visible text, paste a text on
    // the clipboard, select all a text).
    std::vector<BqToolbarItem> toolbarItems() const;
    // Opens the toolbar at `at` (the input's coordinates); the route is closed by the first choice.
    BqRoute openToolbar(const QPoint& at);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onEdited(const QString& text);
    void runPendingReport();
    void onSubmit();
    void applyReveal();
    void restyle();
    void watchOutsidePresses(bool on);

    BqKeyboardType type_;
    TextCallback onChanged_;
    TextCallback onSubmit_;
    QLineEdit* input_;
    QLabel* suffix_;
    QLabel* errorLine_;
    BqIconButton* reveal_ = nullptr;
    bool revealed_;
    bool singleLine_ = true;
    bool watching_ = false;
    std::optional<QString> error_;
    std::optional<QString> pending_;
    quint64 reportGeneration_ = 0;
};

// Digits only, at most four of them and at most `maximum`, with a suffix text and "0" as the hint.
class BqNumberField : public BqTextField {
    Q_OBJECT
  public:
    BqNumberField(int maximum, const QString& suffix, TextCallback onChanged, QWidget* parent = nullptr);
    int maximum() const { return maximum_; }

  private:
    int maximum_;
};

}  // namespace pebbla::brisquel
