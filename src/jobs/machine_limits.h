#pragma once
// The cores and memory this process may use: the machine's, cut down by its
// processor affinity and by the limits of the control groups it runs in (a
// container, a batch job), which the machine's own figures do not show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvel {

struct MachineLimits {
  int cores = 1;
  std::uint64_t physicalMemory = 0;
  std::optional<std::uint64_t> memoryLimit;  // only when below the physical memory
};

// `groupRoot` is where the control groups are mounted (/sys/fs/cgroup),
// `ownGroups` the process's list of its groups (the text of
// /proc/self/cgroup). Reads cgroup v2 (cpu.max, memory.max) and v1
// (cpu.cfs_quota_us over cpu.cfs_period_us, memory.limit_in_bytes), the
// tightest of the group and the groups above it. A CPU quota is rounded up
// to whole cores: 1.5 cores keep two threads busy three quarters of the time.
MachineLimits LimitsInForce(const std::filesystem::path& groupRoot, std::string_view ownGroups,
                            int affinityCores, std::uint64_t physicalMemory);

// This process's, from the system (machine_limits_posix.cpp, machine_limits_win32.cpp).
int UsableCores();                           // at least 1
std::uint64_t PhysicalMemory();              // 0 when unknown
std::optional<std::uint64_t> MemoryLimit();  // the control groups' limit, when below physical memory

}  // namespace tarvel
