// Room 0x306: the lock of item 132 (only with game flag 64, the item kept, every choice answered), the
// lock of item 146 (used up), the item screen from either prompt, the guards placed back from room
// 0x30b, and the later entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r306_test {

namespace {

using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x306;

class R306 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    ASSERT_TRUE(ItemInventoryInit());
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Reset();
  }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    GameProgressFlagClear(51);
    St3Test::TearDown();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    Trace().clear();
    ScreenClosed();
    // Game flag 64 is a frame flag of the areas: set while the player stands in flag area 20.
    scene_test::AreaDef works = PresenceArea(20);
    works.kind = AREA_KIND_FLAG;
    works.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                  {AREA_FLAG_NUMBER, scene_test::U16(64)}};
    Build({ScriptArea(4, false), ScriptArea(5), PresenceArea(6), works});
    PlayerAway();
  }
  void Start(uint16_t from = 0x305) { StartFrom(kRoom, from, 0, {}, R306Init); }
  // The item screen's visit over: its request and the event lock it took gone.
  static void ScreenClosed() {
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
  }
  static void Choose(uint16_t item) {
    ScreenClosed();
    g_ItemInventory.used = static_cast<int16_t>(item);
    RoomFrames(R306Frame, 3);
  }
};

// Item 132 before game flag 64: message 2, the item kept, the lock shut; chosen again after flag 64:
// lock 18 open, area 6 off, area 4 detached; a later choice is answered again.
TEST_F(R306, Item132WorksOnlyWithFlag64AndTheWatcherAnswersEveryChoice) {
  ItemInventoryClear();
  ASSERT_TRUE(ItemAdd(uint16_t{132}, 1u));
  Start();
  PlayerTo(At(4));
  RoomFrames(R306Frame, 3);
  EXPECT_TRUE(Traced("SsRequest")) << "the player carries item 132";
  PlayerAway();
  Choose(132);
  EXPECT_EQ(Calls("Item 132 does not work yet"), 1);
  EXPECT_EQ(ItemCount(132), 1);
  EXPECT_FALSE(RoomDoorUnlockIs(18));
  PlayerTo(At(20));
  Choose(132);
  EXPECT_TRUE(Traced("DoorUnlockSet 18"));
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_EQ(ItemCount(132), 1) << "kept";
  Trace().clear();
  Choose(132);
  EXPECT_EQ(Calls("SndSeRequest 6 4"), 1) << "answered again";
}

// Area 5 opens the item screen for a player with item 132 alone, whose choice the item-132 watcher
// answers; item 146 opens lock 23 and is used up; without a fitting item only the message shows.
TEST_F(R306, TheSecondPromptOpensTheScreenForEitherItemAndItem146IsUsedUp) {
  ItemInventoryClear();
  ASSERT_TRUE(ItemAdd(uint16_t{132}, 1u));
  Start();
  PlayerTo(At(5));
  RoomFrames(R306Frame, 3);
  EXPECT_TRUE(Traced("SsRequest"));
  Choose(132);
  EXPECT_EQ(Calls("Item 132 does not work yet"), 1);

  Reset();
  ItemInventoryClear();
  ASSERT_TRUE(ItemAdd(uint16_t{146}, 1u));
  Start();
  Choose(146);
  EXPECT_TRUE(Traced("DoorUnlockSet 23"));
  EXPECT_EQ(ItemCount(146), 0);

  Reset();
  ItemInventoryClear();
  RoomDoorUnlockOff(23);
  Start();
  PlayerTo(At(5));
  RoomFrames(R306Frame, 3);
  EXPECT_TRUE(Traced("SndSeRequest 6 5"));
  EXPECT_FALSE(Traced("SsRequest"));
}

// With progress flag 51, entries 48 and 49 take the places of entries 46 and 47 back from room 0x30b
// only; the battle music then watches, else the room music plays.
TEST_F(R306, TheGuardsStandWhere46And47DoOnlyFrom0x30b) {
  GameProgressFlagSet(51);
  for (uint16_t from : {0x30b, 0x305}) {
    SCOPED_TRACE(from);
    Reset();
    SetEntry(48), SetEntry(49);
    PlacementAt(46, 300, 0, -400, 4096);
    PlacementAt(47, -700, 0, 900, 0);
    Start(from);
    const EnemyBase* a = EmFindBySetNo(48);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position.x == 3000.0f, from == 0x30b);
    if (from == 0x30b) {
      EXPECT_NEAR(a->rotation.y, Yaw(4096), 1e-5f);
    }
    EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  }
  GameProgressFlagClear(51);
  Reset();
  Start();
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  EXPECT_EQ(EmFindBySetNo(48), nullptr);
}

}  // namespace

}  // namespace room_st3_r306_test
