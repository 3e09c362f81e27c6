// Room 0x40e: the exit refused with message 2 below five of item 12 unless the skip combination was held
// in the room (and refused at once on a no); the ending's call trace with the bonus notice only on the
// first completion and the save screen and reset either way; the final enemy's introduction skipped
// still copying entry 222 over 221 and watching the fight; with room flag 2 the set-up leaves the lift
// off and area 5 shut; the lift ridden down and back with its chain scrolling only while it moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "prog/effect/fade/fade.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "room/st3/st3_fixture.h"

namespace room_st4_r40e_test {

namespace {

using room_test::Flag;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x40e;

// The chapter-end save screen and the bonus notice counted, not run (the side modes' tests run them).
struct SaveScreens : SceScreenLeast {
  void CardScreenStartEx() override { ++started; }
  int started = 0;
};
struct Notices : SceGameLeast {
  void BonusNotice(int message) override { shown.push_back(message); }
  std::vector<int> shown;
};

class R40e : public room_test::St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    options_ = *g_OptionWork;
    SceScreenPortBind(&saves_);
    SceGamePortBind(&notices_);
  }
  void TearDown() override {
    *g_OptionWork = options_;
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
    g_PadWork.TRG = 0;
    g_ItemInventory = ItemInventory{};
    FadeReset();
    St3Test::TearDown();
  }
  void Start(uint32_t flags = 0) {
    InRoom(kRoom);
    ClearScene();
    g_SystemWork->room.gameFlags = 0;  // as a room's load leaves them (an ending before holds them all)
    g_SystemWork->stopFlags = 0;
    SysFlagClear(ROOM_SYS_FLAG_SCENE);
    scene_test::Recorded() = scene_test::Calls{};
    Build({ScriptArea(1, false), ScriptArea(2, false), ScriptArea(3, false), ScriptArea(4), ScriptArea(5, false)});
    SetObjectsAt({9, 10});
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R40eInit);
  }
  void Touch(int area) {
    PlayerTo(At(area));
    RoomFrames(R40eFrame, 1);
    PlayerAway();
    RoomFrames(R40eFrame, 1);
  }
  // Frames with the fades run, as the loop runs them.
  static void Run(int n) {
    for (int i = 0; i < n; ++i) {
      RoomFrames(R40eFrame, 1);
      FadeUpdate(0);
      FadeUpdate(1);
    }
  }
  bool FlagIs(uint32_t n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
  OptionWork options_{};
  SaveScreens saves_;
  Notices notices_;
};

// The exit asks first; a no leaves at once. Then five of item 12 are needed, unless the skip
// combination raised global flag 1 in this room; the refusal shows message 2 and keeps the exit armed.
TEST_F(R40e, TheExitNeedsFiveOfItem12UnlessTheSkipWasHeld) {
  struct Case {
    int items;
    bool skipHeld;
    uint8_t answer;
    bool taken;
  };
  const Case cases[] = {{5, false, 2, false}, {4, false, 1, false}, {5, false, 1, true}, {0, true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " " << c.skipHeld << " " << int{c.answer});
    Start(Flag(3));
    ItemInventoryClear();
    for (int i = 0; i < c.items; ++i) ASSERT_TRUE(ItemAdd(uint16_t{12}, 1u));
    ASSERT_EQ(ItemCount(12), static_cast<uint32_t>(c.items));
    if (c.skipHeld) {  // the combination held for a frame in the room
      g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
      RoomFrames(R40eFrame, 1);
      g_PadChannels[0].button = 0;
      EXPECT_TRUE(FlagArrayTest(1));
    }
    scene_test::Recorded().answer = c.answer;
    Touch(3);
    RoomFrames(R40eFrame, 3);
    EXPECT_EQ(FlagIs(0), c.taken);
    EXPECT_EQ(Traced("EvtPlay event/evd/r40es00.evd"), c.taken);
    EXPECT_EQ(Traced("SceMessage 2"), !c.taken && c.answer == 1);
    EXPECT_EQ(Calls("SndSeRequest 6 2"), c.answer == 1 ? 1 : 0);
    if (!c.taken) {
      EXPECT_EQ(SceEventLockDepth(), 0);
    }
    EXPECT_TRUE(UnitIsLive(g_PlayerUnit)) << "entry 221 empty: no enemy of id 0 (the player) removed";
  }
}

// The ending: the movie on the game display, the bonus notice only while bit 0x20000 is clear (then
// set), black, the chapter-end save screen and the reset request, in that order.
TEST_F(R40e, TheEndingShowsTheNoticeOnceThenSavesAndResets) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    if (first) g_OptionWork->optionBits &= ~0x20000u;
    else g_OptionWork->optionBits |= 0x20000u;
    Start(Flag(3));
    RoomGlobalOn(1);
    Touch(3);
    for (int i = 0; i < 300 && !(g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST); ++i) Run(1);
    ASSERT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST);
    const std::vector<std::string> order = {"EvtPlay event/evd/r40es00.evd", "SysSetDisplayMode 512 448",
                                            "MovieStart movie/ysaend_m.sfd", "SysSetDisplayMode 640 448",
                                            "CardScreenStartEx", "SysFlagSet 5"};
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(Position(order[i - 1]), Position(order[i])) << order[i];
    EXPECT_EQ(Traced("BonusNotice 3"), first);
    EXPECT_EQ(notices_.shown, std::vector<int>{3});
    EXPECT_EQ(saves_.started, first ? 1 : 2);
    EXPECT_TRUE(g_OptionWork->optionBits & 0x20000u);
    EXPECT_EQ(g_SystemWork->stopFlags, ~uint32_t{0x10000u | 0x2000u | 0x800u});
    EXPECT_EQ(g_SystemWork->room.gameFlags, ~uint32_t{0x800000u | 0x40u});
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  }
}

// The final enemy's introduction, played or skipped, ends with entry 222's record over entry 221's
// (marked for this room) and the fight watched: once the enemy is gone the lift takes the player up and
// room flag 2 is set.
TEST_F(R40e, TheFinalEnemysIntroductionCopiesEntry222PlayedOrSkipped) {
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    Start(Flag(3));
    SetEntry(221);
    uint8_t* after = SetEntry(222, 0x11);
    after[EM_SET_ENTRY_HP] = 77;
    Touch(4);
    RoomFrames(R40eFrame, 3);
    EXPECT_TRUE(FlagIs(1));
    if (skipped) EvtSkip();
    RoomFrames(R40eFrame, 40);
    EXPECT_TRUE(Traced("EnemySetCopy 222 221"));
    const uint8_t* boss = g_SystemWork->game.enemySet[221];
    EXPECT_EQ(boss[EM_SET_ENTRY_ID], 0x11);
    EXPECT_EQ(boss[EM_SET_ENTRY_HP], 77);
    EXPECT_TRUE(boss[EM_SET_ENTRY_STATE] & 1);
    EXPECT_FALSE(StatFlagTest(70));
    ReleaseCharacters();
    RoomFrames(R40eFrame, 100);
    EXPECT_TRUE(FlagIs(2)) << "the lift up after the fight";
    RoomFrames(R40eFrame, 300);
    EXPECT_EQ(AreaIsEnabled(5), 0);
  }
}

// Entered after the lift's last ride: area 5 stays shut, the lift is not switched on; before it, it is.
// Without set object 9 the lift's set-up names it and does nothing.
TEST_F(R40e, RoomFlag2LeavesTheLiftOffAndArea5Shut) {
  Start(Flag(2) | Flag(3));
  EXPECT_EQ(AreaIsEnabled(5), 0);
  Start(Flag(3));
  EXPECT_EQ(AreaIsEnabled(5), 1);
  EXPECT_FALSE(Faulted());
  SetObjectsAt({10});
  St3Test::Start(kRoom, Flag(3), room_test::BlocksFile(4, {}), R40eInit);
  EXPECT_TRUE(Traced("RoomFault no set object 9"));
}

// A ride from area 1: the lift moves with the player aboard, the chain scrolls meanwhile and stops
// after; the play lock is given back.
TEST_F(R40e, ALiftRideCarriesThePlayerAndScrollsTheChain) {
  Start(Flag(3));
  ModelObject* lift = SetObjGet(9);
  ASSERT_NE(lift, nullptr);
  Touch(1);
  RoomFrames(R40eFrame, 5);
  ASSERT_NE(SetObjGet(10)->dataList, nullptr);
  EXPECT_NE(SetObjGet(10)->dataList->uvScroll[2], 0.0f);
  const float y0 = lift->position.y;
  RoomFrames(R40eFrame, 60);
  EXPECT_GT(lift->position.y, y0) << "on its way";
  RoomFrames(R40eFrame, 200);
  EXPECT_FLOAT_EQ(lift->position.y, 11656.0f);
  EXPECT_EQ(SetObjGet(10)->dataList->uvScroll[2], 0.0f);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("CamSetById 4"));
}

}  // namespace

}  // namespace room_st4_r40e_test
