#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace pebbla::platform {

// Turns interleaved signed 16-bit little-endian PCM into one level per block of frames: the dBFS of the
// block's RMS over all its samples, full scale being 32768, with silence at -160. A block of 4,410 frames
// at 44.1 kHz is exactly 100 ms of audio, so one level is one tenth of a second of recording whatever the
// pipe's timing. Bytes that do not yet fill a block wait for the next feed.
class PcmLevelMeter {
  public:
    static constexpr double kSilenceDb = -160.0;

    explicit PcmLevelMeter(int channels = 2, int framesPerLevel = 4410);

    // The levels of every block the bytes complete, oldest first.
    std::vector<double> feed(const QByteArray& bytes);
    void reset();

    static double levelOf(double sumOfSquares, std::int64_t samples);

  private:
    int channels_;
    int framesPerLevel_;
    QByteArray pendingBytes_;  // at most one sample's odd byte
    double sumOfSquares_ = 0;
    std::int64_t samples_ = 0;
};

}  // namespace pebbla::platform
