#pragma once
// Helpers of the WAV tests: file descriptors held open, bytes at an offset,
// and a forked child for faults that need process limits (file size,
// address space) without disturbing the test process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jobs/job_state.h"
#include "wav/sample_store.h"

namespace tarvel::testing {

// Entries of /proc/self/fd (Windows: the process's handles): shows whether
// anything was left open.
int OpenFdCount();

// `length` bytes of a file from `offset` (fewer at its end).
std::vector<std::uint8_t> ReadBytesAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::size_t length);

// False where there is no fork (Windows): the tests of process limits skip.
bool CanRunInChild();
// No limit, for LimitFileSize.
inline constexpr std::uint64_t kNoFileSizeLimit = ~0ull;

// Runs `body` in a forked child with SIGXFSZ ignored (so a file-size limit
// makes writes fail instead of killing it) and returns what it returned.
// A child that dies gives "child died".
std::string RunInChild(const std::function<std::string()>& body);

// In the child: limit files to `bytes` (soft limit: raising it again
// works) / the address space to the current
// size plus `extraBytes`.
void LimitFileSize(std::uint64_t bytes);
void LimitAddressSpaceGrowth(std::uint64_t extraBytes);

// Address-space limits cannot work under AddressSanitizer.
bool UnderAddressSanitizer();

// A store of `frames` stereo (or mono) frames with dataSize set from them.
void ShapeStore(SampleStore& store, std::uint64_t frames, std::uint16_t channels,
                std::uint32_t extraBytes = 0);

// RIFF building blocks: a chunk with its header and pad byte, a RIFF chunk
// of the given form around `body` (size from the body unless given), a
// "fmt " payload of 16 or 18 bytes, and samples as little-endian bytes.
using Bytes = std::vector<std::uint8_t>;
Bytes Chunk(const char (&id)[5], const Bytes& payload);
Bytes Chunk(const char (&id)[5], std::uint32_t declaredSize, const Bytes& payload);
Bytes Riff(const char (&form)[5], const Bytes& body);
Bytes Riff(const char (&form)[5], std::uint32_t declaredSize, const Bytes& body);
Bytes FmtPayload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::size_t bytes = 16, std::uint16_t extraSize = 0);
Bytes SampleBytes(std::size_t count, std::uint32_t seed = 1);
Bytes Concat(std::initializer_list<Bytes> parts);

// "code|status" of one call, for comparing in tables.
std::string Outcome(int code, const JobState& state);

}  // namespace tarvel::testing
