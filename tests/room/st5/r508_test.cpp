// Room 0x508: the unpowered line's cabins run 60 frames after entry and then stand (not counted while
// the system pause holds: the tasks start with attributes 0); a powered line never stops; riding
// unpowered only shows message 5; a powered ride restarts the cabins at (450 i + 150 or 400) mod 4500,
// arrives, takes the restart point once and ends the battle music's hold at station 1; the skip
// combination skips the entry scenes; the prompt answered or missed, the missed one ending in the game
// over; the scene callback's prompt, fast-forward and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st5/st5mid_fixture.h"
#include "room/st5/st5mid_files.h"

namespace room_st5_r508_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x508;

class R508 : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    ObjPoolInit(24);
    SceGamePortBind(&gameOver_);
    InRoom(kRoom);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    g_PadChannels[0].button = 0;
    SysFlagClear(25);
    St5MidTest::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x507) {
    ClearScene();
    ObjPoolInit(24);  // the last case's cabins gone
    scene_test::Recorded() = scene_test::Calls{};
    gameOver_.calls.clear();
    Build({ScriptArea(0), ScriptArea(1), ScriptArea(2), ScriptArea(3), ScriptArea(7), ScriptArea(8),
           PresenceArea(9), ScriptArea(15), ScriptArea(16), PresenceArea(22), ScriptArea(24), PresenceArea(25)});
    PlayerAway();
    StartFrom(kRoom, from, flags, room_test::R508File(), R508Init);
  }
  // Frames in which the fixture's player, who steps no motion, ends each motion it is given 40 frames
  // on, until a line is traced.
  void FramesUntilPlayed(const std::string& line, int frames = 400) {
    int played = 0;
    for (int i = 0; i < frames && !Traced(line); ++i) {
      RoomFrames(R508Frame, 1);
      if (++played >= 40) g_PlayerUnit->motion.status |= MOT_STATUS_AT_END, played = 0;
    }
  }
  static int ActiveCabins() {
    int n = 0;
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next)
      n += (o->flags & UNIT_ACTIVE) && dynamic_cast<ObjHangingCabin*>(o) ? 1 : 0;
    return n;
  }
  room_test::St5GamePort gameOver_;
};

// Unpowered: the cabins run exactly 60 frames, then stand; powered: they never stop.
TEST_F(R508, AnUnpoweredLinesCabinsRunSixtyFramesThenStand) {
  Start(Flag(7));
  EXPECT_EQ(Calls("ObjCreateHangingCabin"), 10);
  RoomFrames(R508Frame, 59);
  EXPECT_EQ(ActiveCabins(), 10);
  EXPECT_FALSE(Traced("Machinery off"));
  RoomFrames(R508Frame, 2);
  EXPECT_TRUE(Traced("Machinery off"));
  EXPECT_EQ(ActiveCabins(), 0);
  Start(Flag(7) | Flag(8));
  RoomFrames(R508Frame, 120);
  EXPECT_FALSE(Traced("Machinery off"));
  EXPECT_EQ(ActiveCabins(), 10);
}

// The stop task starts with attributes 0: under the system pause of a locked event it does not count.
TEST_F(R508, TheStopCountWaitsOutTheSystemPause) {
  Start(Flag(7));
  SceEventLock(0);
  RoomFrames(R508Frame, 90);
  EXPECT_FALSE(Traced("Machinery off"));
  SceEventUnlock(0);
  RoomFrames(R508Frame, 62);
  EXPECT_TRUE(Traced("Machinery off"));
}

// Riding while unpowered only shows message 5.
TEST_F(R508, RidingUnpoweredShowsMessageFive) {
  Start(Flag(7));
  PlayerTo(At(7));
  RoomFrames(R508Frame, 5);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{5});
  EXPECT_FALSE(Traced("ObjCabinBoard"));
}

// A powered ride from station 0: the cabins restart 150 frames on, cabin 1 boarded, the arrival at
// station 1 with the restart point; the second ride takes no second restart point.
TEST_F(R508, APoweredRideRestartsTheCabinsAndArrivesAtTheOtherStation) {
  Start(Flag(7) | Flag(8), 0x50a);
  RoomFrames(R508Frame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(10), 0u) << "from room 0x50a: no battle music";
  PlayerTo(At(7));
  FramesUntilPlayed("ObjCabinStop");
  ASSERT_TRUE(Traced("ObjCabinBoard"));
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(Traced("ObjCabinPlayMotion " + std::to_string(i) + " from " + std::to_string((450 * i + 150) % 4500))) << i;
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(10), 0u) << "arrived at station 1";
  EXPECT_EQ(Calls("GameSnapshotSave"), 1);
  EXPECT_FLOAT_EQ(player_->position.x, 24892.95f);
  PlayerAway();
  RoomFrames(R508Frame, 3);
  Trace().clear();
  PlayerTo(At(8));
  FramesUntilPlayed("ObjCabinStop");
  EXPECT_TRUE(Traced("ObjCabinPlayMotion 9 from 4450"));
  EXPECT_EQ(Calls("GameSnapshotSave"), 0);
  EXPECT_FLOAT_EQ(player_->rotation.y, -0.35f);
}

// A ride from station 0 ends at station 1, where the battle music watches: started there after an entry
// from room 0x50a (which starts none), not started a second time after another entry. One play when an
// enemy comes near.
TEST_F(R508, ArrivingAtStation1StartsTheBattleMusicOnce) {
  for (const uint16_t from : {0x50a, 0x507}) {
    SCOPED_TRACE(from);
    Start(Flag(7) | Flag(8), from);
    RoomFrames(R508Frame, 2);
    PlayerTo(At(7));
    FramesUntilPlayed("ObjCabinStop");
    ASSERT_EQ(RoomGetState(kRoom)->flags & Flag(10), 0u);
    PlayerAway();
    ASSERT_NE(Fighter(Vec4{0.0f, 0.0f, -30000.0f, 1.0f}, true), nullptr);
    RoomFrames(R508Frame, 5);
    EXPECT_EQ(Calls("BgmRoomPlay"), 1);
  }
}

// With the skip combination held the entry scenes, the placement and the prompt's draw are skipped.
TEST_F(R508, TheSkipCombinationSkipsTheEntryScenes) {
  g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
  Start(0);
  g_PadChannels[0].button = 0;
  RoomFrames(R508Frame, 5);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(7), 0u);
  EXPECT_EQ(Calls("EvtPlay"), 0);
  EXPECT_NE(player_->position.x, 4100.0f);
}

// The entry scenes: answered gives r508s01; missed gives r508s02 with system flag 25 cleared and the
// game over after it.
TEST_F(R508, TheAnsweredPromptContinuesAndTheMissedOneEndsTheGame) {
  FlagArraySet(0);
  Start(0);
  RoomFrames(R508Frame, 5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r508s01.evd"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r508s02.evd"));
  EXPECT_FLOAT_EQ(player_->position.x, 4100.0f);
  EXPECT_TRUE(gameOver_.calls.empty());
  FlagArrayClear(0);
  SysFlagSet(25);
  Start(0);
  RoomFrames(R508Frame, 5);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r508s00.evd")) << "flag 25 skips the scenes";
  SysFlagClear(25);
  Start(0);
  RoomFrames(R508Frame, 5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r508s02.evd"));
  EXPECT_FALSE(SysFlagTest(25));
  EXPECT_EQ(gameOver_.calls, std::vector<std::string>{"GameOverStart 0 0"});
  g_SystemWork->game.status1 |= STATUS1_GAME_OVER;
  Start(0);
  RoomFrames(R508Frame, 5);
  EXPECT_TRUE(gameOver_.calls.empty()) << "a game over already running is not started again";
  g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
}

// The first entry draws the prompt's variant: flag-array bit 5 is bit 7 of the draw.
TEST_F(R508, ThePromptVariantIsBit7OfTheDraw) {
  static uint32_t draw = 0;
  MathRandSourceSet([] { return draw; });
  for (const uint32_t d : {0x80u, 0x7Fu, 0xFFu, 0x00u}) {
    SCOPED_TRACE(d);
    draw = d;
    const bool bit7 = (d & 0x80) != 0;
    FlagArraySet(0);  // answered: no game over
    if (bit7) FlagArrayClear(5);
    else FlagArraySet(5);
    Start(0);
    RoomFrames(R508Frame, 3);
    EXPECT_EQ(FlagArrayTest(5) != 0, bit7);
  }
  MathRandSourceSet(nullptr);
}

// The scene callback: cuts 3 and 4 offer the prompt (variant 3 or 4 by flag-array bit 5) until it is
// answered; a fast-forward without the skip re-enabled marks bit 8, which fast-forwards the next play.
TEST_F(R508, TheSceneCallbackOffersThePromptAndRecordsAFastForward) {
  Start(Flag(7));
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r608s00_func"));
  EvtSceneFunc other = nullptr;
  EXPECT_TRUE(EvtFindFunc(&other, "evt_r608s01_func"));
  EventInstance e{};
  e.phase = EVT_PHASE_START;
  scene(&e, 0);
  for (uint32_t variant : {0u, 1u}) {
    if (variant) FlagArraySet(5);
    ActionPromptReset(g_ActionPrompts);
    e.phase = EVT_PHASE_FRAME, e.cut = 4;
    scene(&e, 0);
    ASSERT_EQ(g_ActionPrompts.count, 1) << variant;
    EXPECT_EQ(g_ActionPrompts.entries[0].kind, variant ? 3 : 4);
  }
  e.phase = EVT_PHASE_SKIPPED;
  scene(&e, 0);
  EXPECT_TRUE(FlagArrayTest(8));
  FlagArraySet(0);
  e.phase = EVT_PHASE_FRAME;
  ActionPromptReset(g_ActionPrompts);
  scene(&e, 0);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "answered";
  FlagArrayClear(8);
  e.phase = EVT_PHASE_SKIPPED;
  scene(&e, 0);
  EXPECT_FALSE(FlagArrayTest(8)) << "the skip was enabled again";
}

}  // namespace

namespace {

// Without its cabin blocks the line makes no cabin (one fault line) and a ride still ends; without the
// traversal block or the player package's slot the traversal row keeps its entries (a fault line each).
TEST_F(R508, WithoutItsBlocksTheLineSkipsItsStepsWithAFault) {
  ClearScene();
  ObjPoolInit(24);
  Build({ScriptArea(7), ScriptArea(8), PresenceArea(9)});
  PlayerAway();
  StartFrom(kRoom, 0x507, Flag(7) | Flag(8), room_test::R508File({31, 50}), R508Init);
  EXPECT_TRUE(Traced("RoomFault cabin blocks 31 and 32"));
  EXPECT_TRUE(Traced("RoomFault motion block 50"));
  EXPECT_TRUE(Traced("RoomFault player package slot 145")) << "the fixture loads no player package";
  EXPECT_EQ(Calls("ObjCreateHangingCabin"), 0);
  PlayerTo(At(7));
  FramesUntilPlayed("RoomFlagSet 0");
  EXPECT_TRUE(Traced("RoomFlagSet 0")) << "the ride ends without cabins";
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st5_r508_test
