// A worker thread that calls one callback in a loop, with a pause/resume handshake so that the owner
// changes the callback or stops the thread only at a known point; and the timer, which paces the
// callback with a frame clock, on a thread of its own or, without one, on the thread that drives it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "dwr/thread/dwr_clock.h"

class DwrThread {
 public:
  using Callback = void (*)(uint32_t argument);

  DwrThread() = default;
  DwrThread(const DwrThread&) = delete;
  DwrThread& operator=(const DwrThread&) = delete;
  virtual ~DwrThread();

  virtual void Reset();
  virtual int Close();
  virtual int Start(Callback callback);
  virtual int Create();
  virtual int SetCallback(Callback callback);
  virtual int Resume();
  virtual int Pause();
  virtual void SetArgument(uint32_t argument) { argument_ = argument; }
  virtual int GetPriority() const { return priority_; }
  virtual int SetPriority(int priority);

  bool HasThread() const { return thread_.joinable(); }
  bool Started() const { return started_.load(); }
  bool Running() const { return acknowledged_.load(); }
  bool PauseRequested() const { return pauseRequest_.load(); }

 protected:
  virtual void Run();
  // One working cycle of the body, entered when no pause is requested; true when the cycle itself
  // slept until its work was due, so the body goes round again without its pause.
  virtual bool Cycle();
  // Called by Resume between the pause and the release.
  virtual void BeforeResume() {}

  Callback callback_ = nullptr;
  uint32_t argument_ = 0;

 private:
  static void Body(DwrThread* self);
  void ClearFields();

  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> keepRunning_{true};
  std::atomic<bool> pauseRequest_{true};
  std::atomic<bool> acknowledged_{false};
  int priority_ = 0;
};

class DwrTimerThread : public DwrThread {
 public:
  DwrTimerThread();
  ~DwrTimerThread() override;

  void Reset() override;
  int Create() override;
  int SetRate(uint32_t rate);
  void SetTimeCritical(int on) { timeCritical_ = on; }
  void SetCatchUp(int on) { catchUp_ = on; }

  // Without a thread, resumed and with a callback: sleeps on the calling thread until the next
  // interval is due and calls the callback for it, as the thread's cycle does; 1, or 0 when there is
  // a thread, when paused, or when the clock's wait refuses.
  int Drive();

  DwrFrameClock& Clock() { return *clock_; }
  // Replaces the clock (a test clock); the thread must be paused or absent.
  void SetClock(DwrFrameClock* clock);

 protected:
  bool Cycle() override;
  void BeforeResume() override;

 private:
  // One wait of the clock, then the callback once per interval it found due (once without catch-up);
  // false when the wait refused.
  bool WaitAndCall();

  int timeCritical_ = 1;
  int catchUp_ = 1;
  DwrFrameClock ownClock_;
  DwrFrameClock* clock_ = &ownClock_;
};

// The program's one timer, which calls DwrTimerTick 30 times a second; the frame end drives it.
DwrTimerThread& DwrTheTimerThread();
