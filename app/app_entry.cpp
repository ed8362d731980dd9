#include "app/app_entry.h"

#include <QWidget>

extern "C" int pebblaAppMain(pebbla::embedding::HostContext* context) {
    if (!context || !context->window || !context->messenger) return 2;
    context->window->setObjectName(QStringLiteral("pebbla-main-window"));
    return 0;
}
