// The giant in the real game loop, headless: room 0x119, built here (a floor, an "EMI" block with a
// pick-up point and three breakable points, the ".esl" list), places the giant with a 0x21 ally (it
// watches the giant and stands down at its death); three poles stand in for the object enemy 0x59
// (pool units of that id, the pole calls answered by the test's form until the object enemies land).
// The test puts the player at each phase's place, and the giant at its own (sending it into its grab);
// he mashes and takes the prompts on the pad script of the demo suites' driver; the hits his shots
// post are posted as the weapons post them. A per-frame trace (routine bytes, hit points, positions,
// the breakable points' flags, the pause's status flags and the ally's routine bytes) shows the giant
// take a pole and swing it, pound a point, grab and squeeze him, flinch, open its weak point, take the
// stab and die; no error line is printed; and a second run gives the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "em/game/em_room_entry.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em2b.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em2b_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kGiant = 0, kAlly = 1 };
enum : uint16_t { kRoom = 0x119 };
constexpr float kPoleZ = 1000.0f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kGiant, {.id = 0x2B, .hp = 140, .x = 0, .z = -3000, .room = kRoom, .territory = 10});
  // The ally (placement kind 2) waits where the room's camera sees it.
  em_test::WriteRoomEntry(list, kAlly,
                          {.id = 0x21, .startKind = 2, .hp = 100, .x = -5000, .z = -5000, .room = kRoom, .territory = 10});
  return list;
}

// The room: the floor, a pick-up point behind the giant and breakable points 0, 1 and 2 ahead of it.
Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({});
  const Bytes emi = em_test::EmiBlock({{-6000, 0, -7000, 0, EM2B_EMI_PICKUP, 0, 0},
                                       {4000, 0, 4000, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                                       {-4000, 0, 4000, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT},
                                       {0, 0, 7000, 0, EM2B_EMI_BREAKABLE, 2, EM2B_POINT_INTACT}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}});
}

// The giant's package for the room: its hand (joint 10) 1200 ahead of its body, the motions and key
// tables of the states the fight goes through long enough to play, with their events.
Bytes GiantPack() {
  std::vector<worldtest::Joint> joints;
  joints.push_back({255, 0, 900, 0});
  for (uint32_t j = 1; j < 92; ++j) joints.push_back({0, j == 10 ? 0.0f : 10.0f * j, 0, j == 10 ? 1200.0f : 0.0f});
  const std::map<uint32_t, em_test::Events> events = {
      {162, {{10, 0x1}, {12, 0x4}, {20, 0x2}}},  // the pole swing: the blow, the window, the let-go
      {163, {{10, 0x1}, {12, 0x4}, {20, 0x2}}},
      {167, {{15, 0x2}}},                        // the long pound's impact
      {122, {{8, 0x1}, {12, 0x20}}},             // the grab: the catch, then the squeeze
      {157, {{8, 0x1}, {12, 0x20}}},
  };
  std::map<uint32_t, uint16_t> lengths = {{85, 40},  {86, 40},   {162, 40}, {163, 40}, {90, 40},  {167, 40},
                                          {55, 30},  {79, 30},   {122, 30}, {157, 30}, {56, 300}, {123, 300},
                                          {45, 150}, {116, 150}, {47, 100}, {118, 100}, {93, 120}, {169, 120},
                                          {195, 60}, {196, 120}, {199, 60}};
  for (uint32_t t = 200; t <= 207; ++t) lengths[t] = 60;
  em_test::PackBuilder p = em_test::Em2bPack(20, events, lengths);
  for (uint32_t b : {4u, 7u, 10u, 13u}) p.Slot(b, worldtest::ModelBin(joints));
  // The walks go forward.
  for (uint32_t m : {49u, 50u, 51u, 52u, 53u, 54u, 60u, 61u, 62u, 63u, 64u, 65u}) p.Slot(m, enemy_test::WalkMotion(20));
  return p.Build();
}

// The pole and the carried prop until the object enemies land: a free pole is taken once and removed
// when it bursts; the prop is a pool unit of its id.
struct StandIns : EmPortsBind {
  bool Em59IsFree(EnemyBase* pole) override { return !taken.count(pole); }
  void Em59Take(EnemyBase* pole) override { taken[pole] = 1; }
  void Em59Remove(EnemyBase* pole) override {
    ++removed;
    pole->hp = 0;
    g_EnemyPool.ReleaseNow(pole);
  }
  EnemyBase* EmCarriedPropCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int, int) override {
    return enemy_test::Plain(EM2B_PROP_ID);
  }
  std::map<EnemyBase*, int> taken;
  int removed = 0;
};

class Em2bRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    // Room 0x119 reads the second list.
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120", "st1/r119"}, {"em21", "em2b"},
                          {"etc/embrek00", "etc/embrek01"});
    tree_->File("em/em21.dat", scenario_test::Text(em_test::TypePack(em_test::Em21Layout(), 20).Build()));
    tree_->File("em/em2b.dat", scenario_test::Text(GiantPack()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    EmPortsBindAll(nullptr);
    NullGame::TearDown();
  }

  static void PutPlayer(const Vec4& at) {
    if (!g_PlayerUnit) return;
    g_PlayerUnit->position = g_PlayerUnit->prevPosition = at;
    g_PlayerUnit->CalcMatrix();
  }
  static void Shoot(EnemyBase* u, uint8_t kind = 2) {
    if (!u || !g_PlayerUnit) return;
    const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
    u->hitShape.lastDistance[0] = EmDist2(from, u->position);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->hitShape);
  }
  // The trace line: the giant's routine bytes, hit points and place, the player's routine and hit
  // points, the breakable points' flags 0 to 5, the pause's status flags and the ally's routine bytes.
  static std::string Line() {
    const EnemyBase* u = EmFindBySetNo(kGiant);
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    const EnemyBase* a = EmFindBySetNo(kAlly);
    char text[224];
    std::snprintf(text, sizeof text,
                  "%d.%d.%d hp%d (%.0f %.0f) | pl %d.%d hp%d (%.0f %.0f) | f%d%d%d%d%d%d s%d%d | ally %d.%d.%d",
                  u ? u->routine[0] : -1, u ? u->routine[1] : -1, u ? u->routine[2] : -1, u ? u->hp : -1,
                  u ? u->position.x : 0.0f, u ? u->position.z : 0.0f, p ? p->routine[0] : -1, p ? p->routine[1] : -1,
                  g_SystemWork->game.playerHp, p ? p->position.x : 0.0f, p ? p->position.z : 0.0f, FlagArrayTest(0) != 0, FlagArrayTest(1) != 0, FlagArrayTest(2) != 0,
                  FlagArrayTest(3) != 0, FlagArrayTest(4) != 0, FlagArrayTest(5) != 0,
                  StatFlagTest(EM2B_STAT_PAUSE), StatFlagTest(EM2B_STAT_PAUSE_B), a ? a->routine[0] : -1,
                  a ? a->routine[1] : -1, a ? a->routine[2] : -1);
    return text;
  }
  static bool Ever(const std::vector<std::string>& trace, const std::string& part) {
    for (const std::string& l : trace)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    int polesRemoved = 0;
    uint8_t pointStates[4] = {};
    bool escaped = false;
  };

  static Run Play() {
    Run run;
    StandIns standIns;
    testing::internal::CaptureStderr();
    std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
    for (uint32_t f = 0; f < 6; ++f) FlagArrayClear(f);
    MathRandSeed(1);
    StartNewGame();
    EmPortsBindAll(&standIns);
    EnterRoom(kRoom);
    for (float x : {0.0f, -6000.0f, 6000.0f}) {
      EnemyBase* pole = enemy_test::Plain(EM2B_POLE_ID, {x, 0, x == 0.0f ? kPoleZ : -6000.0f, 1}, 1000);
      if (pole) pole->flags |= UNIT_DATA_BOUND;
    }
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        run.trace.push_back(Line());
      }
    };
    auto* giant = static_cast<Em2b*>(EmFindBySetNo(kGiant));
    const auto restore = [] { g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax; };
    // The giant hunts the ally (900 frames a hunt, renewed after a blow that lands): each phase ends
    // the hunt so that the fight is with him.
    const auto endHunt = [&] {
      if (!giant) return;
      giant->typeFlags &= ~EM2B_HUNTING;
      giant->huntTime = 0;
      giant->huntCooldown = 600;
    };
    // The giant stands, facing +z, at the place.
    const auto put = [&](const Vec4& at) {
      if (!giant) return;
      endHunt();
      giant->position = giant->prevPosition = at;
      giant->rotation.y = 0.0f;
      giant->CalcMatrix();
      giant->attackCooldown = 0;
      EmSetRoutine(giant, EM_ROUTINE_NORMAL, EM2B_STAND);
    };
    frames(2);  // it takes the ally as its target
    endHunt();

    // The pole: he stands beyond it; the giant walks to it, takes it and swings it at him, and it bursts.
    PutPlayer(Vec4{0, 0, 6500, 1});
    frames(400);
    restore();
    // The pound: he stands on breakable point 0 (index 0, intact: flags 0 and 3), 4000 ahead of it.
    PutPlayer(Vec4{4000, 0, 4000, 1});
    put(Vec4{4000, 0, 0, 1});
    frames(200);
    restore();
    // The grab: the giant at his reach, facing him; he mashes free of the squeeze.
    PutPlayer(Vec4{0, 0, 1500, 1});
    put(Vec4{0, 0, 0, 1});
    if (giant) EmSetRoutine(giant, EM_ROUTINE_NORMAL, EM2B_GRAB);
    DwrPadScript mash;
    for (int i = 0; i < 300; ++i) mash.Add(1, i % 2 ? DWR_PAD_BUTTON_CROSS : DWR_PAD_BUTTON_CIRCLE);
    DwrPadScriptInstall(&mash);
    bool squeezed = false;
    for (int i = 0; i < 300; ++i) {
      frames(1);
      if (giant && giant->routine[1] == EM2B_SQUEEZE && giant->routine[2] == 1) squeezed = true;
      if (squeezed && giant && giant->routine[1] == EM2B_SQUEEZE && giant->routine[2] == 3) run.escaped = true;
    }
    DwrPadScriptInstall(nullptr);
    restore();
    // The squeeze took them to the room's place for it: both back on the floor, the giant facing him.
    PutPlayer(Vec4{0, 0, 3000, 1});
    put(Vec4{0, 0, 0, 1});
    // The flinch: his shots until it reels and its weak point opens.
    for (int shot = 0; shot < 60 && giant && giant->routine[0] != EM_ROUTINE_DAMAGE; ++shot) {
      Shoot(giant);
      frames(5);
    }
    for (int i = 0; i < 60 && giant && !(giant->typeFlags & EM2B_WEAK_OPEN); ++i) frames(1);
    // The stab: he takes the prompt (action), then presses the asked buttons as he climbs.
    DwrPadScript stab;
    stab.Add(2, 0);
    stab.Add(2, DWR_PAD_BUTTON_SQUARE);
    for (int i = 0; i < 400; ++i) stab.Add(1, i % 2 ? DWR_PAD_BUTTON_SQUARE : DWR_PAD_BUTTON_CROSS);
    DwrPadScriptInstall(&stab);
    frames(420);
    DwrPadScriptInstall(nullptr);
    frames(60);
    run.polesRemoved = standIns.removed;
    for (uint32_t n = 0; n < 4; ++n) {
      EmiPoint point{};
      if (EmiPointGet(n, &point)) run.pointStates[n] = point.paramA;
    }
    EmPortsBindAll(nullptr);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(Em2bRoom, TheGiantSwingsGrabsFlinchesTakesTheStabAndDiesAndTheRunRepeats) {
  const Run first = Play();
  EXPECT_TRUE(Ever(first.trace, "1.13.")) << "the pole taken";
  EXPECT_TRUE(Ever(first.trace, "1.14.")) << "and swung";
  EXPECT_GE(first.polesRemoved, 1) << "the swung pole bursts";
  EXPECT_TRUE(Ever(first.trace, "1.11.")) << "the pound";
  // The swung pole swept point index 2 (intact: flags 2 and 5), the pound broke index 0 (0 and 3); index
  // 1 stays.
  EXPECT_TRUE(Ever(first.trace, "f001001")) << "the sweep";
  EXPECT_TRUE(Ever(first.trace, "f101101")) << "the pound";
  EXPECT_EQ(first.pointStates[1], EM2B_POINT_DESTROYED);
  EXPECT_EQ(first.pointStates[3], EM2B_POINT_DESTROYED);
  EXPECT_EQ(first.pointStates[2], EM2B_POINT_INTACT);
  EXPECT_TRUE(Ever(first.trace, "1.18.1")) << "the squeeze";
  EXPECT_TRUE(Ever(first.trace, "s11")) << "its world pause";
  EXPECT_TRUE(first.escaped) << "the mash frees him";
  EXPECT_TRUE(Ever(first.trace, "2.0.3")) << "the weak point open";
  EXPECT_TRUE(Ever(first.trace, "2.2.")) << "the counter-attack";
  EXPECT_TRUE(Ever(first.trace, "2.2.3 hp70 ")) << "a stab took 70";
  EXPECT_TRUE(Ever(first.trace, "3.1.")) << "it died and sinks";
  EXPECT_TRUE(first.trace.back().find("s00") != std::string::npos) << "no pause outlives the fight";
  EXPECT_TRUE(Ever(first.trace, "ally 1.8.3")) << "the ally watches the giant";
  EXPECT_TRUE(Ever(first.trace, "ally 1.8.17")) << "and stands down when it is dead";
  EXPECT_EQ(first.err.find("enemy"), std::string::npos) << first.err;

  const Run second = Play();
  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
}

}  // namespace

}  // namespace em_game_em2b_room_test
