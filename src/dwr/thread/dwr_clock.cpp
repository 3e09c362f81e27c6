/*
 * Paces a loop against the monotonic millisecond clock and keeps the indexes of a ring. Wait
 * sleeps out the current interval, carries any lateness into the next one and counts the frames
 * that came due meanwhile; the ring's slot helpers pair with its commit calls.
 */
#include "dwr/thread/dwr_clock.h"

#include <chrono>
#include <thread>

uint32_t DwrTimeMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void DwrSleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

DwrFrameClock::DwrFrameClock() : start_(DwrTimeMs()), lastWake_(start_) {}

uint32_t DwrFrameClock::Reset() {
  start_ = lastWake_ = NowMs();
  k_ = 0;
  carry_ = 0;
  return 0;
}

uint32_t DwrFrameClock::SetRate(uint32_t rate) {
  rate_ = rate;
  k_ = 0;
  carry_ = 0;
  return 0;
}

uint32_t DwrFrameClock::NowMs() { return DwrTimeMs(); }

uint32_t DwrFrameClock::ElapsedMs() { return NowMs() - start_; }

// The difference of two rounded-down running totals, so rounding never builds up: at rate 60 the
// intervals run 16, 17, 17 and repeat.
uint32_t DwrFrameClock::IntervalMs(uint32_t k) const {
  if (rate_ == 0) return 0;
  return (k * 1000 + 1000) / rate_ - (k * 1000) / rate_;
}

void DwrFrameClock::SleepFor(uint32_t ms) { DwrSleepMs(ms); }

void DwrFrameClock::SetHook(Hook hook) {
  if (hook) hook_ = hook;
}

uint32_t DwrFrameClock::Wait() {
  if (rate_ == 0) return 0;
  // Cannot wrap below zero, because the loop at the end of Wait leaves the carry smaller than the
  // coming interval.
  const uint32_t target = IntervalMs(k_) - carry_;
  k_ = (k_ + 1) % rate_;
  if (hook_ && hook_() == 0) return 0;
  uint32_t now = NowMs();
  while (now - lastWake_ < target) {
    SleepFor(target - (now - lastWake_));
    now = NowMs();
  }
  lastMeasured_ = now - lastWake_;
  carry_ = lastMeasured_ - target;
  framesDue_ = 1;
  // At rate 60 from index 0, a wake after 40 ms against a target of 16 carries 24; taking off 17
  // leaves 7, with two frames due.
  while (carry_ >= IntervalMs(k_)) {
    carry_ -= IntervalMs(k_);
    ++framesDue_;
    k_ = (k_ + 1) % rate_;
  }
  lastWake_ = now;
  return 1;
}

uint32_t DwrFrameClock::PeekFramesDue(uint32_t extraMs) {
  if (rate_ == 0) return 1;
  const uint32_t t = IntervalMs(k_) - carry_;
  uint32_t e = (k_ + 1) % rate_;
  uint32_t g = NowMs() + extraMs - lastWake_;
  if (g <= t) return 1;
  g -= t;
  uint32_t count = 1;
  while (g >= IntervalMs(e)) {
    g -= IntervalMs(e);
    ++count;
    e = (e + 1) % rate_;
  }
  return count;
}

void DwrRingBuffer::Reset() {
  capacity_ = 64;
  read_ = write_ = 0;
}

int DwrRingBuffer::SetCapacity(int capacity) {
  capacity_ = capacity < 2 ? 2 : capacity;
  read_ = write_ = 0;
  return Allocate();
}

// Adding the capacity keeps the sum positive once the write index has wrapped: (2 + 64 - 60) % 64
// is 6.
int DwrRingBuffer::Count() const { return (write_ + capacity_ - read_) % capacity_; }

int DwrRingBuffer::NextWriteSlot() const {
  return (write_ + 1) % capacity_ == read_ ? -1 : write_;
}

void DwrRingBuffer::CommitWrite() { write_ = (write_ + 1) % capacity_; }

int DwrRingBuffer::NextReadSlot() const { return read_ == write_ ? -1 : read_; }

void DwrRingBuffer::CommitRead() { read_ = (read_ + 1) % capacity_; }
