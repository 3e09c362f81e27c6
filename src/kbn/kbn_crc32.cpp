/*
 * Computes CRC-32 with lookup tables, sixteen bytes a step and then byte by byte, and joins the
 * CRCs of two pieces without their data. Tables() builds one constant set on first use, which C++
 * makes safe between threads; the class and the free function share it. The CRC is inverted on
 * entry and exit of each update, so a returned value can be passed in again to go on.
 */
#include "kbn/kbn_crc32.h"

namespace {

// Sixteen tables for slicing by sixteen bytes; table 0 is the classic byte table. The combine operators
// append 2^k zero bytes for k = 0 to 63.
struct CrcTables {
  uint32_t table[16][256];
  uint32_t zeros[64][32];

  // Multiplies a 32 by 32 bit matrix by v over GF(2): it XORs matrix[i] for each set bit i, so v =
  // 5 gives matrix[0] ^ matrix[2].
  static uint32_t Times(const uint32_t* matrix, uint32_t v) {
    uint32_t sum = 0;
    for (int i = 0; v != 0; ++i, v >>= 1) {
      if (v & 1) sum ^= matrix[i];
    }
    return sum;
  }

  static void Square(uint32_t* out, const uint32_t* m) {
    for (int i = 0; i < 32; ++i) out[i] = Times(m, m[i]);
  }

  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      table[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (int t = 1; t < 16; ++t) {
        const uint32_t prev = table[t - 1][i];
        table[t][i] = table[0][prev & 0xFF] ^ (prev >> 8);
      }
    }
    uint32_t one[32], two[32], four[32];
    // The operator for one zero bit. Each squaring doubles the count: two bits, four, then eight,
    // the single byte of zeros[0].
    one[0] = 0xEDB88320u;
    for (int i = 1; i < 32; ++i) one[i] = 1u << (i - 1);
    Square(two, one);
    Square(four, two);
    Square(zeros[0], four);
    for (int k = 0; k < 63; ++k) Square(zeros[k + 1], zeros[k]);
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

}  // namespace

uint32_t KbnCrc32Update(const void* data, size_t len, uint32_t crc) {
  if (len == 0) return crc;
  const CrcTables& t = Tables();
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  auto word = [](const uint8_t* q) {
    return static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) | (static_cast<uint32_t>(q[2]) << 16) |
           (static_cast<uint32_t>(q[3]) << 24);
  };
  while (len >= 16) {
    // The running CRC only meets the first four bytes. The first byte still has 15 behind it and
    // so uses table 15; the last uses table 0.
    const uint32_t a = c ^ word(p), b = word(p + 4), d = word(p + 8), e = word(p + 12);
    c = t.table[15][a & 0xFF] ^ t.table[14][(a >> 8) & 0xFF] ^ t.table[13][(a >> 16) & 0xFF] ^ t.table[12][a >> 24] ^
        t.table[11][b & 0xFF] ^ t.table[10][(b >> 8) & 0xFF] ^ t.table[9][(b >> 16) & 0xFF] ^ t.table[8][b >> 24] ^
        t.table[7][d & 0xFF] ^ t.table[6][(d >> 8) & 0xFF] ^ t.table[5][(d >> 16) & 0xFF] ^ t.table[4][d >> 24] ^
        t.table[3][e & 0xFF] ^ t.table[2][(e >> 8) & 0xFF] ^ t.table[1][(e >> 16) & 0xFF] ^ t.table[0][e >> 24];
    p += 16;
    len -= 16;
  }
  while (len-- > 0) c = t.table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

KbnCrc32::KbnCrc32() { Tables(); }

uint32_t KbnCrc32::Update(const void* data, size_t len, uint32_t crc) { return KbnCrc32Update(data, len, crc); }

uint32_t KbnCrc32::Compute(const void* data, size_t len) { return KbnCrc32Update(data, len, 0); }

uint32_t KbnCrc32::Combine(uint32_t crc1, uint64_t, uint32_t crc2, uint64_t len2) {
  const CrcTables& t = Tables();
  // Each set bit of len2 appends that power of two: len2 = 5 applies zeros[0] and zeros[2], one
  // byte and four.
  for (int k = 0; k < 64 && len2 != 0; ++k, len2 >>= 1) {
    if (len2 & 1) crc1 = CrcTables::Times(t.zeros[k], crc1);
  }
  return crc1 ^ crc2;
}
