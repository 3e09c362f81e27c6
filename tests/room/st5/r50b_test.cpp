// Room 0x50b: the carrier bound only inside the cut-in (flag 0), taking the item kills the glow and
// records flag 1; a return after the item: no cut-in, sound set 1 at once, area 0 runs its own handler,
// area 26 binds entries 162 and 164; a return after the cut-in before the item: area 26 brings in 161,
// 163, 165, 166; progress flag 194 from shop flag 149 once the item is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/model/model_data.h"
#include "room/st5/st5mid_fixture.h"
#include "room/st5/st5mid_files.h"

namespace room_st5_r50b_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint16_t kRoom = 0x50b;
constexpr int kItemFlag = 5;  // item area 128's taken flag

class R50b : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(194);
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    St5MidTest::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    scene_test::AreaDef item = ItemArea(128);
    item.kind = AREA_KIND_ITEM;
    item.trigger = 0;
    item.data = {{AREA_ITEM_FLAG, scene_test::U16(kItemFlag)}};
    Build({ScriptArea(0), ScriptArea(25), ScriptArea(26)}, {item});
    PlayerAway();
    for (int n = 0; n < 170; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    EntryRange(160, 168);
    St3Test::Start(kRoom, flags, room_test::R50bFile(absent), R50bInit);
  }
};

// The cut-in binds the carrier (flag 0), plays on camera 12 and arms areas 26 and 0 at its end.
TEST_F(R50b, TheCutInBindsTheCarrierAndArmsTheLaterAreas) {
  Start(0);
  EXPECT_FALSE(Created(160)) << "bound only inside the cut-in";
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 20);
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(0) | Flag(2)), Flag(0) | Flag(2));
  EXPECT_TRUE(Created(160));
  EXPECT_TRUE(Created(167) && Created(168));
  EXPECT_TRUE(Traced("CamSetById 12"));
  EXPECT_FALSE(FlagArrayTest(2)) << "the cut-in's flag cleared at its end";
  PlayerTo(At(26));
  RoomFrames(R50bFrame, 8);
  EXPECT_EQ(CreatedOf({161, 162, 163, 164, 165, 166}), (std::vector<int>{161, 163, 165, 166}));
}

// The carrier's last data node: the carried item model appended in the cut-in.
ModelData* CarriedItem() {
  EnemyBase* carrier = EmFindBySetNo(160);
  ModelData* last = carrier ? carrier->dataList : nullptr;
  while (last && last->nextNode) last = last->nextNode;
  return last;
}

// Taking item area 128 records flag 1, hides the carried model and ends the glow's group; the next
// time enemies are near the music selects sound set 1 before it plays, once.
TEST_F(R50b, TakingTheItemHidesItKillsTheGlowAndSelectsSoundSet1) {
  LoadCommonModel();
  Start(0);
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 20);
  PlayerAway();
  RoomFrames(R50bFrame, 2);
  ModelData* item = CarriedItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->flags & MODEL_DATA_FLAG8, 0u);
  EXPECT_FALSE(Faulted());
  EXPECT_EQ(std::count(scene_test::Recorded().effects.begin(), scene_test::Recorded().effects.end(),
                       std::make_pair(0, 45)),
            1)
      << "the glow on the carried model";
  auto& killed = scene_test::Recorded().killedGroups;
  EXPECT_EQ(std::count(killed.begin(), killed.end(), 7u), 0);
  EXPECT_FALSE(Traced("BgmSetRoomSoundSet"));
  AreaItemMarkTaken(kItemFlag, 0);
  RoomFrames(R50bFrame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EXPECT_EQ(item->flags & MODEL_DATA_FLAG8, 0u) << "the carried model hidden";
  EXPECT_EQ(std::count(killed.begin(), killed.end(), 7u), 1) << "the glow's own group";
  EXPECT_FALSE(Traced("BgmSetRoomSoundSet")) << "not before enemies are near";
  for (int round = 0; round < 2; ++round) {
    FlagArraySet(2);
    RoomFrames(R50bFrame, 2);
    FlagArrayClear(2);
    RoomFrames(R50bFrame, 2);
  }
  EXPECT_EQ(Calls("BgmSetRoomSoundSet"), 1);
  const int set = Position("BgmSetRoomSoundSet");
  ASSERT_GE(set, 0);
  EXPECT_EQ(room_test::Trace().at(static_cast<size_t>(set) + 1), "BgmRoomPlay") << "selected as the music starts";
}

// Missing blocks each skip their step with one line; the cut-in still ends with the later areas armed.
TEST_F(R50b, MissingBlocksAreNamedAndTheCutInStillEnds) {
  struct Case {
    std::vector<int> absent;
    std::string fault;
  };
  for (const Case& c : {Case{{27}, "RoomFault hanging prop blocks 27 and 28"},
                        Case{{31}, "RoomFault motion block 31"},
                        Case{{33}, "RoomFault item model blocks 32 and 33"}}) {
    SCOPED_TRACE(c.fault);
    LoadCommonModel();
    Start(0, c.absent);
    PlayerTo(At(25));
    RoomFrames(R50bFrame, 20);
    EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{c.fault});
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
    EXPECT_FALSE(FlagArrayTest(2));
    EXPECT_TRUE(Created(168));
  }
}

// Entered again after the item was taken: no cut-in, sound set 1 at once, area 26 binds 162 and 164,
// area 0 runs its own handler; shop flag 149 then gives progress flag 194.
TEST_F(R50b, AReturnAfterTheItemRebuildsTheLaterRoom) {
  Start(Flag(0) | Flag(1) | Flag(2));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 4);
  EXPECT_FALSE(Created(160));
  PlayerTo(At(26));
  RoomFrames(R50bFrame, 6);
  EXPECT_EQ(CreatedOf({161, 162, 163, 164, 165, 166}), (std::vector<int>{162, 164}));
  PlayerTo(At(0));
  RoomFrames(R50bFrame, 4);
  EXPECT_TRUE(Traced("AreaTrigger"));
  EXPECT_EQ(GameProgressFlagTest(194), 0u);
  ShopFlagSet(149);
  RoomFrames(R50bFrame, 1);
  EXPECT_NE(GameProgressFlagTest(194), 0u);
  for (uint32_t& w : g_SystemWork->game.shopFlags) w = 0;
}

// Entered again after the cut-in but before the item: the carrier is not bound again, the door area
// shows message 0; the item taken in this visit is still recorded (the door's and the music's flag 1).
TEST_F(R50b, AReturnBeforeTheItemBindsNoCarrier) {
  scene_test::Recorded() = scene_test::Calls{};
  Start(Flag(0) | Flag(2));
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 4);
  EXPECT_FALSE(Created(160));
  PlayerTo(At(0));
  RoomFrames(R50bFrame, 4);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});
  EXPECT_FALSE(Traced("AreaTrigger"));
  PlayerAway();
  AreaItemMarkTaken(kItemFlag, 0);
  RoomFrames(R50bFrame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u) << "taken on a later visit";
  EXPECT_FALSE(Faulted());
  FlagArraySet(2);
  RoomFrames(R50bFrame, 2);
  EXPECT_EQ(Calls("BgmSetRoomSoundSet"), 1);
}

}  // namespace

}  // namespace room_st5_r50b_test
