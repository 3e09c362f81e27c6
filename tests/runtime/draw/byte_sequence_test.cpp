/*
 * Steps through byte sequences that end at code 255, where they loop or hold, and measures byte
 * strings that use the same end code.
 */
#include "prog/runtime/draw/byte_sequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace runtime_draw_byte_sequence_test {

namespace {

TEST(ByteSequence, LoopsStopsOrInverts) {
  const uint8_t data[] = {10, 20, 255};
  struct Case {
    // Inverted values are 200 minus the byte: 10 gives 190 and 20 gives 180. The end code is not
    // inverted and still restarts the sequence.
    uint32_t flags;
    std::vector<int> expect;
  } cases[] = {{0, {10, 20, 10, 20, 10}}, {BYTESEQ_STOP_AT_END, {10, 20, 255, 255, 255}},
               {BYTESEQ_INVERT, {190, 180, 190, 180}}};
  for (const Case& c : cases) {
    ByteSequence s;
    ByteSequenceInit(&s, data, sizeof data, c.flags);
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(ByteSequenceNext(&s), c.expect[i]) << c.flags << " " << i;
  }
  // Data without an end code: the end of the data counts as one.
  const uint8_t open[] = {1, 2};
  ByteSequence s;
  ByteSequenceInit(&s, open, sizeof open, 0);
  EXPECT_EQ(ByteSequenceNext(&s), 1);
  EXPECT_EQ(ByteSequenceNext(&s), 2);
  EXPECT_EQ(ByteSequenceNext(&s), 1);
  ByteSequenceInit(&s, open, sizeof open, BYTESEQ_STOP_AT_END);
  ByteSequenceNext(&s), ByteSequenceNext(&s);
  // No 255 is stored in this data. It is reported because the two steps above used up both bytes.
  EXPECT_EQ(ByteSequenceNext(&s), 255);
}

TEST(ByteStringLength, CountsUpToTheEndCodeOrTheLimit) {
  const uint8_t text[] = {'a', 'b', 0xFF, 'c'};
  // The end code itself is counted: 'a', 'b' and 0xFF make 3.
  EXPECT_EQ(ByteStringLength(text, sizeof text), 3u);
  EXPECT_EQ(ByteStringLength(text, 2), 2u);
}

}  // namespace

}  // namespace runtime_draw_byte_sequence_test
