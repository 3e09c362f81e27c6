/*
 * Serves reads, writes and seeks from one block through a cursor that never passes its capacity.
 * Attach and Allocate first drop the previous block. Only an owned block is freed or enlarged;
 * growing can move it, so a pointer from Data() does not outlive a growing Write or Seek.
 */
#include "dwr/sound/dwr_memory_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

DwrMemoryStream::~DwrMemoryStream() { Free(); }

void DwrMemoryStream::Free() {
  if (owned_) std::free(start_);
  start_ = nullptr;
  capacity_ = cursor_ = 0;
  owned_ = false;
}

int DwrMemoryStream::Attach(void* block, uint32_t size) {
  Free();
  start_ = static_cast<uint8_t*>(block);
  capacity_ = block ? size : 0;
  state_ = 0;
  return 1;
}

bool DwrMemoryStream::Allocate(uint32_t size) {
  Free();
  const uint32_t bytes = std::max<uint32_t>(size, kMinimumAllocation);
  auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!block) return false;
  start_ = block;
  capacity_ = bytes;
  owned_ = true;
  state_ = 0;
  return true;
}

bool DwrMemoryStream::Grow(uint64_t needed) {
  if (!owned_) return false;
  // Doubles from the present capacity: a 1,024-byte block that needs 1,100 becomes 2,048.
  uint64_t capacity = std::max<uint64_t>(capacity_, kMinimumAllocation);
  while (capacity < needed) capacity *= 2;
  if (capacity > 0x7FFFFFFFu) return false;
  auto* block = static_cast<uint8_t*>(std::realloc(start_, static_cast<size_t>(capacity)));
  if (!block) return false;
  // realloc leaves the added tail undefined, and a seek can skip over it unwritten.
  std::memset(block + capacity_, 0, static_cast<size_t>(capacity - capacity_));
  start_ = block;
  capacity_ = static_cast<uint32_t>(capacity);
  return true;
}

uint32_t DwrMemoryStream::Read(void* destination, uint32_t count) {
  if (!start_ || !destination) return 0;
  const uint32_t n = std::min(count, capacity_ - cursor_);
  std::memcpy(destination, start_ + cursor_, n);
  cursor_ += n;
  if (cursor_ == capacity_) state_ = 1;
  return n;
}

uint32_t DwrMemoryStream::Write(const void* source, uint32_t count) {
  if (!source) return 0;
  const uint64_t needed = uint64_t{cursor_} + count;
  if (needed > capacity_) Grow(needed);
  if (!start_) return 0;
  // When growth was refused, the write is cut to the room left and the caller sees the short
  // count.
  const uint32_t n = std::min(count, capacity_ - cursor_);
  std::memcpy(start_ + cursor_, source, n);
  cursor_ += n;
  if (cursor_ == capacity_) state_ = 1;
  return n;
}

bool DwrMemoryStream::Seek(uint64_t position) {
  if ((position >> 32) != 0 || (position & 0x80000000u)) return false;
  // Asking for one byte more keeps an owned cursor short of the end: seeking to 1,024 of 1,024
  // grows to 2,048.
  if (owned_ && position >= capacity_) Grow(position + 1);
  if (position > capacity_) {
    state_ = 1;
    return false;
  }
  cursor_ = static_cast<uint32_t>(position);
  state_ = position == capacity_ ? 1 : 0;
  return true;
}
