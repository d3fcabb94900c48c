#include "wav_test_util.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "support/test_support.h"
#include "texts/face_texts.h"

namespace tarvel::testing {

int OpenFdCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::vector<std::uint8_t> ReadBytesAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::size_t length) {
  std::vector<std::uint8_t> out(length);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = ::pread(fd, out.data(), length, static_cast<off_t>(offset));
  ::close(fd);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

std::string RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string out = body();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child died";
  return out;
}

void LimitFileSize(std::uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

void LimitAddressSpaceGrowth(std::uint64_t extraBytes) {
  std::ifstream status("/proc/self/status");
  std::uint64_t sizeKb = 0;
  for (std::string key; status >> key;) {
    if (key == "VmSize:") {
      status >> sizeKb;
      break;
    }
  }
  const rlim_t bytes = sizeKb * 1024 + extraBytes;
  rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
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

StoreLayout Shape(Frames frames, std::uint16_t channels, std::uint32_t extraBytes) {
  const WaveFormat format{1, channels, 44100, 44100u * 2u * channels, static_cast<std::uint16_t>(2 * channels), 16, 0};
  return StoreLayout::Of(format, static_cast<std::uint32_t>(frames * channels * 2 + extraBytes));
}

Bytes Chunk(const char (&id)[5], std::uint32_t declaredSize, const Bytes& payload) {
  Bytes out;
  PutId(out, id);
  PutU32(out, declaredSize);
  out.insert(out.end(), payload.begin(), payload.end());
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
  out.resize(bytes, 0xEE);
  return out;
}

Bytes SampleBytes(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t x = seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string CodeAndText(ResultCode code, const JobState& state) {
  return std::to_string(static_cast<int>(code)) + "|" + (code == kDone ? "" : WindowText(state.outcome.load()));
}

}  // namespace tarvel::testing
