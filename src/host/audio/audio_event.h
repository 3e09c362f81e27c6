// Auto-reset events for the audio stand-in: the mixer sets them when a play cursor passes a
// notification offset or a buffer stops, and stream workers wait on several at once. A set event
// stays set until one waiter takes it, so signals that arrive while nobody waits coalesce into one.
#pragma once

namespace host {

class AudioEvent {
 public:
  AudioEvent() = default;
  AudioEvent(const AudioEvent&) = delete;
  AudioEvent& operator=(const AudioEvent&) = delete;
  ~AudioEvent();

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until one of the events is set and takes it: its index, the first set one when several
  // are; -1 when the time-out (milliseconds, negative for none) runs out or count is not positive.
  static int WaitAny(AudioEvent* const* events, int count, int timeoutMs = -1);
  // True as soon as at least `waiters` threads wait in WaitAny with none of their events set; false
  // when that does not happen within the time-out. Lets a test step a worker one wake-up at a time.
  static bool WaitQuiet(int waiters, int timeoutMs);
  // True as soon as a thread blocks in WaitAny on `event`; false after the time-out.
  static bool WaitForWaiter(const AudioEvent* event, int timeoutMs);
  // True as soon as no other thread that WaitAny woke is still at work (each waits again or has ended) and
  // no waiter has an event set that it has not taken yet; false after the time-out.
  static bool WaitIdle(int timeoutMs);

 private:
  bool set_ = false;
};

}  // namespace host
