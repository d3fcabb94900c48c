#pragma once
// A conversion context over a store made in code, in memory or file-backed,
// with helpers that fill and read its areas window by window.

#include <cstdint>
#include <vector>

#include "level/conversion_context.h"
#include "support/test_support.h"

namespace tarvel::testing {

// Files: the store's own windows; SmallWindows: windows of 65536 frames.
// Every file-backed view lies between two inaccessible pages, so a pass
// that reads outside a window faults.
enum class Backing { Memory, Files, SmallWindows };

struct StoreFixture {
  StoreFixture(int channels, std::int64_t frames, Backing backing);

  TempDir temp;
  JobState state;
  SampleStore store;
  ConversionResult result;
  ConversionContext ctx;
};

// Interleaved 16-bit samples in and out of the raw frames.
void WriteRaw(SampleStore& store, const std::vector<std::int16_t>& samples);
std::vector<std::int16_t> ReadRaw(SampleStore& store);

// Working copy as two float slots per frame.
void WriteWorking(SampleStore& store, const std::vector<float>& slots);
std::vector<float> ReadWorking(SampleStore& store);

std::vector<std::uint16_t> ReadFrameEnvelope(SampleStore& store);
void WriteFrameEnvelope(SampleStore& store, const std::vector<std::uint16_t>& values);

// Music-like material: a few sines under slow envelopes, loud and quiet
// parts, optionally a clipped stretch; interleaved, `channels` per frame.
std::vector<std::int16_t> MusicLike(int channels, std::int64_t frames, std::uint32_t seed,
                                    double loudness, bool clipped);

}  // namespace tarvel::testing
