/*
 * Loads one file whole and keeps its stream as the owner of the bytes, so a pointer from Data() is
 * good only until the next Load or the object's end. The name helpers treat both separators alike,
 * and the print helpers report reads, copies and failures.
 */
#include "prog/runtime/reader/read.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "console/sys_assert.h"
#include "dwr/files/dwr_file_stream.h"
#include "dwr/text/dwr_string.h"

// Defined here, where DwrFileStream is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
ReadFile::ReadFile() = default;
ReadFile::~ReadFile() = default;

bool ReadFile::Load(const std::string& path) {
  path_ = path;
  size_ = 0;
  error_.clear();
  stream_ = std::make_unique<DwrFileStream>();
  if (!stream_->LoadWhole(path)) {
    // The text is copied before the reset destroys the stream that supplies it.
    error_ = stream_->GetLastError().empty() ? "the file could not be opened" : stream_->GetLastError();
    stream_.reset();
    return false;
  }
  const uint64_t size = stream_->GetFileSize();
  // Size() is 32 bits wide: 0xFFFFFFFF still fits, one byte more would wrap to 0.
  if (size > 0xFFFFFFFFull) {
    error_ = "the file is 4 GiB or larger";
    stream_.reset();
    return false;
  }
  stream_->Close();  // the bytes stay in the stream's buffer
  size_ = static_cast<uint32_t>(size);
  return true;
}

const uint8_t* ReadFile::Data() const { return stream_ ? stream_->GetBuffer() : nullptr; }

std::string ReadGamePath(const char* name) {
  std::string path = name ? name : "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool ReadNameEquals(const char* a, const char* b) {
  auto fold = [](char c) { return c == '/' ? '\\' : DwrAsciiLower(c); };
  for (;; ++a, ++b) {
    // Comparing before the end test stops at the shorter name: "ab" against "abc" differs at the
    // terminator.
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}

void ReadDebugPrint(const char* path, int64_t size) {
  if (!std::getenv("GAME_DEBUG_OUTPUT")) return;
  std::fprintf(stderr, "PC Read:%s (%d)\n", ReadGamePath(path).c_str(), static_cast<int>(size));
}

void ReadCopyLog(const void* source, const void* target, uint32_t bytes) {
  SysLogPrint("CDREAD-COPY:SRC:0x%08" PRIxPTR " -> DST:0x%08" PRIxPTR " : %d(0x%x)\n",
              reinterpret_cast<uintptr_t>(source), reinterpret_cast<uintptr_t>(target), static_cast<int>(bytes), bytes);
}

void ReadErrorPrint(const char* unit, const char* path, const char* fault) {
  std::fprintf(stderr, "%s: %s: %s\n", unit, ReadGamePath(path).c_str(), fault);
}
