#include "platform/runtime/event_loop.h"

#include "platform/runtime/boundary.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace pebbla::runtime {

void post(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return;  // the application is gone: nothing is left to resume
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] { runGuarded(area::appBloc, u"queued work failed", work); },
        Qt::QueuedConnection);
}

}  // namespace pebbla::runtime
