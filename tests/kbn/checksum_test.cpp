// CRC-32 and SHA-1 against the published answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kbn/kbn_crc32.h"
#include "kbn/kbn_sha1.h"
#include "kbn_test_util.h"

namespace kbn_checksum_test {

namespace {

TEST(KbnCrc32, KnownAnswers) {
  KbnCrc32 crc;
  struct Case {
    std::string text;
    uint32_t expected;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  // One object serves all cases, so Compute must start afresh each time instead of carrying on
  // from the previous text.
  for (const Case& c : cases) {
    EXPECT_EQ(crc.Compute(c.text.data(), c.text.size()), c.expected) << c.text;
  }
  // 32 zero bytes and 32 0xFF bytes (the iSCSI / ZIP test patterns).
  std::vector<uint8_t> zeros(32, 0), ones(32, 0xFF);
  EXPECT_EQ(crc.Compute(zeros.data(), zeros.size()), 0x190A55ADu);
  EXPECT_EQ(crc.Compute(ones.data(), ones.size()), 0xFF6CAB0Bu);
}

TEST(KbnCrc32, UpdateContinuesAndZeroLengthKeepsTheValue) {
  KbnCrc32 crc;
  const auto data = kbntest::RandomData(1000, 7);
  const uint32_t whole = crc.Compute(data.data(), data.size());
  // Splits 0 and 1000 leave one side empty; 7, 8 and 9 move the start of the second call around an
  // eight-byte boundary.
  for (size_t split : {0u, 1u, 7u, 8u, 9u, 500u, 999u, 1000u}) {
    const uint32_t a = crc.Update(data.data(), split, 0);
    EXPECT_EQ(crc.Update(data.data() + split, data.size() - split, a), whole) << split;
  }
  // With no bytes to add, Update hands back the value passed in, not a start value.
  EXPECT_EQ(crc.Update(data.data(), 0, 0x12345678u), 0x12345678u);
}

TEST(KbnCrc32, CombineEqualsTheCrcOfTheConcatenation) {
  KbnCrc32 crc;
  const auto data = kbntest::RandomData(3000, 11);
  const uint32_t whole = crc.Compute(data.data(), data.size());
  for (size_t split : {0u, 1u, 100u, 1024u, 2999u, 3000u}) {
    const uint32_t a = crc.Compute(data.data(), split);
    const uint32_t b = crc.Compute(data.data() + split, data.size() - split);
    // Combine works from the two checksums and the two lengths, without the data; at split 3000
    // the second part is empty and its CRC is 0.
    EXPECT_EQ(crc.Combine(a, split, b, data.size() - split), whole) << split;
  }
  // |B| = 0 gives CRC(A) XOR 0.
  EXPECT_EQ(crc.Combine(0xCBF43926u, 9, 0, 0), 0xCBF43926u);
}

// Hashes a text in one piece; Final has to run before HexDigest, as it completes the hash.
std::string Sha1Of(const std::string& text) {
  KbnSha1 sha;
  sha.Update(text.data(), text.size());
  sha.Final();
  return sha.HexDigest();
}

TEST(KbnSha1, StandardVectors) {
  EXPECT_EQ(Sha1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Sha1Of("The quick brown fox jumps over the lazy dog"), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

TEST(KbnSha1, MillionAsInOddPiecesAndRepeatedDigest) {
  KbnSha1 sha;
  // 997 does not divide the total: 1003 full pieces make 999991 bytes and the last piece has 9. It
  // is no multiple of SHA-1's 64-byte block either, so partial blocks are carried from one update
  // to the next.
  const std::string piece(997, 'a');
  size_t left = 1000000;
  while (left > 0) {
    const size_t n = std::min(left, piece.size());
    sha.Update(piece.data(), n);
    left -= n;
  }
  sha.Final();
  EXPECT_EQ(sha.HexDigest(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(sha.HexDigest().size(), 40u);
  // Reading the digest must not change it.
  EXPECT_EQ(sha.HexDigest(), sha.HexDigest());
  // After Reset the digest is that of empty input, so nothing of the million bytes remains.
  sha.Reset();
  sha.Final();
  EXPECT_EQ(sha.HexDigest(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace

}  // namespace kbn_checksum_test
