// The archive library's byte streams: the abstract stream with its little-endian typed helpers, and the
// memory stream that the codec and the archive layer write into and read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KbnStream {
 public:
  KbnStream() = default;
  KbnStream(const KbnStream&) = delete;
  KbnStream& operator=(const KbnStream&) = delete;
  virtual ~KbnStream() = default;

  // 1 when no more data can be read, 0 while data are available.
  virtual int GetState() { return endOfData_; }
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual bool Seek(uint64_t position) = 0;
  virtual uint64_t Tell() = 0;

  // Typed helpers, little-endian. The numeric reads do not report a short read (GetState tells);
  // their value is then 0.
  uint8_t ReadU8();
  uint32_t WriteU8(uint8_t v);
  uint16_t ReadU16();
  uint32_t WriteU16(uint16_t v);
  uint32_t ReadU32();
  uint32_t WriteU32(uint32_t v);
  int32_t ReadS32();
  uint32_t WriteS32(int32_t v);
  float ReadF32();
  uint32_t WriteF32(float v);
  // A u32 (or u16) length and that many bytes; empty when either read is short.
  std::string ReadString32();
  void WriteString32(const std::string& s);
  std::string ReadString16();
  // Writes (length mod 65536) as the u16 length and that many bytes.
  void WriteString16(const std::string& s);

 protected:
  int endOfData_ = 1;
};

class KbnMemoryStream : public KbnStream {
 public:
  KbnMemoryStream() = default;
  ~KbnMemoryStream() override;

  // An owned, growing buffer of max(capacity, 1024) bytes; 0 when the allocation fails.
  int OpenOwned(size_t capacity);
  // A view of the caller's memory: not owned, not growing.
  void Attach(void* data, size_t length);

  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  bool Seek(uint64_t position) override;
  uint64_t Tell() override { return position_; }

  // The bytes written: the position (plus a pending bit byte, which the coders never leave).
  size_t GetSize();
  uint8_t* GetData() const { return start_; }
  size_t GetCapacity() const { return size_; }

 private:
  bool Grow(size_t needed);
  void FreeBuffer();

  size_t size_ = 0;
  uint8_t* start_ = nullptr;
  size_t position_ = 0;
  bool owned_ = false;
  int bitCount_ = 8;  // 8 = no bits pending
  uint8_t bitByte_ = 0;
};
