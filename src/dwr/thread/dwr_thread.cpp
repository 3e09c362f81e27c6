#include "dwr/thread/dwr_thread.h"

#include <pthread.h>
#include <sched.h>

namespace {

// The handshake waits poll; a thread that never reaches its next cycle would hold them for ever,
// which is what the owner asked for, so they have no time-out.
template <typename Pred>
void PollUntil(Pred pred) {
  while (!pred()) DwrSleepMs(1);
}

}  // namespace

DwrThread::~DwrThread() { Close(); }

void DwrThread::ClearFields() {
  started_ = false;
  keepRunning_ = true;
  pauseRequest_ = true;
  acknowledged_ = false;
  argument_ = 0;
  callback_ = nullptr;
}

void DwrThread::Reset() { ClearFields(); }

void DwrThread::Body(DwrThread* self) { self->Run(); }

void DwrThread::Run() {
  started_ = true;
  while (keepRunning_) {
    if (pauseRequest_) {
      acknowledged_ = false;
    } else {
      acknowledged_ = true;
      if (Cycle()) continue;
    }
    DwrSleepMs(1);
  }
  started_ = false;
}

bool DwrThread::Cycle() {
  if (callback_) callback_(argument_);
  return false;
}

int DwrThread::Create() {
  if (thread_.joinable()) return 0;
  keepRunning_ = true;
  try {
    thread_ = std::thread(&DwrThread::Body, this);
  } catch (const std::system_error&) {
    return 0;
  }
  PollUntil([&] { return started_.load(); });
  return 1;
}

int DwrThread::Start(Callback callback) {
  if (!Create()) return 0;
  SetCallback(callback);
  return 1;
}

int DwrThread::SetCallback(Callback callback) {
  const int result = Pause();
  callback_ = callback;
  return result;
}

int DwrThread::Pause() {
  pauseRequest_ = true;
  if (started_) PollUntil([&] { return !acknowledged_.load() || !started_.load(); });
  return 1;
}

int DwrThread::Resume() {
  if (!callback_) return 0;
  Pause();
  BeforeResume();
  pauseRequest_ = false;
  if (started_) PollUntil([&] { return acknowledged_.load() || !started_.load(); });
  return 1;
}

int DwrThread::Close() {
  Pause();
  keepRunning_ = false;
  if (thread_.joinable()) thread_.join();
  Reset();
  return 1;
}

int DwrThread::SetPriority(int priority) {
  priority_ = priority;
  if (!thread_.joinable()) return 0;
  // Raising a thread above the normal class needs privileges that a game rarely has; asking is
  // harmless and the clock keeps the pace either way.
  sched_param param{};
  param.sched_priority = priority > 0 ? sched_get_priority_min(SCHED_RR) : 0;
  return pthread_setschedparam(thread_.native_handle(), priority > 0 ? SCHED_RR : SCHED_OTHER,
                               &param) == 0;
}

DwrTimerThread::DwrTimerThread() { DwrTimerThread::Reset(); }

DwrTimerThread::~DwrTimerThread() { Close(); }

void DwrTimerThread::Reset() {
  DwrThread::Reset();
  timeCritical_ = 1;
  catchUp_ = 1;
  clock_->SetRate(1);
}

int DwrTimerThread::Create() {
  if (!DwrThread::Create()) return 0;
  if (timeCritical_) SetPriority(15);
  return 1;
}

int DwrTimerThread::SetRate(uint32_t rate) {
  const int result = Pause();
  clock_->SetRate(rate);
  return result;
}

void DwrTimerThread::SetClock(DwrFrameClock* clock) { clock_ = clock ? clock : &ownClock_; }

void DwrTimerThread::BeforeResume() { clock_->Reset(); }

bool DwrTimerThread::WaitAndCall() {
  if (!clock_->Wait()) return false;
  const uint32_t calls = catchUp_ ? clock_->FramesDue() : 1;
  for (uint32_t i = 0; i < calls; ++i)
    if (callback_) callback_(argument_);
  return true;
}

// The clock's wait is the pace: a wait that took time needs no pause after it (a clock that does not
// sleep keeps the body's pause).
bool DwrTimerThread::Cycle() { return WaitAndCall() && clock_->LastMeasured() != 0; }

int DwrTimerThread::Drive() {
  if (HasThread() || PauseRequested() || !callback_) return 0;
  return WaitAndCall() ? 1 : 0;
}

DwrTimerThread& DwrTheTimerThread() {
  static DwrTimerThread thread;
  return thread;
}
