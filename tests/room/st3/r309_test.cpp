// Room 0x309: entry 52's arrival (played through or skipped before its bind), its carry of item 131, the
// watch on item 131 that switches three rooms' sound sets, the two doors and the later entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r309_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x309;
constexpr uint32_t kLatchDoor = Flag(0), kArrived = Flag(1), kSwingDoor = Flag(3), kSoundSets = Flag(4);

class R309 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    Reset();
  }
  void TearDown() override {
    GameProgressFlagClear(77);
    for (auto& r : g_SystemWork->game.droppedItems) std::fill(std::begin(r), std::end(r), uint8_t{0});
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    for (uint32_t& w : g_SystemWork->game.shopFlags) w = 0;
    St3Test::TearDown();
  }
  void Reset() {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    Build({ScriptArea(2), ScriptArea(3), ScriptArea(4)}, {PresenceArea(129), PresenceArea(133)});
    PlayerAway();
  }
  void Start(uint32_t flags, const std::vector<scene_test::SetRecord>& objects = {{200}, {201}, {48}}) {
    SetObjects(objects);
    St3Test::Start(kRoom, flags, {}, R309Init);
  }
  // Entry 52's unit, active, and entry 102's placement to follow the arrival.
  EnemyBase* Enemy() {
    EnemyBase* e = Placed(52, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    SetEntry(102);
    PlacementAt(102, 250, 0, -75, 0);
    return e;
  }
  static int16_t EntryX(int n) {
    return static_cast<int16_t>(DwrLoadLE16(g_SystemWork->game.enemySet[n] + EM_SET_ENTRY_POSITION));
  }
};

// Area 3's arrival: cameras 1, 2 and 3, its effect and music, entry 52 bound and carrying from then on,
// entry 102's placement over entry 52's with bit 0 set at the end; the carry ends with the unit's
// activity and clears bit 0.
TEST_F(R309, TheArrivalBindsEntry52WhichCarriesWhileActive) {
  EnemyBase* enemy = Enemy();
  ASSERT_NE(enemy, nullptr);
  Start(0);
  EXPECT_TRUE(Traced("ReadModuleGet"));
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R309Frame, "CamSetById 2", 3));
  EXPECT_TRUE(Traced("EffSpawn 1 0"));
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  RoomFrames(R309Frame, 40);
  EXPECT_EQ(enemy->placeFlags & 0x1u, 0u) << "bound at frame 45";
  ASSERT_TRUE(FramesUntil(R309Frame, "CamSetById 3", 10));
  RoomFrames(R309Frame, 3);
  EXPECT_NE(enemy->placeFlags & 0x1u, 0u);
  EXPECT_EQ(enemy->flags & UNIT_PAUSE_RUNNER, 0u);
  EXPECT_NE(RoomGetState(kRoom)->flags & kArrived, 0u);
  EXPECT_EQ(EntryX(52), 250);
  EXPECT_EQ(g_SystemWork->game.enemySet[52][EM_SET_ENTRY_STATE] & 1u, 1u);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("RoomFault carried model core slots 7 and 8")) << "the carry took its model";
  Deactivate(enemy);
  RoomFrames(R309Frame, 2);
  EXPECT_EQ(g_SystemWork->game.enemySet[52][EM_SET_ENTRY_STATE] & 1u, 0u);
}

// A skip before the bind binds entry 52 then, starts its carry and ends the arrival as played through.
TEST_F(R309, ASkipBeforeTheBindBindsAndCarries) {
  EnemyBase* enemy = Enemy();
  Start(0);
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R309Frame, "CamSetById 2", 3));
  RoomFrames(R309Frame, 5);
  EvtSkip();
  RoomFrames(R309Frame, 3);
  EXPECT_NE(enemy->placeFlags & 0x1u, 0u);
  EXPECT_EQ(EntryX(52), 250);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(Calls("RoomFault carried model"), 1) << "one carry";
  EXPECT_FALSE(Traced("CamSetById 3"));
}

// Flag 77 waits for shop flag 25 and for item 131 lying in no room's drop record; then flag 4 and sound
// set 1 for rooms 0x30e, 0x30b and 0x30c, once. A later entry with flag 4 watches no more.
TEST_F(R309, Item131TakenSwitchesThreeSoundSetsOnce) {
  Start(0);
  RoomFrames(R309Frame, 3);
  EXPECT_FALSE(GameProgressFlagTest(77)) << "shop flag 25 clear";
  ShopFlagSet(25);
  uint8_t* dropped = g_SystemWork->game.droppedItems[3];  // its room at byte 4, its item at byte 6
  DwrStoreLE16(dropped + 4, 0x30b);
  DwrStoreLE16(dropped + 6, 131);
  RoomFrames(R309Frame, 3);
  EXPECT_FALSE(GameProgressFlagTest(77)) << "item 131 lies in room 0x30b";
  DwrStoreLE16(dropped + 4, 0);
  RoomFrames(R309Frame, 3);
  EXPECT_TRUE(GameProgressFlagTest(77));
  EXPECT_NE(RoomGetState(kRoom)->flags & kSoundSets, 0u);
  EXPECT_EQ(Calls("BgmSetRoomSoundSet"), 3);

  Reset();
  Start(kSoundSets);
  RoomFrames(R309Frame, 3);
  EXPECT_EQ(Calls("BgmSetRoomSoundSet"), 0);
}

// Area 2's door: the latch's root part turns half a turn about x (sound 0), then the leaf swings (sound
// 1), flag 0; without the latch the leaf still swings. Area 4's door swings with sound 24, flag 3.
TEST_F(R309, TheDoorsWithAndWithoutTheLatch) {
  for (bool latch : {true, false}) {
    SCOPED_TRACE(latch);
    Reset();
    Start(0, latch ? std::vector<scene_test::SetRecord>{{200}, {201}, {48}}
                   : std::vector<scene_test::SetRecord>{{200}, {48}});
    AreaTrigger(2);
    RoomFrames(R309Frame, 200);
    if (latch) {
      EXPECT_NEAR(SetObjGet(201)->parts->rotation.x, -3.1415927f, 1e-4f);
    }
    using Sounds = std::vector<std::pair<int, int>>;
    EXPECT_EQ(scene_test::Recorded().sounds, latch ? (Sounds{{6, 0}, {6, 1}}) : (Sounds{{6, 1}}));
    EXPECT_NE(RoomGetState(kRoom)->flags & kLatchDoor, 0u);
  }
  AreaTrigger(4);
  RoomFrames(R309Frame, 40);
  EXPECT_EQ(scene_test::Recorded().sounds.back(), (std::pair<int, int>{6, 24}));
  EXPECT_NE(RoomGetState(kRoom)->flags & kSwingDoor, 0u);
}

// A later entry after the arrival: no arrival armed; entry 52's bit 0 cleared when it was killed.
TEST_F(R309, ALaterEntryClearsAKilledEntrysBit) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed);
    Reset();
    g_SystemWork->game.enemySetList = 6;
    SetEntry(52)[EM_SET_ENTRY_STATE] |= 1u;
    if (killed) EmSetKillBitSet(52, 6);
    Start(kArrived);
    EXPECT_EQ(g_SystemWork->game.enemySet[52][EM_SET_ENTRY_STATE] & 1u, killed ? 0u : 1u);
    EXPECT_FALSE(Traced("ReadModuleGet"));
    PlayerTo(At(3));
    RoomFrames(R309Frame, 3);
    EXPECT_FALSE(Traced("CamSetById 1"));
  }
}

}  // namespace

}  // namespace room_st3_r309_test
