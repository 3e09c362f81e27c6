// The bytes a movie is read from: a host file, or a block of memory (tests and fuzzing). The decoder
// reads through these only, never by a path of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class MovieInput {
 public:
  virtual ~MovieInput() = default;
  // Up to `size` bytes at the cursor; the count read (0 at the end).
  virtual size_t Read(uint8_t* out, size_t size) = 0;
  // To an absolute byte offset within 0 to Size(); false (the cursor unchanged) outside.
  virtual bool SeekTo(int64_t offset) = 0;
  virtual int64_t Tell() const = 0;
  virtual int64_t Size() const = 0;
};

// A host file opened for reading; null when it cannot be opened.
std::unique_ptr<MovieInput> MovieFileInput(const std::string& hostPath);
// A copy of the bytes.
std::unique_ptr<MovieInput> MovieMemoryInput(const uint8_t* data, size_t size);
std::unique_ptr<MovieInput> MovieMemoryInput(std::vector<uint8_t> bytes);

}  // namespace host
