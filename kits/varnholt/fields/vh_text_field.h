#pragma once

#include "kits/brisquel/icons/bq_icons.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pebbla::varnholt {

// The text and caret of a one-line input, shared between the field that shows it and the code that
// reads or resets it. Every change is announced once.
class VhTextController : public QObject {
    Q_OBJECT
  public:
    explicit VhTextController(QObject* parent = nullptr) : QObject(parent) {}

    const QString& text() const { return text_; }
    int caret() const { return caret_; }
    // `caret` is clamped to the text; none puts it at the end.
    void setText(const QString& text, std::optional<int> caret = std::nullopt);

  signals:
    void changed();

  private:
    QString text_;
    int caret_ = 0;
};

// Sets the text to empty with the caret at offset 0.
void clearTextField(VhTextController& controller);

// The kit's single-line text input: filled with the background colour, a rounded border that turns
// into the accent while focused, an optional icon in front and element behind, and an error line under
// it. Editing goes through the controller (its own unless one is given).
class VhTextField : public QWidget {
    Q_OBJECT
  public:
    explicit VhTextField(VhTextController* controller = nullptr, QWidget* parent = nullptr);
    ~VhTextField() override;

    VhTextController& controller() const { return *controller_; }
    // Moves the field to another controller (none: back to its own).
    void setController(VhTextController* controller);
    QLineEdit* lineEdit() const { return edit_; }

    void setHintText(const QString& hint);
    void setObscured(bool obscured);
    void setPrefixIcon(std::optional<brisquel::BqIcons> icon);
    // The field takes ownership of the suffix; none removes it.
    void setSuffix(QWidget* suffix);
    QWidget* suffix() const { return suffix_; }
    void setErrorText(std::optional<QString> error);
    const std::optional<QString>& errorText() const { return error_; }
    void setSemanticLabel(const QString& label);
    // The action key of on-screen keyboards ("search", "done"...); desktop keyboards have none.
    void setInputAction(const QString& action) { inputAction_ = action; }
    const QString& inputAction() const { return inputAction_; }
    void setAutofocus(bool autofocus) { autofocus_ = autofocus; }
    void setEnabledField(bool enabled);

    void setOnChanged(std::function<void(const QString&)> callback) { onChanged_ = std::move(callback); }
    void setOnSubmitted(std::function<void(const QString&)> callback) { onSubmitted_ = std::move(callback); }
    // A press outside the field while it holds the focus.
    void setOnTapOutside(std::function<void()> callback) { onTapOutside_ = std::move(callback); }

    // The border drawn now: its width and whether it is the focused one.
    double borderWidth() const;
    bool showsFocusedBorder() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::function<void(const QString&)> onChanged_;
    std::function<void(const QString&)> onSubmitted_;
    std::function<void()> onTapOutside_;
    class Box;
    void bind();
    void pullFromController();
    void applyLook();

    VhTextController* own_ = nullptr;
    VhTextController* controller_ = nullptr;
    QMetaObject::Connection controllerConnection_;
    Box* box_;
    QLineEdit* edit_;
    QWidget* prefix_;
    QWidget* suffix_ = nullptr;
    QWidget* errorRow_;
    QLabel* errorLabel_;
    std::optional<brisquel::BqIcons> prefixIcon_;
    std::optional<QString> error_;
    QString inputAction_;
    bool autofocus_ = false;
    bool autofocused_ = false;
    bool syncing_ = false;
    quint64 lastOutsidePress_ = 0;
};

}  // namespace pebbla::varnholt
