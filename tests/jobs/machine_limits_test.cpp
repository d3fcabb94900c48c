/*
 * Checks how many cores and how much memory the process may use, as worked out from control-group
 * files, the affinity and the physical memory. Lay writes a made-up tree into a temporary folder
 * and LimitsInForce reads it with its other inputs passed as arguments, so those cases do not
 * depend on the machine. The last test asks the real machine and can only check bounds.
 */
#include "jobs/machine_limits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMiB = 1ull << 20;

// A control-group tree as the kernel shows it: files with one line each.
void Lay(const fs::path& root, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, line] : files) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name) << line << '\n';
  }
}

TEST(MachineLimits, FollowTheTightestGroupLimitAndTheAffinity) {
  // 2^63 minus 4096, which cgroup v1 shows when no limit is set. Being above the physical memory,
  // it must come out as no limit.
  const std::string v1Unlimited = "9223372036854771712";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    // Lines in the form of /proc/self/cgroup. Where the tree lacks the path, as in the docker
    // case, the files at the root still apply.
    std::string ownGroups;
    int affinity;
    int cores;
    std::optional<std::uint64_t> memory;
  } cases[] = {
      {"v2 in its own namespace",
       {{"cgroup.controllers", "cpu memory"}, {"cpu.max", "150000 100000"}, {"memory.max", "2147483648"}},
       "0::/\n", 8, 2, 2 * kGiB},
      {"v2 without limits",
       {{"cgroup.controllers", "cpu memory"}, {"cpu.max", "max 100000"}, {"memory.max", "max"}},
       "0::/\n", 8, 8, {}},
      {"v2, the pod's limit binds the container below it",
       {{"cgroup.controllers", ""}, {"kubepods/pod1/memory.max", "1073741824"},
        {"kubepods/pod1/ctr/memory.max", "max"}, {"kubepods/pod1/ctr/cpu.max", "400000 100000"}},
       "0::/kubepods/pod1/ctr\n", 16, 4, 1 * kGiB},
      {"v2, the host's path of a container that sees only its own group",
       {{"cgroup.controllers", ""}, {"memory.max", "536870912"}},
       "0::/system.slice/docker-1234.scope\n", 4, 4, 512 * kMiB},
      {"v1 beside an empty unified tree, controllers mounted together",
       {{"unified/cgroup.controllers", ""}, {"memory/job_7/memory.limit_in_bytes", "2147483648"},
        {"memory/memory.limit_in_bytes", v1Unlimited}, {"cpu,cpuacct/job_7/cpu.cfs_quota_us", "400000"},
        {"cpu,cpuacct/job_7/cpu.cfs_period_us", "100000"}},
       "12:memory:/job_7\n4:cpu,cpuacct:/job_7\n0::/job_7\n", 2, 2, 2 * kGiB},
      {"v1 without limits",
       {{"memory/memory.limit_in_bytes", v1Unlimited}, {"cpu/cpu.cfs_quota_us", "-1"},
        {"cpu/cpu.cfs_period_us", "100000"}},
       "4:memory:/\n3:cpu:/\n", 6, 6, {}},
      {"a limit above the physical memory",
       {{"cgroup.controllers", ""}, {"memory.max", std::to_string(64 * kGiB)}}, "0::/\n", 2, 2, {}},
      {"half a core is one",
       {{"cgroup.controllers", ""}, {"cpu.max", "50000 100000"}}, "0::/\n", 2, 1, {}},
      {"no groups, or nothing readable in them",
       {{"cgroup.controllers", ""}, {"cpu.max", "lots"}, {"memory.max", "-5"}}, "garbage\n\n0::/\n", 0, 1, {}},
  };
  for (const auto& c : cases) {
    testing::TempDir root;
    Lay(root.path(), c.files);
    // Quota over period is rounded up and capped by the affinity: 150000 / 100000 gives 2, and
    // 400000 / 100000 under an affinity of 2 gives 2. The result is at least 1, even for affinity
    // 0. Memory takes the smallest limit along the group's path; 64 GiB, above the 24 GiB passed
    // in, leaves it empty.
    const MachineLimits limits = LimitsInForce(root.path(), c.ownGroups, c.affinity, 24 * kGiB);
    EXPECT_EQ(limits.cores, c.cores) << c.what;
    EXPECT_EQ(limits.memoryLimit, c.memory) << c.what;
    EXPECT_EQ(limits.physicalMemory, 24 * kGiB) << c.what;
  }
}

TEST(MachineLimits, ThisProcessHasACoreAndMemory) {
  EXPECT_GE(UsableCores(), 1);
  EXPECT_GT(PhysicalMemory(), 0u);
  // A limit is present only when it is below the physical memory.
  if (const auto limit = MemoryLimit()) {
    EXPECT_LT(*limit, PhysicalMemory());
  }
}

}  // namespace
}  // namespace tarvel
