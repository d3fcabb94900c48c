/*
 * Feeds the store's raw frames to libebur128 piece by piece, then reads the integrated loudness
 * and the highest true peak among the channels. An in-memory store is read in place, while another
 * is mapped one piece at a time. No result comes back if the store has no channels or no
 * allocation, a piece cannot be mapped, or the library cannot give a figure.
 */
#include "cli/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "level/fixed_text.h"
#include "level/rounded_math.h"

namespace tarvel::cli {
namespace {

// Must stay a multiple of the frame size, or length / frameBytes would drop part of a frame.
// Stereo frames of 4 bytes fit 1048576 times.
constexpr std::uint64_t kPieceBytes = 4u << 20;  // page-aligned, whole frames

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

}  // namespace

std::optional<Loudness> MeasureLoudness(SampleStore& store) {
  const unsigned channels = store.channels;
  if (channels == 0 || !store.IsAllocated()) return std::nullopt;
  std::unique_ptr<ebur128_state, StateDeleter> state(
      ebur128_init(channels, store.format.sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
  if (!state) return std::nullopt;

  const std::uint64_t frameBytes = 2ull * channels;
  const std::uint64_t usable = store.frameCount * frameBytes;
  for (std::uint64_t offset = 0; offset < usable; offset += kPieceBytes) {
    // The last piece may be shorter: 10000000 bytes make two full pieces and one of 1611392.
    const std::uint64_t length = std::min(kPieceBytes, usable - offset);
    const std::uint8_t* piece = nullptr;
    if (store.Mode() == StoreMode::InMemory) {
      piece = store.RawBytes() + offset;
    } else {
      piece = store.MapRawPiece(offset, length);
      if (piece == nullptr) return std::nullopt;
    }
    // The raw frames are 16-bit little-endian; so is every machine we build for.
    ebur128_add_frames_short(state.get(), reinterpret_cast<const short*>(piece), length / frameBytes);
    if (store.Mode() == StoreMode::FileBacked) store.UnmapRawPiece();
  }
  store.InvalidateWindows();  // the next pass maps its own windows again

  Loudness result;
  if (ebur128_loudness_global(state.get(), &result.lufs) != EBUR128_SUCCESS) return std::nullopt;
  double peak = 0.0;
  for (unsigned c = 0; c < channels; ++c) {
    double channelPeak = 0.0;
    if (ebur128_true_peak(state.get(), c, &channelPeak) != EBUR128_SUCCESS) return std::nullopt;
    peak = std::max(peak, channelPeak);
  }
  // Full scale is 1.0, so a peak of 0.5 gives about -6.0.
  result.truePeakDb = 20.0 * rounded::Log10(peak);
  return result;
}

std::string LoudnessText(double value) {
  if (std::isinf(value) && value < 0) return "-inf";
  return FixedText(value, 1);
}

}  // namespace tarvel::cli
