// Type 0x39, the pursuer: its starts by form, spawn mode and room, the head's clamp, the dodge codes,
// the reappearance at the room's points, the route area's switch-off, the mode that never returns, the
// late forms' ledges and strafes, the fall that vanishes, the attack choice, the burst's cuts, the prompt
// delays and presses, its hit points during its own shot, the finisher's kill flag, the taken prompt of
// the pin, the script slots with their signals, the leaving thresholds, armour, kind 46, the worn
// object's fall, the doors it smashes or opens, and the second opening handing the player back.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em39.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"

namespace {

using em_test::EmiPointDef;
using em_test::EmTypeTest;
using enemy_test::ScriptedPlayer;

constexpr float kPi = kMathPi;

// The shot port that notes its shooter's hit points at the shot.
class ShotServices : public enemy_test::RecordingServices {
 public:
  int WepShoot(ModelObject* owner, const Vec4* from, const Vec4* to, int kind, int flags, float radius) override {
    if (auto* u = dynamic_cast<EnemyBase*>(owner)) hpAtShot.push_back(u->hp);
    return RecordingServices::WepShoot(owner, from, to, kind, flags, radius);
  }
  int32_t PlMashGet() override { return mash; }
  void PlClearExtRoutine() override { ++clears; }
  std::vector<int> hpAtShot;
  int32_t mash = 0;
  int clears = 0;
};

class Em39Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&shots);
    g_SystemWork->game.currentRoom = 0x305;
    PutType(0x39, em_test::Em39Pack().Build());
  }
  void TearDown() override {
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
    EmTypeTest::TearDown();
  }
  Em39* Pursuer(uint8_t variant = 0, uint8_t mode = 1, const Vec4& at = {0, 0, 0, 1}, int16_t hp = 3000) {
    return Spawn<Em39>(0x39, at, mode, 0, hp, 0.0f, variant);
  }
  ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->rotation.y = yaw;
    p->CalcMatrix();
    return p;
  }
  void Points(const std::vector<EmiPointDef>& points) {
    emi_ = em_test::EmiBlock(points);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi_.data(), static_cast<uint32_t>(emi_.size()));
  }
  static void Hit(EnemyBase* u, uint8_t kind, const HitShape* shape) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  static const HitShape* ShapeOn(const Em39* u, uint16_t joint) {
    for (const HitShape* s = &u->hitShape; s; s = s->next)
      if (s->joint == joint) return s;
    return nullptr;
  }
  ShotServices shots;
  std::vector<uint8_t> emi_;
};

// The first state by form, spawn mode and room.
TEST_F(Em39Test, TheStartStates) {
  const struct {
    uint8_t variant, mode;
    uint16_t room;
    uint8_t state;
  } rows[] = {
      {3, 0, EM39_ROOM_AGAIN, EM39_SCRIPT_POSE_B}, {3, 0, 0x305, EM39_IDLE}, {2, 0, EM39_ROOM_AGAIN, EM39_IDLE},
      {0, 2, 0x305, EM39_VANISH},                  {0, 1, 0x305, EM39_IDLE}, {0, 4, 0x305, EM39_IDLE},
      {2, 2, 0x305, EM39_OPENING_A},               {2, 3, 0x305, EM39_OPENING_B},
      {2, 5, 0x305, EM39_SCRIPT_POSE_A},          {3, 1, 0x305, EM39_IDLE},
  };
  for (const auto& r : rows) {
    g_SystemWork->game.currentRoom = r.room;
    Em39* u = Pursuer(r.variant, r.mode);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], r.state) << "variant " << int(r.variant) << " mode " << int(r.mode);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The second opening with no finishing point in the room hands the player back with a no-hit time of
// 30 and idles; it does not leave him in the opening's pose.
TEST_F(Em39Test, TheSecondOpeningWithoutAFinishingPointHandsThePlayerBack) {
  ScriptedPlayer* p = PlayerAt({300.0f, 12000.0f, -8000.0f, 1});
  Em39* u = Pursuer(2, 3);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->routine[1], EM39_OPENING_B);
  ASSERT_EQ(p->linkedUnit.Get(), u);
  for (int i = 0; i < 400 && u->routine[1] == EM39_OPENING_B; ++i) Frame();
  EXPECT_EQ(u->routine[1], EM39_IDLE);
  EXPECT_EQ(shots.clears, 1);
  EXPECT_EQ(p->hitRecord.timer, 30);
  EXPECT_TRUE(u->typeFlags & EM39_MOVE_FINISHED);
}

// The head follows a player high above no further than pi/4, and rests again without the look bit.
TEST_F(Em39Test, TheHeadClampsAtAQuarterTurn) {
  PlayerAt({0, 20000, 1000, 1});
  Em39* u = Pursuer();
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 200; ++i) {
    u->typeFlags |= EM39_LOOK;
    Em39HeadLook(u);
  }
  EXPECT_LE(std::fabs(u->headPitch), kPi / 4.0f + 1e-4f);
  EXPECT_GT(std::fabs(u->headPitch), kPi / 4.0f - 0.01f);
  u->typeFlags &= ~EM39_LOOK;
  for (int i = 0; i < 200; ++i) Em39HeadLook(u);
  EXPECT_LT(std::fabs(u->headPitch), 1e-3f);
}

// The dodge's direction by the blocked probes (1 +x, 2 -x, 4 -z): all blocked is direction 3, within
// 4000 one of 0 to 2.
TEST(Em39Dodge, DirectionsByCode) {
  EXPECT_EQ(Em39DodgeDirection(1, 6000.0f), 0);
  EXPECT_EQ(Em39DodgeDirection(2, 6000.0f), 1);
  EXPECT_EQ(Em39DodgeDirection(3, 6000.0f), 2);
  for (int code : {4, 5, 6, 7}) EXPECT_EQ(Em39DodgeDirection(code, 6000.0f), 3) << code;
  for (int i = 0; i < 50; ++i) {
    EXPECT_LT(Em39DodgeDirection(7, 3000.0f), 3);
    EXPECT_LT(Em39DodgeDirection(0, 3000.0f), 3);
    EXPECT_LE(Em39DodgeDirection(0, 6000.0f), 3);
  }
}

// The reappearance by the appearance point's mode, near its trigger: mode 0 searches facing him, mode
// 1 ambushes facing the point's direction plus pi, mode 2 runs with the point's direction and no route
// area. The point used last is skipped.
TEST_F(Em39Test, ReappearsByTheAppearancePointsMode) {
  ScriptedPlayer* p = PlayerAt({0, 0, 0, 1}, 0.0f);
  const struct {
    uint8_t mode, state;
    bool area;
  } rows[] = {{0, EM39_SEARCH, true}, {1, EM39_AMBUSH, true}, {2, EM39_RUN, false}};
  for (const auto& r : rows) {
    Points({{3000, 0, 4000, 0.5f, EM39_POINT_ROUTE, r.mode, EM39_ROLE_APPEAR, 7},
            {500, 0, 0, 0, EM39_POINT_ROUTE, r.mode, EM39_ROLE_TRIGGER, 7}});
    // The early form of spawn mode 2 starts away and comes out in its first frame.
    Em39* u = Pursuer(0, 2);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], r.state) << int(r.mode);
    EXPECT_FLOAT_EQ(u->position.x, 3000.0f);
    EXPECT_EQ(u->routeArea, r.area ? 0 : EM39_NO_POINT);
    EXPECT_EQ(u->lastAppear, 0);
    if (r.mode == 1) {
      EXPECT_NEAR(u->rotation.y, MathWrapAngle(0.5f + kPi), 1e-4f);
    } else if (r.mode == 2) {
      EXPECT_NEAR(u->rotation.y, 0.5f, 1e-4f);
    }
    EXPECT_FALSE(Em39Reappear(u)) << "the point used last is skipped";
    g_EnemyPool.ReleaseNow(u);
  }
  // A trigger of another group, or the player behind the mode-1 point, brings nobody.
  Points({{3000, 0, 4000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_APPEAR, 7},
          {500, 0, 0, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_TRIGGER, 8},
          {0, 0, -4000, 0, EM39_POINT_ROUTE, 1, EM39_ROLE_APPEAR, 7},
          {500, 0, 0, 0, EM39_POINT_ROUTE, 1, EM39_ROLE_TRIGGER, 7}});
  Em39* u = Pursuer(0, 2);
  ASSERT_NE(u, nullptr);
  EXPECT_FALSE(Em39Reappear(u));
  p->position.y = -1000.0f;
  EXPECT_FALSE(Em39Reappear(u)) << "never while the player stands at -1000 or below";
}

// Taking the route area: its goal point becomes the goal, every point of its mode and group is switched
// off, the other group's stay.
TEST_F(Em39Test, TakingTheRouteAreaSwitchesItsGroupOff) {
  PlayerAt({0, 0, 0, 1});
  Points({{3000, 0, 4000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_APPEAR, 7},
          {100, 0, 100, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_MEETING, 7},
          {9000, 0, 9000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_GOAL, 7},
          {200, 0, 200, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_GOAL, 8}});
  Em39* u = Pursuer();
  ASSERT_NE(u, nullptr);
  u->routeArea = 0;
  EXPECT_TRUE(Em39CheckRouteArea(u));
  EXPECT_TRUE(u->typeFlags & EM39_MEETING);
  ASSERT_TRUE(Em39TakeRouteArea(u));
  EXPECT_EQ(u->routine[1], EM39_GO_TO_POINT);
  EXPECT_TRUE(u->goalActive);
  EXPECT_FLOAT_EQ(u->goalPoint.x, 9000.0f);
  EXPECT_EQ(u->routeArea, EM39_NO_POINT);
  const uint8_t kinds[4] = {0, 0, 0, EM39_POINT_ROUTE};
  for (uint32_t n = 0; n < 4; ++n) {
    EmiPoint pt;
    ASSERT_TRUE(EmiPointGet(n, &pt));
    EXPECT_EQ(pt.kind, kinds[n]) << n;
  }
  EXPECT_FALSE(EmiPointSetKind(4, 0)) << "nothing is written past the block";
}

// Gone for good (mode 5) it never comes back by itself and signals its leaving; mode 1 becomes 2 and
// comes back once its damage is below 500.
TEST_F(Em39Test, ModeFiveNeverReturns) {
  PlayerAt({0, 0, 0, 1});
  Points({{3000, 0, 4000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_APPEAR, 7},
          {500, 0, 0, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_TRIGGER, 7}});
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  EmTypePortGet().Em39Script(u, EM39_SLOT_LEAVE);
  for (int i = 0; i < 60; ++i) u->Move();
  EXPECT_EQ(u->routine[1], EM39_VANISH);
  EXPECT_EQ(EmTypePortGet().Em39Script(u, EM39_SLOT_IS_AWAY), 1);
  EXPECT_EQ(EmTypePortGet().Em39Script(u, EM39_SLOT_LEFT_FOR_GOOD), 1);
  Em39* v = Pursuer(0, 1);
  ASSERT_NE(v, nullptr);
  EmTypePortGet().Em39Script(v, EM39_SLOT_SET_MODE1);
  EmSetMoveState(v, EM39_VANISH);
  v->Move();
  EXPECT_EQ(v->scriptMode, EM39_MODE_2);
  for (int i = 0; i < 5 && v->routine[1] == EM39_VANISH; ++i) v->Move();
  EXPECT_EQ(v->routine[1], EM39_SEARCH);
}

// The late forms never drop down a ledge nor strafe; any form below -4000 after a drop vanishes.
TEST_F(Em39Test, LateFormsNeitherDropNorStrafeAndAFallVanishes) {
  PlayerAt({0, 0, 6000, 1});
  Em39* late = Pursuer(EM39_LATE_A, 1, {0, 5000, 0, 1});
  ASSERT_NE(late, nullptr);
  for (uint32_t f = 0; f < 4; ++f) {
    g_SystemWork->game.frameCounter = f;
    EXPECT_FALSE(Em39CheckLedge(late, true));
  }
  EXPECT_FALSE(Em39CheckStrafe(late));
  Em39* early = Pursuer(0, 1, {0, -5000, 0, 1});
  ASSERT_NE(early, nullptr);
  EmSetMoveState(early, EM39_DROP_DOWN);
  for (int i = 0; i < 40 && early->routine[1] == EM39_DROP_DOWN; ++i) early->Move();
  EXPECT_EQ(early->routine[1], EM39_VANISH);
  EXPECT_GT(early->awayTimer, 150);
}

// The attack choice by form, distance, height and the player's facing.
TEST_F(Em39Test, TheAttackChoice) {
  struct Row {
    uint8_t variant;
    float z, y;
    float playerYaw;  // 0: he looks away from it (it stands at -z); pi: he faces it
    int rank;
    uint8_t state;  // 255: none
  };
  const Row rows[] = {
      {0, 1200, 0, kPi, 5, EM39_POLE_STRIKE},  // close, in front: the strike (70 percent) or the combo
      {0, 1200, 0, 0.0f, 5, EM39_POLE_SWEEP},  // close, he looks away
      {0, 1200, 800, kPi, 5, EM39_POLE_STRIKE},
      {0, 8000, 0, kPi, 5, EM39_GUN_BURST},    // far: the burst or the volley
      {0, 4000, 0, kPi, 5, 255},
      {2, 8000, 0, kPi, 5, EM39_LUNGE},
      {2, 8000, 0, kPi, 1, 255},               // no lunge at rank 1
      {2, 4000, 0, kPi, 5, EM39_SWING_LONG},   // or the side swing
      {2, 1500, 0, kPi, 5, EM39_SWING_LOW},    // or the high swing
  };
  ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
  for (const Row& r : rows) {
    SetRank(static_cast<uint8_t>(r.rank));
    p->position = p->prevPosition = Vec4{0, r.y, r.z, 1};
    p->rotation.y = r.playerYaw;
    p->CalcMatrix();
    Em39* u = Pursuer(r.variant, 1);
    ASSERT_NE(u, nullptr);
    u->attackPause = 0, u->rangedPause = 0, u->lungePause = 0;
    u->playerDist2 = EmDist2(u->position, g_PlayerUnit->position);
    Em39Perceive(u);
    u->typeFlags |= EM39_SEES;
    const bool chose = Em39ChooseAttack(u);
    const uint8_t s = u->routine[1];
    if (r.state == 255) {
      EXPECT_FALSE(chose) << r.z;
    } else {
      ASSERT_TRUE(chose) << int(r.variant) << " at " << r.z;
      const bool pair = s == r.state || (r.state == EM39_POLE_STRIKE && s == EM39_GRAB_COMBO) ||
                        (r.state == EM39_GUN_BURST && s == EM39_THROW_AT_POINT) ||
                        (r.state == EM39_SWING_LONG && s == EM39_SWING_SIDE) ||
                        (r.state == EM39_SWING_LOW && s == EM39_SWING_HIGH);
      EXPECT_TRUE(pair) << int(r.variant) << " at " << r.z << ": " << int(s);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// The burst's shots: 5 at most with the player hit, none with him turned more than pi/2 away; the swing
// prompt's delays and the finisher's presses by rank.
TEST(Em39Tables, BurstCutsPromptDelaysAndPresses) {
  EXPECT_EQ(Em39BurstCut(50, false, 0.1f), 50);
  EXPECT_EQ(Em39BurstCut(50, true, 0.1f), 5);
  EXPECT_EQ(Em39BurstCut(3, true, 0.1f), 3);
  EXPECT_EQ(Em39BurstCut(50, false, kPi / 2.0f + 0.01f), 0);
  EXPECT_EQ(Em39BurstCut(50, false, kPi / 2.0f), 50);
  const int low[11] = {3, 3, 3, 3, 6, 6, 6, 7, 7, 7, 9}, side[11] = {10, 10, 10, 10, 15, 15, 15, 16, 16, 16, 18};
  for (int r = 0; r <= 10; ++r) {
    EXPECT_EQ(Em39PromptDelay(EM39_SWING_LOW, r), low[r]) << r;
    EXPECT_EQ(Em39PromptDelay(EM39_SWING_HIGH, r), low[r]) << r;
    EXPECT_EQ(Em39PromptDelay(EM39_SWING_SIDE, r), side[r]) << r;
  }
  const int presses[11] = {8, 8, 8, 8, 10, 10, 10, 12, 12, 12, 15};
  for (int r = 0; r <= 10; ++r) EXPECT_EQ(Em39PressesNeeded(r, 500), presses[r]) << r;
  EXPECT_EQ(Em39PressesNeeded(0, 1), 22);
  EXPECT_EQ(Em39PressesNeeded(10, 1), 22);
}

// Its hit points read 0 during its own shot and are back after it.
TEST_F(Em39Test, ItsHitPointsReadZeroOnlyDuringItsShot) {
  PlayerAt({0, 0, 8000, 1}, kPi);
  Em39* u = Pursuer(0, 1, {0, 0, 0, 1}, 1234);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM39_GUN_BURST);
  for (int i = 0; i < 80 && shots.hpAtShot.empty(); ++i) u->Move();
  ASSERT_FALSE(shots.hpAtShot.empty());
  for (int hp : shots.hpAtShot) EXPECT_EQ(hp, 0);
  EXPECT_EQ(u->hp, 1234);
}

// The finisher's kill flag before the presses are done kills the player.
TEST_F(Em39Test, TheFinishersKillFlagBeforeThePressesKills) {
  PutType(0x39, em_test::Em39Pack(10, {{238, {{3, EM39_EV_HIT}}}}).Build());
  PlayerAt({0, 0, 900, 1}, kPi);
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM39_GRAB_FINISH);
  for (int i = 0; i < 8; ++i) u->Move();
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
}

// A prompt taken during the pin skips the blow: no 1150 damage, the countered motion.
TEST_F(Em39Test, ATakenPromptSkipsTheBlow) {
  PlayerAt({0, 0, 600, 1}, kPi);
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM39_GRAB_LIFT);
  u->Move();
  u->counterTaken = 1;
  u->Move();
  EXPECT_EQ(u->routine[2], 4) << "the countered step";
  for (int i = 0; i < 30; ++i) u->Move();
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
  Em39* w = Pursuer(0, 1);
  ASSERT_NE(w, nullptr);
  EmSetMoveState(w, EM39_GRAB_LIFT);
  for (int i = 0; i < 30; ++i) w->Move();
  EXPECT_LE(g_SystemWork->game.playerHp, 1) << "without the prompt the blow's 1150 lands";
}

// The thirteen script slots: the orders' results and the signals with their mutes.
TEST_F(Em39Test, TheScriptSlots) {
  PlayerAt({0, 0, 8000, 1});
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  EmTypePort& room = EmTypePortGet();
  room.Em39Script(u, EM39_SLOT_PLACE_AT_START);
  EXPECT_EQ(u->routine[1], EM39_IDLE);
  EXPECT_EQ(u->scriptMode, EM39_MODE_3);
  EXPECT_EQ(u->attackPause, 30);
  EXPECT_FLOAT_EQ(u->position.x, 31259.0f);
  room.Em39Script(u, EM39_SLOT_SET_MODE4);
  EXPECT_EQ(u->scriptMode, EM39_MODE_4);
  const struct {
    uint32_t bits;
    int slot, answer;
  } signals[] = {
      {EM39_CROSSED_AGAIN, EM39_SLOT_CROSSED_AGAIN, 1},
      {EM39_CROSSED_AGAIN | EM39_MUTE_CROSSED, EM39_SLOT_CROSSED_AGAIN, 0},
      {EM39_LEFT_FOR_GOOD, EM39_SLOT_LEFT_FOR_GOOD, 1},
      {EM39_LEFT_FOR_GOOD | EM39_MUTE_LEFT, EM39_SLOT_LEFT_FOR_GOOD, 0},
      {EM39_MOVE_FINISHED, EM39_SLOT_FINISHED_MOVE, 1},
      {0, EM39_SLOT_FINISHED_MOVE, 0},
      {EM39_HIDDEN, EM39_SLOT_IS_AWAY, 1},
  };
  for (const auto& s : signals) {
    u->typeFlags = s.bits;
    EXPECT_EQ(room.Em39Script(u, s.slot), s.answer) << s.slot << " " << std::hex << s.bits;
  }
  room.Em39Script(u, EM39_SLOT_HOLD_A);
  EXPECT_EQ(u->routine[1], EM39_SCRIPT_STAND_A);
  EXPECT_TRUE(u->typeFlags & EM39_MUTE_CROSSED);
  room.Em39Script(u, EM39_SLOT_HOLD_B);
  EXPECT_EQ(u->routine[1], EM39_SCRIPT_STAND_B);
  EXPECT_TRUE(u->typeFlags & EM39_MUTE_LEFT);
  room.Em39Script(u, EM39_SLOT_ATTACK);
  EXPECT_TRUE(u->routine[1] == EM39_GUN_BURST || u->routine[1] == EM39_THROW_AT_POINT);
  EXPECT_EQ(u->routine[3], 1);
  room.Em39Script(u, EM39_SLOT_KILL);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM39_DIE_SCRIPTED);
  room.Em39Script(u, EM39_SLOT_PLACE_DEAD);
  EXPECT_EQ(u->routine[2], 2);
  room.Em39Script(u, EM39_SLOT_LEAVE);
  EXPECT_EQ(u->routine[1], EM39_VANISH);
  EXPECT_EQ(u->scriptMode, EM39_MODE_GONE);
  EXPECT_EQ(room.Em39Script(u, 8), 0);
  EXPECT_EQ(room.Em39Script(u, 22), 0);
  EXPECT_EQ(room.Em39Script(PlayerAt({0, 0, 0, 1}), EM39_SLOT_IS_AWAY), 0) << "another class answers 0";
}

// The leaving threshold of each script mode.
TEST(Em39Tables, LeavingThresholds) {
  const int32_t expected[7] = {1000, 500, 500, 1000, 500, 0, 1000};
  for (uint8_t m = 0; m < 7; ++m) EXPECT_EQ(Em39LeaveThreshold(m), expected[m]) << int(m);
}

// Armour shapes of a late form take no damage; kind 46 kills a late form; the early form keeps 1 hit
// point.
TEST_F(Em39Test, ArmourKindFortySixAndTheEarlyFormsLastPoint) {
  PlayerAt({0, 0, 8000, 1});
  Em39* late = Pursuer(EM39_LATE_A, 1, {0, 0, 0, 1}, 3000);
  ASSERT_NE(late, nullptr);
  const HitShape* armour = ShapeOn(late, 14);
  ASSERT_NE(armour, nullptr);
  Hit(late, 13, armour);
  late->Move();
  EXPECT_EQ(late->hp, 3000);
  Hit(late, 46, &late->hitShape);
  late->Move();
  EXPECT_LE(late->hp, 0);
  EXPECT_EQ(late->routine[0], EM_ROUTINE_DYING);
  Em39* early = Pursuer(0, 1, {0, 0, 0, 1}, 5);
  ASSERT_NE(early, nullptr);
  Hit(early, 13, &early->hitShape);
  early->Move();
  EXPECT_EQ(early->hp, 1);
}

// The worn object falls after ten flinches, or at once with a knock-down.
TEST_F(Em39Test, TheWornObjectFallsAfterTenFlinchesOrAKnockDown) {
  PlayerAt({0, 0, 8000, 1});
  enemy_test::ScriptedPlayer* bar = nullptr;
  (void)bar;
  for (const bool knock : {false, true}) {
    Em39* u = Pursuer(0, 1);
    ASSERT_NE(u, nullptr);
    u->wornObject.Set(enemy_test::Plain(0x70));
    ASSERT_NE(u->wornObject.Get(), nullptr);
    int flinches = 0;
    while (u->wornObject.Get() && flinches < 12) {
      EmSetRoutine(u, EM_ROUTINE_DAMAGE, knock ? EM39_KNOCK_DOWN : EM39_FLINCH);
      u->Move();
      ++flinches;
    }
    EXPECT_EQ(flinches, knock ? 1 : 10);
    EXPECT_EQ(u->wornObject.Get(), nullptr);
  }
}

}  // namespace

namespace {

// A door it walks into: the early form smashes a door of variant 0 with its blow, any other door (and
// any door the late forms meet) it opens.
class DoorServices : public ShotServices {
 public:
  int EmDoorGetState(EnemyBase*) override { return EM_DOOR_FREE; }
  void EmDoorGetFrame(EnemyBase* door, Vec4* at, float* yaw, float* halfWidth) override {
    *at = door->position, *yaw = 0.0f, *halfWidth = 1000.0f;
  }
  void EmDoorOpenFrom(EnemyBase*, const Vec4*) override { ++opened; }
  void EmDoorBreak(EnemyBase*, const Vec4*) override { ++broken; }
  int opened = 0, broken = 0;
};

TEST_F(Em39Test, ItSmashesOnlyTheDoorsOfVariantZero) {
  PutType(0x39, em_test::Em39Pack(10, {{161, {{3, EM39_EV_HIT}}}, {163, {{3, EM39_EV_HIT}}}}).Build());
  for (auto [variant, doorVariant, smashes] :
       {std::tuple{0, 0, true}, std::tuple{0, 1, false}, std::tuple{int{EM39_LATE_A}, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "form " << int(variant) << " door " << doorVariant);
    DoorServices doors;
    EmPortsBindAll(&doors);
    EnemyBase* door = enemy_test::Plain(0x51, {0, 0, 500, 1});
    ASSERT_NE(door, nullptr);
    door->variant = static_cast<uint8_t>(doorVariant);
    Em39* u = Pursuer(static_cast<uint8_t>(variant));  // 500 before it on its negative side, facing its way
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Em39CheckDoor(u), smashes);
    EXPECT_EQ(doors.opened, smashes ? 0 : 1);
    if (smashes) {
      EXPECT_EQ(u->routine[1], EM39_SMASH_DOOR);
      for (int i = 0; i < 30 && u->routine[1] == EM39_SMASH_DOOR; ++i) Em39SmashDoor(u);
      EXPECT_EQ(doors.broken, 1) << "the blow breaks it, once";
      EXPECT_NE(u->routine[1], EM39_SMASH_DOOR) << "then it walks on";
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(door);
    EmPortsBindAll(&shots);
  }
}

}  // namespace
