// Room 0x402: the spawn step (failure does nothing, set number, chase or hold, the random mode but for
// the guards' slots), the guards of the set-up, the director's table by wave flag and active count on a
// seeded MathRand (one-shot steps one per pass, counted steps to their caps, a failed creation using a
// count, group 1's points on every attempt, the gates at 20 and 90 kills), switch 15's thinning to 4,
// march and walls (41 steps with their collision, also skipped), switch 16's reinforcements only at 4 or
// fewer active, the frame's thinning to 9, and the start record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "room/room_files.h"
#include "room/st4/arena_fixture.h"

namespace room_st4_r402_test {

namespace {

using room_test::Bytes;
using room_test::Trace;

// An id the fixture's pool makes (an object enemy's class, needing no module): the room's characters.
constexpr uint8_t kMade = 0x50;

Bytes R402File() { return room_test::BlocksFile(40, {{36, Bytes(16, 2)}}); }

class R402 : public room_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    InArena(0x402);
    for (int n = 0; n < 255; ++n) SetEntry(n, kMade);
    PlayerAway();
  }
  void StartRoom() { Start(0x402, 0, R402File(), R402Init); }
  // The room started with flag areas for the wave flags, the player standing in them.
  void StartInWaves(const std::vector<uint32_t>& flags, std::vector<scene_test::AreaDef> others = {}) {
    WaveAreas(flags, std::move(others));
    StartRoom();
    PlayerInWaves();
  }
  // One director pass.
  static void Pass() { Frames(R402Frame, 1); }
  static std::vector<std::string> Spawns() { return Lines("Spawn "); }
  // The spawns but group 1's pair, which comes whenever its guards are not active.
  static std::vector<std::string> SpawnsButGroup1() {
    std::vector<std::string> out;
    for (const std::string& s : Spawns())
      if (s != "Spawn 171 49" && s != "Spawn 172 50") out.push_back(s);
    return out;
  }
  // Between cases: the scene cleared, the room's characters released, the flags and entries anew.
  static void NextCase() {
    ClearScene();
    std::vector<BaseObject*> made;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->id == kMade) made.push_back(u);
    for (BaseObject* u : made) g_EnemyPool.ReleaseNow(u);
    for (int n = 0; n < 64; ++n) FlagArrayClear(static_cast<uint32_t>(n));
    for (int n = 0; n < 255; ++n) SetEntry(n, kMade);
  }
  // The room's characters made active (state bit 5), so that the director counts them.
  static int Activate(std::initializer_list<int> entries) {
    int n = 0;
    for (int e : entries)
      if (EnemyBase* u = EmFindBySetNo(e)) u->stateBits |= 1u << 5, ++n;
    return n;
  }
};

TEST_F(R402, TheGuardsAreHeldAndOnlyThoseOutsideTheGuardSlotsTakeTheRandomMode) {
  RandIs(10);  // random mode 6
  SetEntry(165, EM_ID_PLACEHOLDER);  // made as the placeholder: a failure, nothing bound
  StartRoom();
  EXPECT_EQ(Spawns(), (std::vector<std::string>{"Spawn 160 39", "Spawn 161 40", "Spawn 162 41", "Spawn 163 42",
                                                "Spawn 164 43", "Spawn 166 45", "Spawn 167 46"}));
  EXPECT_EQ(EmFindBySetNo(160)->startKind, 0) << "slot 39: no random";
  EXPECT_EQ(EmFindBySetNo(162)->startKind, 6);
  EXPECT_EQ(EmFindBySetNo(165), nullptr);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
    EXPECT_NE(static_cast<EnemyBase*>(u)->id, EM_ID_PLACEHOLDER) << "the refused placeholder is let go";
  ASSERT_EQ(game_.started.size(), 1u);
  EXPECT_EQ(game_.started[0].position[0], 21035.0f);
  EXPECT_EQ(game_.started[0].rotation[1], -1.53f);
  EXPECT_EQ(game_.started[0].mode, 2u);
  EXPECT_EQ(game_.started[0].numbers[0], 3u);
  EXPECT_EQ(game_.started[0].last[0], 13u);
}

// The director's spawns into the guards' slots (group 1's 49 and 50, group 8's 77 and 78) take no random
// mode either; group 9's into slot 75 does.
TEST_F(R402, TheDirectorsSpawnsIntoGuardSlotsTakeNoRandomMode) {
  RandIs(10);  // random mode 6
  StartInWaves({64});
  Pass();
  for (int e : {171, 172, 213, 214}) {
    ASSERT_NE(EmFindBySetNo(e), nullptr) << e;
    EXPECT_EQ(EmFindBySetNo(e)->startKind, 0) << e;
  }
  ASSERT_NE(EmFindBySetNo(210), nullptr);
  EXPECT_EQ(EmFindBySetNo(210)->startKind, 6);
}

TEST_F(R402, TheDirectorsGroupsByWaveFlag) {
  struct Case {
    const char* name;
    std::vector<uint32_t> flags;
    int passes;
    std::vector<std::string> spawns;  // in the last pass
  };
  const std::vector<Case> cases = {
      {"group 1 always, then group 8 and group 9's first step", {64}, 1,
       {"Spawn 171 49", "Spawn 172 50", "Spawn 213 77", "Spawn 214 78", "Spawn 210 75", "Spawn 206 72", "Spawn 207 73"}},
      {"group 9's second step", {64}, 2, {"Spawn 211 76", "Spawn 218 74"}},
      {"group 9's counted step once its slots are live", {64}, 3, {"Spawn 140 21", "Spawn 141 22", "Spawn 142 23"}},
      {"group 9 with its slots live: nothing", {64}, 4, {}},
      {"group 5", {75}, 1, {"Spawn 250 108", "Spawn 248 109"}},
      {"group 6's first one-shot holds", {76}, 1, {"Spawn 147 26"}},
      {"group 17 without switch 16", {78}, 1, {"Spawn 183 4", "Spawn 184 5", "Spawn 185 6", "Spawn 186 7"}},
      {"group 18", {68}, 1, {"Spawn 173 51", "Spawn 174 52", "Spawn 175 53", "Spawn 176 54", "Spawn 177 55"}},
      {"groups 14 and 15 in table order", {79, 67}, 1, {"Spawn 225 88", "Spawn 226 89", "Spawn 232 96", "Spawn 233 97", "Spawn 234 98"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartInWaves(c.flags);
    for (int i = 0; i < c.passes; ++i) {
      Trace().clear();
      Pass();
    }
    EXPECT_EQ(c.passes == 1 && c.flags == std::vector<uint32_t>{64} ? Spawns() : SpawnsButGroup1(), c.spawns);
    NextCase();
  }
}

TEST_F(R402, AGroupWaitsWhileMoreAreActiveThanItsLimitCountedOnceAPass) {
  StartInWaves({68, 75, 82});
  ASSERT_EQ(Activate({160, 161, 162, 163, 164, 165}), 6);  // 6 active: group 18 (4) and 5 (5) wait
  Trace().clear();
  Pass();
  // Group 4 (82, at most 6) runs; its three spawns come in one pass beyond the limit.
  EXPECT_EQ(Spawns(), (std::vector<std::string>{"Spawn 227 90", "Spawn 231 91", "Spawn 235 92"}));
}

TEST_F(R402, ACountedSpawnWhoseCreationFailsStillUsesItsCount) {
  StartInWaves({67});
  SetEntry(225, EM_ID_PLACEHOLDER);
  SetEntry(226, EM_ID_PLACEHOLDER);
  // Group 14: cap 10 over its two spawns, each failing: five passes use the cap up.
  for (int i = 0; i < 5; ++i) Pass();
  SetEntry(225, kMade);
  Trace().clear();
  Pass();
  EXPECT_TRUE(Spawns().empty()) << "the cap was used up by the failures";
}

TEST_F(R402, GatesOpenAt20KillsAndAt90After150Passes) {
  SetObjectsAt({66, 67, 68, 69});
  StartInWaves({69});
  game_.kills = 19;
  Pass();
  EXPECT_FALSE(FlagArrayTest(22));
  game_.kills = 20;
  Pass();
  EXPECT_TRUE(FlagArrayTest(22));
  Frames(R402Frame, 40);
  EXPECT_TRUE(Traced("Spawn 169 47"));
  EXPECT_FLOAT_EQ(SetObjGet(66)->position.z, -66909.0f);
  EXPECT_FLOAT_EQ(SetObjGet(67)->position.z, -60250.0f);
  // Gate B: 150 passes after gate A first (counted only while the world runs), then 90 kills.
  game_.kills = 90;
  int passes = 0;
  while (!FlagArrayTest(23) && passes < 400) Pass(), ++passes;
  EXPECT_GE(passes + 40, 150) << "not before 150 passes";
  EXPECT_LT(passes, 400);
  Frames(R402Frame, 60);  // gate B's moment
  Trace().clear();
  // With 89 kills it waits however long; the pass after the 90th kill opens it.
  FlagArrayClear(23);
  game_.kills = 89;
  Frames(R402Frame, 300);
  EXPECT_FALSE(FlagArrayTest(23));
  game_.kills = 90;
  Pass();
  EXPECT_TRUE(FlagArrayTest(23));
  Pass();
  EXPECT_TRUE(Traced("Spawn 170 48"));
}

TEST_F(R402, Switch15ThinsReleasesFourLiveGuardsFarthestFirstAndMarchesBehindTheWalls) {
  SetObjectsAt({64, 65});
  StartInWaves({64}, {ScriptArea(15), ScriptArea(16)});
  Pass();  // group 8: 213 -> 77, 214 -> 78 (group 9 too)
  Activate({160, 161, 162, 163, 164, 165, 166, 167, 213, 214});
  // Distances: the guards of slots 39, 40, 77, 78 placed at growing distances.
  const float far[4] = {2000.0f, 8000.0f, 4000.0f, 6000.0f};
  const int entries[4] = {160, 161, 213, 214};
  for (int k = 0; k < 4; ++k) Place(EmFindBySetNo(entries[k]), Vec4{far[k], 0.0f, 0.0f, 1.0f});
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  Trace().clear();
  PlayerTo(At(15));
  Frames(R402Frame, 2);
  PlayerAway();
  EXPECT_TRUE(FlagArrayTest(0));
  EXPECT_TRUE(FlagArrayTest(19));
  const std::vector<std::string> released = Lines("Release ");
  // From area 15 (x 160000): slots 49 and 50 (at the origin) first, then 39 (x 2000) and 77 (4000).
  EXPECT_EQ(released, (std::vector<std::string>{"Release 49", "Release 50", "Release 39", "Release 77"}));
  EXPECT_TRUE(Traced("Spawn 228 93"));
  EXPECT_TRUE(Traced("WallsSlide 1"));
  Frames(R402Frame, 100);
  EXPECT_TRUE(Traced("WallsSlide 0"));
  Frames(R402Frame, 45);
  EXPECT_FLOAT_EQ(SetObjGet(64)->position.x, 15559.0f) << "closed again";
  EXPECT_FLOAT_EQ(EmFindBySetNo(228)->position.x, 14140.0f);
}

TEST_F(R402, Switch16ReinforcesOnlyWithFourOrFewerActiveAndOpensTheWallsForGood) {
  for (bool crowded : {false, true}) {
    SCOPED_TRACE(crowded);
    Build({ScriptArea(16)});
    SetObjectsAt({64, 65});
    StartRoom();
    if (crowded) Activate({160, 161, 162, 163, 164});
    PlayerTo(At(16));
    Frames(R402Frame, 2);
    PlayerAway();
    Frames(R402Frame, 45);
    EXPECT_EQ(Traced("Spawn 240 101"), !crowded);
    EXPECT_EQ(FlagArrayTest(21) != 0, !crowded);
    EXPECT_FLOAT_EQ(SetObjGet(64)->position.x, 17209.0f);
    EXPECT_FLOAT_EQ(SetObjGet(65)->position.x, 10668.0f);
    NextCase();
  }
}

// The walls' collision: the x of every object of a system, in order.
std::vector<float> HitXs(HitSystem* system) {
  std::vector<float> xs;
  for (BaseObject* u = system->LiveHead(); u; u = u->next) xs.push_back(static_cast<HitObject*>(u)->world.at(3, 0));
  std::sort(xs.begin(), xs.end());
  return xs;
}
std::vector<float> WallXs() {
  std::vector<float> xs = {SetObjGet(64)->position.x, SetObjGet(65)->position.x};
  std::sort(xs.begin(), xs.end());
  return xs;
}

// Switch 15's walls open in 41 steps of 0.025 with both collisions on them each frame, and close
// again; the march skipped in its opening still ends with the walls closed (collision too) and the
// three marchers at points A, B and C.
class R402Walls : public R402, public ::testing::WithParamInterface<bool> {};

TEST_P(R402Walls, SlideIn41StepsWithTheirCollisionAndASkippedMarchEndsClosedAndPlaced) {
  const bool skip = GetParam();
  {
    Build({ScriptArea(15)});
    SetObjectsAt({64, 65});
    StartRoom();
    ASSERT_EQ(HitXs(&HitSysSat).size(), 2u);
    ASSERT_EQ(HitXs(&HitSysEat).size(), 2u);
    PlayerTo(At(15));
    for (int i = 0; i < 5 && !Traced("WallsSlide 1"); ++i) Pass();
    PlayerAway();
    ASSERT_TRUE(Traced("WallsSlide 1"));
    if (skip) {
      Pass();
      EvtSkip();
    }
    std::vector<float> opening;
    int closing = -1;
    for (int i = 0; i < 150; ++i) {
      if (closing < 0 && Traced("WallsSlide 0")) closing = i;
      if (closing < 0) opening.push_back(SetObjGet(64)->position.x);
      EXPECT_EQ(HitXs(&HitSysSat), WallXs()) << "frame " << i;
      EXPECT_EQ(HitXs(&HitSysEat), WallXs()) << "frame " << i;
      Pass();
    }
    EXPECT_EQ(closing < 20, skip) << "the skip closes at once, the march after 80 frames";
    if (!skip) {
      std::sort(opening.begin(), opening.end());
      opening.erase(std::unique(opening.begin(), opening.end()), opening.end());
      ASSERT_EQ(opening.size(), 41u) << "41 steps";
      for (int k = 0; k < 41; ++k) EXPECT_NEAR(opening[k], 15559.0f + 1650.0f * 0.025f * static_cast<float>(k), 0.01f);
    }
    EXPECT_FLOAT_EQ(SetObjGet(64)->position.x, 15559.0f) << "closed again";
    EXPECT_FLOAT_EQ(SetObjGet(65)->position.x, 12318.0f);
    const float points[3][2] = {{14140.0f, -55300.0f}, {14080.0f, -51760.0f}, {14400.0f, -53225.0f}};
    for (int k = 0; k < 3; ++k) {
      const EnemyBase* marcher = EmFindBySetNo(228 + k);
      ASSERT_NE(marcher, nullptr);
      EXPECT_FLOAT_EQ(marcher->position.x, points[k][0]);
      EXPECT_FLOAT_EQ(marcher->position.z, points[k][1]);
    }
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}
INSTANTIATE_TEST_SUITE_P(PlayedOrSkipped, R402Walls, ::testing::Bool());

// Every frame thins the room's hostiles back to 9, the farthest from the player first; switch 15 thins
// them to 4 (from the player at the switch) before it looks at the guards.
TEST_F(R402, EveryFrameThinsToNineAndSwitch15ToFourFarthestFirst) {
  SetObjectsAt({64, 65});
  StartInWaves({64}, {ScriptArea(15)});
  Pass();  // the eight guards, group 1's pair, group 8 and group 9's first step: 15 slots
  // Nearest first from the origin; the six guards that switch 15 may remove farthest.
  const int entries[15] = {162, 163, 164, 165, 166, 167, 210, 206, 207, 160, 161, 171, 172, 213, 214};
  std::vector<EnemyBase*> units;
  for (int i = 0; i < 15; ++i) {
    EnemyBase* u = EmFindBySetNo(entries[i]);
    ASSERT_NE(u, nullptr) << entries[i];
    u->id = 0x11;  // counted as a hostile
    u->stateBits |= 1u << 5;
    Place(u, Vec4{10000.0f + 1000.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f});
    units.push_back(u);
  }
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(SceCountHostiles(), 15);
  R402Frame();
  EXPECT_EQ(SceCountHostiles(), 9);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(UnitIsLive(units[i]), i < 9) << entries[i];
  // From area 15 (x 160000) the farthest are the nearest to the origin.
  PlayerTo(At(15));
  Frames(R402Frame, 2);
  PlayerAway();
  EXPECT_TRUE(FlagArrayTest(19));
  EXPECT_EQ(SceCountHostiles(), 4);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(UnitIsLive(units[i]), i >= 5) << entries[i];
}

}  // namespace

}  // namespace room_st4_r402_test
