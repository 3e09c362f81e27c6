/*
 * Wraps the POSIX calls on a descriptor so that callers see whole transfers and regular files
 * only. KbnFdOpen() checks the type on the open descriptor, not the path, so what was checked is
 * what gets used. Reading and writing loop until the count is reached, the call returns 0 or an
 * error other than EINTR occurs, and report the bytes done so far.
 */
#include "kbn_fd.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

int KbnFdOpen(const char* path, int flags, uint64_t* size, std::string* refusal) {
  if (refusal) refusal->clear();
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO for reading would wait here for a writer, before fstat
    // could tell what it is.
    fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // close() may change errno, and the caller is to see why fstat failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (refusal) *refusal = std::string("not a regular file (") + KindOf(st.st_mode) + ")";
    errno = EINVAL;
    return -1;
  }
  // Regular files never block; reads and writes go on as on any descriptor.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

uint32_t KbnFdRead(int fd, void* buffer, uint32_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t KbnFdWrite(int fd, const void* buffer, uint32_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool KbnFdSeek(int fd, uint64_t position) {
  // off_t is signed: a larger position would turn negative in the cast.
  if (position > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(-1);
}

uint64_t KbnFdTell(int fd) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? ~0ULL : static_cast<uint64_t>(at);
}
