// Type 0x2D: its start modes, the look's fade and shimmer, the call of the nearest creatures, the
// restart and the slots the room scripts reach, the leash, the alert and pack rules, the aim test, the
// surface alignment in open space, the planner's turns, the rank's pauses, the choice of the spit, the
// fall with no floor, the drop on a type-16 point, the grabs' rules, the finishing strike, the mild
// kill, the grab camera, the damage intake with its reactions and the corpse, and its bad data.
#include "prog/em/em2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "em/em_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "prog/em/em2d_damage.h"
#include "prog/em/em2d_floor.h"
#include "prog/em/em2d_grab.h"
#include "prog/em/em2d_senses.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/route/route.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace em_em2d_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

constexpr float kPi = kMathPi;

// Key tables with events: the lunge's contact (bit 1), the mash kill path's release (bit 2) and the
// finishing strike's active frames (bit 0).
em_test::PackBuilder Pack() {
  em_test::Events contact, active;
  for (int f = 0; f < 10; ++f) contact.push_back({f, 0x2});
  for (int f = 1; f <= 8; ++f) active.push_back({f, 0x1});
  return em_test::Em2dPack(10, {{54, contact}, {61, {{5, 0x4}}}, {30, active}});
}

class Em2dTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(EM2D_ID, Pack().Build());
    RandScript::Set({});
    HitSysSat.Init(16);
    HitSysEat.Init(16);
    // The floor: a panel at height 0 over 100000 square.
    const Vec4 c4[4] = {{-50000, 0, -50000, 1}, {50000, 0, -50000, 1}, {50000, 0, 50000, 1}, {-50000, 0, 50000, 1}};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, nullptr, nullptr, c4, 0, 0, HIT_PROC_PANEL), nullptr);
  }
  void TearDown() override {
    for (uint32_t f : {8u, 34u, 37u, 48u, 65u}) StatFlagClear(f);
    EmiBlockTake(nullptr, 0);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    if (g_AlertEventPool.entries) AlertEventPoolDestroy(&g_AlertEventPool);
    CamSetOverride(nullptr);
    EmTypeTest::TearDown();
  }
  // A creature of the variant at the place, its set-up run.
  Em2d* Lurker(const Vec4& at = {0, 0, 0, 1}, uint8_t mode = EM2D_START_WAIT, uint32_t placeFlags = 0,
               int16_t hp = 1000, uint8_t variant = 0, float yaw = 0.0f) {
    Em2d* u = Spawn<Em2d>(EM2D_ID, at, mode, placeFlags, hp, yaw, variant);
    if (u) {
      // The territory a placement gives (the set-up ran with none: the leash let go again).
      u->territoryRadius = 60000.0f;
      u->typeFlags &= ~EM2D_RETURNING;
    }
    return u;
  }
  // The scripted player standing at the place.
  ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->rotation.y = yaw;
    p->CalcMatrix();
    return p;
  }
  static void Hit(Em2d* u, uint8_t kind, const void* source = nullptr) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, source);
  }
  // The room's enemy points.
  void Points(const std::vector<family_test::Marker>& points) {
    emi_ = family_test::EmiBlock(points);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] =
        EmiBlockTake(emi_.data(), static_cast<uint32_t>(emi_.size()));
  }
  enemy_test::Bytes emi_;
};

// ---- Start modes and the look ------------------------------------------------------------------------

// Each placement byte's first state: the wait, the float, the ceiling it hangs from, the alerted
// approach, the wall straight ahead (or the float without one), the cling; a byte past them waits.
TEST_F(Em2dTest, TheStartModesFirstStates) {
  // A ceiling panel at 2500 (facing down), of the attribute the airborne body's test passes.
  const Vec4 ceiling[4] = {{-3000, 2500, 3000, 1}, {3000, 2500, 3000, 1}, {3000, 2500, -3000, 1}, {-3000, 2500, -3000, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysSat, nullptr, nullptr, ceiling, 0, 0x800, HIT_PROC_PANEL), nullptr);
  Wall(Vec4{16000, 0, 3000, 1}, Vec4{24000, 0, 3000, 1});
  PlayerAt({0, 0, -40000, 1});
  struct Case {
    uint8_t mode;
    float x;
    uint8_t sub;
    uint32_t bits;
  };
  const Case cases[] = {
      {EM2D_START_WAIT, 0, EM2D_WAIT, 0},
      {EM2D_START_FLOAT, 0, EM2D_FLOAT, EM2D_FLOATING | EM2D_AIRBORNE},
      {EM2D_START_HANG, 0, EM2D_HANG_WAIT, EM2D_HANGING},
      {EM2D_START_ALERTED, 0, EM2D_APPROACH, EM2D_ALERTED},
      {EM2D_START_WALL, 20000, EM2D_HANG, EM2D_ON_SURFACE},
      {EM2D_START_WALL, -20000, EM2D_FLOAT, EM2D_FLOATING | EM2D_AIRBORNE},
      {EM2D_START_CLING, 0, EM2D_SURFACE_IDLE, EM2D_ON_SURFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " at " << c.x);
    const float y = c.mode == EM2D_START_HANG ? 1000.0f : c.mode == EM2D_START_WALL ? 1500.0f : 0.0f;
    Em2d* u = Lurker({c.x, y, 0, 1}, c.mode);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], c.sub);
    EXPECT_EQ(u->typeFlags & c.bits, c.bits);
    EXPECT_TRUE(EmFlagTest(u, 5));
    if (c.mode == EM2D_START_WAIT) {
      EXPECT_EQ(u->routine[3], 1) << "the wait's argument";
    }
    if (c.mode == EM2D_START_HANG) {
      EXPECT_NEAR(u->position.y, 2500.0f, 1.0f) << "under the ceiling";
    }
    if (c.sub == EM2D_HANG) {
      EXPECT_NEAR(u->position.z, 3000.0f, 1.0f) << "on the wall ahead";
      EXPECT_NEAR(std::fabs(u->surfaceNormal.z), 1.0f, 1e-3f);
      EXPECT_EQ(u->startKind, EM2D_START_FLOAT);
      EXPECT_EQ(u->hp, 1) << "a clinging creature dies of any damage";
      EXPECT_TRUE(u->placeFlags & EM2D_PLACE_HUNG);
    }
    g_EnemyPool.ReleaseNow(u);
  }
  testing::internal::CaptureStderr();
  Em2d* odd = Lurker({0, 0, 0, 1}, 6);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->routine[1], EM2D_WAIT);
  EXPECT_NE(err.find("em\\em2d.das: placement kind 6 of set 1"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Seen in the wait, the alpha rises by 12 a frame and the tint moves toward 128 while the fade byte
// rises by 24; at full alpha the screen-effect level falls by 16 a frame. Unseen, the alpha falls by 16;
// at 0 hit points by 24. Variant 4 keeps its look; variant 7 takes variant 0's body.
TEST_F(Em2dTest, TheLookFrameByFrame) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();  // its set-up is the first frame
  ASSERT_NE(u, nullptr);
  struct Row {
    int frame;
    uint8_t alpha, level, fade, tint, drawPass, mode;
  };
  const Row rising[] = {
      {1, 12, 255, 24, 24, 5, 0},    {2, 24, 255, 48, 48, 5, 0},    {5, 60, 255, 120, 120, 5, 0},
      {6, 72, 255, 144, 128, 5, 0},  {11, 132, 255, 255, 128, 0, 0}, {21, 252, 255, 255, 128, 0, 0},
      {22, 255, 239, 232, 128, 5, 1}, {23, 255, 223, 211, 128, 5, 1},
  };
  int frame = 1;
  for (const Row& r : rising) {
    while (frame < r.frame) Frame(), ++frame;
    SCOPED_TRACE(testing::Message() << "frame " << r.frame);
    EXPECT_EQ(u->routine[1], EM2D_WAIT);
    EXPECT_EQ(u->alpha, r.alpha);
    EXPECT_EQ(u->look.level, r.level);
    EXPECT_EQ(u->look.fade, r.fade);
    for (uint8_t t : u->look.tint) EXPECT_EQ(t, r.tint);
    EXPECT_EQ(u->look.drawPass, r.drawPass);
    EXPECT_EQ(u->look.mode, r.mode);
    EXPECT_EQ(u->look.param, 15);
  }
  EXPECT_EQ(u->dataList ? u->dataList->alpha : -1, 255) << "the model data takes the alpha";
  u->cloakTimer = 3;
  Frame();
  EXPECT_EQ(u->alpha, 239);
  EXPECT_EQ(u->look.level, 255) << "rising again by 32";
  Frames(2);
  EXPECT_EQ(u->alpha, 207);
  Frame();
  EXPECT_EQ(u->alpha, 219) << "seen again";
  u->hp = 0;
  u->cloakTimer = 0;
  Frame();
  EXPECT_EQ(u->alpha, 195);

  // Status flag 37 holds the level at 255.
  StatFlagSet(37);
  Em2d* fixed = Lurker({5000, 0, 0, 1});
  Frames(40);
  EXPECT_EQ(fixed->alpha, 255);
  EXPECT_EQ(fixed->look.level, 255);
  EXPECT_EQ(fixed->shimmerTimer, 0);
  StatFlagClear(37);

  Em2d* pale = Lurker({10000, 0, 0, 1}, EM2D_START_WAIT, 0, 1000, EM2D_VARIANT_PALE);
  ASSERT_NE(pale, nullptr);
  Frames(30);
  EXPECT_EQ(pale->alpha, 0);
  EXPECT_EQ(pale->look.level, 255);
  EXPECT_TRUE(pale->placeFlags & EM2D_PLACE_NO_SURFACES);
  int n = 0, hidden = 0;
  for (ModelPart* p = pale->parts; p; p = p->nextPart, ++n) {
    const bool off = (p->partFlags & (PART_LOCKED | PART_NOT_LINKED)) == (PART_LOCKED | PART_NOT_LINKED);
    EXPECT_EQ(off, (n >= 30 && n <= 36) || (n >= 49 && n <= 56)) << "part " << n;
    hidden += off;
  }
  EXPECT_EQ(hidden, 15);
  Em2d* seventh = Lurker({15000, 0, 0, 1}, EM2D_START_WAIT, 0, 1000, 7);
  Em2d* first = Lurker({20000, 0, 0, 1});
  ASSERT_TRUE(seventh && first);
  ASSERT_TRUE(seventh->dataList && first->dataList);
  EXPECT_EQ(seventh->dataList->block, first->dataList->block) << "variant 0's model data (slot 4)";
}

// Four floating creatures: only the three nearest the camera's eye call, each every 30 frames.
TEST_F(Em2dTest, OnlyTheThreeNearestCallEachEvery30Frames) {
  PlayerAt({0, 0, -45000, 1});
  g_SystemWork->camera.eye = Vec4{0, 2000, 0, 1};
  Em2d* u[4];
  for (int i = 0; i < 4; ++i) ASSERT_NE(u[i] = Lurker({0, 3000, 8000.0f * (i + 1), 1}, EM2D_START_FLOAT), nullptr);
  std::vector<int> calls[4];
  for (int f = 0; f < 120; ++f) {
    Frame();
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(u[i]->typeFlags & EM2D_CALLING);
      if (u[i]->callPause == 29) calls[i].push_back(f);
    }
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(calls[i].size(), 4u) << i;
    for (size_t k = 1; k < calls[i].size(); ++k) EXPECT_EQ(calls[i][k] - calls[i][k - 1], 30) << i;
  }
  EXPECT_TRUE(calls[3].empty()) << "three nearer ones";
}

// The scripts' slots: IsAlerted, IsGone and the restart, which in room 0x213 always takes the fixed
// point.
TEST_F(Em2dTest, TheScriptSlotsAndTheRestart) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker({1000, 0, 2000, 1});
  ASSERT_NE(u, nullptr);
  ActorHandle h;
  ActorBindDirect(&h, u);
  EXPECT_EQ(ActorTestOp(&h), 0) << "slot 9";
  u->typeFlags |= EM2D_ALERTED;
  EXPECT_EQ(ActorTestOp(&h), 1);
  EXPECT_EQ(ActorCallOp18(&h), 0) << "slot 10";
  u->goneFlag = 1;
  EXPECT_EQ(ActorCallOp18(&h), 1);
  const Vec4 at{3000, 0, 4000, 1}, turn{0, 1.0f, 0, 0};
  u->hp = 3;
  ActorCallOp11Ex(&h, &at, &turn);
  EXPECT_FLOAT_EQ(u->position.x, 3000.0f);
  EXPECT_FLOAT_EQ(u->rotation.y, 1.0f);
  EXPECT_EQ(u->hp, u->hpMax);
  EXPECT_EQ(u->goneFlag, 0);
  EXPECT_TRUE(u->typeFlags & EM2D_ALERTED);
  EXPECT_EQ(u->routine[1], EM2D_APPROACH) << "alerted at once";
  ActorCallOp11Ex(&h, nullptr, nullptr);
  EXPECT_FLOAT_EQ(u->position.z, 2000.0f) << "the home place";
  g_SystemWork->game.currentRoom = EM2D_ROOM_FIXED_RESTART;
  ActorCallOp11Ex(&h, &at, &turn);
  EXPECT_FLOAT_EQ(u->position.x, 0.0f);
  EXPECT_FLOAT_EQ(u->position.y, 6000.0f);
  EXPECT_FLOAT_EQ(u->position.z, -52632.0f);
  EXPECT_EQ(u->routine[1], EM2D_GLIDE);
}

// ---- Senses ------------------------------------------------------------------------------------------

// The leash: set past the radius + 10000, cleared only at the radius.
TEST_F(Em2dTest, TheLeashSetsPastTheMarginAndClearsAtTheRadius) {
  ScriptedPlayer* p = PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  u->territoryRadius = 5000.0f;
  Frame();
  ASSERT_EQ(RouteIsOthersTurn(u), 0);
  const float steps[][2] = {{5000.0f, 0}, {15000.0f, 0}, {15000.1f, 1}, {14000.0f, 1}, {5000.1f, 1}, {5000.0f, 0}, {14000.0f, 0}};
  for (const auto& s : steps) {
    p->position.z = s[0];
    Em2dUpdateTarget(u);
    EXPECT_EQ((u->typeFlags & EM2D_RETURNING) != 0, s[1] != 0) << s[0];
  }
}

// Two creatures take the planner's turns: the one skipped keeps last frame's targeting.
TEST_F(Em2dTest, ACreatureThePlannerSkipsKeepsItsTargeting) {
  ScriptedPlayer* p = PlayerAt({0, 0, 30000, 1});
  Em2d* a = Lurker({-3000, 0, 0, 1});
  Em2d* b = Lurker({3000, 0, 0, 1});
  ASSERT_TRUE(a && b);
  Frames(2);
  for (int f = 0; f < 4; ++f) {
    const float yawA = a->moveYaw, yawB = b->moveYaw, distA = a->routeDist, distB = b->routeDist;
    p->position.x = 5000.0f * (f + 1);
    Frame();
    Em2d* skipped = RouteIsOthersTurn(a) ? a : b;
    ASSERT_NE(RouteIsOthersTurn(a), RouteIsOthersTurn(b));
    EXPECT_FLOAT_EQ(skipped->moveYaw, skipped == a ? yawA : yawB) << f;
    EXPECT_FLOAT_EQ(skipped->routeDist, skipped == a ? distA : distB) << f;
    Em2d* planned = skipped == a ? b : a;
    EXPECT_NE(planned->moveYaw, planned == a ? yawA : yawB) << f;
  }
}

// The alert rules, one by one.
TEST_F(Em2dTest, TheAlertRules) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();
  Em2d* other = Lurker({0, 0, 20000, 1});
  ASSERT_TRUE(u && other);
  struct Case {
    const char* what;
    float yaw, d2;
    bool sees;
    float routeDist;
    float alertAt;  // the raised alert's distance (0: none)
    bool noticeFar, hit;
    float otherAt;  // an alerted other's distance (0: none)
    bool floating;
    int alerted;
  };
  const Case cases[] = {
      {"ahead and near", 1.0f, 9.9e7f, false, 30000, 0, false, false, 0, false, 1},
      {"turned away", 1.1f, 9.9e7f, false, 30000, 0, false, false, 0, false, 0},
      {"too far ahead", 0.0f, 1.0e8f, false, 30000, 0, false, false, 0, false, 0},
      {"close behind", 3.0f, 8.9e6f, false, 30000, 0, false, false, 0, false, 1},
      {"alert in sight", 3.0f, 1e9f, true, 24000, 20000, false, false, 0, false, 1},
      {"alert unseen", 3.0f, 1e9f, false, 24000, 20000, false, false, 0, false, 0},
      {"alert too far", 3.0f, 1e9f, true, 24000, 26000, false, false, 0, false, 0},
      {"alert, route too long", 3.0f, 1e9f, true, 25000, 20000, false, false, 0, false, 0},
      {"flag 8", 3.0f, 1e9f, false, 24999, 0, true, false, 0, false, 1},
      {"flag 8, too far", 3.0f, 1e9f, false, 25000, 0, true, false, 0, false, 0},
      {"hit", 3.0f, 1e9f, false, 30000, 0, false, true, 0, false, 1},
      {"pack near", 3.0f, 1e9f, false, 30000, 0, false, false, 9000, false, 1},
      {"pack far", 3.0f, 1e9f, false, 30000, 0, false, false, 11000, false, 0},
      {"pack far, floating", 3.0f, 1e9f, false, 30000, 0, false, false, 29000, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u->typeFlags = (c.sees ? uint32_t{EM2D_SEES_PLAYER} : 0u) | (c.floating ? uint32_t{EM2D_FLOATING} : 0u);
    u->moveYawAbs = c.yaw, u->playerDist2 = c.d2, u->routeDist = c.routeDist;
    StatFlagClear(EM_STAT_ENEMY_ALERT);
    if (c.alertAt > 0) EmTypeAlertRaise(Vec4{c.alertAt, 0, 0, 1});
    c.noticeFar ? StatFlagSet(EM_STAT_NOTICE_FAR) : StatFlagClear(EM_STAT_NOTICE_FAR);
    u->hitRecord.state = 0, u->hitRecord.timer = 0;
    if (c.hit) EmHitSetTimer(&u->hitRecord, 0, 5);
    other->typeFlags = c.otherAt > 0 ? uint32_t{EM2D_ALERTED} : 0u;
    other->position = Vec4{0, 0, c.otherAt > 0 ? c.otherAt : 90000.0f, 1};
    EXPECT_EQ(Em2dCheckAlert(u), c.alerted);
    EXPECT_EQ((u->typeFlags & EM2D_ALERTED) != 0, c.alerted != 0);
    EXPECT_EQ(Em2dCheckAlert(u), 0) << "already alerted, or still not";
  }
}

// Four alerted creatures: one with two nearer to the player still attacks; one with three nearer
// does not while within 8000.
TEST_F(Em2dTest, ThePackRule) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u[4];
  for (int i = 0; i < 4; ++i) ASSERT_NE(u[i] = Lurker({4000.0f * i, 0, 0, 1}), nullptr);
  for (int i = 0; i < 4; ++i) u[i]->typeFlags |= EM2D_ALERTED, u[i]->playerDist2 = 1.0e6f * (i + 1);
  EXPECT_EQ(Em2dPackAllows(u[2]), 1) << "two nearer";
  EXPECT_EQ(Em2dPackAllows(u[3]), 0) << "three nearer";
  u[3]->playerDist2 = 6.4e7f;
  EXPECT_EQ(Em2dPackAllows(u[3]), 0) << "at 8000";
  u[3]->playerDist2 = 6.5e7f;
  EXPECT_EQ(Em2dPackAllows(u[3]), 1) << "beyond 8000";
  u[0]->typeFlags &= ~EM2D_ALERTED;
  u[3]->playerDist2 = 1.0e7f;
  EXPECT_EQ(Em2dPackAllows(u[3]), 1) << "the unalerted one does not count";
}

// The aim test: the player's hand (joint 10) looks down its -x at the creature's joint 0, within 500
// of its axis, with a loaded weapon other than 16 raised, at a rank above 3, faced within pi/4.
TEST_F(Em2dTest, TheAimTest) {
  struct Loaded : enemy_test::RecordingServices {
    bool PlWeaponRoundsLoaded() override { return loaded; }
    bool loaded = true;
  } form;
  EmPortsBindAll(&form);
  ScriptedPlayer* p = PlayerAt({0, 0, 5000, 1}, kPi);
  enemy_test::Bytes& body = packs_.emplace_back(enemy_test::BodyModel(20));
  enemy_test::Bytes& skin = packs_.emplace_back(worldtest::TexturePack());
  ASSERT_NE(ModelSetData(p, body.data(), static_cast<uint32_t>(body.size()), skin.data(),
                         static_cast<uint32_t>(skin.size())),
            nullptr);
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  const Vec4 joint0 = ModelGetPart(u, 0)->jointWorld;
  struct Case {
    const char* what;
    float handX, handY, handTurn;  // the hand's place beside the line and its turn
    uint8_t sub, weapon, rank;
    bool loaded;
    float yaw, d2;
    int aims;
  };
  const Case cases[] = {
      {"aimed", 0, 0, -kPi / 2, 6, 3, 5, true, 0, 2.5e7f, 1},
      {"400 off the axis", 400, 400, -kPi / 2, 6, 3, 5, true, 0, 2.5e7f, 1},
      {"600 high", 0, 600, -kPi / 2, 6, 3, 5, true, 0, 2.5e7f, 0},
      {"600 aside", 600, 0, -kPi / 2, 6, 3, 5, true, 0, 2.5e7f, 0},
      {"the other way", 0, 0, kPi / 2, 6, 3, 5, true, 0, 2.5e7f, 0},
      {"weapon down", 0, 0, -kPi / 2, 5, 3, 5, true, 0, 2.5e7f, 0},
      {"weapon 16", 0, 0, -kPi / 2, 6, 16, 5, true, 0, 2.5e7f, 0},
      {"rank 3", 0, 0, -kPi / 2, 6, 3, 3, true, 0, 2.5e7f, 0},
      {"rank 4", 0, 0, -kPi / 2, 6, 3, 4, true, 0, 2.5e7f, 1},
      {"no rounds", 0, 0, -kPi / 2, 6, 3, 5, false, 0, 2.5e7f, 0},
      {"facing away", 0, 0, -kPi / 2, 6, 3, 5, true, kPi / 2, 2.5e7f, 0},
      {"beyond 8000", 0, 0, -kPi / 2, 6, 3, 5, true, 0, 6.5e7f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->routine[0] = 0, p->routine[1] = c.sub;
    g_SystemWork->game.weaponId = c.weapon;
    SetRank(c.rank);
    form.loaded = c.loaded;
    u->rotation.y = c.yaw;
    u->playerDist2 = c.d2;
    Mtx44 m;
    MtxMakeRotAxis(&m, 'y', c.handTurn);
    m.at(3, 0) = joint0.x + c.handX, m.at(3, 1) = joint0.y + c.handY, m.at(3, 2) = 5000;
    ModelPart* hand = ModelGetJoint(p, 10);
    ASSERT_NE(hand, nullptr);
    hand->world = m;
    EXPECT_EQ(Em2dPlayerAimsAtMe(u), c.aims);
  }
  SetRank(5);
  EmPortsBindAll(&services);
}

// In open space none of the four probes hits: the normal is upright and the body turns toward it by
// the rate; with nothing under it the place is kept and the answer is 0.
TEST_F(Em2dTest, TheCrawlAlignmentInOpenSpace) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker({0, 20000, 0, 1}, EM2D_START_FLOAT);
  ASSERT_NE(u, nullptr);
  Mtx44 tilt;
  MtxMakeRotAxis(&tilt, 'z', 0.8f);
  u->world = tilt;
  MtxSetTrans(&u->world, &u->position);
  u->surfaceNormal = Vec4{1, 0, 0, 0};
  const Vec4 before = u->position;
  EXPECT_EQ(Em2dCrawlAlign(u, 0.5f), 0);
  EXPECT_FLOAT_EQ(u->surfaceNormal.y, 1.0f);
  EXPECT_FLOAT_EQ(u->position.y, before.y);
  const Vec4 up = Em2dBodyVector(u, 0, 1, 0);
  EXPECT_NEAR(std::acos(up.y / std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z)), 0.4f, 1e-3f) << "half way";
  for (float f : {up.x, up.y, up.z, u->position.x, u->position.y, u->position.z}) EXPECT_TRUE(std::isfinite(f));
  // Upside down: the turn about an axis across the body, never NaN.
  MtxMakeRotAxis(&tilt, 'z', kPi);
  u->world = tilt;
  MtxSetTrans(&u->world, &u->position);
  Em2dCrawlAlign(u, 0.5f);
  const Vec4 flipped = Em2dBodyVector(u, 0, 1, 0);
  EXPECT_TRUE(std::isfinite(flipped.x) && std::isfinite(flipped.y) && std::isfinite(flipped.z));
  EXPECT_NEAR(flipped.y, 0.0f, 1e-3f) << "a quarter turn";
}

// The ceiling above is found as the probes find surfaces: a panel of an attribute they pass through is
// no ceiling.
TEST_F(Em2dTest, TheCeilingHeightPassesWhatTheProbesPass) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  // Facing down, as a ceiling does.
  const Vec4 c4[4] = {{-4000, 5000, 4000, 1}, {4000, 5000, 4000, 1}, {4000, 5000, -4000, 1}, {-4000, 5000, -4000, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  for (const uint32_t attributes : {0u, 0x10u}) {
    Floor();
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, attributes, HIT_PROC_PANEL), nullptr);
    EXPECT_FLOAT_EQ(Em2dCeilingHeight(u), attributes ? u->position.y + 20000.0f : 5000.0f) << attributes;
  }
}

// ---- Floor and float states ----------------------------------------------------------------------------

TEST_F(Em2dTest, TheRanksPausesAfterAHoldAndAfterAnAttack) {
  const int ranks[][3] = {{0, 100, 100}, {2, 75, 75}, {4, 60, 60}, {7, 30, 45}, {10, 0, 30}};
  for (const auto& r : ranks) {
    SetRank(static_cast<uint8_t>(r[0]));
    EXPECT_EQ(Em2dPauseA(), r[1]) << r[0];
    EXPECT_EQ(Em2dPauseB(), r[2]) << r[0];
  }
  SetRank(10);
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  Em2dState(u, EM2D_HOLD);
  for (int i = 0; i < 20 && u->routine[1] == EM2D_HOLD; ++i) Frame();
  EXPECT_EQ(u->routine[1], EM2D_WAIT);
  EXPECT_EQ(u->attackPause, 0) << "after the hold";
  Em2dState(u, EM2D_SWIPE);
  for (int i = 0; i < 20 && u->routine[1] == EM2D_SWIPE; ++i) Frame();
  EXPECT_EQ(u->attackPause, 30) << "after the swipe";
}

// An approach in view with the spit chosen at spitting range spits, except variant 4, which lunges.
TEST_F(Em2dTest, VariantFourNeverSpits) {
  CamBlock& cam = g_SystemWork->camera;
  // The view this test sets is put back at its end: later suites' units are culled by it otherwise.
  const CamBlock keptCamera = cam;
  const ViewFrustum keptFrustum = g_ViewFrustum;
  const Vec4 eye{0, 3000, -6000, 1}, target{0, 0, 3000, 1};
  CamBlockSet(&cam, &eye, &target, 0.0f, 50.0f);
  CamUpdate();
  for (uint8_t variant : {uint8_t{0}, uint8_t{EM2D_VARIANT_PALE}}) {
    SCOPED_TRACE(int{variant});
    ScriptedPlayer* p = PlayerAt({0, 0, 3200, 1}, kPi);
    Em2d* u = Lurker({0, 0, 0, 1}, EM2D_START_WAIT, EM2D_PLACE_NO_SURFACES, 1000, variant);
    ASSERT_NE(u, nullptr);
    u->typeFlags |= EM2D_ALERTED;
    u->attackPause = 0;
    // Every draw 1: the approach takes the spit as its attack.
    RandScript::Set({});
    for (int i = 0; i < 100; ++i) RandScript::Push(1);
    Em2dState(u, EM2D_APPROACH, 1);
    Frame();
    EXPECT_EQ(u->attackChoice, 1);
    ASSERT_TRUE(u->typeFlags & EM2D_SEES_PLAYER);
    EXPECT_EQ(u->routine[1], variant == 0 ? EM2D_SPIT : EM2D_LUNGE);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
  cam = keptCamera;
  g_ViewFrustum = keptFrustum;
}

// A vault that comes down where there is no floor ends in death 0 with no item drop.
TEST_F(Em2dTest, AFallWithNoFloorIsDeathZeroWithoutADrop) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker({80000, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  u->SetDropItem(44, 1, 0, 0, 0);
  Em2dState(u, EM2D_VAULT);
  for (int i = 0; i < 200 && u->routine[0] == EM_ROUTINE_NORMAL; ++i) Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM2D_DISSOLVE);
  for (int i = 0; i < 400 && !u->IsGone(); ++i) Frame();
  EXPECT_EQ(u->IsGone(), 1);
  EXPECT_TRUE(services.drops.empty());
  EXPECT_TRUE(UnitIsLive(u)) << "never released by the module";
}

// ---- Surfaces and grabs ------------------------------------------------------------------------------

// A crawler within 1500 of a type-16 point drops at once; one farther keeps crawling.
TEST_F(Em2dTest, ACrawlerNearADropEdgeDrops) {
  PlayerAt({0, 0, 45000, 1});  // ahead of the crawlers
  Points({{{1400, 0, 0, 1}, 0, EM2D_POINT_DROP_EDGE, 0, 0, 0}, {{0, 0, 9000, 1}, 0, EM2D_POINT_NO_GO, 0, 0, 0}});
  for (float x : {0.0f, -3000.0f}) {
    Em2d* u = Lurker({x, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Em2dNearDropMarker(u), x == 0.0f ? 1 : 0);
    Em2dState(u, EM2D_CRAWL);
    Frames(2);
    EXPECT_EQ(u->routine[1], x == 0.0f ? EM2D_DROP : EM2D_CRAWL) << x;
    g_EnemyPool.ReleaseNow(u);
  }
  // A type-12 point within 3000 turns the hunt to the way home.
  Em2d* u = Lurker({0, 0, 7000, 1}, EM2D_START_ALERTED);
  ASSERT_NE(u, nullptr);
  Frame();
  EXPECT_TRUE(u->typeFlags & EM2D_RETURNING);
  EXPECT_FALSE(u->typeFlags & EM2D_ALERTED);
}

// Falling onto the player, the drop bites on a random bit of 0 with more than 299 hit points, else it
// holds him for the mash; the lunge bites on a bit of 1 or more than 300.
TEST_F(Em2dTest, TheGrabsChoiceByBitAndHitPoints) {
  struct Case {
    uint8_t from;
    int16_t hp;
    uint32_t bit;
    uint8_t grab;
  };
  const Case cases[] = {
      {EM2D_DROP, 300, 0, EM2D_GRAB_BITE},  {EM2D_DROP, 299, 0, EM2D_GRAB_MASH}, {EM2D_DROP, 1000, 1, EM2D_GRAB_MASH},
      {EM2D_LUNGE, 300, 0, EM2D_GRAB_MASH}, {EM2D_LUNGE, 301, 0, EM2D_GRAB_BITE}, {EM2D_LUNGE, 100, 1, EM2D_GRAB_BITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.from} << " hp " << c.hp << " bit " << c.bit);
    const bool drop = c.from == EM2D_DROP;
    ScriptedPlayer* p = PlayerAt({0, 0, drop ? 0.0f : 1000.0f, 1}, kPi);
    g_SystemWork->game.playerHp = c.hp;
    Em2d* u = Lurker({0, drop ? 1000.0f : 0.0f, 0, 1});
    ASSERT_NE(u, nullptr);
    Frame();
    RandScript::Set({});
    for (int i = 0; i < 200; ++i) RandScript::Push(c.bit);
    Em2dState(u, c.from);
    if (drop) u->routine[2] = 3;
    for (int i = 0; i < 30 && u->routine[1] == c.from; ++i) Frame();
    EXPECT_EQ(u->routine[1], c.grab);
    p->linkedUnit.Set(nullptr);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
    RandScript::Set({});
  }
}

// The mash grab: 31 presses escape, 30 do not; a player at 1 hit point dies at the kill path's
// release event however often he pressed.
TEST_F(Em2dTest, TheMashGrabsEscapeAndKill) {
  struct Mash : enemy_test::RecordingServices {
    int32_t PlMashGet() override { return presses; }
    int32_t presses = 0;
  } form;
  EmPortsBindAll(&form);
  struct Case {
    int32_t presses;
    int16_t hp;
    uint8_t path;
    int16_t left;  // hit points at the path's end (-1: not checked)
  };
  const Case cases[] = {{31, 1000, 2, -1}, {30, 1000, 6, -1}, {40, 1, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presses << " presses at " << c.hp);
    form.presses = c.presses;
    ScriptedPlayer* p = PlayerAt({0, 0, 900, 1}, kPi);
    g_SystemWork->game.playerHp = c.hp;
    Em2d* u = Lurker();
    ASSERT_NE(u, nullptr);
    Em2dState(u, EM2D_GRAB_MASH);
    for (int i = 0; i < 40 && u->routine[2] < 2; ++i) Frame();
    EXPECT_EQ(u->routine[2], c.path);
    if (c.left >= 0) {
      for (int i = 0; i < 20 && u->routine[2] < 10; ++i) Frame();
      EXPECT_GE(u->routine[2], 10) << "the kill's end";
      EXPECT_EQ(g_SystemWork->game.playerHp, c.left);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
  EmPortsBindAll(&services);
}

// The counter's prompt is the action button's: it fires on the action state, as a dodge prompt does.
TEST_F(Em2dTest, TheCounterPromptFiresOnTheActionButton) {
  ScriptedPlayer* p = PlayerAt({0, 0, 1000, 1}, kPi);
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  ActionPromptReset(g_ActionPrompts);
  Em2dCounterPrompt(u);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  const ActionPromptEntry& e = g_ActionPrompts.entries[0];
  EXPECT_EQ(e.caption, EM2D_COUNTER_CAPTION);
  EXPECT_EQ(e.bucket, 11);
  StatFlagSet(PROMPT_STATUS_ACTION);
  EXPECT_TRUE(ActionPromptFires(e, 0, 0));
  StatFlagClear(PROMPT_STATUS_ACTION);
  ActionPromptReset(g_ActionPrompts);
  g_EnemyPool.ReleaseNow(u);
  g_EnemyPool.ReleaseNow(p);
  g_PlayerUnit = nullptr;
}

// The floating mash grab's escape ends in the glide of state 30, the shape mode back.
TEST_F(Em2dTest, TheLatchMashEscapeGlidesOn) {
  struct Mash : enemy_test::RecordingServices {
    int32_t PlMashGet() override { return 31; }
  } form;
  EmPortsBindAll(&form);
  ScriptedPlayer* p = PlayerAt({0, 0, 900, 1}, kPi);
  g_SystemWork->game.playerHp = 1000;
  Em2d* u = Lurker({0, 0, 0, 1}, EM2D_START_FLOAT);
  ASSERT_NE(u, nullptr);
  Em2dState(u, EM2D_LATCH_MASH);
  for (int i = 0; i < 200 && u->routine[1] == EM2D_LATCH_MASH; ++i) Frame();
  EXPECT_EQ(u->routine[1], EM2D_GLIDE_B);
  EXPECT_EQ(HitBodyRank(&u->body), 0);
  g_EnemyPool.ReleaseNow(u);
  g_EnemyPool.ReleaseNow(p);
  g_PlayerUnit = nullptr;
  EmPortsBindAll(&services);
}

// The finishing strike kills the player it reaches; reaching only the partner it kills nobody.
TEST_F(Em2dTest, AFinisherThatReachesOnlyThePartnerDoesNotKill) {
  EnemyBase* her = enemy_test::Plain(3, {0, 0, 0, 1}, 600);
  enemy_test::Capsule(her, 0, 800, 1500);
  g_PartnerUnit = her;
  for (bool playerNear : {false, true}) {
    SCOPED_TRACE(playerNear);
    ScriptedPlayer* p = PlayerAt({0, 0, playerNear ? 0.0f : 20000.0f, 1}, kPi);
    enemy_test::Capsule(p, 0, 800, 1500);
    g_SystemWork->game.playerHp = 1000;
    her->hitRecord = {};
    Em2d* u = Lurker();
    ASSERT_NE(u, nullptr);
    Em2dState(u, EM2D_FINISHER);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(u->hitDone, 1);
    EXPECT_EQ(g_SystemWork->game.playerHp == 0, playerNear);
    EXPECT_EQ(u->killDone, playerNear ? 1 : 0);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
  g_PartnerUnit = nullptr;
}

// With the language copy byte 0 the kill has no torn-off head: voice 13 and effect 44, once a kill.
TEST_F(Em2dTest, TheMildKill) {
  struct Voices : enemy_test::RecordingServices {
    uint32_t PlPlayVoice(int n) override {
      voices.push_back(n);
      return 0;
    }
    void PlHeadVariant(const EmBlock&, const EmBlock&) override { ++heads; }
    std::vector<int> voices;
    int heads = 0;
  } form;
  EmPortsBindAll(&form);
  PlayerAt({0, 0, 900, 1}, kPi);
  Em2d* u = Lurker();
  ASSERT_NE(u, nullptr);
  for (uint8_t language : {0, 1}) {
    SCOPED_TRACE(int{language});
    g_OptionWork->language2 = language;
    form.voices.clear();
    form.heads = 0;
    enemy_test::EffectLog::On();
    u->killDone = 0;
    Em2dKillEffects(u);
    Em2dKillEffects(u);
    Em2dGiveHeadless(u);
    const auto pairs = enemy_test::EffectLog::Pairs();
    const bool mild = language == 0;
    EXPECT_EQ(std::count(form.voices.begin(), form.voices.end(), 13), mild ? 1 : 0);
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::pair<int, int>{EM2D_BANK, 44}), mild ? 1 : 0);
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::pair<int, int>{EM2D_BANK, 45}), mild ? 0 : 1);
    EXPECT_EQ(form.heads, mild ? 0 : 1);
  }
  g_OptionWork->language2 = 0;
  EmPortsBindAll(&services);
}

// A wall of the enemy wall system between the player and a grab camera's eye pulls the eye to 250
// short of it (never past the target) and answers 0; the grab then takes the other side.
TEST_F(Em2dTest, ABlockedGrabCameraChangesSide) {
  PlayerAt({0, 0, 0, 1});
  Em2d* u = Lurker({0, 0, 5000, 1});
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Em2dGrabCamera(u, 0, 1.0f), 1) << "clear";
  EXPECT_FLOAT_EQ(u->camera.eye.z, -1701.0f);
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  const Vec4 wall[4] = {{-3000, -1000, -1000, 1}, {3000, -1000, -1000, 1}, {3000, -1000, -999, 1}, {-3000, -1000, -999, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &zero, &still, wall, 5000, 0, HIT_PROC_WALLS), nullptr);
  EXPECT_EQ(Em2dGrabCamera(u, 0, 1.0f), 0);
  const Vec4 t = u->camera.target, e = u->camera.eye;
  const Vec4 preset{-1254, 487, -1701, 1};
  const float toWall = (t.z + 1000.0f) / (t.z + 1701.0f) * VecDistance(&t, &preset);
  EXPECT_NEAR(VecDistance(&t, &e), toWall - 250.0f, 2.0f);
  const Vec4 close[4] = {{-3000, -1000, -122, 1}, {3000, -1000, -122, 1}, {3000, -1000, -121, 1}, {-3000, -1000, -121, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &zero, &still, close, 5000, 0, HIT_PROC_WALLS), nullptr);
  EXPECT_EQ(Em2dGrabCamera(u, 0, 1.0f), 0);
  EXPECT_NEAR(VecDistance(&u->camera.target, &u->camera.eye), 0.0f, 1e-3f) << "held at the target";
  const uint8_t sides[][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {2, 2}, {7, 7}};
  for (const auto& s : sides) EXPECT_EQ(Em2dOtherSide(s[0]), s[1]);
}

// ---- Damage --------------------------------------------------------------------------------------------

// The weak point (the first shape) kills outright with kinds 9 and 10 and takes 1.25 times the damage
// of other kinds; a source that is none of the unit's shapes counts as no shape; variant 4 floating
// takes 18 or 25 times.
TEST_F(Em2dTest, TheDamageOfAHit) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker();
  Em2d* other = Lurker({5000, 0, 0, 1});
  ASSERT_TRUE(u && other);
  const auto damage = [&](uint8_t kind, const void* source) {
    u->hitRecord.kind = kind;
    u->hitRecord.source = source;
    return Em2dCalcDamage(u);
  };
  const int plain = damage(2, nullptr);
  EXPECT_EQ(plain, EmGetDamage(u, 2, 0));
  EXPECT_EQ(damage(9, &u->hitShape), EM2D_WEAK_POINT_KILL);
  EXPECT_EQ(damage(10, &u->hitShape), EM2D_WEAK_POINT_KILL);
  EXPECT_EQ(damage(2, &u->hitShape), static_cast<int>(plain * 1.25f));
  EXPECT_EQ(damage(2, &u->shapes[3]), plain) << "another shape";
  EXPECT_EQ(damage(2, &other->hitShape), plain) << "a foreign shape";
  EXPECT_EQ(damage(60, nullptr), 100);
  u->variant = EM2D_VARIANT_PALE;
  u->typeFlags |= EM2D_FLOATING;
  RandScript::Set({1, 0});
  EXPECT_EQ(damage(2, nullptr), plain * 18);
  EXPECT_EQ(damage(2, nullptr), plain * 25);
}

// The reaction by the state's bits and the hit's kind, alive and killed.
TEST_F(Em2dTest, TheReactionsByStateAndKind) {
  PlayerAt({0, 0, -40000, 1});
  struct Case {
    const char* what;
    uint32_t bits;
    float normalY;
    uint8_t kind;
    int32_t sum;
    int16_t hp;
    uint32_t draw;
    uint8_t main, sub;
  };
  // No reaction: the move goes on in whatever state it takes (kAny).
  constexpr uint8_t kMove = EM_ROUTINE_NORMAL, kHurt = EM_ROUTINE_DAMAGE, kDie = EM_ROUTINE_DYING, kAny = 0xFF;
  const Case cases[] = {
      {"blast kind, little damage", 0, 1, 2, 0, 1000, 1, kMove, kAny},
      {"blast kind, 200 summed", 0, 1, 2, 300, 1000, 1, kHurt, EM2D_FLINCH},
      {"blast kind, a draw of 0", 0, 1, 2, 300, 1000, 0, kHurt, EM2D_STAGGER},
      {"kind 14", 0, 1, 14, 0, 1000, 1, kHurt, EM2D_FLINCH},
      {"kind 23", 0, 1, 23, 0, 1000, 1, kHurt, EM2D_STAGGER},
      {"another kind", 0, 1, 26, 0, 1000, 1, kHurt, EM2D_STAGGER},
      {"braced, kind 14", EM2D_BRACED, 1, 14, 0, 1000, 1, kHurt, EM2D_RECOIL},
      {"braced, blast kind", EM2D_BRACED, 1, 2, 0, 1000, 1, kMove, kAny},
      {"braced, blast kind, a draw of 0", EM2D_BRACED, 1, 2, 0, 1000, 0, kHurt, EM2D_RECOIL},
      {"on a wall", EM2D_ON_SURFACE, 0, 2, 300, 1000, 1, kHurt, EM2D_SHOT_OFF_SURFACE},
      {"on a wall, little damage", EM2D_ON_SURFACE, 0, 2, 0, 1000, 1, kMove, kAny},
      {"on a slope of 0.6", EM2D_ON_SURFACE, 0.6f, 26, 0, 1000, 1, kHurt, EM2D_STAGGER},
      {"hanging", EM2D_HANGING, 1, 26, 0, 1000, 1, kHurt, EM2D_SHOT_OFF_HANG},
      {"floating", EM2D_FLOATING, 1, 26, 0, 1000, 1, kHurt, EM2D_FLOAT_HIT},
      {"rearing", EM2D_REARING, 1, 26, 0, 1000, 1, kHurt, EM2D_KNOCKED_DOWN},
      {"killed", 0, 1, 26, 0, 1, 1, kDie, EM2D_FALL_DEAD},
      {"killed braced", EM2D_BRACED, 1, 26, 0, 1, 1, kDie, EM2D_COLLAPSE},
      {"killed by kind 5", 0, 1, 5, 0, 1, 1, kHurt, EM2D_STAGGER},
      {"killed on a wall", EM2D_ON_SURFACE, 0, 26, 0, 1, 1, kDie, EM2D_DIE_FROM_SURFACE},
      {"killed hanging", EM2D_HANGING, 1, 26, 0, 1, 1, kDie, EM2D_DIE_FROM_HANG},
      {"killed floating", EM2D_FLOATING, 1, 26, 0, 1, 1, kDie, EM2D_DIE_FLOATING},
      {"killed dropping", EM2D_DROPPING, 1, 26, 0, 1, 1, kHurt, EM2D_KNOCKED_DOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Em2d* u = Lurker({0, 0, 0, 1}, EM2D_START_WAIT, 0, c.hp);
    ASSERT_NE(u, nullptr);
    Frame();
    ASSERT_EQ(u->routine[1], EM2D_WAIT);
    RandScript::Set({c.draw, c.draw, c.draw, c.draw});
    u->typeFlags |= c.bits;
    u->surfaceNormal = Vec4{0, c.normalY, c.normalY < 1 ? 1 - c.normalY : 0, 0};
    u->damageSum = c.sum;
    Hit(u, c.kind);
    Frame();
    EXPECT_EQ(u->routine[0], c.main);
    if (c.sub != kAny) {
      EXPECT_EQ(u->routine[1], c.sub);
    }
    EXPECT_TRUE(u->typeFlags & EM2D_ALERTED);
    g_EnemyPool.ReleaseNow(u);
  }
  // Clinging (state 0) it has 1 hit point: any damage kills it.
  const Vec4 c4[4] = {{-3000, 0, 2000, 1}, {3000, 0, 2000, 1}, {3000, 0, 2001, 1}, {-3000, 0, 2001, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysSat, nullptr, nullptr, c4, 3000, 0, HIT_PROC_WALLS), nullptr);
  Em2d* hung = Lurker({0, 500, 0, 1}, EM2D_START_WALL);
  ASSERT_NE(hung, nullptr);
  ASSERT_EQ(hung->routine[1], EM2D_HANG);
  Hit(hung, 2);
  Frame();
  EXPECT_EQ(hung->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(hung->routine[1], EM2D_DIE_FROM_SURFACE);
}

// Kinds 25, 31 and 32 neither hurt nor alert; a blast does 500 once in 120 frames; kinds 23 and 42
// keep it unseen for 450 plus a random byte of frames.
TEST_F(Em2dTest, IgnoredKindsTheBlastsPauseAndTheCloak) {
  PlayerAt({0, 0, -40000, 1});
  for (uint8_t kind : {25, 31, 32}) {
    Em2d* u = Lurker();
    ASSERT_NE(u, nullptr);
    Hit(u, kind);
    Em2dCheckDamage(u);
    EXPECT_EQ(u->hp, 1000) << int{kind};
    EXPECT_FALSE(u->typeFlags & EM2D_ALERTED);
    EXPECT_FALSE(StatFlagTest(EM_STAT_ENEMY_ALERT));
    EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING) << "taken";
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    g_EnemyPool.ReleaseNow(u);
  }
  Em2d* u = Lurker({0, 0, 0, 1}, EM2D_START_WAIT, 0, 2000);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
  ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, 1, 1000, u->position, 3000.0f, 3000.0f));
  Frame();
  const int16_t once = u->hp;
  EXPECT_LT(once, 2000);
  Frames(119);
  EXPECT_EQ(u->hp, once) << "within the 120 frames";
  Frame();
  EXPECT_LT(u->hp, once);
  AlertEventPoolDestroy(&g_AlertEventPool);

  for (uint32_t byte : {0u, 255u}) {
    Em2d* v = Lurker({5000, 0, 0, 1});
    ASSERT_NE(v, nullptr);
    Frames(30);
    ASSERT_GT(v->alpha, 0);
    RandScript::Set({0, 0, byte});  // the damage's two draws first
    Hit(v, byte ? 42 : 23);
    Frame();
    const int frames = EM2D_CLOAK_FRAMES + static_cast<int>(byte);
    EXPECT_EQ(v->cloakTimer, frames - 1);
    int unseen = 1;
    while (v->cloakTimer > 0 && unseen < 1000) {
      Frame();
      ++unseen;
      EXPECT_FALSE(v->typeFlags & EM2D_VISIBLE);
    }
    EXPECT_EQ(unseen, frames);
    EXPECT_EQ(v->alpha, 0);
    g_EnemyPool.ReleaseNow(v);
  }
}

// A kill on the floor falls, dissolves and fades; the corpse answers IsGone and stays in the pool.
TEST_F(Em2dTest, TheCorpseEndsAtIsGone) {
  PlayerAt({0, 0, -40000, 1});
  Em2d* u = Lurker({0, 0, 0, 1}, EM2D_START_WAIT, 0, 1);
  ASSERT_NE(u, nullptr);
  u->SetDropItem(44, 1, 0, 0, 0);
  Hit(u, 26);
  Frame();
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING);
  int frames = 0;
  while (!u->IsGone() && ++frames < 2000) Frame();
  EXPECT_EQ(u->IsGone(), 1);
  EXPECT_EQ(u->routine[1], EM2D_DISSOLVE);
  EXPECT_LE(u->squash, 0.1f + 1e-5f);
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(services.drops.size(), 1u);
  EXPECT_TRUE(UnitIsLive(u));
  ActorHandle h;
  ActorBindDirect(&h, u);
  EXPECT_EQ(ActorCallOp18(&h), 1);
}

// ---- Bad data -----------------------------------------------------------------------------------------

// A package without the body's model refuses the unit with one line naming the file and the slot; the
// unit goes in the first frame and no state runs.
TEST_F(Em2dTest, AMissingModelIsOneLineAndTheUnitGoes) {
  PutType(EM2D_ID, em_test::PackBuilder(3).Slot(0, em_test::Bytes(16, 1)).Build());
  testing::internal::CaptureStderr();
  BaseObject* unit = nullptr;
  ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(EM2D_ID); }));
  ASSERT_NE(unit, nullptr);
  Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(UnitIsLive(unit));
  EXPECT_NE(err.find("em\\em2d.das: slot 4"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(EmTypeCreationFlags(EM2D_ID, 0x105), EM_CREATE_RELINK);
}

}  // namespace

}  // namespace em_em2d_test
