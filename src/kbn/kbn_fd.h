// Whole reads and writes on a POSIX file descriptor, retried across interruptions: the one place the
// file streams of the archive library and of the platform layer touch the descriptor.
#pragma once

#include <cstdint>

// Opens a file (never a directory) with the given open flags, retried across interruptions; -1 on
// failure. The file's size at open time goes to *size.
int KbnFdOpen(const char* path, int flags, uint64_t* size);

// Bytes read, fewer at the end of the file or on an error.
uint32_t KbnFdRead(int fd, void* buffer, uint32_t count);
// Bytes written, fewer on an error.
uint32_t KbnFdWrite(int fd, const void* buffer, uint32_t count);
bool KbnFdSeek(int fd, uint64_t position);
// ~0 on an error.
uint64_t KbnFdTell(int fd);
