// A fault injector for the save file's host-file calls (McFileOps): every call goes to the system and
// is counted, in order and by kind; one chosen call (by its number), or every call of one kind, fails
// with a chosen errno, or ends the process there (a write then writes half of its chunk first).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/libmc.h"

class McFaultOps {
 public:
  enum Call : int { kOpen, kWrite, kFsync, kClose, kRename, kUnlink, kFchmod, kCallKinds };

  static inline int calls = 0;
  static inline int callsOf[kCallKinds] = {};
  static inline int failAt = -1;    // the call with this number fails
  static inline int failKind = -1;  // every call of this kind fails
  static inline int error = EIO;
  static inline bool crash = false;  // the failing call ends the process (exit code 0) instead

  // Counters and faults cleared, the injector installed.
  static void Install() {
    calls = 0;
    for (int& n : callsOf) n = 0;
    failAt = failKind = -1;
    error = EIO;
    crash = false;
    McSetFileOps(&kOps);
  }
  static void Remove() { McSetFileOps(nullptr); }

 private:
  static bool Hit(Call kind) {
    const int number = calls++;
    ++callsOf[kind];
    if (number != failAt && kind != failKind) return false;
    if (crash) _exit(0);
    errno = error;
    return true;
  }
  static int Open(const char* path, int flags, int mode) { return Hit(kOpen) ? -1 : ::open(path, flags, mode); }
  static ssize_t Write(int fd, const void* data, size_t size) {
    if (crash && calls == failAt) (void)::write(fd, data, size / 2);
    return Hit(kWrite) ? -1 : ::write(fd, data, size);
  }
  static int Fsync(int fd) { return Hit(kFsync) ? -1 : ::fsync(fd); }
  static int Close(int fd) {
    const bool fail = Hit(kClose);
    ::close(fd);  // a failed close still releases the descriptor
    return fail ? -1 : 0;
  }
  static int Rename(const char* from, const char* to) { return Hit(kRename) ? -1 : ::rename(from, to); }
  static int Unlink(const char* path) { return Hit(kUnlink) ? -1 : ::unlink(path); }
  static int Fchmod(int fd, mode_t mode) { return Hit(kFchmod) ? -1 : ::fchmod(fd, mode); }

  static inline const McFileOps kOps = {&Open, &Write, &Fsync, &Close, &Rename, &Unlink, &Fchmod};
};
