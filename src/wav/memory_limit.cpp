/*
 * Parses memory sizes and settles the budget in bytes; the caller passes in the option and
 * variable texts.
 */
#include "wav/memory_limit.h"

#include <algorithm>

#include "jobs/machine_limits.h"

namespace tarvel {

std::optional<std::uint64_t> ParseMemoryLimit(std::string_view text) {
  int shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: break;
    }
  }
  if (shift != 0) text.remove_suffix(1);
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so count is at most 2^50 before the next multiplication and cannot
    // overflow.
    if (count > kMaxMemoryLimit) return std::nullopt;
  }
  // Compared before shifting, so no bits are lost: with G the largest count is 1048576.
  if (count > (kMaxMemoryLimit >> shift)) return std::nullopt;
  return count << shift;
}

std::uint64_t MemoryBudgetFor(std::uint64_t physicalMemory, std::optional<std::uint64_t> groupLimit) {
  const std::uint64_t half = physicalMemory / 2;
  if (!groupLimit) return half;
  // A 2 GiB group limit leaves 512 MiB of room and a budget of 1.5 GiB; a limit of 128 MiB or less
  // gives 0.
  const std::uint64_t room = std::max<std::uint64_t>(*groupLimit / 4, 128ull << 20);
  const std::uint64_t budget = *groupLimit > room ? *groupLimit - room : 0;
  // With physical memory given as 0, half would be 0 too, so the group limit decides alone.
  return physicalMemory == 0 ? budget : std::min(half, budget);
}

std::uint64_t MachineMemoryBudget() { return MemoryBudgetFor(PhysicalMemory(), MemoryLimit()); }

BudgetChoice ChooseMemoryBudget(std::optional<std::uint64_t> option, const char* variable, std::uint64_t machine) {
  if (option) return {*option, false};
  if (variable == nullptr || *variable == '\0') return {machine, false};
  if (const auto limit = ParseMemoryLimit(variable)) return {*limit, false};
  return {machine, true};
}

}  // namespace tarvel
