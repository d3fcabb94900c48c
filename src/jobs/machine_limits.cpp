#include "jobs/machine_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvel {
namespace {
namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

template <typename Number>
std::optional<Number> NumberIn(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One line of /proc/self/cgroup: "ID:CONTROLLERS:PATH"; v2's has no controllers.
struct GroupLine {
  std::string controllers;
  std::string path;
};

std::vector<GroupLine> GroupLines(std::string_view text) {
  std::vector<GroupLine> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    lines.push_back({line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return lines;
}

bool Lists(std::string_view controllers, std::string_view wanted) {
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == wanted) return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

// The process's group below `mount`, as a path relative to it. A container
// without a group namespace of its own lists the host's path, while its
// mount shows only its own part of the tree: the longest tail of the path
// that exists is the group, the mount itself at worst.
fs::path GroupFolder(const fs::path& mount, const std::string& path) {
  const fs::path listed = fs::path(path).relative_path();
  const std::vector<fs::path> parts(listed.begin(), listed.end());
  for (std::size_t skip = 0; skip < parts.size(); ++skip) {
    fs::path tail;
    for (std::size_t i = skip; i < parts.size(); ++i) tail /= parts[i];
    std::error_code ec;
    if (fs::is_directory(mount / tail, ec)) return tail;
  }
  return {};
}

template <typename Value>
void Tighten(std::optional<Value>& limit, std::optional<Value> more) {
  if (more && (!limit || *more < *limit)) limit = more;
}

// The tightest of `read` over the group and the groups above it: a
// limit on a parent binds its children too.
template <typename Value, typename Read>
std::optional<Value> Tightest(const fs::path& mount, const std::string& listedPath, Read read) {
  std::optional<Value> tightest;
  for (fs::path group = GroupFolder(mount, listedPath);; group = group.parent_path()) {
    Tighten(tightest, read(mount / group));
    if (group.empty()) break;
  }
  return tightest;
}

std::optional<double> Quota(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

// cpu.max: "QUOTA PERIOD" or "max PERIOD".
std::optional<double> CpusV2(const fs::path& group) {
  const std::string line = FirstLine(group / "cpu.max");
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return std::nullopt;
  return Quota(NumberIn<std::int64_t>(std::string_view(line).substr(0, space)),
               NumberIn<std::int64_t>(std::string_view(line).substr(space + 1)));
}

std::optional<double> CpusV1(const fs::path& group) {
  return Quota(NumberIn<std::int64_t>(FirstLine(group / "cpu.cfs_quota_us")),
               NumberIn<std::int64_t>(FirstLine(group / "cpu.cfs_period_us")));
}

// "max" or a number of bytes; v1 writes a huge number for none, which the
// comparison with the physical memory then passes over.
std::optional<std::uint64_t> Bytes(const fs::path& file) { return NumberIn<std::uint64_t>(FirstLine(file)); }

}  // namespace

MachineLimits LimitsInForce(const fs::path& groupRoot, std::string_view ownGroups, int affinityCores,
                            std::uint64_t physicalMemory) {
  std::optional<double> cpus;
  std::optional<std::uint64_t> memory;
  std::error_code ec;
  for (const GroupLine& line : GroupLines(ownGroups)) {
    if (line.controllers.empty()) {
      // The unified tree: the mount itself, or beside the v1 trees in a hybrid layout.
      for (const fs::path& mount : {groupRoot, groupRoot / "unified"}) {
        if (!fs::exists(mount / "cgroup.controllers", ec)) continue;
        Tighten(cpus, Tightest<double>(mount, line.path, CpusV2));
        Tighten(memory, Tightest<std::uint64_t>(mount, line.path, [](const fs::path& g) { return Bytes(g / "memory.max"); }));
        break;
      }
      continue;
    }
    for (const std::string_view controller : {"cpu", "memory"}) {
      if (!Lists(line.controllers, controller)) continue;
      fs::path mount = groupRoot / controller;
      if (!fs::is_directory(mount, ec)) mount = groupRoot / line.controllers;
      if (!fs::is_directory(mount, ec)) continue;
      if (controller == "cpu") {
        Tighten(cpus, Tightest<double>(mount, line.path, CpusV1));
      } else {
        Tighten(memory, Tightest<std::uint64_t>(mount, line.path, [](const fs::path& g) {
          return Bytes(g / "memory.limit_in_bytes");
        }));
      }
    }
  }

  MachineLimits limits;
  limits.cores = std::max(1, affinityCores);
  if (cpus) limits.cores = std::clamp(static_cast<int>(std::ceil(*cpus)), 1, limits.cores);
  limits.physicalMemory = physicalMemory;
  if (memory && (physicalMemory == 0 || *memory < physicalMemory)) limits.memoryLimit = memory;
  return limits;
}

}  // namespace tarvel
