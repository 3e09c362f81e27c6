// The abstract byte stream. Each kind supplies Read, Write, Seek, Tell and GetSize; the base adds typed
// little-endian reads and writes and length-prefixed strings, shared by every kind.
#pragma once

#include <cstdint>
#include <string>

#include "kbn/kbn_endian.h"

// Little-endian loads and stores for the platform layer and the game: the archive library's helpers
// (kbn/kbn_endian.h) under the platform's names.
inline uint16_t DwrLoadLE16(const uint8_t* p) { return KbnLoadU16(p); }
inline uint32_t DwrLoadLE32(const uint8_t* p) { return KbnLoadU32(p); }
inline void DwrStoreLE16(uint8_t* p, uint16_t v) { KbnStoreU16(p, v); }
inline void DwrStoreLE32(uint8_t* p, uint32_t v) { KbnStoreU32(p, v); }

class DwrStream {
 public:
  // Tell's answer when the position cannot be had.
  static constexpr uint64_t kNoPosition = ~0ull;

  DwrStream() = default;
  DwrStream(const DwrStream&) = delete;
  DwrStream& operator=(const DwrStream&) = delete;
  virtual ~DwrStream();

  // 1 when no more data can be read, 0 while data are available.
  virtual int32_t GetState() const { return state_; }
  virtual uint32_t Read(void* destination, uint32_t count) = 0;
  virtual uint32_t Write(const void* source, uint32_t count) = 0;
  virtual bool Seek(uint64_t position) = 0;
  virtual uint64_t Tell() = 0;
  virtual uint64_t GetSize() = 0;

  // A read that transfers fewer bytes than the value's width gives 0.
  virtual uint8_t ReadU8();
  virtual uint32_t WriteU8(uint8_t value);
  virtual uint16_t ReadU16();
  virtual uint32_t WriteU16(uint16_t value);
  virtual int32_t ReadInt();
  virtual uint32_t WriteInt(int32_t value);
  virtual uint32_t ReadUInt();
  virtual uint32_t WriteUInt(uint32_t value);
  virtual int32_t ReadLong();
  virtual uint32_t WriteLong(int32_t value);
  // Length, then the bytes (zero bytes included). Empty when the length or the bytes cannot be read
  // whole; a length beyond the bytes that remain is refused before anything is allocated.
  virtual std::string ReadString32();
  virtual void WriteString32(const std::string& text);
  virtual std::string ReadString16();
  // The length is kept modulo 65,536, and exactly that many bytes follow.
  virtual void WriteString16(const std::string& text);
  // The bytes alone.
  virtual void WriteChars(const std::string& text);

  // The bytes left to read: 0 when the position cannot be had or lies at or past the end.
  uint64_t Remaining();

  // The names the model code uses for the 32-bit forms.
  int32_t ReadS32() { return ReadInt(); }
  uint32_t WriteS32(int32_t value) { return WriteInt(value); }
  std::string ReadString() { return ReadString32(); }
  void WriteString(const std::string& text) { WriteString32(text); }

 protected:
  int32_t state_ = 1;

 private:
  std::string ReadCounted(uint32_t length);
};
