/*
 * Checks that shown sprite slots, and no others, are registered for drawing, in a table picked by
 * the current room. SpriteSlotsDraw only registers and counts; the Note callbacks run later, in
 * DrawRegisterRun, and record each slot's index in g_drawn through its owner pointer. The slots,
 * the register and the drawn count are shared state, so they are reset between passes.
 */
#include "prog/world/sprite/sprite_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/work.h"

namespace world_sprite_sprite_slots_test {

namespace {

std::vector<int> g_drawn;
void Note(void* owner) { g_drawn.push_back(*static_cast<int*>(owner)); }

class SpriteSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    *g_SystemWork = SystemWork{};
    DrawRegisterInit();
    DrawRegisterReset();
    g_drawn.clear();
    for (uint32_t n = 0; n < WORLD_SPRITE_SLOTS; ++n) *WorldSpriteSlotGet(n) = WorldSpriteSlot{0, Note, &ids_[n]};
    WorldSpriteCountersReset();
  }
  // The slots outlive the fixture, whose ids_ they point to, so the owners must be dropped before
  // it is destroyed.
  void TearDown() override {
    for (uint32_t n = 0; n < WORLD_SPRITE_SLOTS; ++n) *WorldSpriteSlotGet(n) = WorldSpriteSlot{};
    DrawRegisterReset();
  }
  int ids_[WORLD_SPRITE_SLOTS] = {0, 1, 2, 3, 4, 5, 6, 7};
};

TEST_F(SpriteSlots, OnlyShownSlotsDrawInTheTableOfTheRoom) {
  WorldSpriteSlotGet(1)->flags = WORLD_SPRITE_SHOWN;
  WorldSpriteSlotGet(6)->flags = WORLD_SPRITE_SHOWN | 0x1;
  WorldSpriteSlotGet(3)->flags = 0x1F;  // every bit but the shown one
  g_SystemWork->game.currentRoom = 0x120;
  SpriteSlotsDraw();
  EXPECT_EQ(WorldSpriteDrawnCount(), 2u);
  DrawRegisterRun(WORLD_SPRITE_TABLE_NEAR);
  EXPECT_TRUE(g_drawn.empty());
  DrawRegisterRun(WORLD_SPRITE_TABLE);
  // Sorted so that the check does not depend on the order in which a table runs its entries.
  std::sort(g_drawn.begin(), g_drawn.end());
  EXPECT_EQ(g_drawn, (std::vector<int>{1, 6}));

  // Both rooms use the near table. The flags of slots 1 and 6 still stand from above, so without
  // the resets the earlier draws would be counted again.
  for (uint16_t room : {0x100, 0x104}) {
    DrawRegisterReset();
    WorldSpriteCountersReset();
    g_drawn.clear();
    g_SystemWork->game.currentRoom = room;
    SpriteSlotsDraw();
    DrawRegisterRun(WORLD_SPRITE_TABLE);
    EXPECT_TRUE(g_drawn.empty()) << room;
    DrawRegisterRun(WORLD_SPRITE_TABLE_NEAR);
    EXPECT_EQ(g_drawn.size(), 2u) << room;
    EXPECT_EQ(WorldSpriteDrawnCount(), 2u);
  }
}

TEST_F(SpriteSlots, TheClearHidesEverySlotAndKeepsItsOwner) {
  for (uint32_t n = 0; n < WORLD_SPRITE_SLOTS; ++n) WorldSpriteSlotGet(n)->flags = 0xFF;
  WorldSpriteSlotsClear();
  SpriteSlotsDraw();
  EXPECT_EQ(WorldSpriteDrawnCount(), 0u);
  EXPECT_EQ(WorldSpriteSlotGet(5)->owner, &ids_[5]);
  EXPECT_EQ(WorldSpriteSlotGet(WORLD_SPRITE_SLOTS), nullptr);
}

}  // namespace

}  // namespace world_sprite_sprite_slots_test
