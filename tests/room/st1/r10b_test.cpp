// Room 0x10b on recording fakes: the set-up's guards, creatures and escort (area 4 only before
// r10bs00), the fight started once by global flag 66 (held by a flag area), r10bs20's callback (fast-forwarded to cut 9 once skipped, the prompt of value 41
// at cut 9 frame 100, its count the result) and the alert events released for a scene.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/event/evt_player.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r10b_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// The tests start the room, move the player into area 4 or 5 and look in the trace for the spawns
// and scenes that follow. The r10bs20 test instead calls the scene function directly with
// hand-made event states. Start clears the trace, so a line that is absent after a second start
// really belongs to that visit. Global flags carry the fight and the skip, which is why they are
// cleared around each test.
constexpr uint16_t kRoom = 0x10b;

class R10b : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ObjPoolInit(24);
    SetObjectsAt({88});
    // Area 5 holds global flag 66 (the fight's trigger) while the player stands in it.
    scene_test::AreaDef trigger = PresenceArea(5);
    trigger.kind = AREA_KIND_FLAG;
    trigger.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                    {AREA_FLAG_NUMBER, scene_test::U16(66)}};
    Build({ScriptArea(4), trigger});
    PlayerAway();
    // Flag 1 would hold back the fight, 6 would mark r10bs20 as skipped and 66 would start the
    // fight at once, so none may be left set from before.
    for (uint32_t n : {1u, 6u, 66u}) FlagArrayClear(n);
  }
  void TearDown() override {
    for (uint32_t n : {0u, 1u, 2u, 6u, 64u, 65u, 66u}) FlagArrayClear(n);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R10bFile()) {
    Trace().clear();
    St2Test::Start(kRoom, flags, file, R10bInit);
  }
};

TEST_F(R10b, TheSetUpPlacesGuardsCreaturesAndEscortAndArmsArea4BeforeItsScene) {
  Start(0);
  EXPECT_EQ(Calls("EmSpawnFromEntry 0x27"), 5);
  EXPECT_EQ(Calls("ObjCreateRoamer"), 4);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 162"));
  EXPECT_TRUE(Traced("EffModelRegisterUnit"));
  EXPECT_FALSE(Faulted());
  PlayerTo(At(4));
  RoomFrames(R10bFrame, 8);
  // Room flag 0 is the record of this scene; the second start below passes it in and area 4 then
  // plays nothing.
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(Traced("AlertEventReleaseAll"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r10bs00.evd"));
  EXPECT_TRUE(Traced("EmSpawnSetEntry 163"));

  // With block 30 left out the creatures' blocks are reported as a fault, yet the set-up carries
  // on and still makes its five characters of type 0x27.
  Start(Flag(0), room_test::R10bFile({30}));
  EXPECT_TRUE(Traced("RoomFault creature blocks 30 and 31"));
  EXPECT_EQ(Calls("EmSpawnFromEntry 0x27"), 5);
  PlayerTo(At(4));
  RoomFrames(R10bFrame, 8);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r10bs00.evd"));
}

TEST_F(R10b, TheFightStartsOnceOnFlag66) {
  SetEntry(161);
  Start(0);
  RoomFrames(R10bFrame, 3);
  // The player is still outside area 5, so flag 66 is clear and three frames pass without a fight.
  EXPECT_FALSE(Traced("EmSpawnSetEntry 161"));
  PlayerTo(At(5));
  RoomFrames(R10bFrame, 5);
  ASSERT_TRUE(Traced("EmSpawnSetEntry 161"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r10bs10.evd"));
  EXPECT_TRUE(Traced("GameRankFloor"));
  EXPECT_EQ(Count("EmSpawnSetEntry 161"), 1) << "global flag 1 holds the fight to one start";
  RoomFrames(R10bFrame, 30);
  EXPECT_FALSE(Traced("BgmStopEvent")) << "no boss went down";
}

TEST_F(R10b, R10bs20IsFastForwardedOnceSkippedAndPromptsAtCut9) {
  Start(0);
  EvtSceneFunc scene = nullptr;
  // The function is looked up by name, so Start must come first for the set-up to have registered
  // it.
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r10bs20_func"));
  // The unskipped pass comes first because flag 6, once set, stays set through the second pass and
  // beyond.
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    if (skipped) FlagArraySet(6);
    EventInstance e;
    e.phase = EVT_PHASE_START;
    e.cut = 9;
    Trace().clear();
    scene(&e, 0);
    EXPECT_EQ(Traced("EvtFastForward 9"), skipped);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_FF_TO_CUT) != 0, skipped);
  }
  EventInstance e;
  e.phase = EVT_PHASE_FRAME;
  e.cut = 9;
  // The same event goes from frame 99 to 100, the two sides of the moment the prompt opens.
  for (int frame : {99, 100}) {
    e.frame = frame;
    scene(&e, 0);
    EXPECT_EQ(e.promptActive != 0, frame == 100);
  }
  EXPECT_EQ(e.promptLabel, 41);
  // The loop above left flag 6 set. It is cleared here so that finding it set afterwards proves
  // the skipped phase did it.
  FlagArrayClear(6);
  e.phase = EVT_PHASE_SKIPPED;
  scene(&e, 0);
  EXPECT_NE(FlagArrayTest(6), 0u);
}

}  // namespace

}  // namespace room_st1_r10b_test
