#include "jobs/core_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace tarvel {
namespace {

// A run of two lanes on two cores: while both convert, none is lent; when
// one has no file left, the other's conversion may borrow its core.
TEST(CoreBudget, LendsOnlyTheCoresNoLaneHolds) {
  CoreBudget cores(2);
  cores.Hold();
  cores.Hold();
  EXPECT_EQ(cores.Borrow(1), 0);
  cores.Release();
  EXPECT_EQ(cores.Borrow(4), 1);
  EXPECT_EQ(cores.Borrow(1), 0);  // already lent
  cores.Return(1);
  EXPECT_EQ(cores.Borrow(1), 1);
  cores.Return(1);
  cores.Release();
  EXPECT_EQ(cores.Borrow(0), 0);
  EXPECT_EQ(cores.Borrow(2), 2);
}

TEST(CoreBudget, HelpersEachRunOnceBesideTheCaller) {
  std::atomic<int> calls{0};
  std::set<int> workers;
  std::mutex mutex;
  RunWithHelpers(3, [&](int worker) {
    ++calls;
    std::lock_guard lock(mutex);
    workers.insert(worker);
  });
  EXPECT_EQ(calls.load(), 4);
  EXPECT_EQ(workers, (std::set<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace tarvel
