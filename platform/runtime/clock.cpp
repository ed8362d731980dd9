/*
 * Turns a Clock's millisecond reading into a chrono time point and supplies one shared clock,
 * built on first use, that reads Qt's current time.
 */
#include "platform/runtime/clock.h"

#include <QDateTime>

namespace pebbla::runtime {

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
