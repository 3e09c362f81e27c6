// Type 0x3C, the grappling creature: of three after the player the nearest two attack above rank 2 and
// one below; head hits count three times and kind 46 on the head kills; half its hit points or the weak
// spot's counter burst the head into a growth whose shape is then the head; the ambush holds the player
// by rank and its prompt frees him while the creature still strikes and dies; a stuck creature opens only
// a free door; the 25 loose parts of its death come to rest without a non-finite point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em3c.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em3c_test {

namespace {

using enemy_test::ScriptedPlayer;

class Em3cTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    Floor();
    Put();
    services.propMaker = [] { return enemy_test::Plain(0x5D, {0, 0, 0, 1}); };
    player = PlayerAt({0, 0, 30000, 1});
    g_SystemWork->game.playerHp = 1000;
  }
  void Put(const std::map<uint32_t, em_test::Events>& events = {}) {
    em_test::Events window, turn, weak;
    for (int f = 2; f <= 6; ++f) window.push_back({f, EM3C_KEY_WINDOW});
    for (int f = 0; f <= 9; ++f) turn.push_back({f, EM3C_KEY_TURN}), weak.push_back({f, EM3C_KEY_WEAK});
    std::map<uint32_t, em_test::Events> all{{21, window}, {29, window}, {31, window}, {27, turn}, {39, weak}};
    for (const auto& [slot, e] : events) all[slot] = e;
    PutType(0x3C, em_test::Em3cPack(10, all).Build());
  }
  Em3c* Creature(const Vec4& at = {0, 0, 0, 1}, uint8_t kind = 0, int16_t hp = 1400) {
    return Spawn<Em3c>(0x3C, at, kind, 0, hp);
  }
  void Stand(const Vec4& at) {
    player->position = at;
    player->script = [at](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at;
      return pose;
    };
  }
  static void Hit(Em3c* u, uint8_t kind, HitShape* shape) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  static HitShape* HeadShape(Em3c* u) { return &u->shapes[9]; }
  static HitShape* WeakShape(Em3c* u) { return &u->shapes[0]; }
  static HitShape* BodyShape(Em3c* u) { return &u->hitShape; }
  ScriptedPlayer* player = nullptr;
};

// Route distances 1000, 2000 and 3000 to the player: at rank 3 and above the third is held back, below
// rank 3 the second and the third.
TEST_F(Em3cTest, OnlyTheNearestOneOrTwoChaseThePlayerByRank) {
  struct Case {
    uint8_t rank;
    std::vector<bool> crowded;
  };
  for (const Case& c : {Case{3, {false, false, true}}, Case{10, {false, false, true}}, Case{2, {false, true, true}},
                        Case{0, {false, true, true}}}) {
    SCOPED_TRACE(testing::Message() << "rank " << int{c.rank});
    g_SystemWork->game.rank = c.rank;
    std::vector<Em3c*> units;
    for (int i = 0; i < 3; ++i) {
      units.push_back(Creature({1000.0f * static_cast<float>(i), 0, 0, 1}));
      ASSERT_NE(units.back(), nullptr);
    }
    for (int i = 0; i < 3; ++i) {
      units[i]->routeDist = 1000.0f * static_cast<float>(i + 1);
      units[i]->frameFlags |= EM3C_ROUTE;
    }
    std::vector<bool> crowded;
    for (Em3c* u : units) crowded.push_back(Em3cCrowded(u));
    EXPECT_EQ(crowded, c.crowded);
    // Far without a route it is never held back.
    units[2]->routeDist = 6000.0f;
    units[2]->frameFlags &= ~EM3C_ROUTE;
    EXPECT_FALSE(Em3cCrowded(units[2]));
    for (Em3c* u : units) g_EnemyPool.ReleaseNow(u);
  }
}

// The damage by place and kind; kind 46 on the head kills through the hit record, elsewhere not.
TEST_F(Em3cTest, HeadHitsCountThreeTimesAndKind46OnTheHeadKills) {
  Em3c* u = Creature();
  ASSERT_NE(u, nullptr);
  const int body = Em3cHitDamage(u, 1, false, false);
  EXPECT_GT(body, 0);
  EXPECT_EQ(Em3cHitDamage(u, 1, false, true), 3 * body);
  EXPECT_EQ(Em3cHitDamage(u, 46, false, true), 9999);
  EXPECT_EQ(Em3cHitDamage(u, 49, false, true), 20);
  EXPECT_EQ(Em3cHitDamage(u, 60, false, false), 20);

  Hit(u, 46, BodyShape(u));
  Frame(player);
  EXPECT_GT(u->hp, 0);
  EXPECT_NE(u->routine[0], EM_ROUTINE_DYING);
  Hit(u, 46, HeadShape(u));
  Frame(player);
  EXPECT_LE(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
}

// Below half its hit points the next hit flinches it and the head bursts at the flinch's end: the
// growth made, the weak spot off, the growth's shape on; a second crossing makes no second growth.
TEST_F(Em3cTest, HalfHitPointsBurstTheHeadAtTheEndOfTheFlinch) {
  Em3c* u = Creature();
  ASSERT_NE(u, nullptr);
  u->hp = u->hpMax / 2 - 1;
  Hit(u, 1, BodyShape(u));
  Frame(player);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  ASSERT_EQ(u->routine[1], EM3C_FLINCH);
  EXPECT_EQ(u->growth.Get(), nullptr) << "not before the flinch's end";
  for (int i = 0; i < 20 && u->routine[0] == EM_ROUTINE_DAMAGE; ++i) Frame(player);
  ASSERT_NE(u->growth.Get(), nullptr);
  EXPECT_TRUE(u->frameFlags & EM3C_BURST_DONE);
  EXPECT_FALSE(WeakShape(u)->kind & HIT_SHAPE_ACTIVE);
  EXPECT_TRUE(u->shapes[EM3C_SHAPES - 1].kind & HIT_SHAPE_ACTIVE);
  EXPECT_EQ(services.props.size(), 5u) << "the growth and its four small props";
  Em3cBurstHead(u);
  EXPECT_EQ(services.props.size(), 5u);
}

// Hits on the weak spot use up its counter: the weak-spot reaction bursts the head at its mark.
TEST_F(Em3cTest, TheWeakSpotsCounterUsedUpBurstsTheHead) {
  Em3c* u = Creature({0, 0, 0, 1}, 0, 30000);
  ASSERT_NE(u, nullptr);
  u->weakHits = 1000;
  u->weakCounter = 2 * Em3cHitDamage(u, 1, false, false);
  Hit(u, 1, WeakShape(u));
  Frame(player);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << "one hit leaves counter in hand";
  Hit(u, 1, WeakShape(u));
  Frame(player);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  ASSERT_EQ(u->routine[1], EM3C_WEAK_HIT);
  for (int i = 0; i < 3; ++i) Frame(player);
  EXPECT_NE(u->growth.Get(), nullptr);
  EXPECT_TRUE(u->frameFlags & EM3C_BURST_DONE);
}

// The ambush takes the player in its box, holds him by rank, then offers the prompt until the catch's
// window; taken, it frees him, and the creature still strikes and dies.
TEST_F(Em3cTest, TheAmbushHoldsByRankAndItsPromptFreesThePlayer) {
  struct Case {
    uint8_t rank;
    int hold;
  };
  for (const Case c : {Case{0, 30}, Case{3, 30}, Case{4, 25}, Case{6, 25}, Case{7, 23}, Case{9, 23}, Case{10, 21}}) {
    SCOPED_TRACE(testing::Message() << "rank " << int{c.rank});
    EXPECT_EQ(Em3cHoldFrames(c.rank), c.hold);
  }
  g_SystemWork->game.rank = 4;
  Em3c* u = Creature({0, 0, 0, 1}, EM3C_START_AMBUSH);
  ASSERT_NE(u, nullptr);
  Frames(5, player);
  EXPECT_EQ(u->routine[1], EM3C_AMBUSH);
  EXPECT_EQ(services.handOvers, 0);
  Stand({0, 0, 2000, 1});
  int frames = 0;
  Frame(player);
  ASSERT_EQ(services.handOvers, 1) << "pulled in";
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(player->ownRoutine, &Em3cPlayerPulled);
  player->script = nullptr;
  while (u->promptChoice == 0 && frames < 60) Frame(), ++frames;
  EXPECT_EQ(frames, 25);
  Em3cQteSuccess(u, 0);
  EXPECT_EQ(player->ownRoutine, &Em3cPlayerEscape);
  EXPECT_TRUE(u->escaped);
  for (int i = 0; i < 100 && u->routine[0] != EM_ROUTINE_DYING; ++i) Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[3], 1);
}

// A creature stuck in front of a door opens it when it is free, never a gone, propped or locked one.
TEST_F(Em3cTest, AStuckCreatureOpensOnlyAFreeDoor) {
  struct Doors : enemy_test::RecordingServices {
    void EmDoorGetFrame(EnemyBase* d, Vec4* p, float* yaw, float* w) override {
      *p = d->position, *yaw = 0.0f, *w = 1000.0f;
    }
    int EmDoorGetState(EnemyBase*) override { return state; }
    void EmDoorOpenFrom(EnemyBase*, const Vec4*) override { ++opened; }
    int state = EM_DOOR_FREE, opened = 0;
  } form;
  EmPortsBindAll(&form);
  EnemyBase* door = enemy_test::Plain(0x51, {0, 0, 500, 1});
  Wall({-2000, 0, 400, 1}, {2000, 0, 400, 1});
  for (const int state : {EM_DOOR_GONE, EM_DOOR_PROPPED, EM_DOOR_LOCKED, EM_DOOR_FREE}) {
    SCOPED_TRACE(testing::Message() << "door state " << state);
    form.state = state;
    form.opened = 0;
    Em3c* u = Creature({0, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    Stand({0, 0, 6000, 1});
    EmSetMoveState(u, EM3C_WALK);
    for (int i = 0; i < 40; ++i) Frame(player);
    EXPECT_GT(u->stuckCount, 5) << "held by the wall";
    EXPECT_EQ(form.opened > 0, state == EM_DOOR_FREE);
    g_EnemyPool.ReleaseNow(u);
  }
  g_EnemyPool.ReleaseNow(door);
  EmPortsBindAll(&services);
}

bool Finite(const Em3cPart& p) {
  for (const auto& point : p.point)
    for (float v : point)
      if (!std::isfinite(v)) return false;
  return true;
}

// Its death scatters the 25 parts; they fall to its floor and stop. Two points on one spot (as the floor
// clamp can leave them) are no division by zero.
TEST_F(Em3cTest, TheLoosePartsComeToRestWithoutANonFinitePoint) {
  Em3c* u = Creature();
  ASSERT_NE(u, nullptr);
  Hit(u, 46, HeadShape(u));
  Frame(player);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING);
  Frame(player);
  int loose = 0;
  for (const Em3cPart& p : u->parts) loose += p.loose ? 1 : 0;
  EXPECT_EQ(loose, EM3C_PARTS);
  // Two points of the first part on one spot.
  for (int a = 0; a < 3; ++a) u->parts[0].point[1][a] = u->parts[0].point[0][a];
  for (int i = 0; i < 200; ++i) Frame(player);
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN) << "faded out: the parts step no more";
  for (int i = 0; i < 600; ++i) Em3cPartsStep(u);
  for (const Em3cPart& p : u->parts) {
    EXPECT_TRUE(Finite(p));
    EXPECT_EQ(p.loose, 2) << "at rest";
    for (const auto& point : p.point) EXPECT_GE(point[1], -0.01f);
  }
}

}  // namespace

}  // namespace em_em3c_test
