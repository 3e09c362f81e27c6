// A read-only stream over the fuzzer's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dwr/files/dwr_stream.h"

// Keeps only a pointer, so the bytes must outlive the stream. position_ never passes size_, which
// keeps the subtraction in Read from wrapping.
class BytesStream : public DwrStream {
 public:
  BytesStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // A read past the end is cut short: with 10 bytes and position 8, asking for 5 gives 2, and then
  // 0.
  uint32_t Read(void* destination, uint32_t count) override {
    const size_t n = std::min<size_t>(count, size_ - position_);
    if (n) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  // Seeking to exactly the end is allowed; a refused seek leaves the position alone.
  bool Seek(uint64_t position) override {
    if (position > size_) return false;
    position_ = position;
    return true;
  }
  uint64_t Tell() override { return position_; }
  uint64_t GetSize() override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};
