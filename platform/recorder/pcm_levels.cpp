/*
 * Sums the squares of incoming 16-bit samples and emits a decibel level whenever a block is full,
 * carrying the unfinished block and a split sample over to the next feed().
 */
#include "platform/recorder/pcm_levels.h"

#include <algorithm>
#include <cmath>

namespace pebbla::platform {

PcmLevelMeter::PcmLevelMeter(int channels, int framesPerLevel)
    : channels_(std::max(1, channels)), framesPerLevel_(std::max(1, framesPerLevel)) {}

void PcmLevelMeter::reset() {
    pendingBytes_.clear();
    sumOfSquares_ = 0;
    samples_ = 0;
}

double PcmLevelMeter::levelOf(double sumOfSquares, std::int64_t samples) {
    // No samples would mean dividing by zero. Otherwise an RMS of 16384 is 0.5 of full scale,
    // about -6 dB.
    if (samples <= 0 || sumOfSquares <= 0) return kSilenceDb;
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(samples)) / 32768.0;
    return std::max(kSilenceDb, 20.0 * std::log10(rms));
}

std::vector<double> PcmLevelMeter::feed(const QByteArray& bytes) {
    std::vector<double> levels;
    const std::int64_t samplesPerLevel = static_cast<std::int64_t>(framesPerLevel_) * channels_;
    QByteArray data = pendingBytes_ + bytes;
    // Pipe chunks can split a sample: of 5 bytes, 4 are decoded and the fifth goes in front of the
    // next chunk.
    const qsizetype whole = data.size() - data.size() % 2;
    const auto* raw = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < whole; i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw[i] | (raw[i + 1] << 8)));
        sumOfSquares_ += static_cast<double>(sample) * sample;
        if (++samples_ == samplesPerLevel) {
            levels.push_back(levelOf(sumOfSquares_, samples_));
            sumOfSquares_ = 0;
            samples_ = 0;
        }
    }
    pendingBytes_ = data.mid(whole);
    return levels;
}

}  // namespace pebbla::platform
