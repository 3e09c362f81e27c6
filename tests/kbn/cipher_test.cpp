// The generator (MT19937) and the archive cipher on top of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kbn/kbn_cipher.h"
#include "kbn/kbn_random.h"
#include "kbn/kbn_support.h"
#include "kbn_test_util.h"

namespace kbn_cipher_test {

namespace {

TEST(KbnMersenneTwister, StandardOutputsForTheStandardSeed) {
  // The state that the 2002 initialisation makes of 5489, loaded as words: the recurrence and the
  // tempering must give the published first outputs.
  uint32_t state[624];
  state[0] = 5489u;
  for (uint32_t i = 1; i < 624; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
  KbnMersenneTwister mt;
  mt.SeedWords(state, 624);
  const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (uint32_t e : expected) EXPECT_EQ(mt.Next(), e);
  // The 10000th output of the standard sequence.
  for (int i = 5; i < 9999; ++i) mt.Next();
  EXPECT_EQ(mt.Next(), 4123659995u);
}

TEST(KbnMersenneTwister, LinearCongruentialSeeding) {
  // The 1998 seeding of 4357 (two 69069 steps per state word).
  KbnMersenneTwister mt;
  mt.Seed(4357);
  const uint32_t expected[] = {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u};
  for (uint32_t e : expected) EXPECT_EQ(mt.Next(), e);
  uint32_t words[624];
  KbnMersenneTwister::ExpandSeed(4357, words);
  KbnMersenneTwister again;
  again.SeedWords(words, 624);
  EXPECT_EQ(again.Next(), 2867219139u);
}

std::vector<uint8_t> Keystream(KbnGCACipher& c, size_t n) {
  std::vector<uint8_t> z(n, 0);
  c.Encrypt(z.data(), z.size());
  return z;
}

TEST(KbnGCACipher, RoundTripAndSplitRuns) {
  const auto plain = kbntest::RandomData(5000, 3);
  KbnGCACipher a;
  a.SetKeyText("some key");
  auto data = plain;
  a.Encrypt(data.data(), data.size());
  EXPECT_NE(data, plain);
  KbnGCACipher b;
  b.SetKeyText("some key");
  b.Decrypt(data.data(), data.size());
  EXPECT_EQ(data, plain);

  // One run in pieces of every alignment gives the same bytes as one call.
  KbnGCACipher whole, pieces;
  whole.SetKeyText("k");
  pieces.SetKeyText("k");
  const auto one = Keystream(whole, 2000);
  std::vector<uint8_t> parts;
  size_t sizes[] = {1, 2, 3, 5, 311, 312, 313, 7, 1046};
  for (size_t s : sizes) {
    const auto p = Keystream(pieces, s);
    parts.insert(parts.end(), p.begin(), p.end());
  }
  ASSERT_EQ(parts.size(), 2000u);
  EXPECT_EQ(parts, one);
}

TEST(KbnGCACipher, CopiesAndSnapshotsContinueTheKeystream) {
  for (size_t n : {0u, 1u, 3u, 4u, 311u, 312u, 313u, 1000u}) {
    KbnGCACipher c;
    c.SetKeyText("entry\\name");
    Keystream(c, n);
    KbnGCACipher copy = c;
    KbnGCACipherSnapshot snap;
    c.Save(&snap);
    const auto next = Keystream(c, 700);
    EXPECT_EQ(Keystream(copy, 700), next) << n;
    KbnGCACipher restored;
    restored.SetKeyText("something else");
    restored.Restore(snap);
    EXPECT_EQ(Keystream(restored, 700), next) << n;
  }
}

TEST(KbnGCACipher, KeyTextFolding) {
  KbnGCACipher empty, reset, seeded;
  empty.SetKeyText("");
  reset.Reset();
  // An empty key folds nothing: the state is the expansion of the keying seed, which is what Reset
  // regenerates from.
  EXPECT_EQ(Keystream(empty, 64), Keystream(reset, 64));

  // Bytes of 0x80 and above are sign-extended: they differ from their low seven bits.
  KbnGCACipher high, low;
  high.SetKeyText(std::string("ab\x81", 3));
  low.SetKeyText(std::string("ab\x01", 3));
  EXPECT_NE(Keystream(high, 64), Keystream(low, 64));

  // Keys of 623 bytes or more fold around the table (byte 624 lands in word 1 on top of byte 0): two
  // keys that differ only there still give different keystreams, and a key longer than the table is
  // not cut. A change in a few state words reaches the outputs only after some regenerations, hence the
  // long runs.
  std::string k1(700, 'a'), k2(700, 'a');
  k1[0] = 'q';
  k2[0] = 'q';
  k2[624] = 'b';
  KbnGCACipher c1, c2;
  c1.SetKeyText(k1);
  c2.SetKeyText(k2);
  EXPECT_NE(Keystream(c1, 4096), Keystream(c2, 4096));
  std::string k3 = k1;
  k3[699] = 'c';
  KbnGCACipher c3;
  c3.SetKeyText(k3);
  KbnGCACipher c1b;
  c1b.SetKeyText(k1);
  EXPECT_NE(Keystream(c3, 4096), Keystream(c1b, 4096));
}

TEST(KbnGCACipher, SeedComesFromTheLibrarySettings) {
  const KbnSettings saved = KbnGetSettings();
  KbnGCACipher before;
  before.SetKeyText("key");
  const auto a = Keystream(before, 32);
  KbnSettings changed = saved;
  changed.generatorSeed ^= 1;
  KbnSetSettings(changed);
  KbnGCACipher after;
  after.SetKeyText("key");
  const auto b = Keystream(after, 32);
  KbnSetSettings(saved);
  EXPECT_NE(a, b);
  KbnGCACipher again;
  again.SetKeyText("key");
  EXPECT_EQ(Keystream(again, 32), a);
}

}  // namespace

}  // namespace kbn_cipher_test
