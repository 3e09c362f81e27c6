// Room 0x205: the blades' kill areas, pass sounds and sweeps, the death's motion flags and its game
// over, the question at area 8, the guards' rules and the rebinding at a later entry, and the death
// without its motion blocks.
#include <gtest/gtest.h>

#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r205_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x205;

class R205 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    for (uint32_t n : {0u, 1u, 2u, 64u, 65u, 66u, 70u}) FlagArrayClear(n);
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.currentRoom = kRoom;  // the entries the tests make are this room's
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    for (uint32_t n : {0u, 1u, 2u, 64u, 65u, 66u, 70u}) FlagArrayClear(n);
    for (int entry = 80; entry <= 120; ++entry) g_SystemWork->game.enemySet[entry][0] = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {6, 10, 11, 18, 8, 27, 28}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {7, 12, 13, 14, 15, 16, 17, 21, 22, 23, 33, 34}) {
      scene_test::AreaDef a = PresenceArea(id);
      a.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
      a.radius = 3000.0f;
      aev.push_back(a);
    }
    Build(aev);
  }
  void Start(uint32_t flags, const Bytes& file = room_test::R205File()) {
    SetObjects({{5}, {6}, {7}, {8}, {107}, {108}, {109}});
    St2Test::Start(kRoom, flags, file, R205Init);
  }
  static void Swing(int blade, float angle) { SetObjGet(5 + blade)->rotation.z = angle; }
  static int Sounds(int n) {
    int count = 0;
    for (const auto& [category, index] : scene_test::Recorded().sounds) count += category == 6 && index == n;
    return count;
  }
};

// Each blade's kill area by its angle; the pass sound once per return to 0.8 or less; the sweeps
// follow blades 0, 2 and 3 only.
TEST_F(R205, TheBladesKillAreaPassSoundAndSweep) {
  Start(Flag(12));
  RoomFrames(R205Frame, 6);  // the blades' task waits 5 frames
  struct Case {
    float angle;
    bool areaOn;
  };
  const int areas[4] = {6, 10, 11, 18};
  for (const Case& c : {Case{0.40f, true}, Case{-0.40f, true}, Case{0.41f, false}, Case{-0.41f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.angle);
    for (int k = 0; k < 4; ++k) Swing(k, c.angle);
    RoomFrames(R205Frame, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(AreaIsEnabled(areas[k]) != 0, c.areaOn) << k;
    for (int sweep : {107, 108, 109}) EXPECT_EQ((SetObjGet(sweep)->flags & UNIT_DATA_BOUND) != 0, c.areaOn) << sweep;
  }
  EXPECT_FLOAT_EQ(SetObjGet(107)->position.x, 0.0f);  // angle 0: at its start
  Swing(0, 0.3f);
  RoomFrames(R205Frame, 1);
  EXPECT_FLOAT_EQ(SetObjGet(107)->position.x, 0.3f * 7000.0f);
  // Blade 0's pass sound (room sound 12): once on the first frames, again only after a swing past 0.8.
  EXPECT_EQ(Sounds(12), 1);
  for (float angle : {0.8f, 0.5f, 0.81f, 1.2f, 0.79f, 0.2f, -0.5f, -0.9f, -0.8f}) {
    Swing(0, angle);
    RoomFrames(R205Frame, 1);
  }
  EXPECT_EQ(Sounds(12), 3);
}

// The death's motion flags by the player's facing and the blade's swing since the last frame; the
// death plays once, starts the game over and holds the camera.
struct DeathCase {
  float yaw, from, to;
  uint32_t flags;
};
class R205Death : public R205, public testing::WithParamInterface<DeathCase> {};

TEST_P(R205Death, TheMotionFlagsByFacingAndSwingThenTheGameOver) {
  const DeathCase& c = GetParam();
  const std::string line = "BladeDeath 0 flags " + std::to_string(c.flags);
  Start(Flag(12));
  RoomFrames(R205Frame, 6);
  Swing(0, c.from);
  RoomFrames(R205Frame, 1);
  Swing(0, c.to);
  PlayerTo(At(6), c.yaw);
  ASSERT_TRUE(FramesUntil(R205Frame, line, 5));
  EXPECT_FLOAT_EQ(player_->rotation.y, c.yaw >= -1.5707964f && c.yaw <= 1.5707964f ? 0.0f : 3.1415927f);
  FlagArraySet(2);  // the camera loop ends early
  ASSERT_TRUE(FramesUntil(R205Frame, "SceGamePortGet().GameOverStart", 5));
  EXPECT_NE(FlagArrayTest(1), 0);
  EXPECT_EQ(Calls("RoomFault motion"), 0);
  // A second touch while the death runs starts no other.
  PlayerTo(At(10));
  RoomFrames(R205Frame, 3);
  EXPECT_EQ(Calls("BladeDeath"), 1);
}

INSTANTIATE_TEST_SUITE_P(FacingAndSwing, R205Death,
                         testing::Values(DeathCase{0.0f, 0.1f, 0.2f, 65}, DeathCase{0.0f, 0.2f, 0.1f, 1},
                                         DeathCase{1.5707964f, 0.2f, 0.1f, 1}, DeathCase{3.0f, 0.2f, 0.1f, 65},
                                         DeathCase{-3.0f, 0.1f, 0.2f, 1}, DeathCase{-1.5707964f, 0.1f, 0.2f, 65}));

// Without the motion blocks the death still starts the game over, with one line naming each block.
TEST_F(R205, TheDeathWithoutItsMotionBlocksNamesThemAndStillEndsTheGame) {
  testing::internal::CaptureStderr();
  Start(Flag(12), room_test::R205File({28, 29}));
  RoomFrames(R205Frame, 6);
  Swing(1, 0.0f);
  PlayerTo(At(10));
  ASSERT_TRUE(FramesUntil(R205Frame, "SceGamePortGet().GameOverStart", 30));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("st2/r205.dat: no block 28"), std::string::npos) << err;
  EXPECT_NE(err.find("st2/r205.dat: no block 29"), std::string::npos) << err;
  EXPECT_EQ(Calls("RoomFault"), 3);  // the two blocks and the props' core data
  EXPECT_TRUE(Traced("BladeDeath 1 flags 1"));
}

TEST_F(R205, TheQuestionAtArea8) {
  SetEntry(104);
  SetEntry(88);
  Start(Flag(12));
  EXPECT_TRUE(Traced("EffAreaGroups 12"));
  // Any answer but 1 leaves the room as it is and area 8 armed for another try.
  for (uint8_t answer : {2, 3}) {
    SCOPED_TRACE(answer);
    scene_test::Recorded().answer = answer;
    PlayerTo(At(8));
    ASSERT_TRUE(FramesUntil(R205Frame, "Answer " + std::to_string(answer), 20));
    PlayerAway();
    RoomFrames(R205Frame, 3);
    EXPECT_FALSE(Traced("RoomFlagSet 0"));
    EXPECT_NE(AreaIsEnabled(8), 0);
    EXPECT_FALSE(Traced("EffAreaGroups 13"));
  }
  scene_test::Recorded().answer = 1;
  PlayerTo(At(8));
  ASSERT_TRUE(FramesUntil(R205Frame, "Bind guard 0 entry 104 made", 40));
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(Traced("EffAreaGroups 13"));
  for (int area : {7, 8, 21}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EXPECT_NE(AreaIsEnabled(17), 0);
  PlayerTo(At(27));  // area 27 armed: entry 88 comes
  RoomFrames(R205Frame, 3);
  EXPECT_TRUE(Traced("RoomFlagSet 8"));
  EXPECT_TRUE(Traced("Bind guard 5 entry 88 made"));
}

// Entry 107 waits while two guards stand in areas 13 and 14; with one left there it comes.
TEST_F(R205, Entry107WaitsWhileTwoGuardsStandInAreas13And14) {
  FlagArraySet(65);
  EnemyBase* a = Placed(105, At(13));
  EnemyBase* b = Placed(111, At(14));
  ASSERT_TRUE(a && b);
  SetEntry(107);
  Start(Flag(2) | Flag(7) | Flag(12));
  Frame();  // the area pass finds them in their areas
  RoomFrames(R205Frame, 5);
  EXPECT_FALSE(Traced("RoomFlagSet 4"));
  Place(b, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  RoomFrames(R205Frame, 2);
  EXPECT_TRUE(Traced("RoomFlagSet 4"));
  EXPECT_TRUE(Traced("Bind guard 3 entry 107 made"));
}

// A breaker comes once guard 6 is down: its door opened from its place, its area off; entry 110 by
// its sighting and the answer.
TEST_F(R205, TheBreakersAndEntry110) {
  SetEntry(105);
  SetEntry(110);
  FlagArraySet(66);
  Start(Flag(0) | Flag(12));
  EXPECT_TRUE(Traced("Bind guard 6 entry 108 none"));
  RoomFrames(R205Frame, 2);
  EXPECT_TRUE(Traced("RoomFlagSet 2"));
  EXPECT_TRUE(Traced("Bind guard 1 entry 105 made"));
  EXPECT_EQ(AreaIsEnabled(34), 0);
  EXPECT_TRUE(Traced("RoomFlagSet 6"));
  EXPECT_FALSE(Traced("RoomFlagSet 7")) << "door 19's breaker only with the game variant";
}

// A later entry binds again every guard whose flag is set, but not entry 88; guard 6 each time.
TEST_F(R205, AReentryRebindsByFlagsExceptEntry88) {
  for (int entry : {104, 105, 106, 107, 110, 111, 88, 108}) SetEntry(entry);
  Start(Flag(0) | Flag(1) | Flag(2) | Flag(3) | Flag(4) | Flag(6) | Flag(7) | Flag(8) | Flag(12));
  for (int entry : {104, 105, 106, 107, 110, 111, 108}) EXPECT_NE(EmFindBySetNo(entry), nullptr) << entry;
  EXPECT_EQ(EmFindBySetNo(88), nullptr);
  EXPECT_EQ(AreaIsEnabled(8), 0);
  EXPECT_TRUE(Traced("EffAreaGroups 13"));
  RoomFrames(R205Frame, 3);
  EXPECT_EQ(Calls("RoomFlagSet"), 0);
}

}  // namespace

}  // namespace room_st2_r205_test
