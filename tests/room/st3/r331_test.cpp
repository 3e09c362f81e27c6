// Room 0x331: the first visit's scene on area 3 (flag 0, the partner released, the jump to 0x332), the
// second scene at once after progress flag 54 (the music words unmuted, the jump to 0x333) and the
// countdown restarted from its time at the scene's start less the scene's whole length; without flag 54
// the music words muted and no second scene.
#include <gtest/gtest.h>

#include <string>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/stage/stage.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3k_files.h"

namespace room_st3_r331_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x331;
constexpr char kSceneA[] = "EvtPlay event/evd/r331s00.evd", kSceneB[] = "EvtPlay event/evd/r331s10.evd";

class R331 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(54);
    for (uint32_t n : {96u, 101u}) StatFlagClear(n);
    St3CountdownStop();
    St3Test::TearDown();
  }
  void Start(uint32_t flags, bool returning) {
    ClearScene();
    if (returning) GameProgressFlagSet(54);
    Build({ScriptArea(3)});
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::St3kFile(), R331Init);
  }
};

// The first visit: area 3 plays the scene once, frees the partner and jumps on to 0x332; the music words
// are muted and the second scene does not start.
TEST_F(R331, TheFirstVisitsSceneSendsThePlayerOnTo332) {
  StatFlagSet(101);
  Start(0, false);
  EXPECT_TRUE(Traced("SndSoundWordsSetRestart"));
  EXPECT_FALSE(Traced("SndSoundWordsClearRestart"));
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R331Frame, "SceJumpRoom", 60));
  EXPECT_TRUE(Traced(kSceneA));
  EXPECT_FALSE(Traced(kSceneB));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_EQ(AreaIsEnabled(3), 0);
  EXPECT_TRUE(StatFlagTest(96));
  EXPECT_FALSE(StatFlagTest(101));
  EXPECT_TRUE(SysFlagTest(ROOM_SYS_FLAG_SCENE));
  EXPECT_LT(Position(kSceneA), Position("PartnerCommand 2"));
  EXPECT_LT(Position("PartnerCommand 2"), Position("SceJumpRoom"));
  EXPECT_FALSE(Faulted());
}

// After progress flag 54 the second scene plays without an area, marks flag 1, sets status flag 101,
// takes sound set 1 and both ambience streams and jumps to 0x333; area 3 stays unarmed once played.
TEST_F(R331, TheReturnAfterFlag54PlaysTheSecondSceneAndJumpsTo333) {
  St3CountdownStart(5000);
  Start(Flag(0), true);
  EXPECT_TRUE(Traced("SndSoundWordsClearRestart"));
  EXPECT_FALSE(Traced("SndSoundWordsSetRestart"));
  EXPECT_TRUE(Traced("St3CountdownResume"));
  int scripts = 0;  // the scene's script, the only one, runs also in the system pause (attribute 2)
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) {
    const EventTaskSlot& slot = g_EvtTasks.slots[level - EVT_LEVEL_FIRST];
    if (TaskGetState(level) == TASK_STATE_FREE || !slot.control) continue;
    ++scripts;
    EXPECT_EQ(Task::GetSystemPauseRun(slot.control), 1);
  }
  EXPECT_EQ(scripts, 1);
  ASSERT_TRUE(FramesUntil(R331Frame, "SceJumpRoom", 60));
  EXPECT_TRUE(Traced(kSceneB));
  EXPECT_FALSE(Traced(kSceneA));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EXPECT_TRUE(StatFlagTest(101));
  EXPECT_EQ(Calls("SndAmbienceStart"), 2);
  EXPECT_LT(Position(kSceneB), Position("SndAmbienceStart"));
  EXPECT_EQ(Calls("BgmSetRoomSoundSet"), 2) << "set 2 at entry, set 1 after the scene";
  EXPECT_FALSE(Faulted());
}

// Entered again after both scenes: neither plays.
TEST_F(R331, BothScenesPlayOnce) {
  Start(Flag(0) | Flag(1), true);
  PlayerTo(At(3));
  RoomFrames(R331Frame, 10);
  EXPECT_FALSE(Traced(kSceneA));
  EXPECT_FALSE(Traced(kSceneB));
  EXPECT_FALSE(Traced("SceJumpRoom"));
}

// The countdown restarts at the time at the scene's start less the scene's total frames, however many
// frames it ran (a skip after 50), and at 0 when the scene is longer than the time left.
TEST_F(R331, TheSecondSceneTakesItsWholeLengthOffTheCountdown) {
  struct Case {
    int saved, total, ran, left;
  };
  for (const Case c : {Case{1000, 400, 50, 600}, Case{1000, 400, 400, 600}, Case{300, 400, 10, 0}}) {
    Start(Flag(0) | Flag(1), true);
    St3CountdownStart(c.saved);
    St3CountdownResume();
    EvtSceneFunc scene = nullptr;
    ASSERT_TRUE(EvtFindFunc(&scene, "evt_r331s10_func"));
    EventInstance e{};
    e.eventLength = c.total;
    e.phase = EVT_PHASE_START;
    scene(&e, 0);
    St3CountdownStart(c.saved - c.ran);  // the countdown ran on while the scene played
    e.totalFrames = c.ran;
    e.phase = EVT_PHASE_END;
    scene(&e, 0);
    EXPECT_EQ(St3CountdownFrames(), c.left) << c.saved << " " << c.total << " " << c.ran;
    EXPECT_EQ(g_SystemWork->game.scenarioWords[2], c.left);
  }
}

}  // namespace

}  // namespace room_st3_r331_test
