/*
 * Open checks a file and records where its samples lie and how large a frame is; Read and the
 * conversions work from those fields.
 */
#include "player/pcm_file.h"

#include <algorithm>
#include <limits>

#include "player/level_match.h"
#include "wav/wave_layout.h"

namespace tarvel {
namespace {

bool Playable(const WaveFormat& f) {
  // The exact blockAlign matters: Read scales whole frames as unbroken 16-bit samples, and a
  // non-zero value keeps the divisions valid.
  return f.formatTag == 1 && f.bitsPerSample == 16 && f.channels > 0 && f.sampleRate > 0 &&
         f.blockAlign == f.channels * 2u;
}

}  // namespace

bool PcmFile::Open(const std::filesystem::path& path, std::optional<double> gain) {
  Close();
  WaveLayout layout;
  if (!file_.Open(path) || !FindWaveLayout(file_, layout) || !Playable(layout.format)) {
    // The layout or format check can fail with the file already open. frameCount_ is still 0 from
    // Close.
    file_.Close();
    return false;
  }
  const WaveFormat& f = layout.format;
  dataOffset_ = layout.dataOffset;
  frameBytes_ = f.blockAlign;
  frameCount_ = static_cast<std::int64_t>(layout.dataSize / f.blockAlign);
  rate_ = f.sampleRate;
  channels_ = f.channels;
  gain_ = gain;
  return true;
}

void PcmFile::Close() {
  file_.Close();
  frameCount_ = 0;
}

std::int64_t PcmFile::MsToFrames(std::uint32_t ms) const {
  // Multiplied in 64 bits: 100000 ms at 48000 Hz is 4.8 billion before the division.
  return static_cast<std::int64_t>(std::uint64_t(ms) * rate_ / 1000u);
}

std::uint32_t PcmFile::FramesToMs(std::int64_t frames) const {
  if (rate_ == 0 || frames <= 0) return 0;
  const std::uint64_t ms = std::uint64_t(frames) * 1000u / rate_;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

std::int64_t PcmFile::Read(std::int64_t from, std::int64_t frames, std::uint8_t* into) {
  frames = std::min(frames, frameCount_ - from);
  if (frames <= 0) return 0;
  file_.Seek(dataOffset_ + std::uint64_t(from * frameBytes_));
  const auto got = static_cast<std::int64_t>(file_.Read(into, std::uint64_t(frames * frameBytes_)));
  // A partial frame is dropped: 10 bytes at 4 bytes a frame count as 2 frames.
  const std::int64_t whole = got / frameBytes_;
  if (whole < frames) frameCount_ = from + whole;  // the file was cut short meanwhile
  if (gain_) ScaleSamples({into, std::size_t(whole * frameBytes_)}, *gain_);
  return whole;
}

}  // namespace tarvel
