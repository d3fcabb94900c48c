#pragma once
// Counts the end-of-play notifications a sound output posts from its own
// thread, for the tests of each output.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvel::testing {

class EndCount {
 public:
  void Post() {
    std::lock_guard lock(mutex_);
    ++count_;
    posted_.notify_all();
  }
  // False if `n` notifications have not come within a generous time: a
  // guard against a hang, not a measurement.
  bool WaitFor(int n) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= n; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int count_ = 0;
};

}  // namespace tarvel::testing
