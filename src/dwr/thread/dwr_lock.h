// The platform layer's lock. One global instance guards the timer tick counter and the input rings.
#pragma once

#include <mutex>

class DwrCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  // For std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

DwrCriticalSection& DwrGlobalLock();
