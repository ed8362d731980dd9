#pragma once

#include <QAccessible>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pebbla::brisquel {

// What a kit widget tells assistive technology about itself. Every widget of both kits that describes
// itself implements this next to QWidget (the interactive base does it for all controls), and the kit's
// one accessible interface reads it; the factory is installed the first time a widget asks for it.
class BqAccessibleDescription {
  public:
    virtual ~BqAccessibleDescription() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // Adds the widget's own states (checked, selected, disabled...) to what Qt reads from the widget.
    virtual void fillAccessibleState(QAccessible::State&) const {}
    // A text that replaces Qt's (name, value, description); none keeps Qt's.
    virtual std::optional<QString> accessibleText(QAccessible::Text) const { return std::nullopt; }
    virtual QStringList accessibleActionNames() const { return {}; }
    // The spoken name of one of those actions; none keeps Qt's generic one.
    virtual std::optional<QString> accessibleActionLabel(const QString&) const { return std::nullopt; }
    // Runs one of the names above; the interface guards it at the boundary.
    virtual void runAccessibleAction(const QString&) {}
    // The children are not spoken (a label stands for them).
    virtual bool hidesAccessibleChildren() const { return false; }
    // Children that are not widgets of their own (menu entries): their number, each one and the one at
    // a global point. A count of -1 keeps the widget's own children.
    virtual int accessibleChildCount() const { return -1; }
    virtual QAccessibleInterface* accessibleChild(int) const { return nullptr; }
    virtual QAccessibleInterface* accessibleChildAt(QPoint) const { return nullptr; }
    // A signal (normalised signature) whose emission means the widget's state changed.
    virtual QString accessibleStateSignal() const { return {}; }
};

// Installs the kit's accessible interface factory once per process.
void installBqAccessibility();

}  // namespace pebbla::brisquel
