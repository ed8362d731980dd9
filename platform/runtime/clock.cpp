#include "platform/runtime/clock.h"

#include <QDateTime>

namespace pebbla::runtime {

qint64 Clock::nowSeconds() const {
    const qint64 ms = nowMs();
    // Floor, not truncate, so instants before 1970 land in the right second.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::chrono::system_clock::time_point Clock::now() const {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs()));
}

namespace {
class SystemClock final : public Clock {
  public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};
}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace pebbla::runtime
