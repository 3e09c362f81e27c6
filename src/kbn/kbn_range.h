// Range coder with adaptive bit models for the GCF codec.
//
// A probability is the chance of a 0 bit in units of 1/4096. With an adaptation shift s >= 1 it moves
// by (4096 - p) >> s after a 0 and by p >> s after a 1, so it stays within 1 to 4095.
//
// The encoder appends to a growing byte vector. The decoder reads from a bounded view and throws
// KbnException code 5 when it would read past the end: a valid stream never does (the decoder takes at
// most all but the last of the bytes the encoder wrote).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kRangeTop = 0x80000000u;
inline constexpr uint32_t kRangeBottom = 0x800000u;  // renormalise while range <= this
inline constexpr uint32_t kRangeShift = 23;          // low's bits 23 to 30 leave it; bit 31 is the carry
inline constexpr uint32_t kRangeProbInit = 2048;

// One adaptive bit model (a probability within 1 to 4095); 16 bits keep the context trees small in the
// cache.
using KbnRangeProb = uint16_t;

inline void KbnRangeAdapt(KbnRangeProb& p, uint32_t bit, uint32_t shift) {
  if (bit) {
    p = static_cast<KbnRangeProb>(p - (p >> shift));
  } else {
    p = static_cast<KbnRangeProb>(p + ((4096 - p) >> shift));
  }
}

// The mixed probability (w * context + (4 - w) * order-0) >> 2 in unsigned 32-bit arithmetic.
inline uint32_t KbnRangeMix(uint32_t p0, uint32_t p1, uint32_t w) { return (w * p1 + (4 - w) * p0) >> 2; }

class KbnRangeEncoder {
 public:
  explicit KbnRangeEncoder(std::vector<uint8_t>& out) : out_(out) {}

  void Normalize() {
    while (range_ <= kRangeBottom) Shift();
  }

  // Codes one bit with probability p (not adapted).
  void EncodeBitProb(uint32_t p, uint32_t bit) {
    Normalize();
    const uint32_t r = (range_ >> 12) * p;
    if (bit) {
      low_ += r;
      range_ -= r;
    } else {
      range_ = r;
    }
  }

  void EncodeBit(KbnRangeProb& p, uint32_t bit, uint32_t shift) {
    EncodeBitProb(p, bit);
    KbnRangeAdapt(p, bit, shift);
  }

  void EncodeDirect(uint32_t n, uint32_t value) {
    while (n-- > 0) {
      Normalize();
      const uint32_t h = range_ >> 1;
      if ((value >> n) & 1) {
        low_ += h;
        range_ -= h;
      } else {
        range_ = h;
      }
    }
  }

  void EncodeTree(KbnRangeProb* tree, uint32_t symbol, uint32_t n, uint32_t s) {
    uint32_t node = 1;
    while (n-- > 0) {
      const uint32_t bit = (symbol >> n) & 1;
      EncodeBit(tree[node], bit, s);
      node = node * 2 + bit;
    }
  }

  void EncodeTreeHalf(KbnRangeProb* tree0, KbnRangeProb* tree1, uint32_t symbol, uint32_t n, uint32_t s0, uint32_t s1) {
    uint32_t node = 1;
    while (n-- > 0) {
      const uint32_t bit = (symbol >> n) & 1;
      EncodeBitProb((tree0[node] + tree1[node]) >> 1, bit);
      KbnRangeAdapt(tree0[node], bit, s0);
      KbnRangeAdapt(tree1[node], bit, s1);
      node = node * 2 + bit;
    }
  }

  void EncodeTreeMixed(KbnRangeProb* tree0, KbnRangeProb* tree1, uint32_t symbol, uint32_t n, uint32_t s0, uint32_t s1,
                       uint32_t w) {
    uint32_t node = 1;
    while (n-- > 0) {
      const uint32_t bit = (symbol >> n) & 1;
      EncodeBitProb(KbnRangeMix(tree0[node], tree1[node], w), bit);
      KbnRangeAdapt(tree0[node], bit, s0);
      KbnRangeAdapt(tree1[node], bit, s1);
      node = node * 2 + bit;
    }
  }

  // Gamma code: k = significant bits of value; k zeros, a 1 unless k = n, then the k - 1 bits below the
  // top bit directly.
  void EncodeGamma(KbnRangeProb* set, uint32_t value, uint32_t n, uint32_t s) {
    const uint32_t k = SignificantBits(value);
    for (uint32_t i = 0; i < k; ++i) EncodeBit(set[i], 0, s);
    if (k < n) EncodeBit(set[k], 1, s);
    if (k >= 2) EncodeDirect(k - 1, value);
  }

  void EncodeGammaMixed(KbnRangeProb* set0, KbnRangeProb* set1, uint32_t value, uint32_t n, uint32_t s0, uint32_t s1,
                        uint32_t w) {
    const uint32_t k = SignificantBits(value);
    for (uint32_t i = 0; i <= k && i < n; ++i) {
      const uint32_t bit = i == k ? 1 : 0;
      EncodeBitProb(KbnRangeMix(set0[i], set1[i], w), bit);
      KbnRangeAdapt(set0[i], bit, s0);
      KbnRangeAdapt(set1[i], bit, s1);
    }
    if (k >= 2) EncodeDirect(k - 1, value);
  }

  void Flush();

  static uint32_t SignificantBits(uint32_t v) { return v == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(v)); }

 private:
  void Shift();

  uint32_t low_ = 0;
  uint32_t range_ = kRangeTop;
  uint32_t buffer_ = 0;
  uint32_t pending_ = 0;
  std::vector<uint8_t>& out_;
};

class KbnRangeDecoder {
 public:
  // Drops the encoder's leading byte and takes the next (0 when the stream is that short). Inline, so
  // that the decoder's state stays in registers in the loops that use it.
  KbnRangeDecoder(const uint8_t* data, size_t size) : begin_(data), pos_(data), end_(data + size) {
    if (pos_ != end_) ++pos_;  // the encoder's leading byte
    buffer_ = pos_ != end_ ? *pos_++ : 0;
    low_ = buffer_ >> 1;
    range_ = 0x80;
  }

  void Normalize() {
    while (range_ <= kRangeBottom) {
      low_ = (low_ << 8) | ((buffer_ & 1) << 7);
      buffer_ = NextByte();
      low_ |= buffer_ >> 1;
      range_ <<= 8;
    }
  }

  uint32_t DecodeBitProb(uint32_t p) {
    Normalize();
    const uint32_t r = (range_ >> 12) * p;
    if (low_ < r) {
      range_ = r;
      return 0;
    }
    low_ -= r;
    range_ -= r;
    return 1;
  }

  uint32_t DecodeBit(KbnRangeProb& p, uint32_t shift) {
    const uint32_t bit = DecodeBitProb(p);
    KbnRangeAdapt(p, bit, shift);
    return bit;
  }

  uint32_t DecodeDirect(uint32_t n) {
    uint32_t value = 0;
    while (n-- > 0) {
      Normalize();
      const uint32_t h = range_ >> 1;
      uint32_t bit = 0;
      if (low_ >= h) {
        low_ -= h;
        range_ -= h;
        bit = 1;
      } else {
        range_ = h;
      }
      value = value * 2 + bit;
    }
    return value;
  }

  uint32_t DecodeTree(KbnRangeProb* tree, uint32_t n, uint32_t s) {
    uint32_t node = 1;
    for (uint32_t i = 0; i < n; ++i) node = node * 2 + DecodeBit(tree[node], s);
    return node - (1u << n);
  }

  uint32_t DecodeTreeHalf(KbnRangeProb* tree0, KbnRangeProb* tree1, uint32_t n, uint32_t s0, uint32_t s1) {
    uint32_t node = 1;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t bit = DecodeBitProb((tree0[node] + tree1[node]) >> 1);
      KbnRangeAdapt(tree0[node], bit, s0);
      KbnRangeAdapt(tree1[node], bit, s1);
      node = node * 2 + bit;
    }
    return node - (1u << n);
  }

  uint32_t DecodeTreeMixed(KbnRangeProb* tree0, KbnRangeProb* tree1, uint32_t n, uint32_t s0, uint32_t s1, uint32_t w) {
    uint32_t node = 1;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t bit = DecodeBitProb(KbnRangeMix(tree0[node], tree1[node], w));
      KbnRangeAdapt(tree0[node], bit, s0);
      KbnRangeAdapt(tree1[node], bit, s1);
      node = node * 2 + bit;
    }
    return node - (1u << n);
  }

  // DecodeTreeMixed for 8-bit trees with the weight and the shifts as constants, deciding the bits by
  // arithmetic in place of a branch: both children's models are loaded while the current bit is
  // decided, and the range, the child and the adaptation are selected by the bit as a mask. It takes
  // more instructions per bit than the branching form, so it pays only where the branches would
  // mispredict often: on dense streams, near one coded bit per decision.
  template <uint32_t W, uint32_t S0, uint32_t S1>
  [[gnu::always_inline]] uint32_t DecodeTreeMixedFlat(KbnRangeProb* tree0, KbnRangeProb* tree1) {
    uint32_t node = 1;
    uint32_t p = KbnRangeMix(tree0[1], tree1[1], W);
    for (uint32_t i = 0; i < 7; ++i) {
      const uint32_t p_left = KbnRangeMix(tree0[2 * node], tree1[2 * node], W);
      const uint32_t p_right = KbnRangeMix(tree0[2 * node + 1], tree1[2 * node + 1], W);
      const uint32_t mask = DecodeBitMask(p);
      AdaptMask<S0>(tree0[node], mask);
      AdaptMask<S1>(tree1[node], mask);
      node = node * 2 - mask;
      p = p_left ^ ((p_left ^ p_right) & mask);
    }
    const uint32_t mask = DecodeBitMask(p);
    AdaptMask<S0>(tree0[node], mask);
    AdaptMask<S1>(tree1[node], mask);
    return node * 2 - mask - 256;
  }

  uint32_t DecodeGamma(KbnRangeProb* set, uint32_t n, uint32_t s) {
    uint32_t i = 0;
    while (i < n && DecodeBit(set[i], s) == 0) ++i;
    return GammaValue(i);
  }

  uint32_t DecodeGammaMixed(KbnRangeProb* set0, KbnRangeProb* set1, uint32_t n, uint32_t s0, uint32_t s1, uint32_t w) {
    uint32_t i = 0;
    while (i < n) {
      const uint32_t bit = DecodeBitProb(KbnRangeMix(set0[i], set1[i], w));
      KbnRangeAdapt(set0[i], bit, s0);
      KbnRangeAdapt(set1[i], bit, s1);
      if (bit) break;
      ++i;
    }
    return GammaValue(i);
  }

  // Bytes taken from the stream so far.
  size_t Consumed() const { return static_cast<size_t>(pos_ - begin_); }

 private:
  uint32_t GammaValue(uint32_t i) { return i < 2 ? i : (1u << (i - 1)) + DecodeDirect(i - 1); }

  // Decodes one bit of probability p (not adapted) as a mask, all ones for a 1. Low and range stay
  // below 2^31, so the sign of r - 1 - low is the bit.
  [[gnu::always_inline]] uint32_t DecodeBitMask(uint32_t p) {
    Normalize();
    const uint32_t r = (range_ >> 12) * p;
    const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(r - 1 - low_) >> 31);
    low_ -= r & mask;
    range_ = r + ((range_ - 2 * r) & mask);
    return mask;
  }
  // KbnRangeAdapt as one step towards a target selected by the mask: 4096 after a 0; 2^S - 1 after a
  // 1, which with the arithmetic shift rounds the step down as p >> S does.
  template <uint32_t S>
  [[gnu::always_inline]] static void AdaptMask(KbnRangeProb& p, uint32_t mask) {
    constexpr uint32_t kUp = 4096;
    constexpr uint32_t kDown = (1u << S) - 1;
    const int32_t target = static_cast<int32_t>(kUp ^ ((kUp ^ kDown) & mask));
    p = static_cast<KbnRangeProb>(p + ((target - static_cast<int32_t>(p)) >> S));
  }

  uint32_t NextByte() {
    if (pos_ == end_) Overrun();
    return *pos_++;
  }
  [[noreturn]] static void Overrun();

  uint32_t low_ = 0;
  uint32_t range_ = 0x80;
  uint32_t buffer_ = 0;
  const uint8_t* begin_;
  const uint8_t* pos_;
  const uint8_t* end_;
};
