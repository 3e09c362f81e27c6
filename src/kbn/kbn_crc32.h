// CRC-32 of ISO-HDLC / IEEE 802.3 (reflected polynomial 0xEDB88320), with the combination of the CRCs
// of two pieces into the CRC of their concatenation.
#pragma once

#include <cstddef>
#include <cstdint>

class KbnCrc32 {
 public:
  // Builds the process-wide tables on the first construction.
  KbnCrc32();
  virtual ~KbnCrc32() = default;

  // Continues crc over data; crc = 0 starts a new CRC.
  virtual uint32_t Update(const void* data, size_t len, uint32_t crc);
  virtual uint32_t Compute(const void* data, size_t len);
  // CRC of A followed by B from CRC(A), CRC(B) and the length of B; len1 is not needed.
  virtual uint32_t Combine(uint32_t crc1, uint64_t len1, uint32_t crc2, uint64_t len2);
};

// The same as KbnCrc32().Update / Compute, without an object.
uint32_t KbnCrc32Update(const void* data, size_t len, uint32_t crc);
inline uint32_t KbnCrc32Compute(const void* data, size_t len) { return KbnCrc32Update(data, len, 0); }
