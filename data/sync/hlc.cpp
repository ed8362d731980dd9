/*
 * Makes, checks and reads hybrid clock stamps, and runs the clock that issues them. A stamp is
 * fixed-width text (13 decimal digits, 4 hex digits, 32 hex digits, joined by dashes), so plain
 * text order is order by time, then counter, then node. The clock's state changes under a mutex,
 * through local ticks, remote stamps, server time or a restore. The first three then call the
 * persistence hook with the mutex released, so the hook may read the clock.
 */
#include "data/sync/hlc.h"

#include <QRandomGenerator>

#include <array>

namespace pebbla::data {

namespace {

// 13 + 1 + 4 + 1 + 32 characters.
constexpr qsizetype kStampLength = 51;
constexpr int kMaxCounter = 0xFFFF;

// ASCII digits only, where QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
// Upper case is refused, because the same value would then have two texts that sort differently.
bool isLowerHex(QChar c) {
    return isDigit(c) || (c >= u'a' && c <= u'f');
}

// Pads on the left and never cuts: "2a" at width 4 becomes "002a", but longer input comes back
// whole, so callers check the range first.
QString padded(const QString& digits, int width) {
    return digits.size() >= width ? digits : QString(width - digits.size(), u'0') + digits;
}

}  // namespace

QString HlcStamp::toText() const {
    // A value outside these bounds would widen a field or add a sign, and text order would no
    // longer match time order. The node is not checked here.
    if (millis < 0 || millis > HybridLogicalClock::kMaxMillis || counter < 0 || counter > kMaxCounter) {
        throw HlcFormatException();
    }
    QString text;
    text.reserve(kStampLength);
    text += padded(QString::number(millis), 13);
    text += u'-';
    text += padded(QString::number(counter, 16), 4);
    text += u'-';
    text += node;
    return text;
}

bool HlcStamp::isWellFormed(QStringView text) {
    if (text.size() != kStampLength) return false;
    for (qsizetype i = 0; i < kStampLength; ++i) {
        const QChar c = text[i];
        // The dashes sit after the 13 time digits and after the 4 counter digits, at 13 and 18.
        if (i == 13 || i == 18) {
            if (c != u'-') return false;
        } else if (i < 13) {
            if (!isDigit(c)) return false;
        } else if (!isLowerHex(c)) {
            return false;
        }
    }
    return true;
}

HlcStamp HlcStamp::parse(QStringView text) {
    if (!isWellFormed(text)) throw HlcFormatException();
    // The check above makes these conversions certain to succeed: 13 digits fit in 64 bits and
    // four hex digits give at most 65535. A counter field of "002a" reads as 42.
    return HlcStamp{text.left(13).toLongLong(), text.mid(14, 4).toInt(nullptr, 16), text.mid(19).toString()};
}

// Does no check of its own, so the text should have passed isWellFormed first, as in observe.
qint64 HlcStamp::millisOf(QStringView text) {
    return text.left(13).toLongLong();
}

std::optional<QString> HlcStamp::nodeOf(const std::optional<QString>& text) {
    if (!text || !isWellFormed(*text)) return std::nullopt;
    QString node = text->mid(19);
    // An all-zero node counts as no node, the same as missing or malformed text.
    if (node == zeroNode()) return std::nullopt;
    return node;
}

int HlcStamp::compareTo(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseSensitive);
}

QString HlcStamp::zeroNode() {
    return QString(32, u'0');
}

QString HlcStamp::zeroText() {
    return QStringLiteral("0000000000000-0000-00000000000000000000000000000000");
}

QString newRandomHexId() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words are 16 bytes, and toHex writes them as 32 lower-case digits, the form a
    // stamp's node needs.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), 16).toHex());
}

HybridLogicalClock::HybridLogicalClock(runtime::Clock& wallClock, QString node)
    : wallClock_(wallClock), node_(std::move(node)) {}

qint64 HybridLogicalClock::now() const {
    std::lock_guard lock(mutex_);
    return wallClock_.nowMs() + state_.offsetMs;
}

HlcStamp HybridLogicalClock::tick() {
    HlcStamp stamp;
    {
        std::lock_guard lock(mutex_);
        const qint64 n = wallClock_.nowMs() + state_.offsetMs;
        // With the last stamp at 1000 and counter 3, a clock reading of 1001 gives 1001 and
        // counter 0. A reading of 1000, or of 990 after the clock went back, gives 1000 and
        // counter 4.
        if (n > state_.lastMillis) {
            state_.lastMillis = n;
            state_.counter = 0;
        } else if (state_.counter >= kMaxCounter) {
            // Run a millisecond ahead of the wall clock rather than let the counter pass four hex digits.
            // At the last millisecond a stamp can hold (only a state saved before remote stamps were
            // bounded gets there) the clock stays put: a repeated stamp still sorts, a 14-digit one would
            // not; the server's "in the future" refusal then re-bases the clock.
            if (state_.lastMillis < kMaxMillis) {
                state_.lastMillis += 1;
                state_.counter = 0;
            }
        } else {
            state_.counter += 1;
        }
        stamp = HlcStamp{state_.lastMillis, state_.counter, node_};
    }
    changed();
    return stamp;
}

// False means one thing: the stamp lies too far ahead and was not taken in. Malformed text is
// ignored and returns true, as does an older stamp that changes nothing.
bool HybridLogicalClock::observe(QStringView remote) {
    if (!HlcStamp::isWellFormed(remote)) return true;
    const qint64 remoteMillis = HlcStamp::millisOf(remote);
    const int remoteCounter = remote.mid(14, 4).toInt(nullptr, 16);
    bool raised = false;
    {
        std::lock_guard lock(mutex_);
        // Measured against the corrected time, so one remote device with a fast clock cannot drag
        // this one far ahead.
        if (remoteMillis - (wallClock_.nowMs() + state_.offsetMs) > kObserveHorizonMs) return false;
        if (remoteMillis > state_.lastMillis) {
            state_.lastMillis = remoteMillis;
            // The remote counter is taken over as it is; the next tick goes one past it, or to a
            // later millisecond, and so sorts after the remote stamp.
            state_.counter = remoteCounter;
            raised = true;
        } else if (remoteMillis == state_.lastMillis && remoteCounter > state_.counter) {
            state_.counter = remoteCounter;
            raised = true;
        }
    }
    if (raised) changed();
    return true;
}

void HybridLogicalClock::adjustToServerTime(qint64 serverMillis) {
    {
        std::lock_guard lock(mutex_);
        state_.offsetMs = serverMillis - wallClock_.nowMs();
        // The last time is kept while it lies from the server's time up to one hour ahead, so
        // stamps go on rising. Further ahead it is pulled back, and behind it is raised. With the
        // server at 10,000,000, a last time of 12,000,000 stays and 14,000,000 becomes 10,000,000.
        if (state_.lastMillis < serverMillis || state_.lastMillis > serverMillis + 3'600'000) {
            state_.lastMillis = serverMillis;
            state_.counter = 0;
        }
    }
    changed();
}

void HybridLogicalClock::restore(qint64 lastMillis, int counter, qint64 offsetMs) {
    std::lock_guard lock(mutex_);
    // Never below what this run has stamped or observed already: a stamp taken before the saved state was
    // read must stay smaller than every later one.
    if (lastMillis > state_.lastMillis || (lastMillis == state_.lastMillis && counter > state_.counter)) {
        state_.lastMillis = lastMillis;
        state_.counter = counter;
    }
    // The offset is replaced even when the saved time is older. The hook is not called, so a
    // restore does not itself ask for a save.
    state_.offsetMs = offsetMs;
}

QString HybridLogicalClock::node() const {
    std::lock_guard lock(mutex_);
    return node_;
}

void HybridLogicalClock::setNode(QString node) {
    std::lock_guard lock(mutex_);
    node_ = std::move(node);
}

HybridLogicalClock::State HybridLogicalClock::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void HybridLogicalClock::setPersistenceHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void HybridLogicalClock::changed() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the hook runs without the lock: it may call back into the clock, and
        // replacing it meanwhile does not destroy the running one.
        hook = hook_;
    }
    if (hook) hook();
}

// Unpadded and without the node, so this is not a stamp: 1000 with counter 42 gives "1000-2a".
QString formatHlcLast(qint64 lastMillis, int counter) {
    return QString::number(lastMillis) + u'-' + QString::number(counter, 16);
}

HybridLogicalClock::State parseClockState(const std::optional<QString>& hlcLast,
                                          const std::optional<QString>& offset) {
    HybridLogicalClock::State state;
    if (offset) {
        bool ok = false;
        const qint64 value = offset->toLongLong(&ok);
        state.offsetMs = ok ? value : 0;
    }
    // Text without a dash is skipped whole. Otherwise each part falls back to 0 by itself, so
    // "x-2a" gives time 0 and counter 42.
    if (hlcLast && hlcLast->contains(u'-')) {
        const qsizetype dash = hlcLast->indexOf(u'-');
        bool ok = false;
        const qint64 millis = hlcLast->left(dash).toLongLong(&ok);
        state.lastMillis = ok ? millis : 0;
        QStringView rest = QStringView(*hlcLast).mid(dash + 1);
        // Drops everything from a second dash on, so a full stamp is read as well.
        if (const qsizetype next = rest.indexOf(u'-'); next >= 0) rest = rest.left(next);
        const int counter = rest.toInt(&ok, 16);
        state.counter = ok ? counter : 0;
    }
    return state;
}

}  // namespace pebbla::data
