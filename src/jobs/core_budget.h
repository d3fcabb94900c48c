#pragma once
// The cores a run may keep busy. A lane converting a file holds one; the
// conversion of a file may borrow the cores that no lane holds for helper
// threads of its own, so that the last file of a run does not get one core
// while the others idle. Thread-safe.

#include <functional>
#include <mutex>

namespace tarvel {

class CoreBudget {
 public:
  explicit CoreBudget(int cores);
  CoreBudget(const CoreBudget&) = delete;
  CoreBudget& operator=(const CoreBudget&) = delete;

  int Cores() const { return cores_; }
  // A lane starts or ends a file.
  void Hold();
  void Release();
  // Up to `most` of the cores that nobody holds or has borrowed.
  int Borrow(int most);
  void Return(int count);

 private:
  std::mutex mutex_;
  const int cores_;
  int held_ = 0;
  int borrowed_ = 0;
};

// Up to `most` helper cores borrowed from `budget` for as long as the loan
// lives; none without a budget.
class CoreLoan {
 public:
  CoreLoan(CoreBudget* budget, int most) : budget_(budget), count_(budget != nullptr ? budget->Borrow(most) : 0) {}
  ~CoreLoan() {
    if (budget_ != nullptr) budget_->Return(count_);
  }
  CoreLoan(const CoreLoan&) = delete;
  CoreLoan& operator=(const CoreLoan&) = delete;

  int Count() const { return count_; }

 private:
  CoreBudget* budget_;
  int count_;
};

// A lane's own core, held while it works on one file.
class HeldCore {
 public:
  explicit HeldCore(CoreBudget& budget) : budget_(budget) { budget_.Hold(); }
  ~HeldCore() { budget_.Release(); }
  HeldCore(const HeldCore&) = delete;
  HeldCore& operator=(const HeldCore&) = delete;

 private:
  CoreBudget& budget_;
};

// Calls work(0) on this thread and work(1) .. work(helpers) on threads of
// their own, and returns when every call has returned. Fewer helpers run
// when the system refuses a thread; `work` must not depend on their number.
void RunWithHelpers(int helpers, const std::function<void(int worker)>& work);

}  // namespace tarvel
