// The conventions of the stage-2 and stage-3 room files: the current room's flag masks and their halt,
// MoverInit field by field, MoverAddRider's four slots, ActorPlace, two scripts that wait on each
// other's flag, and a fault line naming the room.
#include <gtest/gtest.h>

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/mover/mover.h"
#include "prog/room/frame/room_script.h"
#include "room/room_fixture.h"

namespace room_frame_room_script_test {

namespace {

using room_test::RoomTest;
using room_test::Trace;

using RoomScript = RoomTest;

TEST_F(RoomScript, FlagNIsTheMaskFromTheTopBitAndAChangeIsTraced) {
  Enter(0x201);
  for (uint32_t n : {0u, 5u, 31u}) {
    SCOPED_TRACE(n);
    RoomGetState(0x201)->flags = 0;
    Trace().clear();
    RoomFlagOn(n);
    EXPECT_EQ(RoomGetState(0x201)->flags, 0x80000000u >> n);
    EXPECT_TRUE(RoomFlagIs(n));
    RoomFlagOn(n);  // no change, no line
    EXPECT_EQ(Trace(), std::vector<std::string>{"RoomFlagSet " + std::to_string(n)});
    RoomFlagOff(n);
    EXPECT_EQ(RoomGetState(0x201)->flags, 0u);
  }
}

using RoomScriptDeathTest = RoomTest;

TEST_F(RoomScriptDeathTest, FlagThirtyTwoOfTheCurrentRoomHalts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Enter(0x201);
  const auto halts = testing::ExitedWithCode(kExitHalt);
  EXPECT_EXIT(RoomFlagOn(32), halts, "HALT .*\\.cpp\\([0-9]+\\)");
  EXPECT_EXIT(RoomFlagIs(32), halts, "HALT .*\\.cpp\\([0-9]+\\)");
}

TEST(RoomMover, InitClearsTheMoveAndKeepsFlagsFrameStepsAndShake) {
  Mover m;
  std::memset(static_cast<void*>(&m), 0x11, sizeof m);  // every byte set
  const Vec4 w{1.0f, 2.0f, 3.0f, 7.0f};
  for (Vec4* v : {&m.velocity, &m.startPosition, &m.endRotation, &m.turnDeceleration}) *v = w;
  m.flags = MOVER_SHAKE | MOVER_NO_TURN;
  m.frame = 33;
  m.shakeStepsIn = 4, m.shakeStepsOut = 5;
  m.shakeFactors[1] = 0.5f;
  m.accelShare = m.decelShare = m.givenAccelShare = m.givenDecelShare = 0.3f;
  MoverInit(&m);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(m.reverse, 0);
  EXPECT_EQ(m.kind, MOVER_KIND_EASED);
  EXPECT_EQ(m.unit, nullptr);
  for (ModelObject* rider : m.followers) EXPECT_EQ(rider, nullptr);
  EXPECT_EQ(m.frames, 0u);
  EXPECT_EQ(m.accelFrames + m.cruiseFrames + m.decelFrames, 0u);
  for (const Vec4* v : {&m.velocity, &m.startPosition, &m.endRotation, &m.turnDeceleration}) {
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_EQ(v->z, 0.0f);
    EXPECT_EQ(v->w, 7.0f);  // w stays
  }
  EXPECT_EQ(m.accelShare + m.decelShare + m.givenAccelShare + m.givenDecelShare, 0.0f);
  // Kept: the mode, the frames stepped and the shake.
  EXPECT_EQ(m.flags, MOVER_SHAKE | MOVER_NO_TURN);
  EXPECT_EQ(m.frame, 33u);
  EXPECT_EQ(m.shakeStepsIn, 4);
  EXPECT_EQ(m.shakeStepsOut, 5);
  EXPECT_EQ(m.shakeFactors[1], 0.5f);
}

TEST_F(RoomScript, ARiderTakesTheFirstEmptySlotAndNullOrAFifthIsIgnored) {
  Mover m;
  MoverInit(&m);
  ModelObject* units[5];
  for (auto& u : units) u = Character(0x10, Vec4{0, 0, 0, 1});
  MoverAddRider(&m, nullptr);
  EXPECT_EQ(m.followers[0], nullptr);
  MoverAddRider(&m, units[0]);
  MoverAddRider(&m, units[1]);
  m.followers[0] = nullptr;  // a slot left empty is taken first
  MoverAddRider(&m, units[2]);
  MoverAddRider(&m, units[3]);
  MoverAddRider(&m, units[4]);
  EXPECT_EQ(m.followers[0], units[2]);
  EXPECT_EQ(m.followers[1], units[1]);
  EXPECT_EQ(m.followers[2], units[3]);
  EXPECT_EQ(m.followers[3], units[4]);
  MoverAddRider(&m, units[0]);  // all four taken
  for (ModelObject* rider : m.followers) EXPECT_NE(rider, units[0]);
}

TEST_F(RoomScript, ActorPlacePutsTheUnitAtThePointTurnedOnlyAboutY) {
  EnemyBase* unit = Character(0x10, Vec4{5, 5, 5, 1});
  const Vec4 tilted{0.3f, 0.1f, 0.2f, 0.0f};
  ModelSetRot(unit, &tilted);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, unit, 0));
  ActorPlace(&h, 100.0f, -20.0f, 3000.0f, 1.25f);
  EXPECT_EQ(unit->position.x, 100.0f);
  EXPECT_EQ(unit->position.y, -20.0f);
  EXPECT_EQ(unit->position.z, 3000.0f);
  EXPECT_EQ(unit->rotation.x, 0.0f);
  EXPECT_EQ(unit->rotation.y, 1.25f);
  EXPECT_EQ(unit->rotation.z, 0.0f);
  ActorHandle none;
  ActorPlace(&none, 1.0f, 1.0f, 1.0f, 1.0f);  // an unbound handle: nothing
}

// Two scripts hand over through game flags 10 and 11: each goes on at its next turn after the other's
// write, in the same pass when its level comes later, else in the next frame.
std::vector<std::pair<int, uint32_t>> g_steps;
void Ping(uint32_t) {
  g_steps.emplace_back(1, g_SystemWork->game.frameCounter);
  FlagArraySet(10);
  while (!FlagArrayTest(11)) EvtWait(1);
  g_steps.emplace_back(3, g_SystemWork->game.frameCounter);
  EvtTaskEnd();
}
void Pong(uint32_t) {
  while (!FlagArrayTest(10)) EvtWait(1);
  g_steps.emplace_back(2, g_SystemWork->game.frameCounter);
  FlagArraySet(11);
  EvtTaskEnd();
}

TEST_F(RoomScript, TwoScriptsWaitingOnEachOthersFlagAdvanceTheFrameAfterItIsWritten) {
  Enter(0x201);
  for (bool pingFirst : {true, false}) {
    SCOPED_TRACE(pingFirst);
    EvtTaskKillAll();
    g_steps.clear();
    FlagArrayClear(10), FlagArrayClear(11);
    // The first started takes level 19, the second 18, which a pass visits first.
    RoomTaskStart(pingFirst ? Ping : Pong, 0, ROOM_TASK_PLAIN);
    RoomTaskStart(pingFirst ? Pong : Ping, 0, ROOM_TASK_PLAIN);
    Frames(4);
    ASSERT_EQ(g_steps.size(), 3u);
    EXPECT_EQ(g_steps[0].first, 1);
    EXPECT_EQ(g_steps[1].first, 2);
    EXPECT_EQ(g_steps[2].first, 3);
    // Pong at 19 comes after Ping at 18 in the pass and sees flag 10 at once; Ping sees 11 a frame on.
    const uint32_t pongLag = pingFirst ? 1u : 0u, pingLag = pingFirst ? 0u : 1u;
    EXPECT_EQ(g_steps[1].second - g_steps[0].second, pongLag);
    EXPECT_EQ(g_steps[2].second - g_steps[1].second, pingLag);
  }
}

TEST_F(RoomScript, AFaultNamesTheRoomAndTheStep) {
  Enter(0x204);
  testing::internal::CaptureStderr();
  RoomFault("no set object %d", 57);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("room 0x204: no set object 57"), std::string::npos) << err;
  EXPECT_TRUE(Traced("RoomFault no set object 57"));
}

}  // namespace

}  // namespace room_frame_room_script_test
