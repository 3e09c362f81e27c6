/*
 * Keeps a program to one running copy per user and name, using an advisory file lock and a Unix
 * datagram socket beside it. The copy that gets the lock calls Listen and then polls with
 * PollRaise, while a copy refused the lock sends one datagram through DwrInstanceRequestRaise.
 * Take the lock before calling Listen, because Listen deletes whatever socket file already stands
 * at its path.
 */
#include "dwr/entry/dwr_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise";

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminating null. A longer one is refused, since a shortened
  // path would name a different file.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string DwrInstancePath(const std::string& name, const char* suffix) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable counts as unset; otherwise the path would start at the root folder.
  std::string base = dir && *dir ? dir : "/tmp";
  return base + "/" + name + "-" + std::to_string(getuid()) + suffix;
}

DwrMutex::~DwrMutex() { Close(); }

int DwrMutex::Create(const std::string& name) {
  Close();
  const std::string path = DwrInstancePath(name, ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may change errno, and callers read it after -1.
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? 0 : -1;
  }
  fd_ = fd;
  return 1;
}

void DwrMutex::Close() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  fd_ = -1;
}

DwrInstanceChannel::~DwrInstanceChannel() { Close(); }

bool DwrInstanceChannel::Listen(const std::string& name) {
  Close();
  path_ = DwrInstancePath(name, ".sock");
  sockaddr_un addr;
  if (!MakeAddress(path_, addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(path_.c_str());  // a stale channel of a copy that died; we hold the lock
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool DwrInstanceChannel::PollRaise() {
  if (fd_ < 0) return false;
  bool raise = false;
  char buf[16];
  // The socket is non-blocking, so recv fails once the queue is empty. Several waiting requests
  // therefore give a single true.
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) break;
    if (n == static_cast<ssize_t>(sizeof kRaise - 1) && std::memcmp(buf, kRaise, n) == 0) raise = true;
  }
  return raise;
}

void DwrInstanceChannel::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  fd_ = -1;
}

bool DwrInstanceRequestRaise(const std::string& name) {
  sockaddr_un addr;
  if (!MakeAddress(DwrInstancePath(name, ".sock"), addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t n = ::sendto(fd, kRaise, sizeof kRaise - 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof kRaise - 1);
}
