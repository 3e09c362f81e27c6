// Room 0x222 on recording fakes: the platform's yaw windows (status flag 28, areas 7 and 8), the
// reinforcements in turn with their gap, limit and count kept across visits, an enemy sunk below y
// -10000 starting its fall once, the rebuilt room after the downs and kills, and its missing blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/r22x_m_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r222_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// Drives the room's set-up and per-frame functions from chosen flags, enemies and data blocks,
// then compares what they did. Each test prepares global state first, because starting the room
// reads it, then steps frames. Results are read back from the recorded call trace and from live
// state: room flags, area switches and set object transforms. Tests that start the room again must
// first undo what the earlier start left behind, such as running event tasks, characters or moved
// objects.
constexpr uint16_t kRoom = 0x222;
constexpr uint32_t kStatOutOfLine = 28;

class R222 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(1), PresenceArea(5), ScriptArea(6), PresenceArea(7), PresenceArea(8), ScriptArea(9), ScriptArea(10)},
          {ItemArea(128), ItemArea(129), ItemArea(130)});
    SetObjectsAt({1, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 26, 37, 38, 39, 41, 42, 43, 46});
    PlayerAway();
    Clear();
  }
  void TearDown() override {
    Clear();
    g_SystemWork->game.difficultyMode = 1;
    St2Test::TearDown();
  }
  // Run both before and after each test, since these flags are global. Here 0 gates the
  // reinforcements, 2 and 3 mark the bridge scenes, and 64 and 65 choose the platform's zone.
  static void Clear() {
    for (uint32_t n : {0u, 2u, 3u, 64u, 65u, 66u}) FlagArrayClear(n);
    StatFlagClear(kStatOutOfLine);
  }
  // The trace is emptied before the set-up runs, so calls made by the set-up itself count and
  // those of an earlier start do not.
  void Start(uint32_t flags, const room_test::Bytes& file = room_test::R222File()) {
    Trace().clear();
    St2Test::Start(kRoom, flags, file, R222Init);
  }
  static uint32_t Flags() { return RoomGetState(kRoom)->flags; }
  // False for a missing object as well as for one whose data is not bound.
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND); }
};

TEST_F(R222, ThePlatformsYawWindowsDriveStatusFlag28AndAreas7And8) {
  Start(Flag(4));
  constexpr float kTurn = 6.2831853f;
  struct Case {
    float yaw;
    uint32_t zone;  // game flag 64 or 65, 0 none
    bool out, area7, area8;
  };
  // Yaws about half a turn apart give the same areas (0.9 and -2.3, 3.0 and -0.1). With flag 64,
  // 0.9 lies inside a window and 1.08 already outside, which leaves both areas on and raises the
  // status flag.
  const Case cases[] = {
      {0.9f, 64, false, true, false},         {0.9f, 65, true, true, false},  {-2.3f, 64, false, true, false},
      {3.0f, 65, false, false, true},         {-0.1f, 65, false, false, true}, {0.0f, 64, true, false, true},
      {0.9f + kTurn, 64, false, true, false}, {2.0f, 0, false, true, true},   {1.08f, 64, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    // The room is started once for all rows, so the previous row's zone and status must be cleared
    // or they would carry over.
    FlagArrayClear(64), FlagArrayClear(65);
    if (c.zone) FlagArraySet(c.zone);
    StatFlagClear(kStatOutOfLine);
    SetObjGet(1)->rotation.y = c.yaw;
    R222Frame();
    EXPECT_EQ(StatFlagTest(kStatOutOfLine) != 0, c.out);
    EXPECT_EQ(AreaIsEnabled(7) != 0, c.area7);
    EXPECT_EQ(AreaIsEnabled(8) != 0, c.area8);
    EXPECT_LE(std::fabs(SetObjGet(1)->rotation.y), 3.1415927f) << "wrapped and written back";
  }
}

TEST_F(R222, ReinforcementsComeInTurn211FramesApartUpToTheLimitAndTheCountStays) {
  // Three entries are ready although only two may come, so the limit ends the sequence and not a
  // lack of entries.
  for (int n : {25, 26, 27}) SetEntry(n);
  FlagArraySet(0);
  Start(Flag(4) | Flag(3));
  EXPECT_TRUE(Traced("Reinforce 25")) << "the first at once";
  int frames = 0;
  while (frames < 300 && !Traced("Reinforce 26")) RoomFrames(R222Frame, 1), ++frames;
  EXPECT_EQ(frames, 211);
  // Longer than two more gaps (2 x 211 = 422), enough for a third to appear if the limit did not
  // hold.
  RoomFrames(R222Frame, 600);
  EXPECT_EQ(Lines("Reinforce"), (std::vector<std::string>{"Reinforce 25", "Reinforce 26"}));
  // Room flags 9 to 13 hold the count in binary, flag 9 lowest: flag 10 alone is 2, flags 9, 10
  // and 11 are 1 + 2 + 4 = 7, and flag 12 alone is 8.
  EXPECT_EQ(Flags() & (Flag(9) | Flag(10) | Flag(11) | Flag(12) | Flag(13)), Flag(10)) << "count 2";
  // Each comes woken: status bit 1 is the placement's trigger (mask 0x1), not its next bit.
  int made = 0;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    const auto* e = static_cast<const EnemyBase*>(u);
    if (u == g_PlayerUnit || e->id != EM_ID_PLACEHOLDER) continue;
    EXPECT_EQ(e->placeFlags & 0x3u, 0x1u);
    ++made;
  }
  EXPECT_EQ(made, 2);

  // At difficulty mode 4 the limit is 8: a count of 7 kept from earlier visits goes on with entry 26.
  ReleaseCharacters();
  g_SystemWork->game.difficultyMode = 4;
  Start(Flag(4) | Flag(3) | Flag(9) | Flag(10) | Flag(11));
  RoomFrames(R222Frame, 500);
  EXPECT_EQ(Lines("Reinforce"), (std::vector<std::string>{"Reinforce 26"}));
  EXPECT_EQ(Flags() & (Flag(9) | Flag(10) | Flag(11) | Flag(12) | Flag(13)), Flag(12)) << "count 8";

  // Without game flag 0 none comes.
  ReleaseCharacters();
  FlagArrayClear(0);
  Start(Flag(4) | Flag(3));
  RoomFrames(R222Frame, 30);
  EXPECT_EQ(Calls("Reinforce"), 0);
}

TEST_F(R222, AnEnemySunkBelowTheWaterStartsItsFallOnceAndItsBridgeRises) {
  struct Case {
    int entry, n;
    uint32_t flags;
  };
  // Entry 22 sets room flag 0, entry 20 flag 1 and entry 21 flag 2. Only the first row checks
  // object 46, whose height is not reset between rows.
  const Case cases[] = {{22, 0, Flag(4)}, {20, 1, Flag(4) | Flag(5)}, {21, 2, Flag(4) | Flag(5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EvtTaskKillAll();
    ReleaseCharacters();
    // An earlier row has moved these, and the final height of 0 only means something from the same
    // start.
    for (int n : {37, 8, 9, 41, 6, 7}) SetObjGet(n)->position.y = 0.0f;  // the bridges at rest
    ASSERT_NE(Placed(c.entry, Vec4{0.0f, -12000.0f, 0.0f, 1.0f}), nullptr);
    Start(c.flags);
    RoomFrames(R222Frame, 400);
    // The enemy is already 2000 below the threshold at the start, so a fall begun on each frame
    // would show here as many calls.
    EXPECT_EQ(Calls("Fall "), 1);
    EXPECT_TRUE(Traced("Fall " + std::to_string(c.n)));
    EXPECT_NE(Flags() & Flag(c.n), 0u);
    EXPECT_FALSE(Shown(c.n == 0 ? 22 : c.n == 1 ? 13 : 18)) << "its weak points' objects hidden";
    if (c.n == 0) {
      EXPECT_EQ(AreaIsEnabled(5), 0);
      EXPECT_FLOAT_EQ(SetObjGet(46)->position.y, 0.0f) << "-7500, risen by 7500";
    } else {
      const int first = c.n == 1 ? 37 : 41;
      EXPECT_FLOAT_EQ(SetObjGet(first)->position.y, 0.0f) << "the bridge back at its rest height";
      EXPECT_NE(AreaIsEnabled(c.n == 1 ? 9 : 10), 0);
      EXPECT_FALSE(FlagArrayTest(c.n == 1 ? 2 : 3)) << "the bridge scene ended";
      EXPECT_LT(SetObjGet(c.n == 1 ? 10 : 15)->position.y, -3500.0f) << "the platform fell";
    }
  }
}

TEST_F(R222, TheDownsAndKillsRebuildTheRoomAndMissingBlocksAreOneLineEach) {
  g_SystemWork->game.enemySetList = 0;
  // Flag 0 is passed in but flag 1 is not: the set-up must derive it from this kill bit, so it has
  // to be set before the start.
  EmSetKillBitSet(20, -1);
  testing::internal::CaptureStderr();
  Start(Flag(0) | Flag(4), room_test::R222File({1, 14}));
  RoomFrames(R222Frame, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EmSetKillBitClear(20, -1);
  for (const char* line : {"st2/r222.dat: block 1 entry 4", "st2/r222.dat: block 14 entry 5", "st2/r222.dat: block 14 entry 6"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
  EXPECT_NE(Flags() & Flag(1), 0u) << "set number 20 killed";
  EXPECT_EQ(Flags() & Flag(2), 0u);
  EXPECT_EQ(AreaIsEnabled(5), 0);
  // Objects 20 to 23 go with flag 0 and the other four with flag 1; object 15 belongs to the
  // platform still standing.
  for (int n : {20, 21, 22, 23, 10, 11, 13, 14}) EXPECT_FALSE(Shown(n)) << n;
  EXPECT_TRUE(Shown(15));
  EXPECT_FLOAT_EQ(SetObjGet(46)->position.y, 0.0f);
  EXPECT_FLOAT_EQ(SetObjGet(37)->position.y, 0.0f) << "bridge 1 stays up";
  EXPECT_FLOAT_EQ(SetObjGet(41)->position.y, -3589.0f) << "bridge 2 lowered";
  EXPECT_NEAR(SetObjGet(42)->rotation.z, -1.5707964f, 1e-6);
  EXPECT_NE(AreaIsEnabled(9), 0);
  EXPECT_EQ(AreaIsEnabled(10), 0);
  // Finished falls are restored as end states, not played again.
  EXPECT_EQ(Calls("Fall "), 0);
  EXPECT_FALSE(Traced("RoomFlagSet 4")) << "no intro again";
}

TEST_F(R222, ThePromptsOpenTheDoorAndTurnTheValvesAndAreDoneAtOnceOnReentry) {
  // With both downs set, areas 9 and 10 are on and their prompts can be used.
  Start(Flag(4) | Flag(1) | Flag(2));
  for (int area : {1, 9, 10}) {
    AreaTrigger(area);  // the prompt used
    RoomFrames(R222Frame, 60);
  }
  EXPECT_TRUE(Traced("SceDoorAnimate 5 0 91 26"));
  // These are set objects 9 and 7, numbered apart from areas 9 and 10.
  for (int valve : {9, 7}) EXPECT_FLOAT_EQ(SetObjGet(valve)->rotation.x, 2.1206448f) << valve;
  EXPECT_EQ(Flags() & (Flag(6) | Flag(7) | Flag(8)), Flag(6) | Flag(7) | Flag(8));

  EvtTaskKillAll();
  // Turned back by hand, so the last check proves that the second start sets the angle itself.
  for (int valve : {9, 7}) SetObjGet(valve)->rotation.x = 0.0f;
  // The flags are read before the restart, so the second visit gets what the first one left.
  Start(Flags());
  RoomFrames(R222Frame, 3);
  EXPECT_TRUE(Traced("SceDoorAnimate 5 1 -1 26"));
  for (int valve : {9, 7}) EXPECT_FLOAT_EQ(SetObjGet(valve)->rotation.x, 2.1206448f) << valve;
}

TEST_F(R222, TheAlarmEffectFollowsStatusFlag37) {
  Start(Flag(4));
  RoomFrames(R222Frame, 3);
  EXPECT_EQ(Calls("EffSpawn 1 18"), 0);
  StatFlagSet(37);
  RoomFrames(R222Frame, 5);
  EXPECT_EQ(Calls("EffSpawn 1 18"), 1) << "once while it stays set";
  // The effect comes on the flag's rise, so it must be seen low for some frames before it can
  // start again.
  StatFlagClear(37);
  RoomFrames(R222Frame, 5);
  StatFlagSet(37);
  RoomFrames(R222Frame, 2);
  // The fixture's own clearing does not cover status flag 37.
  StatFlagClear(37);
  EXPECT_EQ(Calls("EffSpawn 1 18"), 2);
}

}  // namespace

}  // namespace room_st2_r222_test
