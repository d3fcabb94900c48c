// POSIX's side of wav_test_util.h: /proc, pread, fork and rlimits.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "wav_test_util.h"

namespace tarvel::testing {

// Lets the tests count open descriptors, look at raw file bytes and run code under process limits.
// RunInChild forks, runs the body and sends its string back through a pipe, so limits that the
// body sets through the two Limit functions end with the child and do not bind the test process.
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
    // Writing past the file-size limit raises SIGXFSZ, which kills by default; when ignored, the
    // write fails instead and the body can report it.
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
  // Reading to end-of-file before waiting keeps a long result from filling the pipe and blocking
  // both sides.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child died";
  return out;
}

bool CanRunInChild() { return true; }

void LimitFileSize(std::uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit changes, so a later call in the same child can raise it again.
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

}  // namespace tarvel::testing
