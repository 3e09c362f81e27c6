// Whole reads and writes on a POSIX file descriptor, retried across interruptions: the one place the
// file streams of the archive library and of the platform layer touch the descriptor.
#pragma once

#include <cstdint>
#include <string>

// Opens a regular file with the given open flags, retried across interruptions; -1 on failure. The
// open never waits: a FIFO, device, socket or folder in the file's place is refused (errno EINVAL)
// with *refusal, when given, saying what it is ("not a regular file (a FIFO)"); other failures leave
// errno as the open set it and *refusal empty. The file's size at open time goes to *size.
int KbnFdOpen(const char* path, int flags, uint64_t* size, std::string* refusal = nullptr);

// Bytes read, fewer at the end of the file or on an error.
uint32_t KbnFdRead(int fd, void* buffer, uint32_t count);
// Bytes written, fewer on an error.
uint32_t KbnFdWrite(int fd, const void* buffer, uint32_t count);
bool KbnFdSeek(int fd, uint64_t position);
// ~0 on an error.
uint64_t KbnFdTell(int fd);
