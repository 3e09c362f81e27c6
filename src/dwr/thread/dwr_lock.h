// The platform layer's lock. One global instance guards the timer tick counter and the input rings.
#pragma once

#include <mutex>

class DwrCriticalSection {
 public:
  DwrCriticalSection() = default;
  DwrCriticalSection(const DwrCriticalSection&) = delete;
  DwrCriticalSection& operator=(const DwrCriticalSection&) = delete;
  virtual ~DwrCriticalSection() = default;

  // Waits while another thread holds the lock.
  virtual void Lock() { mutex_.lock(); }
  virtual void Unlock() { mutex_.unlock(); }
  bool TryLock() { return mutex_.try_lock(); }

  // For std::lock_guard and friends.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex mutex_;
};

DwrCriticalSection& DwrGlobalLock();
