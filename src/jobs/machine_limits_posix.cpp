// POSIX (Linux) figures for machine_limits.h: sched_getaffinity, sysconf and the control groups.
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "jobs/machine_limits.h"

namespace tarvel {
namespace {

int AffinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 is the calling thread; fails when the kernel's mask is wider than cpu_set_t.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

MachineLimits ProcessLimits() {
  std::ifstream in("/proc/self/cgroup");
  // A file that cannot be opened gives an empty text here, not an error.
  const std::string groups{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return LimitsInForce("/sys/fs/cgroup", groups, AffinityCores(), PhysicalMemory());
}

}  // namespace

// Nothing is cached: each call reads affinity and groups anew.
int UsableCores() { return ProcessLimits().cores; }

std::uint64_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  // sysconf's -1 for an unknown figure would become huge in the unsigned casts.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: 1048576 pages of 4096 bytes overflow a 32-bit long.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::optional<std::uint64_t> MemoryLimit() { return ProcessLimits().memoryLimit; }

}  // namespace tarvel
