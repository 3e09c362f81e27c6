// Type 0x2B, the giant: its intake by kind and shape (the consumed kinds, the body that loses nothing but
// to kind 13, the flinches, the quarter damage of variants 1 and 3, the weak point's double damage and
// its burst, the weak-point shape that only collides while its prop exists), two giants parted to 3000,
// room 0x224's effects, and the attack choice by turn and distance with scripted draws.
#include "prog/em/em2b.h"

#include <gtest/gtest.h>

#include <cmath>

#include "em/em_fixtures.h"
#include "prog/em/em2b_decide.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/view/camera_view.h"

namespace em_em2b_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

constexpr float kDeg = kMathPi / 180.0f;

class Em2bTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x2B, em_test::Em2bPack().Build());
    RandScript::Set({});
  }
  // A giant in its scripted pose (it only plays its motion), so that only its intake acts.
  Em2b* Giant(const Vec4& at = {0, 0, 0, 1}, uint8_t variant = 0, int16_t hp = 1000) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x2B); })) return nullptr;
    auto* u = dynamic_cast<Em2b*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->startKind = 2;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  static void Hit(Em2b* u, uint8_t kind, HitShape* shape, float dist2 = 1.0e10f) {
    shape->lastDistance[0] = dist2;
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  // The hit taken by the giant's own intake (its Move), nothing else of the frame.
  static void Take(Em2b* u) {
    u->hitRecord.timer = 0;
    Em2bDamageCheck(u);
  }
  static HitShape* Chest(Em2b* u) { return &u->shapes[0]; }
  static HitShape* Weak(Em2b* u) { return &u->shapes[EM2B_SHAPES - 1]; }
};

TEST_F(Em2bTest, TheIntakeByKindAndShape) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  const int d2 = EmGetDamage(u, 2, 0);
  // The consumed kinds change nothing, not even the no-hit byte.
  for (uint8_t kind : {20, 25, 31, 32}) {
    Hit(u, kind, Chest(u));
    Take(u);
    EXPECT_EQ(u->hp, 1000) << int(kind);
    EXPECT_EQ(u->hitRecord.timer, 0) << int(kind);
    EXPECT_EQ(u->flinchDamage, 0) << int(kind);
    EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING) << int(kind);
  }
  struct Case {
    uint8_t kind;
    bool head, weak;
    int hpLoss, flinch;
  };
  const int headD = d2 + d2 / 2;
  const Case cases[] = {
      {2, false, false, 0, d2},          // the body loses nothing; the damage counts toward a flinch
      {2, true, false, 0, headD},        // the head counts half again
      {2, false, true, 2 * d2, 0},       // the weak point takes it twice, and that is all
      {23, false, true, 0, 0},           // a blast on the weak point takes nothing and ends there
      {23, false, false, 0, 0},          // on the body it knocks the giant back
  };
  for (const Case& c : cases) {
    u->hp = 1000, u->flinchDamage = 0, u->typeFlags = 0;
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
    Hit(u, c.kind, c.weak ? Weak(u) : c.head ? &u->hitShape : Chest(u));
    Take(u);
    EXPECT_EQ(u->hp, 1000 - c.hpLoss) << int(c.kind) << " head " << c.head << " weak " << c.weak;
    EXPECT_EQ(u->flinchDamage, c.flinch) << int(c.kind);
    EXPECT_EQ(u->hitRecord.timer, 1) << "the no-hit byte";
  }
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE) << "kind 23 without the knock-back bit";
  EXPECT_EQ(u->routine[1], EM2B_KNOCK_A);
  Hit(u, 16, Chest(u));
  Take(u);
  EXPECT_EQ(u->hitRecord.timer, 17) << "kind 16's no-hit time";
  EXPECT_EQ(Em2bDamageOf(u, 49, false, false), 10) << "kinds above 48";
}

TEST_F(Em2bTest, KindThirteenAndTheWeakPointsKillsTheRestOnlyFlinches) {
  for (const auto& [kind, weak] : {std::pair<uint8_t, bool>{13, false}, {46, true}}) {
    Em2b* u = Giant();
    ASSERT_NE(u, nullptr);
    Hit(u, kind, weak ? Weak(u) : Chest(u));
    Take(u);
    EXPECT_EQ(u->hp, 0) << int(kind);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING) << int(kind);
    EXPECT_EQ(u->routine[1], EM2B_FALL);
    EXPECT_FALSE(EmFlagTest(u, EM2B_BIT_ACTIVE));
    g_EnemyPool.ReleaseNow(u);
  }
  // A flinch every time the body damage passes 999, with the pole in hand its own; kind 18 knocks back.
  Em2b* u = Giant();
  for (int round = 0; round < 2; ++round) {
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
    u->typeFlags = 0;
    u->flinchDamage = 1000 - EmGetDamage(u, 2, 0);
    Hit(u, 2, Chest(u));
    Take(u);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE) << round;
    EXPECT_EQ(u->routine[1], EM2B_FLINCH) << round;
    EXPECT_EQ(u->flinchDamage, 0) << round;
  }
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
  u->typeFlags = 0;
  u->flinchDamage = 0;
  ASSERT_LT(EmGetDamage(u, 45, 0), 1000);
  Hit(u, 45, Chest(u));
  Take(u);
  EXPECT_EQ(u->routine[1], EM2B_KNOCK_B);
  // The reaction lock of the damage states (set the frame before) and a state that must not be broken
  // start nothing.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
  u->flinchDamage = 999;
  u->typeFlags = EM2B_LOCKED;
  Hit(u, 2, Chest(u));
  Take(u);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
}

TEST_F(Em2bTest, VariantsOneAndThreeTakeAQuarterAndOne) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  struct Case {
    uint8_t variant;
    bool head;
    int damage;
  };
  for (const Case& c : {Case{0, false, 10}, Case{0, true, 15}, Case{1, false, 3}, Case{3, true, 4}, Case{2, false, 10}}) {
    u->variant = c.variant;
    EXPECT_EQ(Em2bDamageOf(u, 49, false, c.head), c.damage) << int(c.variant) << " " << c.head;
  }
  // A hit of 3 takes 1, taken twice on the weak point.
  u->variant = 1;
  for (uint8_t kind = 0; kind <= 48; ++kind) {
    if (EmGetDamage(u, kind, 0) != 3) continue;
    EXPECT_EQ(Em2bDamageOf(u, kind, false, false), 1);
    u->hp = 100;
    Hit(u, kind, Weak(u));
    Take(u);
    EXPECT_EQ(u->hp, 98);
    break;
  }
}

TEST_F(Em2bTest, TheOpenWeakPointBurstsAboveFourHundredThoughItsHitPointsStay) {
  Em2b* u = Giant({0, 0, 0, 1}, 0, 5000);
  ASSERT_NE(u, nullptr);
  u->typeFlags = EM2B_WEAK_OPEN;
  const int d = EmGetDamage(u, 2, 0);
  u->weakPointDamage = 401 - 2 * d;
  Hit(u, 2, Weak(u));
  Take(u);
  EXPECT_EQ(u->hp, 5000 - 2 * d);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_EQ(u->routine[1], EM2B_BURST);
  // Closed, the same total bursts nothing.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_POSE, 1);
  u->typeFlags = 0;
  u->weakPointDamage = 401 - 2 * d;
  Hit(u, 2, Weak(u));
  Take(u);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
}

TEST_F(Em2bTest, TheWeakPointShapeCollidesOnlyWhileItsPropExists) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  Frame();
  // A line through joint 62, which stands alone 5000 to the side.
  const FrameObject* joint = ModelGetPart(u, 62);
  ASSERT_NE(joint, nullptr);
  const Vec4 from{joint->jointWorld.x, joint->jointWorld.y + 300.0f, joint->jointWorld.z - 3000.0f, 1.0f};
  const Vec4 to{from.x, from.y, from.z + 6000.0f, 1.0f};
  EXPECT_EQ(EmHitTestSpheres(u, &from, &to, 1.0e12f, 2), nullptr) << "no prop, no weak point";
  services.propMaker = [] { return static_cast<ModelObject*>(enemy_test::Plain(0x40, {0, 0, 0, 1})); };
  Em2bMakeWeakPoint(u, 0);
  ASSERT_TRUE(u->HasWeakPointProp());
  Frame();
  EXPECT_EQ(EmHitTestSpheres(u, &from, &to, 1.0e12f, 2), Weak(u));
  Em2bRemoveWeakPoint(u);
  Frame();
  EXPECT_EQ(EmHitTestSpheres(u, &from, &to, 1.0e12f, 2), nullptr);
}

TEST_F(Em2bTest, TwoGiantsPartToThreeThousandInOneFrame) {
  Em2b* a = Giant({0, 0, 0, 1});
  Em2b* b = Giant({2000, 0, 0, 1});
  ASSERT_TRUE(a && b);
  Frame();
  EXPECT_NEAR(std::sqrt(EmFlatDist2(a->position, b->position)), 3000.0f, 1.0f);
  // At one point there is no direction between them: they part along a facing, to a finite place.
  b->position = b->prevPosition = a->position;
  Frame();
  EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(a->position.x));
  EXPECT_GE(std::sqrt(EmFlatDist2(a->position, b->position)), 2999.0f);
}

TEST_F(Em2bTest, APoleTargetIsFocusedAtItsFlatDistance) {
  NewPlayer()->position = Vec4{0, 0, 20000, 1};
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  // A pole on a ledge far above: its height does not count, as no other focus's does.
  EnemyBase* pole = enemy_test::Plain(EM2B_POLE_ID, {1000, 6000, 0, 1});
  u->poleTarget.Set(pole);
  Em2bSelectTarget(u);
  EXPECT_FLOAT_EQ(u->focusDist2, 1000.0f * 1000.0f);
  EXPECT_EQ(u->focusUnit.Get(), pole);
}

TEST_F(Em2bTest, InTheArenaRoomEveryEffectComesFromBankOne) {
  g_SystemWork->game.currentRoom = EM2B_ROOM_ARENA;
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->effectBank, EM2B_ARENA_BANK);
  bool registered = false, spawned = false;
  for (const auto& [bank, number] : enemy_test::EffectLog::Pairs()) {
    if (number < 0) registered = registered || bank == EM2B_BANK;
    else {
      spawned = true;
      EXPECT_EQ(bank, EM2B_ARENA_BANK) << number;
    }
  }
  EXPECT_TRUE(registered) << "its data still registered as bank 35";
  EXPECT_TRUE(spawned);
}

TEST_F(Em2bTest, TheRoomsOperationsReachTheGiantThroughTheTypesPort) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  EmTypePort& port = EmTypePortGet();
  EXPECT_FALSE(port.Em2bIsOpen(u));
  u->typeFlags |= EM2B_OPEN;
  EXPECT_TRUE(port.Em2bIsOpen(u)) << "the ally's query";
  const Vec4 at{5000, 0, 1000, 1};
  port.Em2bPlaceAndWalk(u, &at, 1.0f);
  EXPECT_EQ(u->position.x, 5000.0f);
  EXPECT_EQ(u->routine[1], EM2B_WALK);
  EXPECT_EQ(u->routine[3], 10);
  EXPECT_FALSE(port.Em2bHasWeakPointProp(u));
  EXPECT_FALSE(port.Em2bIsStaggered(u));
  port.Em2bForceDown(u);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM2B_END_POSE);
  EnemyBase* other = enemy_test::Plain(0x21);
  EXPECT_FALSE(port.Em2bIsOpen(other)) << "another class answers as no giant";
}

// ---- The attack choice ------------------------------------------------------------------------------

class Em2bChoiceTest : public Em2bTest {
 protected:
  void SetUp() override {
    Em2bTest::SetUp();
    player_ = NewPlayer();
    player_->position = Vec4{0, 0, 90000, 1};
    player_->CalcMatrix();
    // The camera looks at the giant's place, so that its root is on screen.
    CamBlock& c = g_SystemWork->camera;
    c.eye = Vec4{0, 2000, -12000, 1};
    c.target = Vec4{0, 1000, 0, 1};
    c.up = Vec4{0, -1, 0, 0};
    c.fov = 60.0f;
    View(c);
  }
  static void View(CamBlock& c) {
    MtxMakeProjection(&c.projection, c.fov, 0.0f, 10.0f, 100000.0f);
    MtxLookAt(&c.view, &c.eye, &c.up, &c.target);
  }
  // The giant standing with its focus at the turn (degrees) and distance.
  Em2b* Standing(float turnDeg, float dist) {
    Em2b* u = Giant();
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_STAND, 1);
    u->absTurnToFocus = std::fabs(turnDeg) * kDeg;
    u->turnToFocus = turnDeg * kDeg;
    u->focusDist2 = dist * dist;
    u->playerDist2 = dist * dist;
    u->chargeCooldown = 0;
    u->midRangeWindow = 0;
    ModelLinkPartMatrices(u);
    return u;
  }
  enemy_test::ScriptedPlayer* player_ = nullptr;
};

TEST_F(Em2bChoiceTest, TheRowsByTurnAndDistance) {
  struct Case {
    const char* what;
    float turn, dist;
    uint8_t rank;
    bool prop, stuck, midRange, partner;
    std::initializer_list<uint32_t> draws;
    int expect;  // a sub-state, or -1: none chosen
  };
  const Case cases[] = {
      {"a carried prop far ahead: the throw", 30, 7000, 5, true, false, false, false, {}, EM2B_THROW},
      {"straight ahead and far: the charge", 5, 7000, 5, false, false, false, false, {}, EM2B_CHARGE},
      {"with a partner no charge", 5, 7000, 5, false, false, false, true, {}, -1},
      {"stuck: the smash", 25, 5000, 5, false, true, false, false, {}, EM2B_SMASH},
      {"mid range, the player not idle: the hand blow", 10, 6000, 5, false, false, true, false, {}, EM2B_HAND_BLOW},
      {"far aside and near: the back sweep", 80, 3800, 5, false, false, false, false, {}, EM2B_BACK_SWEEP},
      {"near ahead on an odd draw: the stomp", 10, 3000, 5, false, false, false, false, {1}, EM2B_STOMP},
      {"near ahead on an even draw: the grab", 10, 3000, 5, false, false, false, false, {0, 1}, EM2B_GRAB},
      {"near ahead, even draws: the hand sweep", 10, 3000, 5, false, false, false, false, {0, 0}, EM2B_HAND_SWEEP},
      {"close: the kick", 30, 2000, 5, false, false, false, false, {1}, EM2B_KICK},
      {"close with a partner: the grab", 30, 2000, 5, false, false, false, true, {1}, EM2B_GRAB},
      {"behind and close with a partner: the grab", 130, 2000, 5, false, false, false, true, {}, EM2B_GRAB},
      {"nothing in reach", 50, 6000, 5, false, false, false, false, {}, -1},
  };
  for (const Case& c : cases) {
    SetRank(c.rank);
    RandScript::Set(c.draws);
    Em2b* u = Standing(c.turn, c.dist);
    if (c.prop) u->carriedProp.Set(enemy_test::Plain(EM2B_PROP_ID));
    if (c.stuck) u->stuck = 4;
    if (c.midRange) u->midRangeWindow = 100;
    g_PartnerUnit = c.partner ? enemy_test::Plain(0x03, {0, 0, 90000, 1}) : nullptr;
    const bool set = Em2bChooseAttack(u);
    g_PartnerUnit = nullptr;
    EXPECT_EQ(set, c.expect >= 0) << c.what;
    if (c.expect >= 0) {
      EXPECT_EQ(u->routine[1], c.expect) << c.what;
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bChoiceTest, TheChargeWaitsForItsCoolDownTheScreenAndAnotherRoom) {
  for (int way = 0; way < 3; ++way) {
    Em2b* u = Standing(5, 7000);
    if (way == 0) u->chargeCooldown = 10;
    if (way == 1) g_SystemWork->game.currentRoom = EM2B_ROOM_WALLS_B;
    if (way == 2) {
      g_SystemWork->camera.eye = Vec4{0, 2000, 12000, 1};
      g_SystemWork->camera.target = Vec4{0, 1000, 24000, 1};
      View(g_SystemWork->camera);
    }
    EXPECT_FALSE(Em2bChooseAttack(u)) << way;
    EXPECT_EQ(u->routine[1], EM2B_STAND) << way;
    g_SystemWork->game.currentRoom = 0x105;
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bChoiceTest, AtRankThreeOrLessOnlyTheStandingGiantAttacks) {
  for (uint8_t rank : {3, 1}) {
    SetRank(rank);
    Em2b* u = Standing(10, 3000);
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_TURN, 1);
    EXPECT_TRUE(Em2bChooseAttack(u));
    EXPECT_EQ(u->routine[1], EM2B_STAND) << int(rank);
    EXPECT_EQ(u->attackCooldown, rank < 2 ? 60 : 30) << int(rank);
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bChoiceTest, OnlyTheNearestGiantPursuesWithinTwelveThousand) {
  Em2b* near = Giant({0, 0, 0, 1});
  Em2b* far = Giant({8000, 0, 0, 1});
  near->playerDist2 = 5000.0f * 5000.0f;
  far->playerDist2 = 9000.0f * 9000.0f;
  EXPECT_TRUE(Em2bMayPursue(near));
  EXPECT_FALSE(Em2bMayPursue(far));
  far->playerDist2 = 13000.0f * 13000.0f;
  EXPECT_TRUE(Em2bMayPursue(far)) << "beyond 12,000 it comes on";
}

TEST_F(Em2bChoiceTest, AtRankOneTheWalkNeverSpeedsUp) {
  for (uint8_t rank : {1, 5}) {
    SetRank(rank);
    Em2b* u = Giant();
    u->playerDist2 = 20000.0f * 20000.0f;
    Em2bTo(u, EM2B_WALK, 10);
    Em2bWalk(u);
    EXPECT_EQ(u->walkClass, rank <= 1 ? 0 : 2) << int(rank);
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace em_em2b_test
