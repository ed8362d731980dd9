#pragma once

#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/input/vh_shortcuts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pebbla::varnholt {

// A one-line search box: a search icon in front, the key caps of its shortcut while it is empty and a
// clear button while it holds text. Escape clears a field that holds text and is consumed; on an empty
// field it passes on, so an enclosing dialog or panel can close.
class VhSearchField : public QWidget {
    Q_OBJECT
  public:
    explicit VhSearchField(QWidget* parent = nullptr);

    // None: the field's own controller, created on first use and kept.
    void setController(VhTextController* controller);
    VhTextController& effectiveController();
    void setHintText(const QString& hint);
    void setShortcut(std::optional<VhPlatformShortcut> shortcut);
    void setAutofocus(bool autofocus) { field_->setAutofocus(autofocus); }

    // Receives the new text; also "" after a clear.
    void setOnChanged(std::function<void(const QString&)> callback) { onChanged_ = std::move(callback); }

    VhTextField* textField() const { return field_; }
    // The clear button while the field holds text, else none.
    QWidget* clearButton() const;
    // The key caps while the field is empty and a shortcut is set, else none. They are hidden while the
    // field is too narrow for both them and the whole hint.
    VhShortcutText* shortcutCaps() const;
    void clear();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const QString&)> onChanged_;
    void rebuildTrailing();
    void fitCaps();

    VhTextField* field_;
    QPointer<VhTextController> given_;
    VhTextController* own_ = nullptr;
    QMetaObject::Connection listener_;
    std::optional<VhPlatformShortcut> shortcut_;
    QWidget* clear_ = nullptr;
    VhShortcutText* caps_ = nullptr;
    bool showingClear_ = false;
    bool built_ = false;
};

}  // namespace pebbla::varnholt
