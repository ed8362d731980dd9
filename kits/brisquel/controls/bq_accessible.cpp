/*
 * Gives assistive technology one interface for the widgets that implement BqAccessibleDescription.
 * The installed factory answers Qt's request for an object with a BqAccessibleWidget, or with null
 * when the object is not such a widget. The interface passes questions on to the description and
 * falls back to QAccessibleWidget where the description leaves the answer to Qt.
 */
#include "kits/brisquel/controls/bq_accessible.h"

#include "platform/runtime/boundary.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace pebbla::brisquel {

namespace {

// Role, name, state and actions of a kit widget, read from the widget itself each time they are asked.
class BqAccessibleWidget : public QAccessibleWidget {
  public:
    // The widget and the description are two views of one object, so the raw pointer is good for
    // as long as the widget lives.
    BqAccessibleWidget(QWidget* widget, BqAccessibleDescription* description)
        : QAccessibleWidget(widget, description->accessibleRole()), description_(description) {
        const QString signal = description->accessibleStateSignal();
        if (!signal.isEmpty()) addControllingSignal(signal);
    }

    QAccessible::Role role() const override { return description_->accessibleRole(); }

    QString text(QAccessible::Text t) const override {
        if (auto own = description_->accessibleText(t)) return *own;
        return QAccessibleWidget::text(t);
    }

    // Qt's flags are filled in first, so the description can overrule them.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        description_->fillAccessibleState(s);
        return s;
    }

    // Hiding wins over a count. Zero is a real answer, "no children"; only a negative count falls
    // back to the child widgets.
    int childCount() const override {
        if (description_->hidesAccessibleChildren()) return 0;
        const int own = description_->accessibleChildCount();
        return own >= 0 ? own : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (description_->hidesAccessibleChildren()) return nullptr;
        if (description_->accessibleChildCount() >= 0) return description_->accessibleChild(index);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = description_->accessibleChildCount();
        if (own < 0) return QAccessibleWidget::indexOfChild(child);
        // Children are matched by pointer, so accessibleChild must return the same interface for
        // the same entry at each call.
        for (int i = 0; i < own; ++i) {
            if (description_->accessibleChild(i) == child) return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (description_->accessibleChildCount() >= 0) return description_->accessibleChildAt(QPoint(x, y));
        return QAccessibleWidget::childAt(x, y);
    }

    QStringList actionNames() const override { return description_->accessibleActionNames(); }
    QString localizedActionName(const QString& name) const override {
        if (auto label = description_->accessibleActionLabel(name)) return *label;
        return QAccessibleWidget::localizedActionName(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        // A name that the widget does not offer at this moment is ignored.
        if (!description_->accessibleActionNames().contains(name)) return;
        // The guarded body uses these locals instead of the members, so it does not depend on this
        // interface. If the widget is gone, the pointer is null and nothing runs.
        QPointer<QWidget> alive(widget());
        BqAccessibleDescription* description = description_;
        runtime::runGuarded(runtime::area::brisquel, u"accessible action", [&] {
            if (alive) description->runAccessibleAction(name);
        });
    }

  private:
    BqAccessibleDescription* description_;
};

// Null tells Qt to go on looking for another interface. A returned one is owned by Qt.
QAccessibleInterface* bqAccessibleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* description = dynamic_cast<BqAccessibleDescription*>(object);
    if (!description) return nullptr;
    return new BqAccessibleWidget(static_cast<QWidget*>(object), description);
}

}  // namespace

void installBqAccessibility() {
    // The static's initialiser runs on the first call only; later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(bqAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace pebbla::brisquel
