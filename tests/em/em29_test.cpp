// Type 0x29: the damage by hit kind, the kinds that stay pending or deal nothing, the swarm broken by
// ten deaths, the respawn at the start point and the blast kill that never comes back, the retreat that
// lasts 45 frames after the player was within 600, the perch left once he is within 5000, the spacing
// that skips a shared point, and a swarm that never hurts the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "em/em_fixtures.h"
#include "prog/em/em29.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/helper/helper_pool.h"

namespace em_em29_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

class Em29Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x29, em_test::Em29Pack().Build());
    RandScript::Set({});
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
    // A floor at 0 under the whole room.
    HitSysSat.Init(4);
    const Vec4 c4[4] = {{-40000, 0, -40000, 1}, {40000, 0, -40000, 1}, {40000, 0, 40000, 1}, {-40000, 0, 40000, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL), nullptr);
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    EmTypeTest::TearDown();
  }
  // The player standing at a point (changed by the test between frames).
  ScriptedPlayer* Player(const Vec4& at) {
    ScriptedPlayer* p = NewPlayer();
    playerAt = at;
    p->script = [this](int) {
      ScriptedPlayer::Pose pose;
      pose.position = playerAt;
      return pose;
    };
    p->Step();
    return p;
  }
  // A member already in flight, with its own set number.
  Em29* Flyer(const Vec4& at, uint8_t set) {
    Em29* u = Spawn<Em29>(0x29, at);
    if (!u) return nullptr;
    u->setNumber = set;
    EmSetMoveState(u, EM29_FLY);
    u->typeFlags &= ~(EM29_WAITING_PERCH | EM29_WAITING_HANG);  // as after a frame of flight
    return u;
  }
  static void Hit(EnemyBase* u, uint8_t kind, uint8_t flags = 0) {
    EmHitSet(&u->hitRecord, flags, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  Vec4 playerAt{0, 0, 20000, 1};
};

TEST(Em29Damage, TheDamageOfEachHitKind) {
  struct Case {
    uint8_t kind;
    bool near;
    uint8_t draw, flags;
    int damage;
  };
  const Case cases[] = {
      {2, false, 0, 0, 999},    {2, false, 1, 0, 1000},   {43, true, 0, 0, 999},
      {7, true, 0, 0, 9999},    {8, false, 1, 0, 1000},   {33, true, 0, 0, 9999},
      {14, true, 0, 0, 0},      {13, false, 0, 0, 9999},  {48, false, 0, 0, 9999},
      {2, false, 1, EM29_HIT_QUADRUPLE, 4000},             {7, true, 0, EM29_HIT_QUADRUPLE, 39996},
      {14, false, 0, EM29_HIT_KILL, 9999},                 {2, false, 0, EM29_HIT_QUADRUPLE | EM29_HIT_KILL, 9999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Em29HitDamage(c.kind, c.near, c.draw, c.flags), c.damage)
        << "kind " << int(c.kind) << " near " << c.near << " flags " << int(c.flags);
}

// The creation flags, kinds 25, 31 and 32 left pending, kind 14 a reaction without damage, and the player
// within 4000 making kind 7 kill outright.
TEST_F(Em29Test, TheKindsThatStayPendingReactWithoutDamageOrKillNear) {
  Player({0, 0, 0, 1});
  Em29* u = Flyer({5000, 1000, 0, 1}, 2);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->motion.stateFlags & 0x2200000u, 0x2200000u);
  EXPECT_EQ(u->plainLink, 1);
  for (uint8_t kind : {25, 31, 32}) {
    Hit(u, kind);
    Frame();
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << int(kind);
    EXPECT_TRUE(u->hitRecord.state & EM_HIT_PENDING) << "left pending " << int(kind);
    EmHitClear(&u->hitRecord);
  }
  Hit(u, 14);
  Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_EQ(u->routine[1], EM29_KNOCK_FLYING);
  EXPECT_EQ(u->hp, 1000);
  Hit(u, 7);  // far from him: 999 or 1000, a survivor
  Frame();
  EXPECT_GT(u->hp, 0);
  EXPECT_LT(u->hp, 10);
  Em29* nearer = Flyer({3000, 1000, 0, 1}, 3);
  ASSERT_NE(nearer, nullptr);
  Frame();
  Hit(nearer, 7);
  Frame();
  EXPECT_EQ(nearer->hp, 0) << "within 4000 of the player kind 7 kills";
}

// The reaction by the state it was in (flying, hanging, perched) and the effects of bank 33: the hit
// effect on a survivor, the death effect on a kill.
TEST_F(Em29Test, TheReactionFollowsItsStateAndTheEffectItsOutcome) {
  Player({0, 0, 20000, 1});
  struct Case {
    uint8_t kind, start, hit, reaction;
    std::pair<int, int> effect;
  };
  const Case cases[] = {{0, EM29_FLY, 2, EM29_KNOCK_FLYING, {33, 0}},
                        {1, EM29_WAIT_HANG, 2, EM29_KNOCK_WAITING, {33, 0}},
                        {0, EM29_WAIT_PERCH, 13, EM29_HIT_PERCHED, {33, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << int(c.start));
    Em29* u = c.start == EM29_FLY ? Flyer({0, 1000, 0, 1}, 2) : Spawn<Em29>(0x29, {0, 1000, 0, 1}, c.kind);
    ASSERT_NE(u, nullptr);
    Frame();
    enemy_test::EffectLog::Calls().clear();
    Hit(u, c.hit);
    Frame();
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
    EXPECT_EQ(u->routine[1], c.reaction);
    const auto pairs = enemy_test::EffectLog::Pairs();
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), c.effect), pairs.end());
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em29Test, TenDeathsBreakTheSwarmAndEveryFlyingMemberDies) {
  Player({0, 0, 20000, 1});
  Em29* a = Flyer({0, 1000, 0, 1}, 2);
  Em29* b = Flyer({3000, 1000, 0, 1}, 3);
  Em29* perched = Spawn<Em29>(0x29, {6000, 0, 0, 1});
  ASSERT_TRUE(a && b && perched);
  perched->setNumber = 4;
  EmSharedHelper* shared = EmSharedGet();
  EmSharedAdd(shared, EM29_DEATHS_COUNTER, 9);
  Frame();
  EXPECT_FALSE(Em29SwarmBroken(shared));
  Hit(a, 13);
  Frame();
  EXPECT_TRUE(Em29SwarmBroken(shared));
  Frame();
  EXPECT_EQ(b->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(b->routine[1], EM29_SWARM_DEATH);
  EXPECT_EQ(b->hp, 0);
  EXPECT_EQ(perched->routine[0], EM_ROUTINE_NORMAL) << "a waiting member stays";
  Frames(300);
  EXPECT_FALSE(a->flags & EM_OBJ_DRAWN);
  EXPECT_FALSE(b->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(a->routine[0], EM_ROUTINE_DYING) << "no respawn";
  EXPECT_EQ(a->hp, 0);
  for (int set : {2, 3, 4}) EXPECT_TRUE(EmSetIsKilled(set, -1)) << "set " << set;
}

// A member shot dead fades and comes back at its start while another lives; one killed by a blast fades
// and never comes back, although the swarm is whole.
TEST_F(Em29Test, AShotMemberRespawnsAtItsStartAndABlastedOneNever) {
  Player({0, 0, 20000, 1});
  Em29* shot = Flyer({0, 1000, 0, 1}, 2);
  Em29* blasted = Flyer({6000, 1000, 0, 1}, 3);
  Em29* other = Flyer({-6000, 1000, 0, 1}, 4);
  ASSERT_TRUE(shot && blasted && other);
  Frames(20);
  ASSERT_GT(std::fabs(shot->position.z) + std::fabs(shot->position.x), 100.0f) << "it flew off its start";
  Hit(shot, 13);
  ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, 2, 3, blasted->position, 500.0f, 2000.0f));
  Frame();
  EXPECT_EQ(blasted->hp, 0);
  EXPECT_TRUE(blasted->typeFlags & EM29_BLASTED);
  EXPECT_EQ(EmSharedGetCount(EmSharedGet(), EM29_DEATHS_COUNTER), 2);
  bool respawned = false;
  for (int i = 0; i < 400 && !respawned; ++i) {
    Frame();
    respawned = shot->routine[0] == EM_ROUTINE_DYING && shot->routine[1] == EM29_RESPAWN && shot->routine[2] == 1;
  }
  ASSERT_TRUE(respawned);
  EXPECT_FLOAT_EQ(shot->position.x, 0.0f);
  EXPECT_FLOAT_EQ(shot->position.z, 0.0f);
  EXPECT_EQ(shot->hp, 1000);
  Frames(20);
  EXPECT_EQ(shot->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(shot->routine[1], EM29_FLY);
  EXPECT_FLOAT_EQ(shot->factors[1], 1.0f);
  Frames(200);
  EXPECT_EQ(blasted->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(blasted->routine[1], EM29_FADE);
  EXPECT_FALSE(blasted->flags & EM_OBJ_DRAWN) << "hidden for good";
  EXPECT_FALSE(EmSetIsKilled(2, -1)) << "the swarm lives on: no kill is recorded";
}

TEST_F(Em29Test, ItRetreatsUntil45FramesAfterThePlayerWasWithin600) {
  ScriptedPlayer* player = Player({0, 0, 0, 1});
  Em29* u = Flyer({0, 1000, 400, 1}, 2);
  ASSERT_NE(u, nullptr);
  Frame(player);
  EXPECT_EQ(u->retreatTimer, EM29_RETREAT_FRAMES);
  playerAt = Vec4{0, 0, 30000, 1};
  for (int i = 1; i < EM29_RETREAT_FRAMES; ++i) {
    Frame(player);
    ASSERT_GT(u->retreatTimer, 0) << "frame " << i;
  }
  Frame(player);
  EXPECT_EQ(u->retreatTimer, 0);
}

TEST_F(Em29Test, APerchedMemberLeavesOnceThePlayerIsWithin5000) {
  ScriptedPlayer* player = Player({0, 0, 5100, 1});
  Em29* u = Spawn<Em29>(0x29, {0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[1], EM29_WAIT_PERCH);
  Frames(60, player);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->routine[1], EM29_WAIT_PERCH) << "5100 away it stays";
  playerAt = Vec4{0, 0, 4900, 1};
  int frames = 0;
  while (u->routine[1] == EM29_WAIT_PERCH && ++frames < 200) Frame(player);
  EXPECT_EQ(u->routine[1], EM29_FLY);
  EXPECT_LE(frames, 30 + 11) << "a delay of at most 29 frames and the take-off";
  EXPECT_GT(u->position.y, 300.0f) << "it rose off its perch";
}

// Two members on one point, and a member on the player's own point: no push along an undefined
// direction; a member 100 from another is pushed to 110, one inside the player's ring onto it.
TEST_F(Em29Test, TheSpacingSkipsASharedPointAndPushesOtherwise) {
  Player({0, 0, 0, 1});
  g_PlayerUnit->position = Vec4{0, 0, 0, 1};
  Em29* a = Flyer({0, 1000, 0, 1}, 2);
  Em29* b = Flyer({0, 1000, 0, 1}, 3);
  ASSERT_TRUE(a && b);
  a->position = b->position = Vec4{5000, 1000, 0, 1};
  Em29Spacing(a);
  EXPECT_FLOAT_EQ(a->position.x, 5000.0f);
  EXPECT_TRUE(std::isfinite(a->position.y) && std::isfinite(a->position.z));
  b->position = Vec4{5100, 1000, 0, 1};
  Em29Spacing(a);
  EXPECT_NEAR(a->position.x, 5100.0f - 110.0f, 0.01f);
  b->position = Vec4{-9000, 1000, 0, 1};
  const float ring = g_PlayerUnit->body.radius + 100.0f;
  a->position = Vec4{0, 500, 0, 1};
  Em29Spacing(a);
  EXPECT_FLOAT_EQ(a->position.x, 0.0f);
  EXPECT_FLOAT_EQ(a->position.z, 0.0f);
  a->position = Vec4{0, 500, ring / 2.0f, 1};
  Em29Spacing(a);
  EXPECT_NEAR(a->position.z, ring, 0.01f);
  a->position = Vec4{0, 2000, ring / 2.0f, 1};
  Em29Spacing(a);
  EXPECT_NEAR(a->position.z, ring / 2.0f, 0.01f) << "1600 above him it is not held off";
}

// No state of the swarm attacks: members circling him for 900 frames leave his hit points and his hit
// record alone.
TEST_F(Em29Test, TheSwarmNeverDamagesThePlayer) {
  ScriptedPlayer* player = Player({0, 0, 0, 1});
  for (uint8_t i = 0; i < 4; ++i)
    ASSERT_NE(Flyer({1000.0f * (i - 2), 1000, 800, 1}, static_cast<uint8_t>(2 + i)), nullptr);
  ASSERT_NE(Spawn<Em29>(0x29, {300, 0, 300, 1}, 1), nullptr);  // a hanging one that takes off at once
  for (int i = 0; i < 900; ++i) {
    Frame(player);
    ASSERT_EQ(g_SystemWork->game.playerHp, 1000) << "frame " << i;
    ASSERT_EQ(player->hitRecord.state, 0) << "frame " << i;
  }
  EXPECT_TRUE(services.reactions.empty());
  EXPECT_EQ(services.handOvers, 0);
}

// A package without the reactions' motions: one line for each, and the knock-back still lands and
// recovers instead of waiting for them.
TEST_F(Em29Test, MissingReactionMotionsEndAtOnce) {
  em_test::TypePackLayout layout = em_test::Em29Layout();
  layout.motions = em_test::Range(6, 14);
  PutType(0x29, em_test::TypePack(layout).Build());
  Player({0, 0, 20000, 1});
  Em29* u = Flyer({0, 1000, 0, 1}, 2);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  Hit(u, 2);
  int frames = 0;
  while (!(u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == EM29_WAIT_PERCH) && ++frames < 300) Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(frames, 300) << "back to its wait";
  for (const char* slot : {"slot 20 ", "slot 21 ", "slot 22 ", "slot 15 "})
    EXPECT_NE(err.find(std::string("em\\em29.das: ") + slot), std::string::npos) << slot << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
}

}  // namespace

}  // namespace em_em29_test
