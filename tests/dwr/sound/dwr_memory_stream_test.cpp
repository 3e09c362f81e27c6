/*
 * Checks the capacity rules of the in-memory stream in its two modes: a block it allocates grows
 * on demand, while an attached block belongs to the caller and stays at its size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "dwr/sound/dwr_memory_stream.h"
#include "dwr/sound/dwr_ogg.h"

namespace dwr_sound_dwr_memory_stream_test {

namespace {

TEST(DwrMemoryStream, AnOwnedBlockStartsAtOneKibibyteAndDoublesToFitAWrite) {
  DwrMemoryStream s;
  ASSERT_TRUE(s.Allocate(100));
  EXPECT_EQ(s.GetSize(), 1024u);
  std::vector<uint8_t> data(3000, 7);
  EXPECT_EQ(s.Write(data.data(), 3000), 3000u);
  // Doubling from 1,024 passes 2,048 and stops at 4,096, the first size that holds 3,000 bytes.
  EXPECT_EQ(s.GetSize(), 4096u);
  EXPECT_EQ(s.Tell(), 3000u);
  EXPECT_EQ(s.GetState(), 0);
  ASSERT_TRUE(s.Seek(2998));
  uint8_t out[8] = {};
  EXPECT_EQ(s.Read(out, 2), 2u);
  EXPECT_EQ(out[1], 7);
  // Seeking past an owned block grows it.
  EXPECT_TRUE(s.Seek(5000));
  EXPECT_EQ(s.GetSize(), 8192u);
}

TEST(DwrMemoryStream, AnAttachedBlockTakesOnlyWhatFitsAndEndsAtItsCapacity) {
  uint8_t block[16] = {};
  DwrMemoryStream s;
  EXPECT_EQ(s.Attach(block, sizeof block), 1);
  const uint8_t bytes[20] = {1, 2, 3};
  EXPECT_EQ(s.Write(bytes, 20), 16u);
  // The state turns to 1 once the position reaches the end of an attached block.
  EXPECT_EQ(s.GetState(), 1);
  EXPECT_EQ(block[2], 3);
  struct Case {
    uint64_t position;
    bool ok;
    int32_t endState;
  } cases[] = {
      {0, true, 0},
      {16, true, 1},           // exactly the capacity
      {17, false, 1},          // one byte further
      {0x100000000ull, false, 0},  // high bits: refused before anything changes
      {0x80000000ull, false, 0},   // negative as a signed 32-bit value
  };
  for (const Case& c : cases) {
    // Going back to 0 clears the end state left by the previous case, so a refused seek is seen to
    // leave it at 0.
    s.Seek(0);
    EXPECT_EQ(s.Seek(c.position), c.ok) << c.position;
    EXPECT_EQ(s.GetState(), c.endState) << c.position;
  }
  s.Seek(10);
  uint8_t out[16];
  EXPECT_EQ(s.Read(out, 16), 6u) << "a read is cut to the bytes left";
  EXPECT_EQ(s.GetState(), 1);
}

}  // namespace

}  // namespace dwr_sound_dwr_memory_stream_test
