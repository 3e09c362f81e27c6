/*
 * Turns typed values and length-prefixed strings into byte reads and writes, and implements those
 * on a memory buffer. The helpers go through the virtual Read and Write, so they work on other
 * derived streams too. The memory stream has one position for both directions; it either owns a
 * buffer that grows on demand or uses the caller's memory, where transfers are cut at the end.
 * Until OpenOwned or Attach supplies a buffer, reads and writes move 0 bytes.
 */
#include "kbn/kbn_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kbn/kbn_endian.h"

uint8_t KbnStream::ReadU8() {
  // The read count is ignored, so the byte starts at 0 to give a defined value when Read delivers
  // nothing.
  uint8_t b[1] = {0};
  Read(b, 1);
  return b[0];
}

uint32_t KbnStream::WriteU8(uint8_t v) { return Write(&v, 1); }

uint16_t KbnStream::ReadU16() {
  uint8_t b[2] = {0, 0};
  Read(b, 2);
  return KbnLoadU16(b);
}

uint32_t KbnStream::WriteU16(uint16_t v) {
  uint8_t b[2];
  KbnStoreU16(b, v);
  return Write(b, 2);
}

uint32_t KbnStream::ReadU32() {
  uint8_t b[4] = {0, 0, 0, 0};
  Read(b, 4);
  return KbnLoadU32(b);
}

uint32_t KbnStream::WriteU32(uint32_t v) {
  uint8_t b[4];
  KbnStoreU32(b, v);
  return Write(b, 4);
}

int32_t KbnStream::ReadS32() { return static_cast<int32_t>(ReadU32()); }
uint32_t KbnStream::WriteS32(int32_t v) { return WriteU32(static_cast<uint32_t>(v)); }

float KbnStream::ReadF32() {
  const uint32_t bits = ReadU32();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t KbnStream::WriteF32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return WriteU32(bits);
}

// Reads a length-prefixed string in pieces so that a prefix claiming more than the stream holds costs no
// more memory than the bytes that are really there.
static std::string ReadCounted(KbnStream& s, uint32_t n) {
  std::string out;
  char piece[4096];
  while (out.size() < n) {
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(sizeof(piece), n - out.size()));
    const uint32_t got = s.Read(piece, want);
    out.append(piece, got);
    // One short piece discards the text gathered so far: the caller gets the whole string or an
    // empty one, but the bytes already taken stay consumed.
    if (got != want) return std::string();
  }
  return out;
}

std::string KbnStream::ReadString32() {
  uint8_t b[4];
  if (Read(b, 4) != 4) return std::string();
  return ReadCounted(*this, KbnLoadU32(b));
}

void KbnStream::WriteString32(const std::string& s) {
  WriteU32(static_cast<uint32_t>(s.size()));
  if (!s.empty()) Write(s.data(), static_cast<uint32_t>(s.size()));
}

std::string KbnStream::ReadString16() {
  uint8_t b[2];
  if (Read(b, 2) != 2) return std::string();
  return ReadCounted(*this, KbnLoadU16(b));
}

void KbnStream::WriteString16(const std::string& s) {
  // Prefix and payload use the same reduced length, so a reader stays in step: 65541 bytes are
  // written as length 5 and the first 5 bytes.
  const uint16_t n = static_cast<uint16_t>(s.size() & 0xFFFF);
  WriteU16(n);
  if (n != 0) Write(s.data(), n);
}

KbnMemoryStream::~KbnMemoryStream() { FreeBuffer(); }

void KbnMemoryStream::FreeBuffer() {
  if (owned_) delete[] start_;
  start_ = nullptr;
  size_ = 0;
  position_ = 0;
  owned_ = false;
}

int KbnMemoryStream::OpenOwned(size_t capacity) {
  FreeBuffer();
  const size_t n = capacity < 1024 ? 1024 : capacity;
  start_ = new (std::nothrow) uint8_t[n];
  if (start_ == nullptr) return 0;
  size_ = n;
  owned_ = true;
  position_ = 0;
  endOfData_ = 0;
  return 1;
}

void KbnMemoryStream::Attach(void* data, size_t length) {
  FreeBuffer();
  start_ = static_cast<uint8_t*>(data);
  size_ = length;
  position_ = 0;
  endOfData_ = 0;
}

bool KbnMemoryStream::Grow(size_t needed) {
  // Doubling keeps reallocations rare over many small writes: from 1024, a need of 5000 goes
  // through 2048 and 4096 to 8192.
  size_t n = size_ == 0 ? 1024 : size_;
  while (n < needed) {
    if (n > (SIZE_MAX / 2)) return false;
    n *= 2;
  }
  if (n == size_) return true;
  auto* fresh = new (std::nothrow) uint8_t[n];
  if (fresh == nullptr) return false;
  // The whole old buffer is copied, not just the part before the position, because a Seek
  // backwards may have left data beyond it.
  if (position_ > 0 || size_ > 0) std::memcpy(fresh, start_, size_);
  delete[] start_;
  start_ = fresh;
  size_ = n;
  return true;
}

uint32_t KbnMemoryStream::Read(void* buffer, uint32_t count) {
  size_t n = position_ >= size_ ? 0 : size_ - position_;
  if (n > count) n = count;
  if (n > 0) std::memcpy(buffer, start_ + position_, n);
  position_ += n;
  if (position_ >= size_) endOfData_ = 1;
  return static_cast<uint32_t>(n);
}

uint32_t KbnMemoryStream::Write(const void* buffer, uint32_t count) {
  // If Grow fails, the old buffer stays in place and the clipping below shortens the write, which
  // the returned count shows.
  if (owned_ && count > 0 && position_ + count > size_) Grow(position_ + count);
  size_t n = position_ >= size_ ? 0 : size_ - position_;
  if (n > count) n = count;
  if (n > 0) std::memcpy(start_ + position_, buffer, n);
  position_ += n;
  if (position_ >= size_) endOfData_ = 1;
  return static_cast<uint32_t>(n);
}

bool KbnMemoryStream::Seek(uint64_t position) {
  if ((position >> 32) != 0 || position > 0x7FFFFFFFu) return false;
  // A position must lie inside the buffer, hence the extra byte: Seek(1024) grows an owned
  // 1024-byte buffer to 2048, but fails on an attached view of that size and leaves its position
  // alone.
  if (owned_ && position >= size_) Grow(static_cast<size_t>(position) + 1);
  if (position >= size_) {
    endOfData_ = 1;
    return false;
  }
  position_ = static_cast<size_t>(position);
  endOfData_ = 0;
  return true;
}

size_t KbnMemoryStream::GetSize() {
  if (bitCount_ != 8 && position_ < size_) {
    // The pending byte is stored and counted without moving the position, so a repeated call gives
    // the same size.
    start_[position_] = bitByte_;
    return position_ + 1;
  }
  return position_;
}
