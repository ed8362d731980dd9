// A stand-in for the App library: a shared library of its own, hidden symbols, static libraries kept
// private, linking the platform runtime like App does. The test program plays the host.
#include "platform/embedding/messenger.h"
#include "platform/runtime/log.h"
#include "platform/runtime/scheduler.h"

#include <chrono>

#define SIDE_EXPORT extern "C" __attribute__((visibility("default")))

SIDE_EXPORT void sideLogLine() {
    pebbla::runtime::logRawLine(QStringLiteral("side: logged from the library"));
}

SIDE_EXPORT const void* sideScheduler() {
    return &pebbla::runtime::systemScheduler();
}

SIDE_EXPORT void sideStartTimer(int* fired) {
    pebbla::runtime::systemScheduler().singleShot(std::chrono::milliseconds(0), [fired] { ++*fired; });
}

SIDE_EXPORT const void* sideMessengerMetaObject() {
    return &pebbla::embedding::Messenger::staticMetaObject;
}

SIDE_EXPORT bool sideIsMessenger(QObject* object) {
    return qobject_cast<pebbla::embedding::Messenger*>(object) != nullptr;
}
