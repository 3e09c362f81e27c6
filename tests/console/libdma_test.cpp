#include "console/libdma.h"

#include <gtest/gtest.h>

namespace console_libdma_test {

namespace {

TEST(LibDma, SendStoresTheAddressAndStartsTheChannel) {
  struct Case {
    uint32_t state, address;
    uint32_t storedAddress, control;
  };
  const Case cases[] = {
      {0x0, 0x00123450u, 0x00123450u, 0x105u},
      {0x8, 0x80123450u, 0x00123450u, 0x105u},        // top bit cleared; bit 3 of the copy cleared
      {0xF0F0u, 0xF0000010u, 0x00000010u, 0xF1F5u},   // top bit, then the nibble 7, cleared
      {0xFFFFFFFFu, 0x70000020u, 0x00000020u, 0xFFFFFFF7u},
  };
  DmaChannel* ch = DmaChannelGet(2);
  ASSERT_NE(ch, nullptr);
  for (const Case& c : cases) {
    ch->address = 0;
    ch->count = 99;
    ch->state = c.state;
    ch->control = 0;
    DmaSend(ch, c.address);
    EXPECT_EQ(ch->address, c.storedAddress);
    EXPECT_EQ(ch->count, 0u);
    EXPECT_EQ(ch->control, c.control);
    EXPECT_EQ(ch->state, c.state);  // the copy is sent, the state word stays
  }
}

TEST(LibDma, ChannelThatTakesNoTransfers) {
  DmaChannel* ch = DmaChannelGet(7);
  ch->address = 0xFFFFFFFFu;
  ch->count = 5;
  ch->control = 0;
  DmaSend(ch, 0x1000u);
  EXPECT_EQ(ch->address, 0xFFFFFFFFu);
  EXPECT_EQ(ch->count, 5u);
  EXPECT_EQ(ch->control, 0u);
  DmaSend(nullptr, 0x1000u);  // no channel: nothing
  ch->address = 0;
}

TEST(LibDma, ChannelObjects) {
  EXPECT_NE(DmaChannelGet(0), nullptr);
  EXPECT_EQ(DmaChannelGet(1), DmaChannelGet(0) + 1);
  EXPECT_EQ(DmaChannelGet(8), nullptr);
  EXPECT_EQ(DmaChannelGet(-1), nullptr);
  EXPECT_NE(DmaAuxChannelGet(4), nullptr);
  EXPECT_EQ(DmaAuxChannelGet(5), nullptr);
  // A channel object of the caller's own still starts (and is only reported).
  DmaChannel own;
  DmaSend(&own, 0x40u);
  DmaSend(&own, 0x80u);
  EXPECT_EQ(own.address, 0x80u);
  EXPECT_EQ(own.control, 0x105u);
}

TEST(LibDma, StaticChannelTable) {
  const DmaTableRecord* r = DmaTableRecords();
  const DmaTableTag* t = DmaTableTags();
  for (uint32_t n = 0; n < DMA_TABLE_CHANNELS; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(t[n].words[0], 0x60000000u);
    EXPECT_EQ(t[n].words[3], 0x4A000000u + n);
    EXPECT_EQ(r[n].words[0], 0x50000000u);
    EXPECT_EQ(r[n].words[1], n * 16u);  // the tag, as an offset into the tag table
    EXPECT_EQ(r[n].words[4], 0x70000000u);
    EXPECT_EQ(r[n].words[7], 0u);
  }
}

}  // namespace

}  // namespace console_libdma_test
