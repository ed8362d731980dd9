#include "platform/runtime/event_loop.h"

#include "platform/runtime/log.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace pebbla::runtime {

void post(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return;  // the application is gone: nothing is left to resume
    QMetaObject::invokeMethod(
        app,
        [work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& error) {
                logFailure(u"app_bloc", u"queued work failed", error);
            } catch (...) {
                logFailure(u"app_bloc", u"queued work failed", u"unknown");
            }
        },
        Qt::QueuedConnection);
}

}  // namespace pebbla::runtime
