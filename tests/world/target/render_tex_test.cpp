/*
 * Checks the pool of render texture slots: handing them out in order, placing them in video memory
 * each frame, and looking up which slot replaces a texture. A reset makes the whole pool free
 * again, and RenderTexFrame then places the allocated slots within g_RenderTexVramLayout and
 * builds their register words. Slots and layout are global, so the fixture saves the layout and
 * puts it back before its last reset.
 */
#include "prog/world/target/render_tex.h"

#include <gtest/gtest.h>

#include "dwr/render/render_fixture.h"

namespace world_target_render_tex_test {

namespace {

class RenderTexSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = g_RenderTexVramLayout;
    RenderTexReset();
  }
  void TearDown() override {
    g_RenderTexVramLayout = layout_;
    RenderTexReset();
    for (int i = 0; i < RENDER_TEX_SLOTS; ++i) RenderTexSlotGet(i)->target.Release();
  }
  RenderTexVramLayout layout_;
};

TEST_F(RenderTexSlots, SlotsAreTakenInOrderUntilTheNextReset) {
  RenderTexSlot* holder = nullptr;
  for (int i = 0; i < RENDER_TEX_SLOTS; ++i) {
    ASSERT_EQ(RenderTexSlotAlloc(&holder), 1);
    EXPECT_EQ(holder, RenderTexSlotGet(i));
    EXPECT_EQ(holder->id, 248 + i);
    EXPECT_EQ(holder->mask, 8u << i);
    EXPECT_EQ(holder->active, 1u);
  }
  RenderTexSlot* kept = holder;
  EXPECT_EQ(RenderTexSlotAlloc(&holder), 0);  // the ninth
  EXPECT_EQ(holder, kept);
  EXPECT_EQ(FbTexSlotAllocMode(&holder, 0, 2), nullptr);
  EXPECT_EQ(holder, kept);
  // The refused call asked for mode 2, so a 0 in each slot shows that a full pool is left
  // untouched as well as the caller's pointer.
  for (int i = 0; i < RENDER_TEX_SLOTS; ++i) EXPECT_EQ(RenderTexSlotGet(i)->mode, 0) << i;

  RenderTexReset();  // a room load
  EXPECT_EQ(RenderTexSlotGet(3)->active, 0u);
  EXPECT_EQ(RenderTexSlotGet(3)->id, 0u);
  EXPECT_EQ(FbTexSlotAllocMode(&holder, 224, 2), RenderTexSlotGet(0));
  EXPECT_EQ(holder, RenderTexSlotGet(0));
  EXPECT_EQ(holder->mode, 2);
  EXPECT_EQ(holder->id, 248u);
  EXPECT_EQ(holder->mask, 8u);
  RenderTexReset();
  EXPECT_EQ(RenderTexSlotGet(0)->mode, 0);
  EXPECT_EQ(RenderTexSlotGet(8), nullptr);
}

TEST_F(RenderTexSlots, PlacementBuildsTheTextureRegisterOrLeavesItWhenFull) {
  RecordedDwrDevice device;
  RenderTexInitAll();
  EXPECT_EQ(RenderTexSlotGet(7)->width, 64u);
  EXPECT_EQ(RenderTexSlotGet(7)->target.GetWidth(), 64u);
  // The range holds 96 blocks. The first slot takes 64 from 0x1000 and leaves 32, too few for the
  // second, whose marker values set below must survive the frame.
  g_RenderTexVramLayout = {0x1000, 0x1000 + 64 + 32};  // room for one 64 x 64 slot of 64 blocks
  RenderTexReset();
  RenderTexSlot* a = nullptr;
  RenderTexSlot* b = nullptr;
  RenderTexSlotAlloc(&a);
  RenderTexSlotAlloc(&b);
  b->texRegister[0] = 0x11111111u;
  b->texRegister[1] = 0x22222222u;
  RenderTexFrame();
  EXPECT_EQ(a->videoAddress, 0x1000u);
  // Base 0x1000 x 64 >> 11 = 0x80, buffer width 1, 32-bit, 2^6 x 2^6, alpha from the texture, load.
  const uint64_t want = 0x80u | 1u << 14 | 6u << 26 | uint64_t{6} << 30 | uint64_t{1} << 34 | uint64_t{1} << 61;
  // The 6 at bit 30 straddles the two words, giving bit 31 of the low one and bit 0 of the high
  // one: 0x98004080 and 0x20000005.
  EXPECT_EQ(a->texRegister[0], static_cast<uint32_t>(want));
  EXPECT_EQ(a->texRegister[1], static_cast<uint32_t>(want >> 32));
  EXPECT_EQ(b->videoAddress, 0u);  // did not fit: registers kept
  EXPECT_EQ(b->texRegister[0], 0x11111111u);
  EXPECT_EQ(b->texRegister[1], 0x22222222u);
  RenderTexFrame();  // placed from the start again every frame
  EXPECT_EQ(a->videoAddress, 0x1000u);
}

TEST(RenderTexSwap, PairsNameSlotsByTextureIndexOrForEveryTexture) {
  // The count comes first and the pairs of texture index and slot id start at byte 4. Texture 5
  // matches both pairs and gets 249, the earlier one; a texture with no match gives 0.
  const uint8_t table[] = {2, 0, 0, 0, 5, 249, RENDER_TEX_ANY_TEXTURE, 250};
  EXPECT_EQ(RenderTexSwapLookup(table, sizeof table, 5), 249);
  EXPECT_EQ(RenderTexSwapLookup(table, sizeof table, 9), 250);  // 247 matches any
  const uint8_t none[] = {1, 0, 0, 0, 5, 249};
  EXPECT_EQ(RenderTexSwapLookup(none, sizeof none, 6), 0);
  // A count longer than the table stops at its end.
  const uint8_t shortTable[] = {200, 0, 0, 0, 5};
  // The index 5 at byte 4 matches, but its slot id would lie past the end, so the half pair is not
  // used.
  EXPECT_EQ(RenderTexSwapLookup(shortTable, sizeof shortTable, 5), 0);
  EXPECT_EQ(RenderTexSwapLookup(nullptr, 0, 5), 0);
}

}  // namespace

}  // namespace world_target_render_tex_test
