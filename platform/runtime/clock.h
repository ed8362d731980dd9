#pragma once

#include <QtGlobal>

#include <chrono>

namespace pebbla::runtime {

// Wall-clock time. Everything that asks "what time is it" goes through a Clock so that tests can
// move time by hand instead of sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;

    qint64 nowSeconds() const;
    std::chrono::system_clock::time_point now() const;
};

// The process-wide real clock.
Clock& systemClock();

}  // namespace pebbla::runtime
