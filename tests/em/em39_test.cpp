// Type 0x39, the pursuer: its starts by form, spawn mode and room, the head's clamp, the dodge codes,
// the reappearance at the room's points, the route area's switch-off, the mode that never returns, the
// late forms' ledges and strafes, the fall that vanishes, the attack choice, the burst's cuts, the prompt
// delays and presses, its hit points during its own shot, the finisher's kill flag, the taken prompt of
// the pin, the script slots with their signals, the leaving thresholds, armour, kind 46, the worn
// object's fall, the doors it smashes or opens, and the second opening handing the player back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em39.h"
#include "prog/em/em_knife.h"
#include "prog/runtime/input/pad.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/draw/model_draw.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"

namespace em_em39_test {

namespace {

using em_test::EmiPointDef;
using em_test::EmTypeTest;
using enemy_test::ScriptedPlayer;
using Bytes = std::vector<uint8_t>;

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

namespace {

// The pursuer's layers, its thrown charges and shells, and what the reading of its attacks, grabs and
// damage mended.
class Em39ReadingTest : public Em39Test {
 protected:
  void SetUp() override {
    Em39Test::SetUp();
    ObjPoolInit(64);  // the knife's room-object pool
    EmPortsBindAll(&services);
    enemy_test::EffectLog::On();
  }
  void TearDown() override {
    enemy_test::EffectLog::Off();
    MathRandSourceSet(nullptr);
    ObjPoolClear();
    Em39Test::TearDown();
  }
  // The player's package slots the charges are made of.
  class Services : public ShotServices {
   public:
    EmBlock PlPackageSlot(uint32_t slot) override {
      Bytes& b = slot == 105 ? model : texture;
      return EmBlock{b.data(), static_cast<uint32_t>(b.size()), static_cast<uint16_t>(4 + 4 * slot)};
    }
    uint32_t PlPlayVoice(int n) override {
      voices.push_back(n);
      return 0;
    }
    Bytes model = enemy_test::PieceModel(), texture = worldtest::TexturePack();
    std::vector<int> voices;
  };
  // The unit put in the state and moved until a held object of the sub-state is out (n frames at most).
  static std::vector<EmHeldObject*> UntilHeld(Em39* u, uint8_t state, uint8_t held, int n) {
    EmSetMoveState(u, state);
    for (int i = 0; i < n && Held(held).empty(); ++i) u->Move();
    return Held(held);
  }
  static int Effects(int bank, int number) {
    int n = 0;
    for (const auto& [b, k] : enemy_test::EffectLog::Pairs()) n += b == bank && k == number;
    return n;
  }
  // The held objects of the pool in a sub-state.
  static std::vector<EmHeldObject*> Held(uint8_t state) {
    std::vector<EmHeldObject*> out;
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next)
      if (EmHeldObject* h = EmHeldObjectOf(static_cast<EnemyBase*>(b)))
        if (h->routine[1] == state) out.push_back(h);
    return out;
  }
  // A motion of four frames that turns one joint about x by the angle.
  static Bytes JointTurn(uint8_t joint, float angle) {
    worldtest::Track t{MOT_TARGET_ROTATION, joint, {{{0, angle}, {4, angle}}, {{0, 0}}, {{0, 0}}}};
    return worldtest::Motion(4, {t});
  }
  Services services;
};

// A late form's face step starts its layer motion and lays it over the pose at full weight: the joint
// its motion turns takes the turn, then the step moves on at the motion's end to the held face. An early
// form has no face.
TEST_F(Em39ReadingTest, TheFaceLayerLiesOverThePose) {
  PutType(0x39, em_test::Em39Pack().Slot(258, JointTurn(100, 0.5f)).Slot(256, JointTurn(100, 0.25f)).Build());
  PlayerAt({0, 0, 30000, 1});
  Em39* u = Pursuer(EM39_LATE_A, 1);
  ASSERT_NE(u, nullptr);
  u->faceStep = 4, u->faceMode = 0;
  u->Move();
  EXPECT_EQ(u->faceStep, 5);
  EXPECT_EQ(u->faceMode, 1);
  const ModelPart* joint = ModelGetJoint(u, 100);
  ASSERT_NE(joint, nullptr);
  EXPECT_NEAR(joint->rotation.x, 0.5f, 1e-4f);
  EXPECT_NEAR(joint->local.at(1, 1), std::cos(0.5f), 1e-4f) << "its matrix carries the layer's pose";
  for (int i = 0; i < 10 && u->faceStep < 7; ++i) u->Move();
  EXPECT_EQ(u->faceStep, 7);
  EXPECT_NEAR(ModelGetJoint(u, 100)->rotation.x, 0.25f, 1e-4f);
  Em39* early = Pursuer(0, 1);
  ASSERT_NE(early, nullptr);
  early->faceStep = 4;
  early->Move();
  EXPECT_EQ(early->faceStep, 4);
}

// A face motion past slot 255 that the package lacks is one line, however often its step comes.
TEST_F(Em39ReadingTest, AnAbsentFaceMotionPastSlot255IsOneLine) {
  PutType(0x39, em_test::Em39Pack().Slot(264, {}).Build());
  PlayerAt({0, 0, 30000, 1});
  Em39* u = Pursuer(EM39_LATE_A, 1);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    u->faceStep = 12;
    u->Move();
    EXPECT_EQ(u->faceStep, 13);
  }
  const std::string lines = testing::internal::GetCapturedStderr();
  size_t n = 0;
  for (size_t at = lines.find("slot 264"); at != std::string::npos; at = lines.find("slot 264", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << lines;
}

// The burst's aim blend: the loop motion on the body and, by the pitch's sign, the up or the down motion
// on the aim layer at |pitch| / 256; the firing blends the same way. Without its block the burst plays its
// base motions alone.
TEST_F(Em39ReadingTest, TheAimBlendFollowsThePitch) {
  for (const float height : {3000.0f, -6000.0f}) {
    SCOPED_TRACE(height);
    PlayerAt({0, height, 8000, 1}, kPi);
    Em39* u = Pursuer(0, 1);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(u->aimLayer, nullptr);
    EmSetMoveState(u, EM39_GUN_BURST);
    for (int i = 0; i < 40 && u->routine[2] != 3; ++i) u->Move();
    ASSERT_EQ(u->routine[2], 3);
    u->Move();
    const bool up = height > 0.0f;
    EXPECT_EQ(u->aimPitch < 0.0f, up);
    EXPECT_EQ(u->ownSlot, 123u);
    EXPECT_EQ(u->blendLayer, u->aimLayer);
    EXPECT_EQ(u->aimData.base, EmPackSlot(u, up ? 124 : 125).data);
    EXPECT_NEAR(u->aimLayer->layerWeight, std::fabs(u->aimPitch) / 256.0f, 1e-5f);
    EXPECT_GT(u->aimLayer->layerWeight, 0.0f);
    EXPECT_NEAR(u->rotation.y, kPi / 12.0f, 1e-3f) << "the loop keeps the draw's turn, pi/12 off the aim";
    for (int i = 0; i < 40 && u->routine[2] < 5; ++i) u->Move();
    u->Move();
    EXPECT_EQ(u->ownSlot, 126u);
    EXPECT_EQ(u->aimData.base, EmPackSlot(u, up ? 127 : 128).data);
    EXPECT_FALSE(u->typeFlags & EM39_LOOK) << "the gun states do not turn the head";
    u->aimLayer = nullptr;
    u->Move();
    EXPECT_EQ(u->blendLayer, nullptr);
    EXPECT_EQ(u->ownSlot, 126u);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The charges leave the hand lit: the throw at the player a stick of dynamite with a fuse of 60 and the
// package's dodges, the volley's with 45; the item it leaves with a flash charge of 28, its going 28
// frames after; the rifle's shell a sticky shell of record 1 that lands with sound 8/19.
TEST_F(Em39ReadingTest, TheChargesLeaveTheHandLit) {
  PutType(0x39, em_test::Em39Pack(10, {{148, {{2, EM39_EV_HIT2}, {4, EM39_EV_HIT}}},
                                       {155, {{2, EM39_EV_HIT2}, {4, EM39_EV_HIT}}}},
                                   {{154, 60}, {155, 60}})
                    .Build());
  PlayerAt({0, 0, 9000, 1}, kPi);
  for (const auto& [state, fuse] : {std::pair{EM39_THROW_AT_PLAYER, 60}, std::pair{EM39_THROW_AT_POINT, 45}}) {
    Em39* u = Pursuer(0, 1);
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, state);
    for (int i = 0; i < 8; ++i) u->Move();
    const std::vector<EmHeldObject*> lit = Held(HELD_DYNAMITE);
    ASSERT_EQ(lit.size(), 1u) << int(state);
    EXPECT_EQ(lit[0]->fuse, fuse);
    EXPECT_EQ(lit[0]->dodgeBack, &u->dodgeData[0]);
    EXPECT_EQ(u->dodgeData[0].base, EmPackSlot(u, 267).data);
    EXPECT_EQ(lit[0]->dodgeBackTable, &u->dodgeKeys);
    EXPECT_EQ(lit[0]->dodgeFront->base, EmPackSlot(u, 269).data);
    EXPECT_EQ(lit[0]->dodgeSide->base, EmPackSlot(u, 273).data);
    EXPECT_EQ(u->heldThrow.Get(), nullptr);
    g_EnemyPool.ReleaseNow(lit[0]);
    g_EnemyPool.ReleaseNow(u);
  }
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  const std::vector<EmHeldObject*> flash = UntilHeld(u, EM39_RETREAT, HELD_FLASH, 8);
  ASSERT_EQ(flash.size(), 1u);
  EXPECT_EQ(flash[0]->fuse, 28);
  int frames = 0;
  while (u->routine[1] == EM39_RETREAT && frames < 40) u->Move(), ++frames;
  EXPECT_EQ(u->routine[1], EM39_VANISH);
  EXPECT_EQ(frames, 28);
  // The rifle: its shell is taken in the hand and launched at the fire.
  Em39* r = Pursuer(0, 1);
  ASSERT_NE(r, nullptr);
  const std::vector<EmHeldObject*> shells = UntilHeld(r, EM39_RIFLE_FIRE, HELD_STICKY, 80);
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0]->attack, &Em39AttackTable[1]);
  EXPECT_TRUE(shells[0]->flags & MODEL_DRAW_OWN_MATRIX);
  EXPECT_EQ(shells[0]->landSound.category, 8);
  EXPECT_EQ(shells[0]->landSound.index, 19);
  EXPECT_EQ(shells[0]->landSound.subBank, 0x39);
  const Vec4& v = shells[0]->flightVelocity;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1500.0f, 20.0f);
  EXPECT_EQ(r->heldShell.Get(), nullptr);
}

// A hit of the pole shows its effect and sound only for the records that have them (2, 5, 7 to 10), and
// queues the taunt only with the player turned more than 3pi/4 away from it.
TEST_F(Em39ReadingTest, APoleHitShowsTheRecordsEffectAndTauntsAPlayerTurnedAway) {
  const struct {
    int record;
    float playerYaw;
    int effect44, effect58;
    bool taunt;
  } rows[] = {{2, kPi, 1, 0, false}, {4, kPi, 0, 0, false}, {6, kPi, 0, 0, false}, {9, kPi, 0, 1, false},
              {4, 0.0f, 0, 0, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.record);
    ScriptedPlayer* p = PlayerAt({0, 0, 600, 1}, r.playerYaw);
    enemy_test::Capsule(p, 0, 300, 1800);
    g_SystemWork->game.playerHp = 1000;
    Em39* u = Pursuer(0, 1);
    ASSERT_NE(u, nullptr);
    enemy_test::EffectLog::Calls().clear();
    EXPECT_TRUE(Em39HitPlayer(u, r.record, Vec4{0, 1000, 500, 1}, Vec4{0, 1000, 0, 1}) & 1);
    EXPECT_EQ(Effects(EM39_BANK, 44), r.effect44);
    EXPECT_EQ(Effects(EM39_BANK, 58), r.effect58);
    EXPECT_EQ(u->delayedVoice != 0, r.taunt);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
}

// The strike's blow travels along each joint's path since the frame before (not along its bone): a
// path from behind the player reaches him from behind.
TEST_F(Em39ReadingTest, TheStrikeTravelsAlongEachJointsPath) {
  PutType(0x39, em_test::Em39Pack(10, {{161, {{2, EM39_EV_HIT}}}}).Build());
  std::vector<int> reactions;
  for (const float behind : {-4000.0f, 6000.0f}) {
    ScriptedPlayer* p = PlayerAt({0, 0, 1500, 1}, kPi);
    enemy_test::Capsule(p, -3000, 3000, 6000);
    g_SystemWork->game.playerHp = 1000;
    Em39* u = Pursuer(0, 1);
    ASSERT_NE(u, nullptr);
    Em39SelectHeld(u, EM39_HELD_POLE);
    EmSetMoveState(u, EM39_POLE_STRIKE);
    services.reactions.clear();
    for (int i = 0; i < 4 && !u->attackLanded; ++i) {
      for (ModelPart* part = u->parts; part; part = part->nextPart) part->jointPrev = Vec4{0, 500, behind, 1};
      u->Move();
    }
    ASSERT_TRUE(u->attackLanded) << behind;
    ASSERT_FALSE(services.reactions.empty());
    reactions.push_back(services.reactions.front());
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
  EXPECT_EQ(reactions[1], reactions[0] + 1) << "the blow from behind is the back reaction";
}

// What the reading mended in the states: the late step's motions and effects, the long swing's evasion
// held to its hit flag, the slam's follow-up the sweep, armour that takes no kind of hit, the front
// flinch's motion with its own key table, the hand catch's motion stepped once a frame.
TEST_F(Em39ReadingTest, TheStatesAsTheReadingMendedThem) {
  PutType(0x39, em_test::Em39Pack(10, {{229, {{4, EM39_EV_HIT}}}, {225, {{3, EM39_EV_CUE}}}}).Build());
  PlayerAt({0, 0, 2500, 1}, kPi);
  SetRank(5);
  Em39* late = Pursuer(EM39_LATE_A, 1, {0, 0, 0, 1}, 3000);
  ASSERT_NE(late, nullptr);
  EmSetMoveState(late, EM39_LATE_STEP);
  late->Move();
  EXPECT_TRUE(late->ownSlot == 253 || late->ownSlot == 251) << late->ownSlot;
  EXPECT_EQ(Effects(EM39_BANK, late->ownSlot == 253 ? 65 : 64), 1);
  EmSetMoveState(late, EM39_SWING_LONG);
  std::vector<bool> evading;
  for (int i = 0; i < 7; ++i) late->Move(), evading.push_back((late->typeFlags & EM39_EVADING) != 0);
  EXPECT_EQ(evading, (std::vector<bool>{true, true, true, false, false, false, false}));
  const HitShape* armour = ShapeOn(late, 14);
  ASSERT_NE(armour, nullptr);
  for (const uint8_t kind : {13, 25, 31, 32}) {
    Hit(late, kind, armour);
    late->Move();
    EXPECT_EQ(late->hp, 3000) << int(kind);
  }
  // The slam's follow-up within 3000 and beyond 2000, on the draw: the sweep, as its follow-up.
  Em39* early = Pursuer(0, 1);
  ASSERT_NE(early, nullptr);
  early->playerDist2 = 2500.0f * 2500.0f;
  EmSetMoveState(early, EM39_SLAM);
  enemy_test::RandScript::Set({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  for (int i = 0; i < 5 && early->routine[1] == EM39_SLAM; ++i) early->Move();
  EXPECT_EQ(early->routine[1], EM39_SWEEP);
  EXPECT_EQ(early->routine[3], 1);
  // The front flinch draws once: its motion and its key table agree.
  for (const uint32_t draw : {0u, 9u}) {
    enemy_test::RandScript::Set({draw, draw, draw, draw});
    EmSetRoutine(early, EM_ROUTINE_DAMAGE, EM39_FLINCH);
    early->Move();
    const uint32_t motion = draw % 10 < 6 ? 87 : 85;
    EXPECT_EQ(early->ownSlot, motion);
    MotFrameTable keys;
    ASSERT_TRUE(EmPackKeys(early, EmPackSlotOffset(motion + 1), &keys));
    ASSERT_NE(early->motion.table, nullptr);
    EXPECT_EQ(early->motion.table->entries, keys.entries);
  }
  MathRandSourceSet(nullptr);
  // The hand catch advances its motion a frame at a time.
  EmSetMoveState(early, EM39_GRAB_CATCH);
  early->Move();
  const float first = early->motion.position;
  early->Move();
  EXPECT_FLOAT_EQ(early->motion.position - first, 1.0f);
}

}  // namespace

namespace {

// The routines it runs on the player show what they must: the knock-down's effect and voice, the throw
// back (its argument, which mirrors it, set from behind) on its key table, the finisher's knife in the
// escape, made once and released at its end.
TEST_F(Em39ReadingTest, ThePlayersRoutinesShowTheirEffectsVoicesAndKnife) {
  const auto run = [](EnemyBase* p, int frames) {
    for (int i = 0; i < frames && p->routine[0] == 4 && p->ownRoutine; ++i) p->ownRoutine(p);
  };
  std::vector<std::pair<int, uint8_t>> window;
  for (int f = 1; f <= 12; ++f) window.push_back({f, EM39_EV_CUE});
  PutType(0x39, em_test::Em39Pack(10, {{238, window}}, {{237, 30}, {238, 30}}).Build());
  ScriptedPlayer* p = PlayerAt({0, 0, 500, 1}, kPi);
  enemy_test::Capsule(p, 0, 300, 1800);
  g_SystemWork->game.playerHp = 3000;
  Em39* u = Pursuer(0, 1);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(Em39HitPlayer(u, 7, Vec4{0, 1000, 500, 1}, Vec4{0, 1000, 0, 1}) & 1);
  EXPECT_EQ(p->ownRoutine, &Em39PlayerKnockedDown);
  run(p, 1);
  EXPECT_EQ(Effects(EM39_BANK, 61), 1);
  EXPECT_EQ(services.voices, std::vector<int>{0});
  // Thrown back from behind: the motion with its key table, mirrored.
  p->rotation.y = 0.0f;
  p->hitRecord = EmHitRecord{};
  u->attackLanded = 0;
  ASSERT_TRUE(Em39HitPlayer(u, 5, Vec4{0, 1000, 500, 1}, Vec4{0, 1000, 0, 1}) & 1);
  EXPECT_EQ(p->ownRoutine, &Em39PlayerThrownBack);
  EXPECT_EQ(p->routine[3], 1);
  run(p, 1);
  ASSERT_NE(p->motion.data, nullptr);
  EXPECT_EQ(p->motion.data->base, EmPackSlot(u, 270).data);
  MotFrameTable keys;
  ASSERT_TRUE(EmPackKeys(u, EmPackSlotOffset(271), &keys));
  ASSERT_NE(p->motion.table, nullptr);
  EXPECT_EQ(p->motion.table->entries, keys.entries) << "on its key table";
  g_EnemyPool.ReleaseNow(u);
  // The finisher: the presses in its window free the player, who draws the knife, then puts it away.
  SetRank(0);
  Em39* f = Pursuer(0, 1);
  ASSERT_NE(f, nullptr);
  EmSetMoveState(f, EM39_GRAB_FINISH);
  for (int i = 0; i < 12 && f->routine[2] < 2; ++i) {
    g_PadWork.TRG = uint64_t{0x100} << 32;
    f->Move();
    run(p, 1);
  }
  g_PadWork.TRG = 0;
  ASSERT_EQ(f->routine[2], 2) << "eight presses at rank 0";
  run(p, 1);
  EXPECT_NE(EmKnifeGet(), nullptr) << "the escape draws the knife";
  for (int i = 0; i < 40 && EmKnifeGet(); ++i) f->Move(), run(p, 1);
  EXPECT_EQ(EmKnifeGet(), nullptr) << "and puts it away";
}

}  // namespace

}  // namespace em_em39_test
