#include "l10n/retranslate.h"

#include "l10n/localization_scope.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QEvent>
#include <QWidget>

namespace pebbla::l10n {

namespace {

class Retranslator : public QObject {
  public:
    Retranslator(QWidget* widget, std::function<void()> retranslate)
        : QObject(widget), retranslate_(std::move(retranslate)) {
        widget->installEventFilter(this);
    }
    void run() {
        // A retranslation that rebuilds children sends them their own events, never this one again.
        if (running_) return;
        running_ = true;
        runtime::runGuarded(runtime::area::janela, u"falha ao traduzir", retranslate_);
        running_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent()) return false;
        // A widget taken out of its window (about to go, or to be placed elsewhere) has no catalogues
        // to read until it lands.
        if (event->type() == QEvent::LanguageChange ||
            (event->type() == QEvent::ParentChange && LocalizationScope::find(watched)))
            run();
        return false;
    }

  private:
    std::function<void()> retranslate_;
    bool running_ = false;
};

}  // namespace

void retranslateOnChange(QWidget* widget, std::function<void()> retranslate) {
    if (!widget || !retranslate) return;
    (new Retranslator(widget, std::move(retranslate)))->run();
}

}  // namespace pebbla::l10n
