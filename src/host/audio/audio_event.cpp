#include "host/audio/audio_event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace host {
namespace {

// One lock and one condition for every event: a wait on several events needs them together, and
// there are only a few events at a time.
struct Wait {
  AudioEvent* const* events;
  int count;
  bool blocked;
};

// Never destroyed: streams held in static objects still stop their workers at program exit.
std::mutex& Lock() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::condition_variable& Condition() {
  static std::condition_variable& c = *new std::condition_variable;
  return c;
}
std::vector<Wait*>& Waits() {
  static std::vector<Wait*>& w = *new std::vector<Wait*>;
  return w;
}

bool Holds(const Wait& w, const AudioEvent* e) {
  return std::find(w.events, w.events + w.count, e) != w.events + w.count;
}

int BlockedWaits() {
  int n = 0;
  for (const Wait* w : Waits()) n += w->blocked ? 1 : 0;
  return n;
}

// Threads that took an event from WaitAny and have not waited again or ended (under the lock).
int g_working = 0;

// Marks the thread at work from the event it took until its next wait or its end.
struct WorkMark {
  bool working = false;
  void Begin() {
    if (!working) ++g_working;
    working = true;
  }
  void End() {
    if (working) --g_working;
    working = false;
  }
  ~WorkMark() {
    if (!working) return;
    std::lock_guard lock(Lock());
    End();
    Condition().notify_all();
  }
};
thread_local WorkMark t_work;

}  // namespace

AudioEvent::~AudioEvent() = default;

void AudioEvent::Set() {
  std::lock_guard lock(Lock());
  set_ = true;
  for (Wait* w : Waits())
    if (Holds(*w, this)) w->blocked = false;
  Condition().notify_all();
}

void AudioEvent::Reset() {
  std::lock_guard lock(Lock());
  set_ = false;
}

bool AudioEvent::IsSet() const {
  std::lock_guard lock(Lock());
  return set_;
}

int AudioEvent::WaitAny(AudioEvent* const* events, int count, int timeoutMs) {
  if (!events || count <= 0) return -1;
  std::unique_lock lock(Lock());
  t_work.End();
  Wait wait{events, count, false};
  Waits().push_back(&wait);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  int taken = -1;
  for (;;) {
    for (int i = 0; i < count; ++i) {
      if (events[i] && events[i]->set_) {
        events[i]->set_ = false;
        taken = i;
        break;
      }
    }
    if (taken >= 0) break;
    wait.blocked = true;
    Condition().notify_all();
    if (timeoutMs < 0) {
      Condition().wait(lock);
    } else if (Condition().wait_until(lock, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  Waits().erase(std::find(Waits().begin(), Waits().end(), &wait));
  if (taken >= 0) t_work.Begin();
  Condition().notify_all();
  return taken;
}

bool AudioEvent::WaitQuiet(int waiters, int timeoutMs) {
  std::unique_lock lock(Lock());
  return Condition().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return BlockedWaits() >= waiters; });
}

bool AudioEvent::WaitForWaiter(const AudioEvent* event, int timeoutMs) {
  std::unique_lock lock(Lock());
  return Condition().wait_for(lock, std::chrono::milliseconds(timeoutMs), [event] {
    for (const Wait* w : Waits())
      if (w->blocked && Holds(*w, event)) return true;
    return false;
  });
}

bool AudioEvent::WaitIdle(int timeoutMs) {
  std::unique_lock lock(Lock());
  const int own = t_work.working ? 1 : 0;
  return Condition().wait_for(lock, std::chrono::milliseconds(timeoutMs), [own] {
    return g_working == own && static_cast<size_t>(BlockedWaits()) == Waits().size();
  });
}

}  // namespace host
