// A stream over a memory block: attached to a caller's block, or allocated and owned (an owned block
// grows by doubling when a write or seek goes past it). The base stream's end state is set when a
// read, write or seek reaches the end of the block.
#pragma once

#include <cstdint>

#include "dwr/files/dwr_stream.h"

class DwrMemoryStream : public DwrStream {
 public:
  enum : uint32_t { kMinimumAllocation = 1024 };

  DwrMemoryStream() = default;
  ~DwrMemoryStream() override;

  // Works on the caller's block (not owned); always 1.
  int Attach(void* block, uint32_t size);
  // max(size, 1,024) bytes, owned and zeroed; false when memory runs out.
  bool Allocate(uint32_t size);

  uint32_t Read(void* destination, uint32_t count) override;
  uint32_t Write(const void* source, uint32_t count) override;
  // The high 32 bits must be 0 and the position must not be negative as a signed 32-bit value.
  bool Seek(uint64_t position) override;
  uint64_t Tell() override { return cursor_; }
  uint64_t GetSize() override { return capacity_; }

  const uint8_t* Data() const { return start_; }
  bool Owned() const { return owned_; }

 private:
  void Free();
  bool Grow(uint64_t needed);

  uint8_t* start_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t cursor_ = 0;
  bool owned_ = false;
};
