/*
 * Checks the packet buffer, 2048 bytes used as two halves of 1024, and a few register and display
 * helpers. PacketBufferBegin puts the cursor at the half chosen by the bound parity word, and
 * PacketAlloc and PacketClear24 then move it on in quadwords of 16 bytes. The tests therefore set
 * the parity and call Begin before they allocate.
 */
#include "console/libgraph.h"

#include <gtest/gtest.h>

#include <cstring>

namespace console_libgraph_test {

namespace {

class PacketBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    PacketParityWordBind(&parity_);
    PacketBufferCreate();
    start_ = PacketBufferStart();
    ASSERT_NE(start_, nullptr);
  }
  void TearDown() override { PacketParityWordBind(nullptr); }

  uint32_t parity_ = 0;
  uint8_t* start_ = nullptr;
};

TEST_F(PacketBufferTest, BeginSelectsTheHalfOfTheFrameParity) {
  parity_ = 1;  // an odd frame
  PacketBufferBegin();
  EXPECT_EQ(PacketAlloc(4), start_ + 1024);
  EXPECT_EQ(PacketCursorGet(), start_ + 1024 + 64);
  parity_ = 0;
  PacketBufferBegin();
  EXPECT_EQ(PacketAlloc(1), start_);
  parity_ = 0xFFFFFFFEu;  // bit 0 alone selects
  PacketBufferBegin();
  EXPECT_EQ(PacketCursorGet(), start_);
  PacketParityWordBind(nullptr);  // unbound: half 0
  parity_ = 1;
  PacketBufferBegin();
  EXPECT_EQ(PacketCursorGet(), start_);
}

TEST_F(PacketBufferTest, CreatingTwiceKeepsTheBuffer) {
  PacketBufferCreate();
  EXPECT_EQ(PacketBufferStart(), start_);
  EXPECT_EQ(PacketCursorGet(), start_);
}

TEST_F(PacketBufferTest, AllocStopsAtTheEndOfTheBuffer) {
  parity_ = 1;
  PacketBufferBegin();
  // 63 quadwords are 1008 bytes, which leaves 16 of the half's 1024. After the next one the cursor
  // stands at the end, where a request for 0 still succeeds but one for 1 returns null and leaves
  // the cursor alone.
  EXPECT_EQ(PacketAlloc(63), start_ + 1024);
  EXPECT_EQ(PacketAlloc(1), start_ + 2048 - 16);  // the last quadword
  EXPECT_EQ(PacketAlloc(0), start_ + 2048);       // nothing asked, nothing written
  EXPECT_EQ(PacketAlloc(1), nullptr);
  EXPECT_EQ(PacketCursorGet(), start_ + 2048);
  PacketBufferBegin();
  // In 32 bits this count times 16 would wrap to 0xFFFFFFF0, a step of 16 bytes back that would
  // seem to fit.
  EXPECT_EQ(PacketAlloc(0xFFFFFFFFu), nullptr);  // no wrap of the size
  EXPECT_EQ(PacketCursorGet(), start_ + 1024);
  // A cursor the caller set elsewhere is the caller's buffer.
  alignas(16) uint8_t own[64];
  PacketCursorSet(own);
  EXPECT_EQ(PacketAlloc(2), own);
  EXPECT_EQ(PacketCursorGet(), own + 32);
}

TEST_F(PacketBufferTest, Clear24ZeroesTwentyFourQuadwords) {
  parity_ = 0;
  PacketBufferBegin();
  // The fill marks what the clear may not touch: it zeroes bytes 16 to 399, so bytes 15 and 400
  // keep 0xAB.
  std::memset(start_, 0xAB, 1024);
  PacketAlloc(1);
  PacketClear24();
  EXPECT_EQ(PacketCursorGet(), start_ + 16 + 24 * 16);
  EXPECT_EQ(start_[15], 0xAB);
  for (int i = 16; i < 16 + 384; ++i) ASSERT_EQ(start_[i], 0) << i;
  EXPECT_EQ(start_[16 + 384], 0xAB);
  // At the end of the buffer there is no room: nothing is written.
  parity_ = 1;
  PacketBufferBegin();
  // 50 of the 64 quadwords are taken; the 14 left are fewer than 24, so the clear does nothing at
  // all rather than a part.
  PacketAlloc(50);
  PacketClear24();
  EXPECT_EQ(PacketCursorGet(), start_ + 1024 + 50 * 16);
}

TEST(LibGraph, RegisterPackAndDisplayQueries) {
  // For (1, 2, 3) the middle part is 96 | 2 | 28 = 126, shifted up by 26, with the first argument
  // in the low bits. The third argument thus starts at bit 31, and the check with 0xFFFFFFFF shows
  // that none of its 32 bits is lost.
  EXPECT_EQ(GsRegisterPack(1, 2, 3), (uint64_t{(3 << 5) | 2 | 0x1C} << 26) | 1);
  EXPECT_EQ(GsRegisterPack(0, 0, 0), uint64_t{0x1C} << 26);
  EXPECT_EQ(GsRegisterPack(0, 0, 0xFFFFFFFFull) >> 31, 0xFFFFFFFFull);
  EXPECT_EQ(SysDisplayModeQuery(), 6);
  EXPECT_EQ(SysDisplayFormatQuery(), 8);
}

}  // namespace

}  // namespace console_libgraph_test
