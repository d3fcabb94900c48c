#pragma once
// The memory budget of the sample stores: from the memory the process may
// use, or a limit the user gives (tarvel-batch --memory-limit, then
// TARVEL_MEMORY_LIMIT). Each program chooses it once, at its start, and
// hands it to its stores; nothing below reads the environment.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvel {

inline constexpr const char* kMemoryLimitVariable = "TARVEL_MEMORY_LIMIT";

// More memory than any machine has is a typing error, not "no limit".
inline constexpr std::uint64_t kMaxMemoryLimit = 1ull << 50;  // 1 PiB

// Decimal digits with an optional K, M or G (either case; powers of 1024):
// "1048576", "512K", "64M", "8G". Nothing for anything else ("-1", "1e9",
// "1.5G", "8GB") or for more than kMaxMemoryLimit.
std::optional<std::uint64_t> ParseMemoryLimit(std::string_view text);


// Half the physical memory. Under a control group's limit (a container, a
// batch job) the process is alone with it: the limit less a quarter of it
// (at least 128 MiB) for the program, its threads and the page cache, where
// that is below half the physical memory.
std::uint64_t MemoryBudgetFor(std::uint64_t physicalMemory, std::optional<std::uint64_t> groupLimit);

// MemoryBudgetFor this process's memory and control groups.
std::uint64_t MachineMemoryBudget();

struct BudgetChoice {
  std::uint64_t bytes = 0;
  bool badVariable = false;  // TARVEL_MEMORY_LIMIT held something that is not a size
};

// The option's limit when one was given; else `variable` (the text of
// TARVEL_MEMORY_LIMIT, null or empty when unset) when it is a size; else
// `machine`. A variable that is not a size is reported, with `machine` as
// the budget: tarvel-batch refuses to run, the window says so and goes on.
BudgetChoice ChooseMemoryBudget(std::optional<std::uint64_t> option, const char* variable, std::uint64_t machine);

}  // namespace tarvel
