#pragma once
// The memory budget of the sample stores: from the memory the process may
// use, or a limit the user gives (TARVEL_MEMORY_LIMIT, tarvel-batch
// --memory-limit).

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

// The limit TARVEL_MEMORY_LIMIT sets: nothing when it is unset or empty;
// `bad` is set when it holds something ParseMemoryLimit refuses.
std::optional<std::uint64_t> MemoryLimitFromEnvironment(bool* bad = nullptr);

// Half the physical memory. Under a control group's limit (a container, a
// batch job) the process is alone with it: the limit less a quarter of it
// (at least 128 MiB) for the program, its threads and the page cache, where
// that is below half the physical memory.
std::uint64_t MemoryBudgetFor(std::uint64_t physicalMemory, std::optional<std::uint64_t> groupLimit);

// TARVEL_MEMORY_LIMIT when it holds a valid limit, else MemoryBudgetFor
// this process.
std::uint64_t DefaultMemoryBudget();

}  // namespace tarvel
