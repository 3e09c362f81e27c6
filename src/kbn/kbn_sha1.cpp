/*
 * Computes SHA-1 incrementally: bytes collect in a 64-byte buffer, and each full buffer is
 * compressed into five chained state words. The order to keep is Reset, the Update calls, Final,
 * then HexDigest. Final sends its padding through Update, so a new message needs a Reset first.
 */
#include "kbn/kbn_sha1.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

static inline uint32_t Rotl(uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

void KbnSha1::Reset() {
  h_[0] = 0x67452301u;
  h_[1] = 0xEFCDAB89u;
  h_[2] = 0x98BADCFEu;
  h_[3] = 0x10325476u;
  h_[4] = 0xC3D2E1F0u;
  lengthLow_ = lengthHigh_ = 0;
  blockCount_ = 0;
}

void KbnSha1::Update(const void* data, size_t len) {
  if (len == 0) return;
  const uint64_t bits = static_cast<uint64_t>(len) * 8;
  const uint32_t low = lengthLow_ + static_cast<uint32_t>(bits);
  // A low word smaller than before the addition has wrapped, so 1 is carried: 0xFFFFFFF8 plus 8
  // bits gives 0 and a carry.
  lengthHigh_ += static_cast<uint32_t>(bits >> 32) + (low < lengthLow_ ? 1 : 0);
  lengthLow_ = low;
  const auto* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    const size_t n = std::min<size_t>(64 - blockCount_, len);
    std::memcpy(block_ + blockCount_, p, n);
    blockCount_ += static_cast<uint32_t>(n);
    p += n;
    len -= n;
    if (blockCount_ == 64) {
      Transform();
      blockCount_ = 0;
    }
  }
}

void KbnSha1::Final() {
  // The length is saved first because Update also counts the padding bytes.
  const uint32_t low = lengthLow_, high = lengthHigh_;
  const uint8_t pad = 0x80, zero = 0;
  // If 56 bytes are buffered, the marker makes 57, so zeros fill up this block, it is compressed,
  // and 56 more zeros start the next.
  Update(&pad, 1);
  while (blockCount_ != 56) Update(&zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = static_cast<uint8_t>(high >> (24 - 8 * i));
    length[4 + i] = static_cast<uint8_t>(low >> (24 - 8 * i));
  }
  // These eight bytes fill the block from 56 to 64, which triggers the last Transform.
  Update(length, 8);
}

std::string KbnSha1::HexDigest() const {
  char text[41];
  std::snprintf(text, sizeof(text), "%08x%08x%08x%08x%08x", h_[0], h_[1], h_[2], h_[3], h_[4]);
  return std::string(text, 40);
}

void KbnSha1::Transform() {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = (static_cast<uint32_t>(block_[4 * i]) << 24) | (static_cast<uint32_t>(block_[4 * i + 1]) << 16) |
           (static_cast<uint32_t>(block_[4 * i + 2]) << 8) | block_[4 * i + 3];
  }
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  auto step = [&](uint32_t f, uint32_t k, uint32_t wi) {
    const uint32_t t = Rotl(a, 5) + f + e + k + wi;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  };
  for (int i = 0; i < 20; ++i) step((b & c) | (~b & d), 0x5A827999u, w[i]);
  for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ED9EBA1u, w[i]);
  for (int i = 40; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[i]);
  for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xCA62C1D6u, w[i]);
  // Adding to the old state instead of replacing it chains this block to those before.
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}
