// The frame clock turns the millisecond clock into a fixed number of whole-millisecond intervals per
// second that add up to exactly 1000; the ring base is shared by the input devices' snapshot rings.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock, wrapping at 32 bits.
uint32_t DwrTimeMs();
void DwrSleepMs(uint32_t ms);

class DwrFrameClock {
 public:
  using Hook = int (*)();

  DwrFrameClock();
  virtual ~DwrFrameClock() = default;

  virtual uint32_t Reset();
  virtual uint32_t SetRate(uint32_t rate);
  virtual uint32_t NowMs();
  virtual uint32_t ElapsedMs();
  virtual uint32_t FramesDue() const { return framesDue_; }
  virtual uint32_t PeekFramesDue(uint32_t extraMs);
  // Sleeps until the next interval is due; 1, or 0 when the rate is 0 or the hook refuses.
  virtual uint32_t Wait();
  virtual void SetHook(Hook hook);

  uint32_t IntervalMs(uint32_t k) const;
  uint32_t Rate() const { return rate_; }
  uint32_t Index() const { return k_; }
  uint32_t Carry() const { return carry_; }
  uint32_t LastMeasured() const { return lastMeasured_; }

 protected:
  // The pause inside Wait; a test clock advances its own time here.
  virtual void SleepFor(uint32_t ms);

 private:
  uint32_t start_ = 0;
  uint32_t lastWake_ = 0;
  uint32_t rate_ = 60;
  uint32_t k_ = 0;
  uint32_t carry_ = 0;
  uint32_t lastMeasured_ = 0;
  uint32_t framesDue_ = 0;
  Hook hook_ = nullptr;
};

// Read and write indexes of a fixed-capacity ring that holds at most capacity - 1 snapshots. The
// derived device stores the snapshots; both indexes move under the global lock.
class DwrRingBuffer {
 public:
  virtual ~DwrRingBuffer() = default;
  virtual void Reset();
  virtual int SetCapacity(int capacity);
  virtual int Allocate() = 0;
  virtual void Clear() = 0;
  virtual int Push() = 0;
  virtual int Pop() = 0;
  // Drops the oldest snapshot (a late frame's surplus); by default as a Pop.
  virtual int Discard() { return Pop(); }
  virtual int Count() const;

  int Capacity() const { return capacity_; }

 protected:
  // Index helpers for Push and Pop: the slot to write, or -1 when the ring is full / empty.
  int NextWriteSlot() const;
  void CommitWrite();
  int NextReadSlot() const;
  void CommitRead();

  int capacity_ = 64;
  int read_ = 0;
  int write_ = 0;
};
