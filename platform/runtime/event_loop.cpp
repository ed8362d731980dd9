#include "platform/runtime/event_loop.h"

#include "platform/runtime/boundary.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <mutex>
#include <vector>

namespace pebbla::runtime {

namespace {

struct Posted {
    QCoreApplication* app;
    std::function<void()> work;
};

// Work posted from any thread waits here, one queued call per item. The queue's lock, not Qt's event
// queue (whose locks race checkers cannot see), is what hands the work from one thread to the other.
struct PostedQueue {
    std::mutex mutex;
    std::deque<Posted> items;
};

PostedQueue& postedQueue() {
    static PostedQueue queue;
    return queue;
}

void runNextPosted() {
    std::function<void()> work;
    std::vector<Posted> stale;  // destroyed after the lock is released: their destructors may post
    {
        PostedQueue& queue = postedQueue();
        std::lock_guard lock(queue.mutex);
        // Items of an application object that is gone (its queued calls died with it) are dropped.
        while (!queue.items.empty() && queue.items.front().app != QCoreApplication::instance()) {
            stale.push_back(std::move(queue.items.front()));
            queue.items.pop_front();
        }
        if (queue.items.empty()) return;
        work = std::move(queue.items.front().work);
        queue.items.pop_front();
    }
    runGuarded(area::appBloc, u"queued work failed", work);
}

}  // namespace

void post(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return;  // the application is gone: nothing is left to resume
    PostedQueue& queue = postedQueue();
    std::lock_guard lock(queue.mutex);
    queue.items.push_back(Posted{app, std::move(work)});
    // Queued under the lock: the calls run in the queue's order, and the UI thread takes the lock (and so
    // sees everything written before it) before it touches the queued call.
    QMetaObject::invokeMethod(
        app, [] { runNextPosted(); }, Qt::QueuedConnection);
}

}  // namespace pebbla::runtime
