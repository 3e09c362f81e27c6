// Room 0x208: the ambush's placement by the rank with the kills carried both ways, the arena
// spawner's timers and limits, the flank zones at their bounds, the crank's rhythm, the skip keys that
// raise the lift, the bridges' lowered flags, and the extra handles' bound.
#include <gtest/gtest.h>

#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/r208_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/world/collision/hit_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r208_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x208;

class R208 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.enemySetList = 2;
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.difficultyMode = 3;
    for (uint32_t n : {6u, 7u, 64u, 65u, 68u, 69u}) FlagArrayClear(n);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {2, 3, 6, 7, 8, 9, 13, 14, 16, 21, 22, 27, 28, 29, 30}) aev.push_back(ScriptArea(id, false));
    Build(aev);
    PlayerAway();
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    g_SystemWork->sysFlags &= ~0x08u;
    g_SystemWork->game.enemySetList = 0;
    for (uint32_t n : {6u, 7u, 64u, 65u}) FlagArrayClear(n);
    for (int entry = 0; entry < 200; ++entry) g_SystemWork->game.enemySet[entry][0] = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, bool objects = true) {
    if (objects) SetObjects({{33}, {78}, {79}, {80}, {82}, {87}, {88}, {89}, {90}});
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R208Init);
  }
};

TEST_F(R208, TheAmbushPlacementByRankCarriesTheKillsBothWays) {
  struct Case {
    int rank, killed, carried;
    std::vector<int> placed;
  };
  const Case cases[] = {{6, 95, 5, {3, 6, 7, 1, 17}}, {7, 5, 95, {3, 96, 7, 97, 94}},
                        {6, 94, 17, {3, 5, 6, 7, 1}}, {7, 1, 97, {3, 95, 96, 7, 94}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rank) + " " + std::to_string(c.killed));
    Trace().clear();
    for (int entry : {1, 3, 5, 6, 7, 17, 94, 95, 96, 97}) SetEntry(entry);
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    g_SystemWork->game.rank = static_cast<uint8_t>(c.rank);
    EmSetKillBitSet(c.killed, 2);
    Start(Flag(5) | Flag(9), &c == cases);
    EXPECT_NE(EmSetIsKilled(c.carried, 2), 0);
    for (int entry : c.placed) EXPECT_NE(EmFindBySetNo(entry), nullptr) << entry;
    EXPECT_EQ(EmFindBySetNo(c.carried), nullptr);
    EvtTaskKillAll();
    ReleaseCharacters();
  }
}

// The spawner: at most two before the lift, 190 frames apart; with the lift up 300 apart and up to
// nine only above difficulty mode 3; six active enemies mean no pick, but the timer reloads.
TEST_F(R208, TheSpawnersTimersAndLimits) {
  struct Case {
    uint32_t flags;
    int mode, fighters, spawns, gap;
  };
  const Case cases[] = {{Flag(4), 3, 0, 2, 191}, {Flag(4) | Flag(5), 3, 0, 0, 0}, {Flag(4) | Flag(5), 5, 0, 9, 301},
                        {Flag(4), 3, 6, 0, 191}, {Flag(4) | Flag(6), 5, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.mode) + " " + std::to_string(c.fighters));
    Trace().clear();
    for (int entry : {20, 40, 64, 65, 80, 81}) SetEntry(entry);
    g_SystemWork->game.difficultyMode = static_cast<uint8_t>(c.mode);
    std::vector<EmCommon*> fighters;
    for (int k = 0; k < c.fighters; ++k) fighters.push_back(Fighter(Vec4{0.0f, 0.0f, 90000.0f + 100.0f * k, 1.0f}, false));
    Start(c.flags | Flag(9), &c == cases);
    std::vector<int> at;
    for (int f = 0; f < 3200; ++f) {
      const size_t before = Lines("Spawner reload").size();
      RoomFrames(R208Frame, 1);
      if (Lines("Spawner reload").size() > before) at.push_back(f);
    }
    EXPECT_EQ(Calls("SpawnEntry"), c.spawns);
    if (c.gap && at.size() >= 2) {
      EXPECT_EQ(at[1] - at[0], c.gap);
    }
    if (!c.gap) {
      EXPECT_TRUE(at.empty());
    }
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int entry : {20, 40, 64, 65, 80, 81}) g_SystemWork->game.enemySet[entry][0] = 0;
    for (int b = 15; b < 20; ++b) RoomGetState(kRoom)->flags &= ~Flag(b);
  }
}

TEST_F(R208, TheFlankZonesAtTheirBounds) {
  struct Case {
    float x, z;
    int zone;
  };
  for (const Case& c : {Case{5001.0f, -11999.0f, 0}, Case{5000.0f, -11999.0f, 1}, Case{-5000.0f, -11999.0f, 1},
                        Case{-5001.0f, -11999.0f, 2}, Case{5001.0f, -12000.0f, 3}, Case{0.0f, -37999.0f, 4},
                        Case{-5001.0f, -37999.0f, 5}, Case{5001.0f, -38000.0f, 6}, Case{0.0f, -38000.0f, 7},
                        Case{-9000.0f, -60000.0f, 8}}) {
    EXPECT_EQ(r208::FlankZone(c.x, c.z), c.zone) << c.x << " " << c.z;
  }
}

// The crank's law: a press every 8 frames adds 8, every frame 1, every 9 frames 3 (8 less one drain).
TEST_F(R208, TheCranksRhythmGivesTheMostForAPressEvery8Frames) {
  constexpr St2RhythmLaw kLaw{8, 5, 159, 20, 7};
  struct Case {
    int every, gain;
  };
  for (const Case& c : {Case{8, 8}, Case{1, 1}, Case{9, 3}}) {
    St2Rhythm r;
    for (int f = 1; f <= c.every; ++f) St2RhythmCount(&r, kLaw);
    St2RhythmPress(&r, kLaw);
    const int first = r.power;
    for (int f = 1; f <= c.every; ++f) St2RhythmCount(&r, kLaw);
    St2RhythmPress(&r, kLaw);
    EXPECT_EQ(r.power - first, c.gain) << c.every;
  }
  St2Rhythm top;
  for (int press = 0; press < 40; ++press) {
    for (int f = 0; f < 8; ++f) St2RhythmCount(&top, kLaw);
    St2RhythmPress(&top, kLaw);
  }
  EXPECT_EQ(top.power, 159);
  EXPECT_EQ(St2RhythmLevel(top, kLaw), 7);
  EXPECT_EQ(St2RetimeFrame(60, 120, 105), 53);
  EXPECT_EQ(St2RetimeFrame(119, 120, 105), 0);
}

// The skip keys raise the lift, only while system flag 0x8 is clear; the bridges do not move for it.
TEST_F(R208, TheSkipKeysRaiseTheLiftUnlessTheSystemFlagHoldsThem) {
  for (bool blocked : {true, false}) {
    SCOPED_TRACE(blocked);
    Trace().clear();
    if (blocked)
      g_SystemWork->sysFlags |= 0x08u;
    else
      g_SystemWork->sysFlags &= ~0x08u;
    Start(Flag(9) | Flag(2), blocked);
    g_PadChannels[0].button = 0x40u | 0x200u;
    g_PadChannels[0].TRG = 0x400u;
    RoomFrames(R208Frame, 2);
    EXPECT_EQ(Traced("RoomFlagSet 5"), !blocked);
    EXPECT_EQ(Traced("CamSetById 8"), !blocked);
    EXPECT_FALSE(Traced("FlagArraySet 6"));
    EvtTaskKillAll();
  }
}

// A bridge counts as lowered only past 150 (sound 8 once) and raised again at 150 or less (sound 9
// once): no toggling while it is held down.
TEST_F(R208, TheBridgesLoweredAndRaisedFlagsPlayOnceEachWay) {
  Start(Flag(9));
  for (int f = 0; f < 30; ++f) {
    FlagArraySet(65);  // a zone flag: raised again every frame the player stands in its area
    RoomFrames(R208Frame, 1);
  }
  EXPECT_NE(FlagArrayTest(7), 0);
  EXPECT_FLOAT_EQ(SetObjGet(89)->position.y, -150.0f);
  RoomFrames(R208Frame, 30);
  EXPECT_EQ(FlagArrayTest(7), 0);
  EXPECT_FLOAT_EQ(SetObjGet(89)->position.y, 0.0f);
  EXPECT_EQ(Calls("SndSeRequest 6 8"), 1);
  EXPECT_EQ(Calls("SndSeRequest 6 9"), 1);
}

// The bridges' floors, the walls of areas 27 and 28, go down and up with set objects 89 and 90.
TEST_F(R208, TheBridgesFloorsFollowTheirDepth) {
  std::vector<scene_test::AreaDef> aev;
  for (uint8_t id : {2, 3, 6, 7, 8, 9, 13, 14, 16, 21, 22, 29, 30}) aev.push_back(ScriptArea(id, false));
  for (uint8_t id : {27, 28}) {
    scene_test::AreaDef wall = ScriptArea(id, false);
    wall.kind = AREA_KIND_WALL, wall.shape = AREA_SHAPE_QUAD;
    aev.push_back(wall);
  }
  Build(aev);
  Start(Flag(9));
  for (int id : {27, 28}) AreaEnable(id, 0), AreaEnable(id, 1);  // the walls made, as a room load makes them
  const auto floorY = [](int area) {
    const AreaRecord* a = AreaFind(area);
    return a && a->walls[0] ? a->walls[0]->world.at(3, 1) : -1.0e9f;
  };
  for (int f = 0; f < 30; ++f) {
    FlagArraySet(65);
    RoomFrames(R208Frame, 1);
  }
  EXPECT_FLOAT_EQ(floorY(27), 124.796f - 150.0f) << "bridge 89 lowered";
  EXPECT_FLOAT_EQ(floorY(28), 124.796f) << "bridge 90 raised";
  RoomFrames(R208Frame, 30);
  EXPECT_FLOAT_EQ(floorY(27), 124.796f);
}

// After the partner scene, with the guards' system flag, every entry places the guards (entries 170
// to 174), also after the wheel scene has brought them once.
TEST_F(R208, TheGuardsArePlacedAtEveryEntryAfterThePartnerScene) {
  SysFlagSet(12);  // mask 0x80000
  Start(Flag(12) | Flag(3));
  SysFlagClear(12);

  for (int k = 0; k < 5; ++k)
    EXPECT_TRUE(Traced("Bind slot " + std::to_string(22 + k) + " entry " + std::to_string(170 + k) + " none"));
}

// The player at the crank of a room without the wheel (set object 33): the crank ends, the wheel does
// not count as turned and area 2 offers the crank again.
TEST_F(R208, ACrankWithoutTheWheelEndsAndTurnsNothing) {
  static struct Ports : scene_test::Recorder {
    uint32_t PlGetStatus() override { return PL_STATUS_EVENT; }
  } ports;
  ScePortsBindAll(&ports);
  SetObjects({{78}, {79}, {80}, {82}, {87}, {88}, {89}, {90}});
  Start(Flag(5) | Flag(9), false);
  scene_test::Recorded().answer = 1;
  ASSERT_EQ(AreaTrigger(2), 1);
  RoomFrames(R208Frame, 10);
  EXPECT_FALSE(RoomFlagIs(6)) << "the wheel not turned";
  EXPECT_NE(AreaIsEnabled(2), 0);
  EvtTaskKillAll();
}

// The 40 extra handles: a 41st unit is not kept, and one line says so.
TEST_F(R208, AFortyFirstExtraUnitIsNotKept) {
  Start(Flag(9));
  EnemyBase* unit = Character(0x11, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  ASSERT_NE(unit, nullptr);
  for (int k = 0; k < 40; ++k) ASSERT_TRUE(r208::KeepExtra(unit)) << k;
  EXPECT_EQ(Calls("RoomFault extra"), 0);
  EXPECT_FALSE(r208::KeepExtra(unit));
  EXPECT_EQ(Calls("RoomFault extra handles full"), 1);
  EXPECT_EQ(r208::g_work->extraCount, 40);
}

}  // namespace

}  // namespace room_st2_r208_test
