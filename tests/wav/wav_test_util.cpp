/*
 * Builds WAV input in memory for the tests and sets up stores to match. Chunk and FmtPayload make
 * the parts, Concat joins them and Riff wraps the result. Sizes may be declared apart from the
 * real ones, so malformed headers can be built too.
 */
#include "wav_test_util.h"

#include <fstream>

#include "support/test_support.h"

namespace tarvel::testing {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines this macro; Clang answers through __has_feature, tested in a nested #if because
  // other preprocessors cannot parse the call.
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

void ShapeStore(SampleStore& store, std::uint64_t frames, std::uint16_t channels, std::uint32_t extraBytes) {
  store.format.formatTag = 1;
  store.format.channels = channels;
  store.format.sampleRate = 44100;
  store.format.bitsPerSample = 16;
  store.channels = channels;
  // Ten stereo frames and 3 extra bytes give 43, a partial frame that frameCount leaves out.
  store.dataSize = static_cast<std::uint32_t>(frames * channels * 2 + extraBytes);
  store.frameCount = frames;
}

Bytes Chunk(const char (&id)[5], std::uint32_t declaredSize, const Bytes& payload) {
  Bytes out;
  PutId(out, id);
  PutU32(out, declaredSize);
  out.insert(out.end(), payload.begin(), payload.end());
  // The pad byte is not in the declared size: 3 payload bytes declare 3 but occupy 4.
  if (payload.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes Chunk(const char (&id)[5], const Bytes& payload) {
  return Chunk(id, static_cast<std::uint32_t>(payload.size()), payload);
}

Bytes Riff(const char (&form)[5], std::uint32_t declaredSize, const Bytes& body) {
  Bytes out;
  PutId(out, "RIFF");
  PutU32(out, declaredSize);
  PutId(out, form);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Riff(const char (&form)[5], const Bytes& body) {
  // The 4 counts the form id, which precedes the body.
  return Riff(form, static_cast<std::uint32_t>(body.size() + 4), body);
}

Bytes FmtPayload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::size_t bytes, std::uint16_t extraSize) {
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  Bytes out;
  PutU16(out, tag);
  PutU16(out, channels);
  PutU32(out, rate);
  PutU32(out, rate * align);
  PutU16(out, align);
  PutU16(out, bits);
  if (bytes >= 18) PutU16(out, extraSize);
  // Cuts below 16 bytes, or fills past the written fields with 0xEE.
  out.resize(bytes, 0xEE);
  return out;
}

Bytes SampleBytes(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t x = seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because this generator's low bits repeat quickly.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Outcome(int code, const JobState& state) {
  return std::to_string(code) + "|" + state.status.Get();
}

}  // namespace tarvel::testing
