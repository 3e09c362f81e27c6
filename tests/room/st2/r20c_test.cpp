// Room 0x20c: the panels' steps from area 9, the descent with its bars and the rotation's order, one
// enemy at rank 3, the skipped descent's end state, the re-entry after the descent, the gate open for
// good, and the targets' missing core data.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20c_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

// Each test starts the room from chosen flags with its entries, two door leaves, a gate and five
// set objects in place, then steps R20cFrame after putting the player on area 9 for the panels or
// area 3 for the descent. A later visit is played by passing in the flags that an earlier one
// would have left. Heights and angles are read from the set objects, while the order of events
// comes from the trace, which keeps growing until it is cleared, so its counts are totals.
constexpr uint16_t kRoom = 0x20c;
// 214 to 218 and 238 take part in the rotation, which brings them in as 214, 238, 217, 215, 218,
// 216 and not by number.
constexpr int kEntries[] = {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239};
constexpr float kPi = 3.1415927f;

class R20c : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.normalDifficulty = 1;
    g_SystemWork->game.rank = 5;
    GameProgressFlagClear(35);
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.rank = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(3), ScriptArea(9, false)};
    scene_test::AreaDef cabinet = ScriptArea(10, false);
    cabinet.trigger = 0;
    aev.push_back(cabinet);
    Build(aev, {ItemArea(133)});
  }
  // The doors, gate and set objects go in before the fixture's Start because the room's set-up
  // already acts on them: the last test finds EmGateSetOpen traced with no frame run.
  void Start(uint32_t flags = 0) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : kEntries) SetEntry(n);
    leafA_ = DoorAt(13);
    leafB_ = DoorAt(14);
    GateAt(0);
    SetObjects({{6}, {7}, {8}, {9}, {17}});
    St2Test::Start(kRoom, flags, room_test::R20cFile(), R20cInit);
  }
  // Rank and variant aren't touched here, so a case sets them itself before Start.
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int n : kEntries) g_SystemWork->game.enemySet[n][0] = 0;
    for (uint32_t& w : g_SystemWork->room.roomFlagBits) w = 0;
    room_test::Trace().clear();
    EtcReset();
    ObjPoolClear();
    ObjPoolInit(16);
    Areas();
    PlayerAway();
  }
  static float PlatformY() { return SetObjGet(6)->position.y; }
  EnemyBase* leafA_ = nullptr;
  EnemyBase* leafB_ = nullptr;
};

TEST_F(R20c, Area9OpensThePanelsByTheirStepAndArmsTheWatch) {
  Start();
  EXPECT_FLOAT_EQ(SetObjGet(7)->rotation.z, kPi);
  EXPECT_NE(AreaIsEnabled(9), 0);
  EXPECT_EQ(Calls("RoomFault target core slots 7 and 8"), 1) << "one line for the three targets";
  PlayerTo(At(9));
  ASSERT_TRUE(FramesUntil(R20cFrame, "SndSeRequest 6 3", 5));
  const float z0 = SetObjGet(7)->rotation.z;
  RoomFrames(R20cFrame, 1);
  // 0.08726647 is pi / 36, so the half turn takes 36 such steps, and the 60 frames below also show
  // that it stops at 0.
  EXPECT_NEAR(z0 - SetObjGet(7)->rotation.z, 0.08726647f, 1e-5f);
  EXPECT_FLOAT_EQ(SetObjGet(9)->rotation.z, SetObjGet(7)->rotation.z);
  RoomFrames(R20cFrame, 60);
  EXPECT_FLOAT_EQ(SetObjGet(7)->rotation.z, 0.0f);
  EXPECT_NE(FlagArrayTest(7), 0u);
  EXPECT_NE(FlagArrayTest(8), 0u);
  EXPECT_EQ(AreaIsEnabled(9), 0);
}

// The descent: the platform from 4000 up by 200 a frame, both leaves barred, and the rotation's first
// one or two by the rank and the game variant.
TEST_F(R20c, TheDescentBringsInTwoRotationEnemiesOrOneAtRank3) {
  struct Case {
    uint8_t rank, variant;
    std::vector<std::string> rotation;
    bool task;
  };
  // The second enemy needs both the variant and enough rank: rank 5 with the variant gives two,
  // rank 3 with it gives one, and rank 8 without it still gives one.
  const Case cases[] = {{5, 1, {"Rotation 0 entry 214", "Rotation 1 entry 238"}, true},
                        {3, 1, {"Rotation 0 entry 214"}, false},
                        {8, 0, {"Rotation 0 entry 214"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rank));
    Reset();
    g_SystemWork->game.rank = c.rank;
    g_SystemWork->game.normalDifficulty = c.variant;
    Start();
    EXPECT_FLOAT_EQ(PlatformY(), 4000.0f);
    PlayerTo(At(3));
    ASSERT_TRUE(FramesUntil(R20cFrame, "RoomFlagSet 3", 5));
    RoomFrames(R20cFrame, 3);
    EXPECT_LT(PlatformY(), 4000.0f);
    EXPECT_EQ(std::fmod(PlatformY(), 200.0f), 0.0f);
    ASSERT_TRUE(FramesUntil(R20cFrame, "Rotation 0 entry 214", 400));
    RoomFrames(R20cFrame, 2);
    EXPECT_FLOAT_EQ(PlatformY(), 0.0f);
    EXPECT_EQ(Calls("EmDoorAddBar"), 2);
    // Rank 5 therefore traces four lines, 214, 238, 214, 238, and rank 3 traces 214 twice.
    std::vector<std::string> twice = c.rotation;  // woken in the scene, then again at its end
    twice.insert(twice.end(), c.rotation.begin(), c.rotation.end());
    EXPECT_EQ(Lines("Rotation"), twice);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(6)) != 0, !c.task);
    // Rank and variant limit the rotation alone; all eleven entries are made in each case.
    for (int n : kEntries) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  }
}

TEST_F(R20c, TheRotationComesInItsOrder) {
  Start();
  PlayerTo(At(3));
  for (int i = 0; i < 400 && Calls("Rotation") < 4; ++i) RoomFrames(R20cFrame, 1);
  ASSERT_EQ(Calls("Rotation"), 4) << "the scene's two, then its end's";
  for (int n : {214, 215, 216, 217, 218, 238}) EmFindBySetNo(n)->stateBits |= 1u << 5;
  room_test::Trace().clear();
  // Each falls in turn; 360 frames on, the next takes its slot.
  for (int n : {214, 238, 217, 215}) {
    // The slots alternate: 214 leaves slot 0 to 217, 238 leaves slot 1 to 215, then 217 and 215
    // fall in their turn.
    Deactivate(EmFindBySetNo(n));
    const int before = Calls("Rotation");
    // Nothing may come in these 358 frames and one of the next six must bring an enemy in, which
    // leaves a little slack around 360.
    RoomFrames(R20cFrame, 358);
    EXPECT_EQ(Calls("Rotation"), before) << n;
    for (int i = 0; i < 6 && Calls("Rotation") == before; ++i) RoomFrames(R20cFrame, 1);
    EXPECT_EQ(Calls("Rotation"), before + 1) << n;
  }
  EXPECT_EQ(Lines("Rotation"), (std::vector<std::string>{"Rotation 0 entry 217", "Rotation 1 entry 215",
                                                         "Rotation 0 entry 218", "Rotation 1 entry 216"}));
}

TEST_F(R20c, ASkippedDescentEndsWithThePlatformDownBarsAndTheRotation) {
  Start();
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R20cFrame, "RoomFlagSet 3", 5));
  RoomFrames(R20cFrame, 4);
  EvtSkip();
  RoomFrames(R20cFrame, 3);
  // Seven frames at 200 each would bring it from 4000 to about 2600, so a height of 0 is the work
  // of the skip.
  EXPECT_FLOAT_EQ(PlatformY(), 0.0f);
  EXPECT_EQ(Calls("EmDoorAddBar"), 2);
  // Once each, not twice as in a descent played through: the skip comes before the scene's own
  // waking, which leaves the one at its end.
  EXPECT_EQ(Lines("Rotation"), (std::vector<std::string>{"Rotation 0 entry 214", "Rotation 1 entry 238"}));
  EXPECT_FLOAT_EQ(player_->position.x, 30380.0f);
  EXPECT_NE(FlagArrayTest(0), 0u);
}

// At every entry the game flags are fresh: a re-entry after the descent always lowers the platform.
TEST_F(R20c, AReentryAfterTheDescentLowersThePlatformAndBreaksBothLeavesOpen) {
  // Flag 3 is the one the descent sets, so passing it in stands for coming back later.
  Start(Flag(3));
  RoomFrames(R20cFrame, 3);
  EXPECT_FLOAT_EQ(PlatformY(), 0.0f);
  EXPECT_EQ(Calls("EmDoorAddBar"), 0);
  EXPECT_EQ(Calls("EmDoorSetBrokenOpen"), 2);
  EXPECT_NE(EmFindBySetNo(214), nullptr);
  EXPECT_EQ(EmFindBySetNo(239), nullptr);
  EXPECT_FALSE(Traced("RoomFlagSet 3"));
}

TEST_F(R20c, TheGateOpenForGoodShowsOpenAtEveryEntry) {
  Start(Flag(0) | Flag(3));
  EXPECT_TRUE(Traced("EmGateSetOpen"));
  // No frame has run since Start, so the panel is put straight at its open angle, 0, instead of
  // turning there step by step.
  EXPECT_FLOAT_EQ(SetObjGet(7)->rotation.z, 0.0f);
  EXPECT_EQ(SetObjGet(9)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(AreaIsEnabled(9), 0);
  EXPECT_TRUE(Traced("EffSpawn 1 2"));
}

}  // namespace

}  // namespace room_st2_r20c_test
