#pragma once

#include <QtGlobal>

#include <chrono>

namespace pebbla::runtime {

// Wall-clock time. Everything that asks "what time is it" goes through a Clock so that tests can
// move time by hand instead of sleeping. Implementations are safe to read from any thread: the hybrid
// logical clock ticks inside database jobs.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;

    qint64 nowSeconds() const { return floorSeconds(nowMs()); }
    // Floor, not truncate, so instants before 1970 land in the right second.
    static qint64 floorSeconds(qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }
    std::chrono::system_clock::time_point now() const;
};

// The process-wide real clock.
Clock& systemClock();

}  // namespace pebbla::runtime
