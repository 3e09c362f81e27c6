// Room 0x212: the plates solved by any mix on all four (a toppler sinking with its plate, and put back
// on it at the next entry), the debug key refused under sysFlags bit 0x8, the shutters' rise and fall
// laws, the ceiling's game over started once, and the roller's crush (costume 2 sparing the partner).
#include <gtest/gtest.h>

#include <map>

#include "prog/enemy/base/enemy_base.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st2/r212_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r212_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x212;
constexpr int kPlates[4] = {13, 15, 18, 16};

class R212 : public St2Test {
 protected:
  // Room objects for the room's fifteen set objects and each case of a table.
  static constexpr int kPool = 64;
  void SetUp() override {
    St2Test::SetUp();
    ObjPoolClear();
    ObjPoolInit(kPool);
    Areas();
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    g_SystemWork->sysFlags &= ~0x8u;
    g_SystemWork->game.costumeChoice = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(1), ScriptArea(0), ScriptArea(10)};
    for (uint8_t id : {6, 7, 8, 9, 13, 14, 15, 22}) aev.push_back(PresenceArea(id));
    for (uint8_t id : {2, 3, 4, 5, 19}) {  // the plates and the reunion: anybody counts
      scene_test::AreaDef a = PresenceArea(id);
      a.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS | AREA_CHECK_PARTNER;
      aev.push_back(a);
    }
    Build(aev, {});
    PlayerAway();
  }
  // The room's set objects (the roller's drum 44 `rollerX` and `rollerZ`), the topplers, the set-up.
  void Start(uint32_t flags, float rollerX = 0.0f, float rollerZ = 30000.0f, const scenario_test::Bytes& file = room_test::R212File()) {
    g_SystemWork->game.currentRoom = kRoom;
    if (!a_) a_ = TopplerAt(5), b_ = TopplerAt(6), DoorAt(0);
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : {0, 12, 13, 15, 16, 18, 21, 22, 26, 27, 34, 42, 43, 44, 50}) {
      scene_test::SetRecord r;
      r.index = n, r.x = 1000.0f * n, r.z = 60000.0f;
      if (n >= 42 && n <= 44) r.x = rollerX, r.z = rollerZ;
      records.push_back(r);
    }
    SetObjects(records);
    St2Test::Start(kRoom, flags, file, R212Init);
  }
  void Frames(int n) { RoomFrames(R212Frame, n); }
  // The partner at a place (made at the first call).
  void PartnerTo(const Vec4& at) {
    if (g_PartnerUnit) Place(g_PartnerUnit, at, -1.0f);
    else Partner(at);
  }
  // Between the cases of a table: the tasks, flags and trace of the last.
  void Reset() {
    EvtTaskKillAll();
    RoomGetState(kRoom)->flags = 0;
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);
    room_test::Trace().clear();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    EtcReset();
    ObjPoolClear();
    ObjPoolInit(kPool);
    a_ = b_ = nullptr;
    Areas();
  }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  static bool Flagged(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
  EnemyBase* a_ = nullptr;
  EnemyBase* b_ = nullptr;
};

// Four plates pressed at once by any mix solve them; each toppler's plate is recorded, it sinks 60 with
// it, and at the next entry it stands on that plate's rest point. Shutter 27 then rises 30 a frame.
struct PlateMix {
  int a, b, player, partner;
};
class R212Plates : public R212, public testing::WithParamInterface<PlateMix> {};
INSTANTIATE_TEST_SUITE_P(Mixes, R212Plates, testing::Values(PlateMix{0, 1, 2, 3}, PlateMix{3, 2, 0, 1}));

TEST_P(R212Plates, AnyMixOnAllFourPlatesSolvesAndRecordsTheTopplers) {
  const PlateMix r = GetParam();
  Start(0);
  PartnerTo(Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f});
  Frames(1);
  const float aY = a_->position.y;
  Place(a_, At(2 + r.a), -1.0f);
  Place(b_, At(2 + r.b), -1.0f);
  PlayerTo(At(2 + r.player));
  Frames(2);
  EXPECT_FLOAT_EQ(a_->position.y, aY - 60.0f) << "the toppler sinks with its plate";
  EXPECT_FLOAT_EQ(Y(kPlates[r.a]), -60.0f);
  EXPECT_FALSE(Flagged(1)) << "three plates";
  PartnerTo(At(2 + r.partner));
  ASSERT_TRUE(FramesUntil(R212Frame, "RoomFlagSet 1", 3));
  EXPECT_TRUE(Flagged(5 + r.a));
  EXPECT_TRUE(Flagged(9 + r.b));
  const float before = Y(27);
  Frames(2);
  EXPECT_FLOAT_EQ(Y(27) - before, 60.0f);
  ASSERT_TRUE(FramesUntil(R212Frame, "DoorUnlockSet 58", 120));
  EXPECT_FLOAT_EQ(Y(27), 2900.0f);
  PlayerAway();
  Place(a_, Vec4{-40000.0f, 0.0f, 0.0f, 1.0f}, -1.0f);
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EvtTaskKillAll();
  SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
  Start(flags);
  constexpr float kRestX[4] = {2058.0f, 2058.0f, -1739.0f, -1739.0f};
  EXPECT_FLOAT_EQ(a_->position.x, kRestX[r.a]) << "back on its plate";
}

// The debug key combination solves the plates unless sysFlags bit 0x8 refuses it.
TEST_F(R212, TheDebugKeySolvesThePlatesUnlessSysFlag8) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    Start(0);
    if (refused) g_SystemWork->sysFlags |= 0x8u;
    else g_SystemWork->sysFlags &= ~0x8u;
    g_PadChannels[0].button = 0x40 | 0x200;
    g_PadChannels[0].TRG = 0x400;
    Frames(3);
    EXPECT_EQ(Flagged(1), !refused);
    g_PadChannels[0] = PadChannel{};
    Reset();
  }
}

// Area 7 drops shutter 22: -50, -60, -70 ... to its rest, 5 frames of shaking, lock 77 shut while it
// holds 30 frames.
TEST_F(R212, Shutter22FallsGrowingShakesAndHolds) {
  testing::internal::CaptureStderr();
  Start(0);
  Frames(1);
  EXPECT_FLOAT_EQ(Y(22), 2400.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(77));
  PlayerTo(At(7));
  ASSERT_TRUE(FramesUntil(R212Frame, "SndSeRequest 6 16", 3));
  std::vector<float> ys{Y(22)};
  for (int i = 0; i < 2; ++i) Frames(1), ys.push_back(Y(22));
  EXPECT_FLOAT_EQ(ys[1] - ys[0], -60.0f);
  EXPECT_FLOAT_EQ(ys[2] - ys[1], -70.0f);
  PlayerAway();
  ASSERT_TRUE(FramesUntil(R212Frame, "SndSeRequest 6 17", 40));
  EXPECT_NE(Y(22), 0.0f) << "shaking";
  Frames(6);
  EXPECT_FLOAT_EQ(Y(22), 0.0f);
  EXPECT_FALSE(RoomDoorUnlockIs(77));
  testing::internal::GetCapturedStderr();
}

// Without its targets (no core data) the ceiling reaches -2750 and starts the game over once, with one
// event lock however long it waits.
TEST_F(R212, TheCeilingAtMinus2750StartsTheGameOverOnce) {
  testing::internal::CaptureStderr();
  Start(0);
  PlayerTo(At(1));
  Frames(3);
  PlayerAway();
  int frames = 0;
  while (!Traced("CamSetById 8") && frames < 1500) Frames(1), ++frames;
  EXPECT_NEAR(frames, 1375, 5);
  EXPECT_LE(Y(12), -2750.0f);
  ASSERT_TRUE(FramesUntil(R212Frame, "SceGamePortGet().GameOverStart", 200));
  EXPECT_LT(Y(12), -5000.0f);
  Frames(50);
  EXPECT_EQ(Calls("SceGamePortGet().GameOverStart"), 1);
  EXPECT_EQ(SceEventLockDepth(), 1);
  testing::internal::GetCapturedStderr();
}

// A file without its collision tables, bar or ride blocks: one line for each step that needed one, naming
// the file and the block; the rest of the room runs (its shutters, its plates' watch).
TEST_F(R212, AbsentBlocksAreALineEachAndTheRoomRuns) {
  testing::internal::CaptureStderr();
  Start(0, 0.0f, 30000.0f, room_test::R212File({1, 14, 27, 29}));
  Frames(60);
  const int wall = Calls("RoomFault st2/r212.dat: no block 14");
  EXPECT_EQ(wall, 3) << "wall meshes 2, 3 and 1";
  EXPECT_EQ(Calls("RoomFault st2/r212.dat: no block 1") - wall, 5) << "main meshes 8, 7, 6, 9 and 1, none twice";
  EXPECT_TRUE(RoomDoorUnlockIs(77));
  PlayerTo(At(7));
  ASSERT_TRUE(FramesUntil(R212Frame, "SndSeRequest 6 16", 3)) << "shutter 22 still falls";
  testing::internal::GetCapturedStderr();
}

// The reunion's roller sound (room sound 0 at drum 44) rides with the drum, played through or skipped.
struct FollowPorts : scene_test::Recorder {
  uint32_t SndSeRequest(int category, int index, const float* at, int bank, int32_t flags,
                        const uint32_t* tracked) override {
    if (category == 6) follows[index] = tracked != nullptr;
    return Recorder::SndSeRequest(category, index, at, bank, flags, tracked);
  }
  std::map<int, bool> follows;
};

TEST_F(R212, TheReunionsRollerSoundRidesWithTheDrum) {
  MathRandSourceSet([]() -> uint32_t { return 128; });  // scripted draws: the shared generator stays where it was
  static FollowPorts ports;
  ScePortsBindAll(&ports);
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    ports.follows.clear();
    Start(Flag(0) | Flag(1));
    PartnerTo(At(19));
    Frames(3);
    if (skipped) EvtSkip();
    ASSERT_TRUE(FramesUntil(R212Frame, "SndSeRequest 6 0", 300));
    EXPECT_TRUE(ports.follows[0]);
    Reset();
  }
  MathRandSourceSet(nullptr);
}

// The roller crushes the player below 1700 of drum 44 (x and z); else the partner, unless costume 2.
struct CrushRow {
  bool playerNear;
  uint8_t costume;
  const char* crush;
};
class R212Roller : public R212, public testing::WithParamInterface<CrushRow> {};
INSTANTIATE_TEST_SUITE_P(Rows, R212Roller,
                         testing::Values(CrushRow{true, 0, "Crush player"}, CrushRow{false, 0, "Crush partner"},
                                         CrushRow{false, 2, nullptr}));

TEST_P(R212Roller, TheRollerCrushesBelow1700AndCostume2SparesThePartner) {
  const CrushRow r = GetParam();
  g_SystemWork->game.costumeChoice = r.costume;
  const Vec4 drum{At(13).x, 0.0f, r.playerNear ? 0.0f : -2500.0f, 1.0f};
  Start(Flag(0) | Flag(1), drum.x, drum.z);
  PartnerTo(At(19));
  Frames(3);
  EvtSkip();
  Frames(2);
  PlayerTo(At(13));
  PartnerTo(drum);
  Frames(3);
  if (r.crush) {
    EXPECT_TRUE(Traced(r.crush));
    EXPECT_TRUE(Traced("EmShotPortGet().WepShoot"));
  } else {
    EXPECT_FALSE(Traced("Crush partner"));
    EXPECT_FALSE(Traced("EmShotPortGet().WepShoot"));
  }
}

}  // namespace

}  // namespace room_st2_r212_test
