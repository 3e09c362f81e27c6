// SHA-1 with a hexadecimal text digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KbnSha1 {
 public:
  KbnSha1() { Reset(); }
  virtual ~KbnSha1() = default;

  virtual void Reset();
  virtual void Update(const void* data, size_t len);
  // Pads the message; afterwards the state words are the digest.
  virtual void Final();
  // The digest as 40 lower-case hexadecimal digits.
  virtual std::string HexDigest() const;

  const uint32_t* State() const { return h_; }

 protected:
  // Compresses the 64 buffered bytes into the state.
  virtual void Transform();

 private:
  uint32_t h_[5];
  uint32_t lengthLow_ = 0;   // message length in bits
  uint32_t lengthHigh_ = 0;
  uint8_t block_[64];
  uint32_t blockCount_ = 0;
};
