/*
 * Counts the cores held by lanes and those lent to helpers under one mutex, and shares work out
 * over helper threads.
 */
#include "jobs/core_budget.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvel {

CoreBudget::CoreBudget(int cores) : cores_(std::max(1, cores)) {}

void CoreBudget::Hold() {
  std::lock_guard lock(mutex_);
  ++held_;
}

void CoreBudget::Release() {
  std::lock_guard lock(mutex_);
  held_ = std::max(0, held_ - 1);
}

int CoreBudget::Borrow(int most) {
  std::lock_guard lock(mutex_);
  // With 8 cores, 3 held and 2 lent, 3 are free, so a wish for 5 gets 3. More holds than cores
  // make the difference negative, which becomes 0.
  const int granted = std::clamp(cores_ - held_ - borrowed_, 0, std::max(0, most));
  borrowed_ += granted;
  return granted;
}

void CoreBudget::Return(int count) {
  std::lock_guard lock(mutex_);
  borrowed_ = std::max(0, borrowed_ - count);
}

void RunWithHelpers(int helpers, const std::function<void(int worker)>& work) {
  std::vector<std::thread> threads;
  for (int k = 1; k <= helpers; ++k) {
    try {
      threads.emplace_back(work, k);
    } catch (const std::system_error&) {
      break;  // the work is shared out by whoever runs, so fewer threads only take longer
    }
  }
  work(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace tarvel
