/*
 * Pins down the byte format of the typed stream calls and how they behave on short or untruthful
 * input. An in-memory stream stands under them, so a test can compare the raw bytes, rewind and
 * read back, or see how much was asked for in one read. Position and end state are shared by reads
 * and writes, which is why Seek(0) comes between writing and reading.
 */
#include "dwr/files/dwr_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace dwr_files_dwr_stream_test {

namespace {

// A stream over a byte vector that records the largest read it was asked for; with hideSize it
// cannot tell its position, like a stream over a pipe.
class VectorStream : public DwrStream {
 public:
  VectorStream() = default;
  // State 1 marks the end of the data, so an empty stream starts there.
  explicit VectorStream(std::vector<uint8_t> data) : bytes(std::move(data)) { state_ = bytes.empty() ? 1 : 0; }

  uint32_t Read(void* destination, uint32_t count) override {
    largestRead = std::max(largestRead, count);
    // Seek accepts positions past the end. The clamp keeps the unsigned subtraction from wrapping:
    // with 3 bytes and position 10 it gives 3 - 3 = 0.
    const uint64_t left = bytes.size() - std::min<uint64_t>(position, bytes.size());
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, left));
    if (n) std::memcpy(destination, bytes.data() + position, n);
    position += n;
    // The end is flagged as soon as the last byte is taken, not just after a short read.
    if (n < count || position >= bytes.size()) state_ = 1;
    return n;
  }
  uint32_t Write(const void* source, uint32_t count) override {
    const auto* p = static_cast<const uint8_t*>(source);
    // Grows when the write passes the end and otherwise overwrites in place. After a seek beyond
    // the end the gap is zero-filled: 3 bytes, position 5 and count 2 give size 7.
    if (position + count > bytes.size()) bytes.resize(position + count);
    std::memcpy(bytes.data() + position, p, count);
    position += count;
    return count;
  }
  bool Seek(uint64_t to) override {
    position = to;
    state_ = position < bytes.size() ? 0 : 1;
    return true;
  }
  uint64_t Tell() override { return hideSize ? kNoPosition : position; }
  uint64_t GetSize() override { return bytes.size(); }

  std::vector<uint8_t> bytes;
  uint64_t position = 0;
  bool hideSize = false;
  uint32_t largestRead = 0;
};

using Bytes = std::vector<uint8_t>;

TEST(DwrStream, EncodingsMatchLiteralLittleEndianBytes) {
  struct Case {
    const char* what;
    void (*write)(DwrStream&);
    Bytes expected;
  };
  // The low byte comes first: 258 is 0x0102 and gives 02 01 00 00. A 16-bit length keeps the size
  // modulo 65,536, so 65,536 characters leave a zero prefix and no body.
  const Case cases[] = {
      {"U8", [](DwrStream& s) { s.WriteU8(0xAB); }, {0xAB}},
      {"U16", [](DwrStream& s) { s.WriteU16(0x1234); }, {0x34, 0x12}},
      {"UInt", [](DwrStream& s) { s.WriteUInt(258); }, {0x02, 0x01, 0x00, 0x00}},
      {"Int", [](DwrStream& s) { s.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"Long", [](DwrStream& s) { s.WriteLong(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
      {"S32", [](DwrStream& s) { s.WriteS32(0x7F); }, {0x7F, 0, 0, 0}},
      {"String32", [](DwrStream& s) { s.WriteString32("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
      {"String16", [](DwrStream& s) { s.WriteString16("abc"); }, {3, 0, 'a', 'b', 'c'}},
      {"Chars", [](DwrStream& s) { s.WriteChars("abc"); }, {'a', 'b', 'c'}},
      {"empty String32", [](DwrStream& s) { s.WriteString32(""); }, {0, 0, 0, 0}},
      {"String16 of 65,536 bytes", [](DwrStream& s) { s.WriteString16(std::string(65536, 'z')); }, {0, 0}},
  };
  for (const Case& c : cases) {
    VectorStream stream;
    c.write(stream);
    EXPECT_EQ(stream.bytes, c.expected) << c.what;
  }
}

TEST(DwrStream, EveryTypedWriteReadsBack) {
  VectorStream s;
  // The explicit length keeps the zero bytes, which would otherwise end the literal at its first
  // character. They show that the prefix, not a terminator, sets the length.
  const std::string binary("a\0b\0", 4);
  const std::string big(70000, 'q');
  EXPECT_EQ(s.WriteU8(0), 1u);
  s.WriteU8(0xFF);
  EXPECT_EQ(s.WriteU16(0xFFFF), 2u);
  s.WriteU16(0x8001);
  EXPECT_EQ(s.WriteInt(INT32_MIN), 4u);
  s.WriteInt(-1);
  s.WriteUInt(0xFFFFFFFFu);
  s.WriteUInt(0x80000000u);
  s.WriteLong(INT32_MAX);
  s.WriteString32(binary);
  s.WriteString16(binary);
  s.WriteString32(big);
  s.WriteString16(big);  // kept modulo 65,536: 4,464 bytes
  s.WriteString("\xC3\xA9t\xC3\xA9");

  // Write does not touch the end state; Seek works it out again from the position.
  s.Seek(0);
  EXPECT_EQ(s.GetState(), 0);
  EXPECT_EQ(s.ReadU8(), 0);
  EXPECT_EQ(s.ReadU8(), 0xFF);
  EXPECT_EQ(s.ReadU16(), 0xFFFF);
  EXPECT_EQ(s.ReadU16(), 0x8001);
  EXPECT_EQ(s.ReadInt(), INT32_MIN);
  EXPECT_EQ(s.ReadS32(), -1);
  EXPECT_EQ(s.ReadUInt(), 0xFFFFFFFFu);
  EXPECT_EQ(s.ReadUInt(), 0x80000000u);
  EXPECT_EQ(s.ReadLong(), INT32_MAX);
  EXPECT_EQ(s.ReadString32(), binary);
  EXPECT_EQ(s.ReadString16(), binary);
  EXPECT_EQ(s.ReadString32(), big);
  EXPECT_EQ(s.ReadString16(), big.substr(0, 70000 - 65536));
  EXPECT_EQ(s.ReadString(), "\xC3\xA9t\xC3\xA9");
  // Ending exactly at the size shows that the reads together consumed what the writes produced.
  EXPECT_EQ(s.Tell(), s.GetSize());
}

TEST(DwrStream, ShortStreamsFailCleanly) {
  VectorStream one(Bytes{0x12});
  // A value cut short reads as 0, not as the bytes that did arrive, and the short read sets the
  // end state.
  EXPECT_EQ(one.ReadU16(), 0);
  EXPECT_EQ(one.GetState(), 1);

  VectorStream three(Bytes{1, 2, 3});
  EXPECT_EQ(three.ReadUInt(), 0u);
  VectorStream none;
  EXPECT_EQ(none.ReadU8(), 0);
  EXPECT_EQ(none.ReadString32(), "");
  EXPECT_EQ(none.ReadString16(), "");

  VectorStream cutPrefix(Bytes{5, 0, 0});
  EXPECT_EQ(cutPrefix.ReadString32(), "");
}

TEST(DwrStream, ALengthBeyondTheRemainingBytesIsRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool sixteen;
  };
  // The prefixes claim 4, 4,294,967,295 and 65,535 bytes while 3, 1 and 2 remain.
  const Case cases[] = {
      {"one byte too many", {4, 0, 0, 0, 'a', 'b', 'c'}, false},
      {"all bits set", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false},
      {"16-bit prefix", {0xFF, 0xFF, 'a', 'b'}, true},
  };
  for (const Case& c : cases) {
    VectorStream s(c.bytes);
    EXPECT_EQ(c.sixteen ? s.ReadString16() : s.ReadString32(), "") << c.what;
    EXPECT_LE(s.largestRead, 4u) << c.what << ": the body was never asked for";
    EXPECT_EQ(s.position, c.sixteen ? 2u : 4u) << c.what << ": left after the prefix";
  }
}

TEST(DwrStream, WithoutAKnownPositionStringsAreReadInBoundedPieces) {
  // The prefix is 0x7FFFFFF0, about 2 GiB, with 100 bytes behind it. Since the remaining size is
  // unknown, the bounded reads keep one request from being as large as the claim.
  Bytes lying = {0xF0, 0xFF, 0xFF, 0x7F};
  lying.resize(lying.size() + 100, 'x');
  VectorStream s(lying);
  s.hideSize = true;
  EXPECT_EQ(s.ReadString32(), "");
  EXPECT_LE(s.largestRead, 64u * 1024u);

  VectorStream t;
  // Longer than two 64 KiB pieces (131,072 bytes), so the text has to be put together from at
  // least three reads.
  const std::string text(150000, 'k');
  t.WriteString32(text);
  t.Seek(0);
  t.hideSize = true;
  EXPECT_EQ(t.ReadString32(), text);
}

TEST(DwrStream, LittleEndianHelpers) {
  uint8_t b[4];
  DwrStoreLE32(b, 0xA1B2C3D4u);
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(b[3], 0xA1);
  EXPECT_EQ(DwrLoadLE32(b), 0xA1B2C3D4u);
  DwrStoreLE16(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(DwrLoadLE16(b), 0xBEEF);
}

}  // namespace

}  // namespace dwr_files_dwr_stream_test
