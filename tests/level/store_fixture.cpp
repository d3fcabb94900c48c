/*
 * Builds sample stores for the level tests and moves plain vectors in and out of their areas. The
 * fixture's constructor chooses settings for the wanted backing, allocates a 16-bit store at 44100
 * Hz and checks that it got the mode it asked for. The read and write helpers share ForEachWindow,
 * which maps one window after another and hands each frame range to a copying lambda. MusicLike
 * needs no store: it makes test samples from a seed.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvel::testing {
namespace {

StoreSettings SettingsFor(Backing backing, const TempDir& temp) {
  StoreSettings s;
  s.tempFolder = temp.path();
  // A budget of 2^40 bytes keeps the test stores in memory, and a budget of 0 forces them into
  // files.
  s.memoryBudget = backing == Backing::Memory ? (std::uint64_t{1} << 40) : 0;
  s.guardPages = true;
  if (backing == Backing::SmallWindows) s.viewFrames = kWindowFrames;
  return s;
}

// Calls body(first, end) for consecutive windows of the selected areas.
template <typename Body>
void ForEachWindow(SampleStore& store, bool working, bool envelope, bool raw, Body body) {
  // A job state of its own, so an abort raised in the fixture does not reach the copying.
  JobState state;
  const Frames frames = store.FrameCount();
  store.InvalidateWindows();
  for (std::int64_t f = 0; f < frames;) {
    // On failure ASSERT_EQ leaves only this function: the test is marked failed, but the calling
    // helper goes on, and a reader returns zeros for the frames not copied.
    ASSERT_EQ(store.MapStoreWindows({working, envelope, false, raw}, f, state), kDone);
    // Capped at the frame count so that no copy runs past the vector. The loop relies on the
    // covered end lying beyond f.
    const std::int64_t end = std::min(store.CoveredEnd(), frames);
    body(f, end);
    f = end;
  }
  store.UnmapWindows({working, envelope, false, raw});
}

}  // namespace

// Members are built in the order the struct declares them: temp must exist before the store takes
// its path, and state, store and result before ctx. Destruction runs backwards, so the folder
// outlives the store.
StoreFixture::StoreFixture(int channels, std::int64_t frames, Backing backing)
    : store(SettingsFor(backing, temp)), ctx(state, store, result) {
  // Plain PCM; stereo gives 176400 bytes per second and 4 bytes per frame.
  const WaveFormat format{1, static_cast<std::uint16_t>(channels), 44100,
                          44100u * 2u * static_cast<std::uint32_t>(channels),
                          static_cast<std::uint16_t>(2 * channels), 16, 0};
  EXPECT_EQ(store.AllocateStore(StoreLayout::Of(format, static_cast<std::uint32_t>(frames * channels * 2)), state),
            kDone);
  EXPECT_EQ(store.Mode(), backing == Backing::Memory ? StoreMode::InMemory : StoreMode::FileBacked);
}

// The vector must hold a sample for every channel of every frame. Frame f starts at sample f * c,
// so stereo frame 100 starts at 200.
void WriteRaw(SampleStore& store, const std::vector<std::int16_t>& samples) {
  const int c = store.Channels();
  ForEachWindow(store, false, false, true, [&](std::int64_t f, std::int64_t end) {
    std::copy(samples.begin() + f * c, samples.begin() + end * c, store.RawFramesAt(f));
  });
}

std::vector<std::int16_t> ReadRaw(SampleStore& store) {
  const int c = store.Channels();
  std::vector<std::int16_t> out(store.FrameCount() * c);
  ForEachWindow(store, false, false, true, [&](std::int64_t f, std::int64_t end) {
    std::copy(store.RawFramesAt(f), store.RawFramesAt(f) + (end - f) * c, out.begin() + f * c);
  });
  return out;
}

// Always two slots per frame, whatever the channel count, so the vector needs twice the frame
// count.
void WriteWorking(SampleStore& store, const std::vector<float>& slots) {
  ForEachWindow(store, true, false, false, [&](std::int64_t f, std::int64_t end) {
    std::copy(slots.begin() + 2 * f, slots.begin() + 2 * end, store.WorkingCopyAt(f));
  });
}

std::vector<float> ReadWorking(SampleStore& store) {
  std::vector<float> out(store.FrameCount() * 2);
  ForEachWindow(store, true, false, false, [&](std::int64_t f, std::int64_t end) {
    std::copy(store.WorkingCopyAt(f), store.WorkingCopyAt(f) + 2 * (end - f), out.begin() + 2 * f);
  });
  return out;
}

std::vector<std::uint16_t> ReadFrameEnvelope(SampleStore& store) {
  std::vector<std::uint16_t> out(store.FrameCount());
  ForEachWindow(store, false, true, false, [&](std::int64_t f, std::int64_t end) {
    std::copy(store.FrameEnvelopeAt(f), store.FrameEnvelopeAt(f) + (end - f), out.begin() + f);
  });
  return out;
}

void WriteFrameEnvelope(SampleStore& store, const std::vector<std::uint16_t>& values) {
  ForEachWindow(store, false, true, false, [&](std::int64_t f, std::int64_t end) {
    std::copy(values.begin() + f, values.begin() + end, store.FrameEnvelopeAt(f));
  });
}

std::vector<std::int16_t> MusicLike(int channels, std::int64_t frames, std::uint32_t seed,
                                    double loudness, bool clipped) {
  // A seed repeats its samples within one standard library; the distributions may differ between
  // libraries, so expected values should be computed from the samples, not written down.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> freq(60.0, 5000.0);
  std::uniform_real_distribution<double> phase(0.0, 6.283);
  struct Voice {
    double f, p, a;
  };
  std::vector<Voice> voices;
  // Amplitudes 1, 1/2 to 1/5 add up to about 2.283, so the division by 2.3 below keeps the sum of
  // sines under 1.
  for (int v = 0; v < 5; ++v) voices.push_back({freq(rng), phase(rng), 1.0 / (v + 1)});
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    // Sections of a few seconds alternate between loud and quiet.
    const double section = (static_cast<std::int64_t>(t / 2.5) % 3 == 2) ? 0.1 : 1.0;
    // Moves between 0.2 and 1.0 about every 3.3 s.
    const double swell = 0.6 + 0.4 * std::sin(2 * M_PI * 0.3 * t);
    double s = 0.0;
    for (const Voice& v : voices) s += v.a * std::sin(2 * M_PI * v.f * t + v.p);
    s = (s / 2.3 + noise(rng)) * section * swell * loudness * 32767.0;
    for (int c = 0; c < channels; ++c) {
      // The second channel is a quieter copy with its own faint noise, so the channels are never
      // simply scaled alike.
      double x = c == 0 ? s : 0.8 * s + noise(rng) * 300.0;
      // Values beyond 18750 reach the limit of 30000 and are flattened there, below full scale.
      if (clipped) x = std::clamp(x * 1.6, -30000.0, 30000.0);
      // Rounded and limited first, as noise can carry a loud sample past the 16-bit range.
      out[i * channels + c] = static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
    }
  }
  return out;
}

}  // namespace tarvel::testing
