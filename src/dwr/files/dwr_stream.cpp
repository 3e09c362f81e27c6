/*
 * Builds the typed reads and writes of the stream base on the virtual Read and Write, passing each
 * wider value through a small byte buffer so that the stored order is little-endian on any host.
 * The signed 32-bit forms go through the unsigned ones, so a kind that overrides ReadUInt or
 * WriteUInt changes them too. Both string reads take their length prefix first and leave the bytes
 * to ReadCounted.
 */
#include "dwr/files/dwr_stream.h"

#include <algorithm>

DwrStream::~DwrStream() = default;

uint8_t DwrStream::ReadU8() {
  uint8_t b = 0;
  return Read(&b, 1) == 1 ? b : 0;
}

uint32_t DwrStream::WriteU8(uint8_t value) { return Write(&value, 1); }

uint16_t DwrStream::ReadU16() {
  uint8_t b[2];
  return Read(b, 2) == 2 ? DwrLoadLE16(b) : 0;
}

uint32_t DwrStream::WriteU16(uint16_t value) {
  uint8_t b[2];
  DwrStoreLE16(b, value);
  return Write(b, 2);
}

uint32_t DwrStream::ReadUInt() {
  uint8_t b[4];
  return Read(b, 4) == 4 ? DwrLoadLE32(b) : 0;
}

uint32_t DwrStream::WriteUInt(uint32_t value) {
  uint8_t b[4];
  DwrStoreLE32(b, value);
  return Write(b, 4);
}

int32_t DwrStream::ReadInt() { return static_cast<int32_t>(ReadUInt()); }
uint32_t DwrStream::WriteInt(int32_t value) { return WriteUInt(static_cast<uint32_t>(value)); }
int32_t DwrStream::ReadLong() { return static_cast<int32_t>(ReadUInt()); }
uint32_t DwrStream::WriteLong(int32_t value) { return WriteUInt(static_cast<uint32_t>(value)); }

uint64_t DwrStream::Remaining() {
  const uint64_t position = Tell(), size = GetSize();
  return position == kNoPosition || position > size ? 0 : size - position;
}

std::string DwrStream::ReadCounted(uint32_t length) {
  if (length == 0) return {};
  const uint64_t position = Tell();
  const uint64_t size = GetSize();
  std::string text;
  if (position != kNoPosition) {
    // A position past the end counts as nothing left, which keeps the unsigned subtraction from
    // wrapping. At position 10 of 14, a length of 5 is refused.
    const uint64_t remaining = position <= size ? size - position : 0;
    if (length > remaining) return {};
    text.resize(length);
    return Read(text.data(), length) == length ? text : std::string();
  }
  // No size to check against: grow only as bytes arrive.
  constexpr uint32_t kChunk = 64 * 1024;
  // A length of 100,000 is read as 65,536 and then 34,464 bytes, so a false length costs at most
  // one chunk more than the stream delivers.
  while (text.size() < length) {
    const uint32_t want = std::min<uint32_t>(kChunk, length - static_cast<uint32_t>(text.size()));
    const size_t at = text.size();
    text.resize(at + want);
    if (Read(text.data() + at, want) != want) return {};
  }
  return text;
}

std::string DwrStream::ReadString32() {
  uint8_t b[4];
  if (Read(b, 4) != 4) return {};
  return ReadCounted(DwrLoadLE32(b));
}

std::string DwrStream::ReadString16() {
  uint8_t b[2];
  if (Read(b, 2) != 2) return {};
  return ReadCounted(DwrLoadLE16(b));
}

void DwrStream::WriteString32(const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  WriteUInt(length);
  if (length) Write(text.data(), length);
}

void DwrStream::WriteString16(const std::string& text) {
  // A text of 65,537 bytes gets the length 1 and one byte, so the reader stays in step with what
  // follows.
  const uint16_t length = static_cast<uint16_t>(text.size());
  WriteU16(length);
  if (length) Write(text.data(), length);
}

void DwrStream::WriteChars(const std::string& text) {
  if (!text.empty()) Write(text.data(), static_cast<uint32_t>(text.size()));
}
