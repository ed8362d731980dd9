#pragma once

#include "platform/runtime/clock.h"
#include "platform/runtime/named_error.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <mutex>
#include <optional>

namespace pebbla::data {

// A malformed stamp text.
class HlcFormatException : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("FormatException"); }
    QString detail() const override { return QStringLiteral("carimbo HLC fora da forma"); }
};

// A hybrid-logical-clock stamp: wall-clock milliseconds, a counter within the millisecond and the node
// (device id) that made it. Its text has fixed-width fields, so stamps order as plain text.
struct HlcStamp {
    qint64 millis = 0;
    int counter = 0;
    QString node;

    // 13 decimal digits, "-", 4 lower-case hex digits, "-", the 32-digit node: 51 characters. Throws
    // HlcFormatException for millis or a counter that do not fit their fields (negative, or too wide):
    // such a text would not be well formed and would sort wrongly against every other stamp.
    QString toText() const;

    static bool isWellFormed(QStringView text);
    // Throws HlcFormatException for a text that is not well formed.
    static HlcStamp parse(QStringView text);
    // The millisecond part of a well-formed text.
    static qint64 millisOf(QStringView text);
    // The node of a well-formed stamp; none for a malformed text or the zero node.
    static std::optional<QString> nodeOf(const std::optional<QString>& text);
    static int compareTo(QStringView a, QStringView b);

    static QString zeroText();  // older than any stamp a device makes
    static QString zeroNode();

    bool operator==(const HlcStamp&) const = default;
};

// 16 bytes of the secure random source as 32 lower-case hex digits (device ids, batch ids).
QString newRandomHexId();

// The clock that every local stamp comes from. Safe to call from the UI and the database thread; the
// persistence hook is called after every change of its state, outside the clock's lock.
class HybridLogicalClock {
  public:
    explicit HybridLogicalClock(runtime::Clock& wallClock, QString node = newRandomHexId());

    struct State {
        qint64 lastMillis = 0;
        int counter = 0;
        qint64 offsetMs = 0;
        bool operator==(const State&) const = default;
    };

    // Wall-clock milliseconds plus the offset to the server's time.
    qint64 now() const;
    HlcStamp tick();
    QString nextStampText() { return tick().toText(); }
    // Raises the clock to a stamp received from another device; malformed texts are ignored, and so are
    // stamps more than kObserveHorizonMs ahead of now(). False for such a stamp: the clock will not follow
    // it, so the record that carries it must not be applied either (a later local edit of it would be
    // stamped lower and lose on every other device).
    bool observe(QStringView remote);
    void adjustToServerTime(qint64 serverMillis);
    // Takes a saved state without calling the hook: the offset as given, the last stamp only when it is
    // greater than the one in memory, so the clock never moves back.
    void restore(qint64 lastMillis, int counter, qint64 offsetMs);

    QString node() const;
    void setNode(QString node);
    State state() const;

    // How far ahead of this clock's now() a remote stamp may be and still raise it. Clocks of devices differ
    // by minutes, or hours when a time zone is set wrongly; a stamp days ahead is a broken clock, and
    // following it would give every later local edit that far stamp (or, near the 13-digit limit of the
    // millis field, no well-formed stamp at all).
    static constexpr qint64 kObserveHorizonMs = 24LL * 60 * 60 * 1000;
    // The largest millis a stamp can hold (13 digits, in the year 2286).
    static constexpr qint64 kMaxMillis = 9'999'999'999'999LL;

    void setPersistenceHook(std::function<void()> hook);

  private:
    void changed();

    runtime::Clock& wallClock_;
    mutable std::mutex mutex_;
    QString node_;
    State state_;
    std::function<void()> hook_;
};

// The saved forms of the clock's state in sync_meta.
QString formatHlcLast(qint64 lastMillis, int counter);  // "1780315200000-1f"
HybridLogicalClock::State parseClockState(const std::optional<QString>& hlcLast,
                                          const std::optional<QString>& offset);

}  // namespace pebbla::data
