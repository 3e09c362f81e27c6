// GCF codec: range coder, block sorting, block coding and the decoder's checks of damaged blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kbn/kbn_endian.h"
#include "kbn/kbn_gcf.h"
#include "kbn/kbn_range.h"
#include "kbn/kbn_sort.h"

namespace kbn_gcf_test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Words, spaces and line breaks with a skewed choice of words, like a script or a message bank.
Bytes TextBytes(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the",  "door",  "is",    "locked", "you",   "need", "a",     "key",
                                       "room", "enemy", "shoot", "item",   "case",  "save", "point", "partner",
                                       "run",  "knife", "ammo",  "map",    "north", "hall", "stage", "chapter"};
  std::mt19937 rng(seed);
  std::geometric_distribution<int> pick(0.18);
  Bytes b;
  b.reserve(n + 16);
  while (b.size() < n) {
    const char* w = kWords[pick(rng) % 24];
    b.insert(b.end(), w, w + std::strlen(w));
    const uint32_t r = rng() % 16;
    b.push_back(r == 0 ? '\n' : r == 1 ? '.' : ' ');
  }
  b.resize(n);
  return b;
}

// Runs of random length and value, as in image masks or padded tables.
Bytes RunBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) b.insert(b.end(), 1 + rng() % 40, static_cast<uint8_t>(rng() % 6));
  b.resize(n);
  return b;
}

Bytes Periodic(size_t n, const std::string& pattern) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
  return b;
}

// A block that defeats the long-match pre-pass (every repeat is shorter than 64 bytes) but is so
// repetitive that sorting it runs out of budget: one 60-byte phrase, each copy followed by a 4-byte tag.
Bytes BudgetBreaker(size_t n) {
  const Bytes phrase = RandomBytes(60, 99);
  Bytes b;
  b.reserve(n + 64);
  for (uint32_t i = 0; b.size() < n; ++i) {
    b.insert(b.end(), phrase.begin(), phrase.end());
    const uint32_t tag = i * 2654435761u;
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(tag >> (8 * k)));
  }
  b.resize(n);
  return b;
}

uint32_t Magic(const Bytes& block) { return KbnLoadU32(block.data()); }
uint32_t Field(const Bytes& block, size_t offset) { return KbnLoadU32(block.data() + offset); }

class GcfCodecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    codec_ = new KbnGcfCodec();
    ASSERT_EQ(codec_->InitCodec(), 1);
  }
  static void TearDownTestSuite() {
    delete codec_;
    codec_ = nullptr;
  }

  static Bytes Compress(const Bytes& data) {
    Bytes out(GcfCompressBound(static_cast<uint32_t>(data.size())));
    out.resize(codec_->CompressBlock(out.data(), data.data(), static_cast<uint32_t>(data.size())));
    return out;
  }
  static Bytes CompressWith(const Bytes& data, uint32_t word) {
    Bytes out(GcfCompressBound(static_cast<uint32_t>(data.size())));
    out.resize(codec_->CompressBlockWithModel(out.data(), data.data(), static_cast<uint32_t>(data.size()), word));
    return out;
  }
  static Bytes Decode(const Bytes& block, uint32_t capacity = kGcfMaxBlockLength) {
    Bytes out(capacity);
    size_t used = 0;
    const uint32_t n = codec_->DecodeBlock(out.data(), capacity, block.data(), block.size(), &used);
    EXPECT_EQ(used, block.size());
    out.resize(n);
    return out;
  }
  // Expects the decoder to reject block with code 5.
  static void ExpectRejected(const Bytes& block, uint32_t capacity = kGcfMaxBlockLength) {
    Bytes out(capacity);  // at most 1 MiB + 1
    try {
      codec_->DecodeBlock(out.data(), capacity, block.data(), block.size());
      ADD_FAILURE() << "block accepted";
    } catch (const KbnException& e) {
      EXPECT_EQ(e.GetCode(), KbnException::kCodeRead) << e.what();
    }
  }

  static KbnGcfCodec* codec_;
};

KbnGcfCodec* GcfCodecTest::codec_ = nullptr;

// ---- range coder ----

TEST(GcfRangeCoder, KnownStreams) {
  Bytes empty;
  KbnRangeEncoder(empty).Flush();
  EXPECT_EQ(empty, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

  // One bit at p = 2048 halves the range; a 1 moves low to 0x40000000, whose top byte is 0x80.
  for (uint32_t bit : {0u, 1u}) {
    Bytes out;
    KbnRangeEncoder enc(out);
    KbnRangeProb p = 2048;
    enc.EncodeBit(p, bit, 4);
    EXPECT_EQ(p, bit ? 2048 - 128 : 2048 + 128);
    enc.Flush();
    EXPECT_EQ(out, (Bytes{0x00, static_cast<uint8_t>(bit ? 0x80 : 0x00), 0xFF, 0xFF, 0xFF, 0xFF}));
  }
}

TEST(GcfRangeCoder, GammaCodeShape) {
  // gamma(0) = 1; gamma(1) = 0 1; gamma(5) = 0 0 0 1 then the direct bits 01.
  struct Case {
    uint32_t value;
    std::vector<uint32_t> modelled;
    uint32_t direct_bits;
    uint32_t direct;
  };
  const Case cases[] = {{0, {1}, 0, 0}, {1, {0, 1}, 0, 0}, {5, {0, 0, 0, 1}, 2, 1}};
  for (const Case& c : cases) {
    Bytes out;
    KbnRangeEncoder enc(out);
    KbnRangeProb set[32];
    std::fill_n(set, 32, 2048);
    enc.EncodeGamma(set, c.value, 32, 5);
    enc.Flush();
    KbnRangeDecoder dec(out.data(), out.size());
    KbnRangeProb probe[32];
    std::fill_n(probe, 32, 2048);
    for (size_t i = 0; i < c.modelled.size(); ++i) EXPECT_EQ(dec.DecodeBit(probe[i], 5), c.modelled[i]) << c.value;
    EXPECT_EQ(dec.DecodeDirect(c.direct_bits), c.direct) << c.value;
    EXPECT_TRUE(std::equal(set, set + 32, probe)) << "both sides adapt alike";
  }
}

// The encoder with its pending bytes against a plain one that ripples every carry through the bytes
// already out: the two must agree byte for byte, including carries that pass runs of 0xFF.
TEST(GcfRangeCoder, CarryThroughPendingBytesMatchesRippleCarry) {
  std::mt19937 rng(7);
  size_t ripples_through_ff = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Bytes out;
    KbnRangeEncoder enc(out);
    Bytes ref{0};  // the leading carry byte
    uint32_t low = 0;
    uint32_t range = kRangeTop;
    auto ref_shift = [&] {
      while (range <= kRangeBottom) {
        if (low >= kRangeTop) {
          size_t i = ref.size();
          while (ref[--i] == 0xFF) {
            ref[i] = 0x00;
            ++ripples_through_ff;
          }
          ++ref[i];
          low -= kRangeTop;
        }
        ref.push_back(static_cast<uint8_t>(low >> kRangeShift));
        low = (low & (kRangeBottom - 1)) << 8;
        range <<= 8;
      }
    };
    for (int i = 0; i < 20000; ++i) {
      // Skewed probabilities and a bias towards the likely bit make long 0xFF runs.
      const uint32_t p = rng() % 2 ? 1 + rng() % 64 : 4095 - rng() % 64;
      const uint32_t bit = (rng() % 100 < 97) == (p < 2048) ? 1 : 0;
      enc.EncodeBitProb(p, bit);
      ref_shift();
      const uint32_t r = (range >> 12) * p;
      if (bit) {
        low += r;
        range -= r;
      } else {
        range = r;
      }
    }
    enc.Flush();
    ref_shift();
    if (low >= kRangeTop) {
      size_t i = ref.size();
      while (ref[--i] == 0xFF) ref[i] = 0x00;
      ++ref[i];
    }
    ref.push_back(static_cast<uint8_t>(low >> kRangeShift));
    ref.insert(ref.end(), 4, 0xFF);
    ASSERT_EQ(out, ref) << "trial " << trial;
  }
  EXPECT_GT(ripples_through_ff, 0u) << "no carry reached a pending 0xFF byte";
}

TEST(GcfRangeCoder, EveryCodeRoundTrips) {
  std::mt19937 rng(3);
  std::vector<KbnRangeProb> t0(256, 2048), t1(256, 2048), g0(32, 2048), g1(32, 2048);
  struct Op {
    int kind;
    uint32_t value;
    uint32_t w;
  };
  std::vector<Op> ops;
  const uint32_t specials[] = {0, 1, 2, 3, 255, 65535, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (int i = 0; i < 6000; ++i) {
    const int kind = static_cast<int>(rng() % 6);
    uint32_t v = rng();
    if (kind >= 4 && rng() % 3 == 0) v = specials[rng() % 9];
    if (kind <= 2) v &= 0xFF;
    if (kind == 3) v &= 0x1FFF;
    ops.push_back({kind, v, static_cast<uint32_t>(1 + rng() % 4)});
  }
  Bytes out;
  {
    KbnRangeEncoder enc(out);
    for (const Op& op : ops) {
      switch (op.kind) {
        case 0: enc.EncodeTree(t0.data(), op.value, 8, 4); break;
        case 1: enc.EncodeTreeHalf(t0.data(), t1.data(), op.value, 8, 2, 5); break;
        case 2: enc.EncodeTreeMixed(t0.data(), t1.data(), op.value, 8, 1, 3, op.w); break;
        case 3: enc.EncodeDirect(13, op.value); break;
        case 4: enc.EncodeGamma(g0.data(), op.value, 32, 6); break;
        default: enc.EncodeGammaMixed(g0.data(), g1.data(), op.value, 32, 3, 7, op.w); break;
      }
    }
    enc.Flush();
  }
  std::fill(t0.begin(), t0.end(), 2048);
  std::fill(t1.begin(), t1.end(), 2048);
  std::fill(g0.begin(), g0.end(), 2048);
  std::fill(g1.begin(), g1.end(), 2048);
  KbnRangeDecoder dec(out.data(), out.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    uint32_t v = 0;
    switch (op.kind) {
      case 0: v = dec.DecodeTree(t0.data(), 8, 4); break;
      case 1: v = dec.DecodeTreeHalf(t0.data(), t1.data(), 8, 2, 5); break;
      case 2: v = dec.DecodeTreeMixed(t0.data(), t1.data(), 8, 1, 3, op.w); break;
      case 3: v = dec.DecodeDirect(13); break;
      case 4: v = dec.DecodeGamma(g0.data(), 32, 6); break;
      default: v = dec.DecodeGammaMixed(g0.data(), g1.data(), 32, 3, 7, op.w); break;
    }
    ASSERT_EQ(v, op.value) << "op " << i << " kind " << op.kind;
  }
  // A valid stream never needs its last byte.
  EXPECT_LT(dec.Consumed(), out.size());
}

// The branch-free tree decoding against the branching one on the same stream: the same symbols and the
// same models after, for every weight, with a fast shift that pins probabilities at 1 and 4095 (where a
// surprise leaves the range at its smallest and two bytes come in at once).
template <uint32_t W, uint32_t S0, uint32_t S1>
void ExpectFlatTreesDecodeAsBranching(const std::vector<uint32_t>& symbols) {
  SCOPED_TRACE(testing::Message() << "weight " << W << " shifts " << S0 << "," << S1);
  std::vector<KbnRangeProb> t0(256, 2048), t1(256 * 256, 2048);
  Bytes out;
  {
    KbnRangeEncoder enc(out);
    uint32_t ctx = 0;
    for (uint32_t v : symbols) {
      enc.EncodeTreeMixed(t0.data(), t1.data() + ctx * 256, v, 8, S0, S1, W);
      ctx = v;
    }
    enc.Flush();
  }
  std::vector<KbnRangeProb> a0(256, 2048), a1(256 * 256, 2048), b0(a0), b1(a1);
  KbnRangeDecoder branching(out.data(), out.size());
  KbnRangeDecoder flat(out.data(), out.size());
  uint32_t ctx = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const uint32_t want = branching.DecodeTreeMixed(a0.data(), a1.data() + ctx * 256, 8, S0, S1, W);
    ASSERT_EQ(want, symbols[i]) << "symbol " << i;
    ASSERT_EQ((flat.DecodeTreeMixedFlat<W, S0, S1>(b0.data(), b1.data() + ctx * 256)), want) << "symbol " << i;
    ctx = want;
  }
  EXPECT_EQ(a0, b0);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(flat.Consumed(), branching.Consumed());
}

TEST(GcfRangeCoder, BranchFreeTreesDecodeAsTheBranchingOnes) {
  std::mt19937 rng(31);
  std::vector<uint32_t> symbols;
  for (int i = 0; i < 3000; ++i) symbols.push_back(rng() & 0xFF);               // dense
  for (int i = 0; i < 3000; ++i) symbols.push_back(i % 500 == 499 ? 0xFF : 0);  // pinned, then surprises
  for (int i = 0; i < 3000; ++i) symbols.push_back(i % 2 ? 0x00 : 0xFF);        // alternating extremes
  for (int i = 0; i < 3000; ++i) symbols.push_back(rng() % 7 ? rng() & 0x7F : 0x80 | (rng() & 0x7F));
  ExpectFlatTreesDecodeAsBranching<1, 1, 3>(symbols);
  ExpectFlatTreesDecodeAsBranching<2, 2, 4>(symbols);
  ExpectFlatTreesDecodeAsBranching<3, 1, 3>(symbols);
  ExpectFlatTreesDecodeAsBranching<4, 5, 1>(symbols);
}

TEST(GcfRangeCoder, DecoderStopsAtTheEndOfItsBytes) {
  const Bytes stream{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
  KbnRangeDecoder dec(stream.data(), stream.size());
  try {
    for (int i = 0; i < 1000; ++i) dec.DecodeDirect(8);
    FAIL() << "read past the end";
  } catch (const KbnException& e) {
    EXPECT_EQ(e.GetCode(), KbnException::kCodeRead);
  }
  EXPECT_EQ(dec.Consumed(), stream.size());
  // An empty stream sets up without reading and fails on the first bit.
  KbnRangeDecoder none(nullptr, 0);
  EXPECT_THROW(none.DecodeDirect(1), KbnException);
}

// ---- block sorting ----

struct SortResult {
  Bytes last;
  uint32_t primary;
};

// Rotations compared in full; equal ones kept in start order.
SortResult ReferenceSort(const Bytes& b) {
  const size_t n = b.size();
  std::vector<uint32_t> rot(n);
  std::iota(rot.begin(), rot.end(), 0u);
  std::stable_sort(rot.begin(), rot.end(), [&](uint32_t x, uint32_t y) {
    for (size_t j = 0; j < n; ++j) {
      const uint8_t u = b[(x + j) % n];
      const uint8_t v = b[(y + j) % n];
      if (u != v) return u < v;
    }
    return false;
  });
  SortResult r{Bytes(n), 0};
  for (size_t i = 0; i < n; ++i) {
    r.last[i] = b[(rot[i] + n - 1) % n];
    if (rot[i] == 0) r.primary = static_cast<uint32_t>(i);
  }
  return r;
}

struct SortArrays {
  explicit SortArrays(size_t n)
      : index(n), temp(n), size(n), depth(n), counts(KbnBlockSorter::kBlockSortCountEntries), block(2 * n), out(n) {}
  KbnBlockSorter Sorter() { return KbnBlockSorter(index.data(), temp.data(), size.data(), depth.data(), counts.data()); }
  std::vector<uint32_t> index, temp, size, depth, counts;
  Bytes block, out;
};

TEST(GcfBlockSort, MatchesFullRotationSortAndInverts) {
  Bytes deep(2000, 'x');  // one large group refined byte by byte down to its differing tail
  deep[1500] = 'y';
  Bytes many_groups = RunBytes(3000, 5);
  for (size_t i = 0; i < many_groups.size(); i += 97) many_groups[i] = 'q';
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"one byte", Bytes{'a'}},
      {"two bytes", Bytes{'b', 'a'}},
      {"63 random", RandomBytes(63, 1)},
      {"64 random", RandomBytes(64, 2)},
      {"65 text", TextBytes(65, 3)},
      {"periodic 64", Periodic(64, "ab")},
      {"periodic 1001", Periodic(1001, "abc")},
      {"one value 700", Bytes(700, 0)},
      {"text 5000", TextBytes(5000, 4)},
      {"random 4096", RandomBytes(4096, 5)},
      {"deep group", deep},
      {"runs with marks", many_groups},
  };
  for (const auto& [name, data] : cases) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    SortArrays a(n);
    std::copy(data.begin(), data.end(), a.block.begin());
    KbnBlockSorter sorter = a.Sorter();
    const uint32_t primary = sorter.Sort(a.out.data(), a.block.data(), n, true);
    const SortResult want = ReferenceSort(data);
    EXPECT_EQ(a.out, want.last) << name;
    EXPECT_EQ(primary, want.primary) << name;
    Bytes back(n);
    KbnUnsortBlock(back.data(), a.out.data(), n, primary, a.index.data());
    EXPECT_EQ(back, data) << name;
  }
}

// Blocks from 16 KiB up are walked in pieces; a periodic one, whose walk from the primary closes after
// one period, must still come back whole. The periodic transform is built directly: each sorted
// rotation of the period stands once per repeat, in the order of its starts.
TEST(GcfBlockSort, LargeBlocksInvertWhateverTheirCycles) {
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"16 KiB text", TextBytes(1u << 14, 11)},
      {"16 KiB - 1 text", TextBytes((1u << 14) - 1, 12)},
      {"200 KiB text", TextBytes(200000, 13)},
      {"1 MiB random", RandomBytes(kGcfMaxBlockLength, 14)},
      {"1 MiB runs", RunBytes(kGcfMaxBlockLength, 15)},
  };
  for (const Case& c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.data.size());
    SortArrays a(n);
    std::copy(c.data.begin(), c.data.end(), a.block.begin());
    KbnBlockSorter sorter = a.Sorter();
    const uint32_t primary = sorter.Sort(a.out.data(), a.block.data(), n, false);
    Bytes back(n);
    KbnUnsortBlock(back.data(), a.out.data(), n, primary, a.index.data());
    EXPECT_TRUE(back == c.data) << c.name;
  }
  for (const std::string period : {"abcdefg", "ba", "zzzy"}) {
    const uint32_t repeats = 40000 / static_cast<uint32_t>(period.size());
    const Bytes one(period.begin(), period.end());
    const SortResult small = ReferenceSort(one);
    Bytes last;
    for (uint8_t b : small.last) last.insert(last.end(), repeats, b);
    const uint32_t n = static_cast<uint32_t>(last.size());
    std::vector<uint32_t> next(n);
    Bytes back(n);
    KbnUnsortBlock(back.data(), last.data(), n, small.primary * repeats, next.data());
    EXPECT_TRUE(back == Periodic(n, period)) << period;
  }
}

TEST(GcfBlockSort, Statistics) {
  struct Case {
    Bytes data;
    double repeat;
    double deviation;
  };
  // One zero byte: L = {0} equals the L[-1] of 0. 256 distinct bytes: a flat histogram.
  Bytes all(256);
  std::iota(all.begin(), all.end(), 0);
  const Case cases[] = {
      {Bytes{0}, 1.0, 16.0},
      {Bytes{'a'}, 0.0, 16.0},
      {all, 0.0, 0.0},
      {Bytes(100, 'z'), 0.99, 16.0},
  };
  for (const Case& c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.data.size());
    SortArrays a(n);
    std::copy(c.data.begin(), c.data.end(), a.block.begin());
    KbnBlockSorter sorter = a.Sorter();
    sorter.Sort(a.out.data(), a.block.data(), n, true);
    EXPECT_DOUBLE_EQ(sorter.RepeatFraction(), c.repeat) << n;
    EXPECT_NEAR(sorter.Deviation(), c.deviation, 1e-9) << n;
  }
}

TEST(GcfBlockSort, LongPeriodicBlockExhaustsTheBudget) {
  const uint32_t n = kGcfMaxBlockLength;
  SortArrays a(n);
  const Bytes data = Periodic(n, "abcdefg");
  std::copy(data.begin(), data.end(), a.block.begin());
  KbnBlockSorter sorter = a.Sorter();
  EXPECT_THROW(sorter.Sort(a.out.data(), a.block.data(), n, true), KbnGCAAddNoise);
  // A smaller periodic block sorts without a budget, and the inverse restores it.
  const uint32_t m = 7 * 700;
  SortArrays b(m);
  const Bytes small = Periodic(m, "abcdefg");
  std::copy(small.begin(), small.end(), b.block.begin());
  KbnBlockSorter unbounded = b.Sorter();
  const uint32_t primary = unbounded.Sort(b.out.data(), b.block.data(), m, false);
  EXPECT_EQ(primary, 0u);
  Bytes back(m);
  KbnUnsortBlock(back.data(), b.out.data(), m, primary, b.index.data());
  EXPECT_EQ(back, small);
}

// ---- block coding ----

TEST_F(GcfCodecTest, RoundTripsEverySizeClass) {
  struct Case {
    const char* name;
    Bytes data;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"eight bytes", TextBytes(8, 1)},
      {"nine bytes", TextBytes(9, 1)},
      {"63 text", TextBytes(63, 2)},
      {"64 text", TextBytes(64, 2)},
      {"65 text", TextBytes(65, 2)},
      {"4 KiB text", TextBytes(4096, 3)},
      {"64 KiB runs", RunBytes(65536, 4)},
      {"64 KiB + 1 text", TextBytes(65537, 5)},
      {"100 KiB random", RandomBytes(100000, 6)},
      {"1 MiB - 1 text", TextBytes(kGcfMaxBlockLength - 1, 7)},
      {"1 MiB runs", RunBytes(kGcfMaxBlockLength, 8)},
      {"1 MiB zero", Bytes(kGcfMaxBlockLength, 0)},
      {"1 MiB 0xA5", Bytes(kGcfMaxBlockLength, 0xA5)},
      {"long repeats", [] {
         Bytes b = RandomBytes(300000, 9);
         for (size_t i = 100000; i < 300000; ++i) b[i] = b[i - 70001];  // matches of every length
         return b;
       }()},
      {"short periods", [] {
         // Stretches repeating with periods 1 to 40: long matches whose source runs into the copy.
         Bytes b = RandomBytes(200000, 10);
         for (size_t period = 1, at = 1000; period <= 40; ++period, at += 4000)
           for (size_t i = at + period; i < at + 3000; ++i) b[i] = b[i - period];
         return b;
       }()},
  };
  for (const Case& c : cases) {
    const Bytes block = Compress(c.data);
    EXPECT_LE(block.size(), c.data.size() + 8) << c.name;
    if (c.data.size() <= 8) {
      EXPECT_EQ(Magic(block), kGcfMagicStored) << c.name;
      EXPECT_EQ(block.size(), c.data.size() + 8) << c.name;
    }
    EXPECT_EQ(Decode(block), c.data) << c.name;
  }
}

TEST_F(GcfCodecTest, BlockKindsAndSizes) {
  // Random bytes do not shrink: stored, 8 bytes longer.
  const Bytes random = RandomBytes(200000, 11);
  const Bytes stored = Compress(random);
  EXPECT_EQ(Magic(stored), kGcfMagicStored);
  EXPECT_EQ(stored.size(), random.size() + 8);
  EXPECT_EQ(Field(stored, 4), random.size());

  // Text shrinks well below half.
  const Bytes text = TextBytes(kGcfMaxBlockLength, 12);
  const Bytes coded = Compress(text);
  EXPECT_NE(Magic(coded), kGcfMagicStored);
  EXPECT_LT(coded.size(), text.size() / 3);
  EXPECT_EQ(Field(coded, 4), text.size());
  EXPECT_EQ(Field(coded, 8), text.size()) << "no repeats of 64 bytes in this text";

  // One repeated byte: three literals (one for the byte 0) and a single match; a few dozen bytes.
  for (uint8_t v : {uint8_t{0x00}, uint8_t{0x37}}) {
    const Bytes same(kGcfMaxBlockLength, v);
    const Bytes block = Compress(same);
    EXPECT_EQ(Field(block, 8), v == 0 ? 1u : 3u);
    EXPECT_LT(block.size(), 64u);
    EXPECT_EQ(Decode(block), same);
  }
}

TEST_F(GcfCodecTest, ModelChoice) {
  struct Case {
    double deviation;
    double repeat;
    uint32_t n;
    uint32_t word;
  };
  const Case cases[] = {
      {2.0, 0.75, 1u << 17, kGcfModelFixed},  // T = 0: R > 0.6
      {2.0, 0.55, 1u << 17, 0x202040},        // just below
      {2.0, 0.55, 1u << 7, kGcfModelFixed},   // a small block lowers T to -1
      {5.0, 0.75, 1u << 17, kGcfModelFixed},  // 10 (R - 0.2) = 5.5 > D
      {6.0, 0.75, 1u << 17, 0x201030},        // 5.5 < 6, R > 0.7, D <= 7
      {8.0, 0.75, 1u << 17, 0x301030},        // D > 7
      {3.0, 0.10, 1u << 20, 0x203050},        // R < 0.2
      {3.0, 0.40, 1u << 20, 0x202040},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KbnGcfCodec::ChooseModel(c.deviation, c.repeat, c.n), c.word) << c.deviation << " " << c.repeat;
  }
}

// Dense bytes (six bits each) take the branch-free tree decoding; stretches of text between them make
// the decoder switch forms within a block; a rare top bit pins the root's model and then surprises it.
Bytes DenseBytes(size_t n, uint32_t seed) {
  Bytes b = RandomBytes(n, seed);
  for (size_t i = 0; i < n; ++i) b[i] = i % 4001 == 4000 ? 0xFF : b[i] & 0x3F;
  return b;
}

Bytes DenseAndTextBytes(size_t n, uint32_t seed) {
  Bytes b;
  for (uint32_t part = 0; b.size() < n; ++part) {
    const Bytes piece = part % 2 ? TextBytes(30000, seed + part) : DenseBytes(20000, seed + part);
    b.insert(b.end(), piece.begin(), piece.end());
  }
  b.resize(n);
  return b;
}

TEST_F(GcfCodecTest, EveryModelWordRoundTrips) {
  const Bytes inputs[] = {TextBytes(200000, 21), RunBytes(150000, 22), Bytes{0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 9},
                          [] {
                            Bytes b = RunBytes(70000, 23);
                            b.insert(b.begin(), 50, 0);  // a first run of byte 0: symbol 255 under mtf + runs
                            return b;
                          }(),
                          DenseBytes(100000, 25), DenseAndTextBytes(300000, 26), DenseBytes(3000, 27)};
  const uint32_t words[] = {
      kGcfModelFixed,  // mtf + runs, order-0 ("GCF1")
      0x301030,        // context mix, weight 3
      0x201030, 0x203050, 0x202040,
      0x10005000,  // mtf alone
      0x01005600,  // runs alone
      0x11225634,  // mtf + runs with both mixes at weight 2
      0x01437685,  // runs with symbol weight 4 and run weight 3
      0x00105037,  // weight 1
  };
  for (const Bytes& data : inputs) {
    for (uint32_t word : words) {
      const Bytes block = CompressWith(data, word);
      if (Magic(block) == kGcfMagicModel) {
        EXPECT_EQ(Field(block, 24), word);
      } else if (Magic(block) == kGcfMagicFixed) {
        EXPECT_EQ(word, kGcfModelFixed);
      }
      EXPECT_EQ(Decode(block), data) << std::hex << word << " size " << data.size();
    }
  }
  // Words that would let a probability reach 0 or 4096 are not coded with; the block is stored.
  const Bytes text = TextBytes(5000, 24);
  for (uint32_t bad : {0x11000600u, 0x00505010u, 0x00205000u, 0x01005000u}) {
    EXPECT_EQ(Magic(CompressWith(text, bad)), kGcfMagicStored) << std::hex << bad;
  }
}

TEST_F(GcfCodecTest, SortBudgetAddsNoiseAndDecodesExactly) {
  const Bytes data = BudgetBreaker(kGcfMaxBlockLength);
  for (bool forced_fixed : {false, true}) {
    const Bytes block = forced_fixed ? CompressWith(data, kGcfModelFixed) : Compress(data);
    EXPECT_EQ(codec_->NoiseFlag(), 1);
    ASSERT_EQ(Magic(block), kGcfMagicModel);
    EXPECT_TRUE(Field(block, 24) & kGcfModelNoise);
    if (forced_fixed) {
      EXPECT_EQ(Field(block, 24), kGcfModelFixed | kGcfModelNoise);
    }
    EXPECT_EQ(Field(block, 8), data.size()) << "no repeat reaches 64 bytes";
    EXPECT_EQ(Decode(block), data);
  }
  Compress(TextBytes(10000, 1));
  EXPECT_EQ(codec_->NoiseFlag(), 0);
}

TEST_F(GcfCodecTest, SeveralMiBInBlocksThroughASource) {
  // 3.5 MiB of mixed content cut into 1 MiB blocks, back to back, read and skipped through a source.
  Bytes data = TextBytes(1500000, 31);
  const Bytes tail = RunBytes(1000000, 32);
  data.insert(data.end(), tail.begin(), tail.end());
  const Bytes noise = RandomBytes(500000, 33);
  data.insert(data.end(), noise.begin(), noise.end());
  const Bytes zeros(670000, 0);
  data.insert(data.end(), zeros.begin(), zeros.end());
  Bytes stream;
  size_t blocks = 0;
  for (size_t at = 0; at < data.size(); at += kGcfMaxBlockLength, ++blocks) {
    const size_t len = std::min<size_t>(kGcfMaxBlockLength, data.size() - at);
    const Bytes block = Compress(Bytes(data.begin() + at, data.begin() + at + len));
    stream.insert(stream.end(), block.begin(), block.end());
  }
  KbnGcfMemorySource source(stream.data(), stream.size());
  Bytes out;
  Bytes buf(kGcfMaxBlockLength);
  for (size_t i = 0; i < blocks; ++i) {
    const uint32_t n = codec_->DecodeBlockInto(buf.data(), kGcfMaxBlockLength, source);
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  EXPECT_EQ(source.Position(), stream.size());
  EXPECT_EQ(out, data);

  KbnGcfMemorySource skipper(stream.data(), stream.size());
  uint64_t total = 0;
  for (size_t i = 0; i < blocks; ++i) total += codec_->SkipBlock(skipper);
  EXPECT_EQ(total, data.size());
  EXPECT_EQ(skipper.Position(), stream.size());
}

TEST_F(GcfCodecTest, ProgressIsReportedWithBaseAndTotal) {
  struct Log {
    std::vector<uint64_t> done;
    uint64_t total = 0;
  } log;
  codec_->SetProgressFunction(
      [](uint64_t done, uint64_t total, void* context) {
        auto* l = static_cast<Log*>(context);
        l->done.push_back(done);
        l->total = total;
        return 1;
      },
      &log);
  codec_->SetProgressBase(1000);
  codec_->SetProgressTotal(5000000);
  const Bytes text = TextBytes(kGcfMaxBlockLength, 41);
  const Bytes block = Compress(text);
  EXPECT_TRUE(std::is_sorted(log.done.begin(), log.done.end()));
  EXPECT_GE(log.done.size(), 10u);
  EXPECT_GE(log.done.front(), 1000u);
  EXPECT_LE(log.done.back(), 1000u + text.size());
  EXPECT_EQ(log.total, 5000000u);
  log.done.clear();
  Decode(block);
  EXPECT_EQ(log.done.back(), 1000u + Field(block, 8));
  codec_->SetProgressFunction(nullptr, nullptr);
  codec_->SetProgressBase(0);
  codec_->SetProgressTotal(0);
}

TEST(GcfCodecSetup, NotReadyStoresAndRefusesCodedBlocks) {
  KbnGcfCodec codec;
  EXPECT_FALSE(codec.IsReady());
  const Bytes text = TextBytes(3000, 51);
  Bytes out(text.size() + 8);
  EXPECT_EQ(codec.CompressBlock(out.data(), text.data(), 3000), 3008u);
  Bytes back(3000);
  EXPECT_EQ(codec.DecodeBlock(back.data(), 3000, out.data(), out.size()), 3000u);
  EXPECT_EQ(back, text);

  KbnGcfCodec ready;
  ASSERT_EQ(ready.InitCodec(), 1);
  ASSERT_EQ(ready.InitCodec(), 1);  // set up again over the old memory
  out.resize(ready.CompressBlock(out.data(), text.data(), 3000));
  ASSERT_NE(KbnLoadU32(out.data()), kGcfMagicStored);
  EXPECT_THROW(codec.DecodeBlock(back.data(), 3000, out.data(), out.size()), KbnException);
  ready.FreeCodec();
  EXPECT_FALSE(ready.IsReady());
}

// ---- damaged blocks ----

// Long-match streams written by hand: (literal run, match length) pairs, then a final run.
Bytes LongMatchStream(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, int final_run) {
  Bytes out;
  KbnRangeEncoder enc(out);
  KbnRangeProb run_set[32];
  KbnRangeProb match_set[32];
  std::fill_n(run_set, 32, 2048);
  std::fill_n(match_set, 32, 2048);
  for (const auto& [run, match] : pairs) {
    enc.EncodeGamma(run_set, run, 32, 6);
    enc.EncodeGamma(match_set, match - 64, 32, 6);
  }
  if (final_run >= 0) enc.EncodeGamma(run_set, static_cast<uint32_t>(final_run), 32, 6);
  enc.Flush();
  return out;
}

// The block with its long-match stream replaced.
Bytes WithMatchStream(const Bytes& block, const Bytes& matches) {
  const uint32_t header = Magic(block) == kGcfMagicFixed ? 24 : 28;
  const uint32_t a = Field(block, 16);
  Bytes out(block.begin(), block.begin() + header + a);
  out.insert(out.end(), matches.begin(), matches.end());
  KbnStoreU32(out.data() + 20, static_cast<uint32_t>(matches.size()));
  return out;
}

TEST_F(GcfCodecTest, DamagedBlocksAreRejected) {
  const Bytes text = TextBytes(3000, 61);  // no long repeats: n = L, the match stream is one run of L
  const Bytes fixed = CompressWith(text, kGcfModelFixed);
  const Bytes mixed = CompressWith(text, 0x202040);
  ASSERT_EQ(Magic(fixed), kGcfMagicFixed);
  ASSERT_EQ(Magic(mixed), kGcfMagicModel);
  ASSERT_EQ(Field(fixed, 8), 3000u);
  ASSERT_EQ(Decode(WithMatchStream(fixed, LongMatchStream({}, 3000))), text) << "the hand-made stream is right";

  auto patched = [](Bytes b, size_t offset, uint32_t value) {
    KbnStoreU32(b.data() + offset, value);
    return b;
  };
  auto symbol_size = [](Bytes b, uint32_t a) {  // cut the symbol stream to a bytes
    const uint32_t old_a = Field(b, 16);
    b.erase(b.begin() + 24 + a, b.begin() + 24 + old_a);
    KbnStoreU32(b.data() + 16, a);
    return b;
  };
  struct Case {
    const char* name;
    Bytes block;
    uint32_t capacity;
  };
  Bytes stored(16, 0);
  KbnStoreU32(stored.data(), kGcfMagicStored);
  const std::vector<Case> cases = {
      {"shorter than a header", Bytes(fixed.begin(), fixed.begin() + 5), kGcfMaxBlockLength},
      {"coded header cut", Bytes(fixed.begin(), fixed.begin() + 20), kGcfMaxBlockLength},
      {"model word cut", Bytes(mixed.begin(), mixed.begin() + 26), kGcfMaxBlockLength},
      {"payload cut", Bytes(fixed.begin(), fixed.end() - 1), kGcfMaxBlockLength},
      {"stored bytes cut", patched(stored, 4, 9), kGcfMaxBlockLength},
      {"stored over 1 MiB", patched(stored, 4, kGcfMaxBlockLength + 1), kGcfMaxBlockLength + 1},
      {"stored over the output", patched(stored, 4, 8), 7},
      {"length over 1 MiB", patched(fixed, 4, kGcfMaxBlockLength + 1), kGcfMaxBlockLength + 1},
      {"length over the output", fixed, 2999},
      {"literal count 0", patched(fixed, 8, 0), kGcfMaxBlockLength},
      {"literal count over the length", patched(fixed, 8, 3001), kGcfMaxBlockLength},
      {"primary index at n", patched(fixed, 12, 3000), kGcfMaxBlockLength},
      {"primary index huge", patched(fixed, 12, 0xFFFFFFFF), kGcfMaxBlockLength},
      {"symbol size huge", patched(fixed, 16, 0xFFFFFFF0), kGcfMaxBlockLength},
      {"match size huge", patched(fixed, 20, 0xFFFFFFF0), kGcfMaxBlockLength},
      {"streams past the block", patched(fixed, 20, Field(fixed, 20) + 1), kGcfMaxBlockLength},
      {"weight over 4", patched(mixed, 24, 0x502040), kGcfMaxBlockLength},
      {"shift 0 in use", patched(mixed, 24, 0x202000), kGcfMaxBlockLength},
      {"run shift 0 in use", patched(mixed, 24, 0x01002040), kGcfMaxBlockLength},
      {"symbol stream ends early", symbol_size(fixed, 3), kGcfMaxBlockLength},
      {"run past the literals", WithMatchStream(fixed, LongMatchStream({}, 3001)), kGcfMaxBlockLength},
      {"run short of the length", WithMatchStream(fixed, LongMatchStream({}, 2999)), kGcfMaxBlockLength},
      {"match before any output", WithMatchStream(fixed, LongMatchStream({{0, 64}}, 3000)), kGcfMaxBlockLength},
      {"match past the length", WithMatchStream(fixed, LongMatchStream({{2990, 64}}, 0)), kGcfMaxBlockLength},
      {"match from a context not seen", WithMatchStream(fixed, LongMatchStream({{1, 64}}, 2935)),
       kGcfMaxBlockLength},
      {"match stream ends early", WithMatchStream(fixed, Bytes{0x00, 0x10}), kGcfMaxBlockLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRejected(c.block, c.capacity);
  }
}

// A "GCF1" symbol stream of (byte, extra count) units written by hand.
Bytes FixedSymbolStream(const std::vector<std::pair<uint8_t, uint32_t>>& units) {
  Bytes out;
  KbnRangeEncoder enc(out);
  KbnRangeProb tree[256];
  KbnRangeProb runs[32];
  std::fill_n(tree, 256, 2048);
  std::fill_n(runs, 32, 2048);
  uint8_t list[256];
  std::iota(list, list + 256, 0);
  for (const auto& [b, extra] : units) {
    const uint32_t pos = static_cast<uint32_t>(std::find(list, list + 256, b) - list);
    std::rotate(list, list + pos, list + pos + 1);
    enc.EncodeTree(tree, (pos - 1) & 0xFF, 8, 5);
    enc.EncodeGamma(runs, extra, 32, 6);
  }
  enc.Flush();
  return out;
}

Bytes FixedBlock(uint32_t length, uint32_t n, uint32_t primary, const Bytes& symbols, const Bytes& matches) {
  Bytes block(24);
  KbnStoreU32(block.data(), kGcfMagicFixed);
  KbnStoreU32(block.data() + 4, length);
  KbnStoreU32(block.data() + 8, n);
  KbnStoreU32(block.data() + 12, primary);
  KbnStoreU32(block.data() + 16, static_cast<uint32_t>(symbols.size()));
  KbnStoreU32(block.data() + 20, static_cast<uint32_t>(matches.size()));
  block.insert(block.end(), symbols.begin(), symbols.end());
  block.insert(block.end(), matches.begin(), matches.end());
  return block;
}

TEST_F(GcfCodecTest, HandMadeRunsAndMatchesAreChecked) {
  // "aaa" as one run, then a match of 64 from position 2: 67 bytes of 'a'.
  const Bytes good = FixedBlock(67, 3, 0, FixedSymbolStream({{'a', 2}}), LongMatchStream({{3, 64}}, 0));
  EXPECT_EQ(Decode(good), Bytes(67, 'a'));
  // The first unit of byte 0 is symbol 255.
  EXPECT_EQ(Decode(FixedBlock(5, 5, 0, FixedSymbolStream({{0, 4}}), LongMatchStream({}, 5))), Bytes(5, 0));

  // A run that claims more sorted bytes than the block has.
  ExpectRejected(FixedBlock(10, 10, 0, FixedSymbolStream({{'a', 999}}), LongMatchStream({}, 10)));
  ExpectRejected(FixedBlock(10, 10, 0, FixedSymbolStream({{'a', 10}}), LongMatchStream({}, 10)));
  // Ten literals of which the long-match stream uses three.
  ExpectRejected(FixedBlock(67, 10, 0, FixedSymbolStream({{'a', 9}}), LongMatchStream({{3, 64}}, 0)));
}

TEST_F(GcfCodecTest, EveryCutAndManyFlipsFailCleanly) {
  const Bytes data = [] {
    Bytes b = TextBytes(20000, 71);
    for (size_t i = 10000; i < 20000; ++i) b[i] = b[i - 5000];  // long matches too
    return b;
  }();
  const Bytes blocks[] = {CompressWith(data, kGcfModelFixed), CompressWith(data, 0x301030)};
  Bytes out(kGcfMaxBlockLength);
  std::mt19937 rng(5);
  for (const Bytes& block : blocks) {
    ASSERT_NE(Magic(block), kGcfMagicStored);
    for (size_t cut = 0; cut < block.size(); ++cut) {
      EXPECT_THROW(codec_->DecodeBlock(out.data(), kGcfMaxBlockLength, block.data(), cut), KbnException) << cut;
    }
    // A flipped payload byte decodes to other bytes or is rejected; it never reads or writes outside.
    for (int i = 0; i < 300; ++i) {
      Bytes bad = block;
      bad[24 + rng() % (bad.size() - 24)] ^= static_cast<uint8_t>(1 + rng() % 255);
      try {
        EXPECT_EQ(codec_->DecodeBlock(out.data(), kGcfMaxBlockLength, bad.data(), bad.size()), data.size());
      } catch (const KbnException& e) {
        EXPECT_EQ(e.GetCode(), KbnException::kCodeRead);
      }
    }
  }
}

TEST_F(GcfCodecTest, SourceReadsAndSkips) {
  const Bytes text = TextBytes(5000, 81);
  const Bytes block = Compress(text);
  Bytes junk(8, 'J');
  Bytes out(kGcfMaxBlockLength);

  // An unrecognised magic: 0 after exactly 8 bytes from DecodeBlockInto and DecodeBlock; SkipBlock throws.
  KbnGcfMemorySource junk_source(junk.data(), junk.size());
  EXPECT_EQ(codec_->DecodeBlockInto(out.data(), kGcfMaxBlockLength, junk_source), 0u);
  EXPECT_EQ(junk_source.Position(), 8u);
  EXPECT_EQ(codec_->DecodeBlock(out.data(), kGcfMaxBlockLength, junk.data(), junk.size()), 0u);
  KbnGcfMemorySource junk_skip(junk.data(), junk.size());
  EXPECT_THROW(codec_->SkipBlock(junk_skip), KbnException);

  // Too short for a header, too short for the payload, header fields out of range: code 5.
  for (size_t cut : {size_t{4}, size_t{20}, block.size() - 1}) {
    KbnGcfMemorySource a(block.data(), cut);
    EXPECT_THROW(codec_->DecodeBlockInto(out.data(), kGcfMaxBlockLength, a), KbnException) << cut;
    if (cut < 24) {
      KbnGcfMemorySource b(block.data(), cut);
      EXPECT_THROW(codec_->SkipBlock(b), KbnException) << cut;
    }
  }
  Bytes bad = block;
  KbnStoreU32(bad.data() + 12, 6000);  // primary index past n
  KbnGcfMemorySource c(bad.data(), bad.size());
  EXPECT_THROW(codec_->SkipBlock(c), KbnException);
  KbnGcfMemorySource d(bad.data(), bad.size());
  EXPECT_THROW(codec_->DecodeBlockInto(out.data(), kGcfMaxBlockLength, d), KbnException);
}

}  // namespace

}  // namespace kbn_gcf_test
