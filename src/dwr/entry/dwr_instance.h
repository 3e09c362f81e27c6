// The single-instance key: a lock held by the running copy of the program, and a channel through
// which a second copy asks the first to bring its window forward.
#pragma once

#include <string>

class DwrMutex {
 public:
  DwrMutex() = default;
  DwrMutex(const DwrMutex&) = delete;
  DwrMutex& operator=(const DwrMutex&) = delete;
  ~DwrMutex();

  // 1 when this process now holds the named lock; 0 when another process holds it; -1 when the lock
  // cannot be made (errno tells why).
  int Create(const std::string& name);
  void Close();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Where the lock and the channel live: $XDG_RUNTIME_DIR, else the system's temporary folder, with a
// per-user name.
std::string DwrInstancePath(const std::string& name, const char* suffix);

// The first copy listens; PollRaise reports (and consumes) a request to come forward.
class DwrInstanceChannel {
 public:
  DwrInstanceChannel() = default;
  DwrInstanceChannel(const DwrInstanceChannel&) = delete;
  DwrInstanceChannel& operator=(const DwrInstanceChannel&) = delete;
  ~DwrInstanceChannel();

  bool Listen(const std::string& name);
  bool PollRaise();
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

// A second copy: asks the first to show its window. True when the request was delivered.
bool DwrInstanceRequestRaise(const std::string& name);
