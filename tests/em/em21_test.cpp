// Type 0x21: the flight and the neighbours it alarms, the alarm test, the trap sprung by a hit or a
// blast, the freeing prompt and its bookkeeping, no damage, the room without creation flags, and the
// ally's lunge at an open type 0x2B unit and the jump point it runs to after it.
#include "prog/em/em21.h"

#include <gtest/gtest.h>

#include <cmath>

#include "em/em_fixtures.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/data_packs.h"

namespace em_em21_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

class Em21Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x21, em_test::TypePack(em_test::Em21Layout()).Build());
    RandScript::Set({});  // every draw 0: the idle repeats and never wanders
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    EmTypeTest::TearDown();
  }
  Em21* Animal(const Vec4& at, uint8_t kind = 0) { return Spawn<Em21>(0x21, at, kind); }
  static void Shoot(EnemyBase* u, uint8_t kind = 2) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
};

TEST_F(Em21Test, AFleeingAnimalAlarmsTheIdlingNeighboursWithin3000) {
  // An earlier alarm far away: the new flight records no point of its own.
  EmTypeAlertRaise(Vec4{100000, 0, 0, 1});
  Em21* first = Animal({0, 0, 0, 1});
  Em21* near = Animal({2900, 0, 0, 1});
  Em21* far = Animal({-3100, 0, 0, 1});
  ASSERT_TRUE(first && near && far);
  Frames(3);
  ASSERT_EQ(first->routine[1], EM21_IDLE);
  Shoot(first);
  Frame();
  EXPECT_EQ(first->routine[1], EM21_FLEE);
  EXPECT_EQ(near->routine[1], EM21_FLEE);
  EXPECT_EQ(far->routine[1], EM21_IDLE);
  EXPECT_EQ(first->hp, 1000) << "the type takes no damage";
}

// A shot animal that faces the player runs from him: its flee point lies behind it, so it turns first.
TEST_F(Em21Test, AShotAnimalFacingThePlayerTurnsFirstTowardItsFleePoint) {
  Em21* u = Animal({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  enemy_test::ScriptedPlayer* player = PlayerAt({0, 0, 6000, 1});
  Frames(3, player);
  ASSERT_EQ(u->routine[1], EM21_IDLE);
  Shoot(u);
  Frame(player);
  EXPECT_EQ(u->routine[1], EM21_FLEE);
  EXPECT_EQ(u->routine[2], 3) << "the turn (motion 9) before the run";
}

TEST_F(Em21Test, TheAlarmTestsRangesAndStatusFlags) {
  Em21* u = Animal({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  struct Case {
    float distance, yawAbs, routeDist;
    uint32_t flag;
    bool alarmed;
  };
  const Case cases[] = {
      {1400, 3.0f, 1e8f, 0, true},     {1600, 3.0f, 1e8f, 0, false},  // near
      {3900, 0.5f, 1e8f, 0, true},     {3900, 1.0f, 1e8f, 0, false},  // within 45 degrees
      {3900, 3.0f, 1e8f, 32, true},    {4100, 3.0f, 1e8f, 32, false},
      {20000, 3.0f, 14000, 33, true},  {20000, 3.0f, 14000, 8, true}, {20000, 3.0f, 16000, 33, false},
      {20000, 3.0f, 14000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " " << c.yawAbs << " " << c.routeDist << " " << c.flag);
    g_SystemWork->game.status1 = g_SystemWork->game.status2 = 0;
    if (c.flag) StatFlagSet(c.flag);
    u->playerDist2 = c.distance * c.distance;
    u->playerYawAbs = c.yawAbs;
    u->routeDist = c.routeDist;
    EXPECT_EQ(Em21Alarmed(u), c.alarmed);
  }
  g_SystemWork->game.status1 = g_SystemWork->game.status2 = 0;
  u->playerDist2 = 1e10f, u->routeDist = 1e8f;
  EmTypeAlertRaise(Vec4{14000, 0, 0, 1});
  EXPECT_TRUE(Em21Alarmed(u)) << "within 15000 of the room's alarm point";
  EmTypeAlertRaise(Vec4{16000, 0, 0, 1});
  EXPECT_FALSE(Em21Alarmed(u));
}

// A hit, or an alert of kind 1, 4, 5 or 7 (not 3), springs the trap: it opens and the animal runs off.
TEST_F(Em21Test, AHitOrABlastSpringsTheTrap) {
  ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
  for (int kind : {0, 1, 3, 4, 5, 7}) {
    SCOPED_TRACE(kind);
    EnemyBase* trap = enemy_test::Plain(EM21_TRAP_TYPE);
    trap->startKind = 1;
    Em21* u = Animal({0, 0, 0, 1}, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], EM21_TRAPPED);
    EXPECT_EQ(u->trap.Get(), trap) << "the trap holding an animal (kind 1) is linked";
    EXPECT_NEAR(trap->position.x, 256.48f, 0.01f);
    Frames(2);
    if (kind == 0) Shoot(u);
    else AlertEventAdd(&g_AlertEventPool, kind, 5, u->position, 1000.0f, 1000.0f);
    Frame();
    const bool springs = kind != 3;
    EXPECT_EQ(u->routine[1], springs ? EM21_RUN_OFF : EM21_TRAPPED);
    if (springs) {
      EXPECT_EQ(trap->routine[0], EM_ROUTINE_NORMAL);
      EXPECT_EQ(trap->routine[1], EM21_TRAP_SPRUNG);
    }
    AlertEventPoolDestroy(&g_AlertEventPool);
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(trap);
  }
}

TEST_F(Em21Test, TheFreeingPromptIsOfferedWithin3000AndTheFreedAnimalIsCounted) {
  enum : int { kEventMusic = 1, kFreedMusic = 14 };
  enemy_test::ScriptedPlayer* player = NewPlayer();
  float z = 3100.0f;
  player->script = [&z](int) {
    enemy_test::ScriptedPlayer::Pose p;
    p.position = Vec4{0, 0, z, 1};
    return p;
  };
  Em21* u = Animal({0, 0, 0, 1}, 1);
  ASSERT_NE(u, nullptr);
  ActionPromptReset(g_ActionPrompts);
  Frame(player);
  EXPECT_EQ(g_ActionPrompts.count, 0) << "3100 away";
  z = 2900.0f;
  Frame(player);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  EXPECT_EQ(g_ActionPrompts.entries[0].callback, &Em21StartFreeing);
  player->script = nullptr;
  const auto freedMusic = [] {
    for (const SndMusicEntry& m : g_SndWork.music)
      if (m.state && m.type == kEventMusic && m.index == kFreedMusic) return true;
    return false;
  };
  EXPECT_FALSE(freedMusic());
  g_ActionPrompts.entries[0].callback(u, 0);
  EXPECT_EQ(services.handOvers, 1) << "the player is handed the freeing routine";
  Frame();
  EXPECT_EQ(u->routine[1], EM21_FREED);
  EXPECT_TRUE(freedMusic()) << "event music 14 starts";
  EXPECT_EQ(u->hp, 0);
  EXPECT_NE(GameProgressFlagTest(12), 0);
  EXPECT_FALSE(u->body.flags & HIT_BODY_ON);
  Frames(40);
  EXPECT_EQ(u->routine[1], EM21_RUN_OFF) << "it runs off when its motion ends";
}

TEST_F(Em21Test, InRoom0x119ItsCreationSetsNoFlags) {
  for (uint16_t room : {uint16_t{0x105}, uint16_t{0x119}}) {
    g_SystemWork->game.currentRoom = room;
    Em21* u = Animal({0, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    const bool flagged = room != 0x119;
    EXPECT_EQ((u->motion.stateFlags & 0x2200000u) == 0x2200000u, flagged) << std::hex << room;
    EXPECT_EQ(u->plainLink, flagged ? 1 : 0);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The ally waits for a type 0x2B unit with hit points and state bit 5; it lunges at it only while the
// unit lies open (the type port's query; the least form answers never).
TEST_F(Em21Test, TheAllyLungesAtItsPreyOnlyWhileThePreyIsOpen) {
  struct OpenPrey : enemy_test::RecordingServices {
    bool Em2bIsOpen(EnemyBase*) override { return open; }
    bool open = false;
  } form;
  EmPortsBindAll(&form);
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    form.open = open;
    EnemyBase* prey = enemy_test::Plain(EM21_PREY_TYPE, {0, 0, 3000, 1});
    EmFlagSet(prey, 5);
    Em21* u = Animal({0, 0, 0, 1}, 2);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->routine[1], EM21_ALLY);
    Frames(3);
    EXPECT_EQ(u->targetUnit.Get(), prey);
    Frames(5);
    const bool lunging = u->routine[2] == 6 || u->routine[2] == 7;
    EXPECT_EQ(lunging, open);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(prey);
  }
  EmPortsBindAll(&services);
}

// After its lunge the ally runs to the nearest route point whose fourth word is 10 (a jump point),
// passing nearer ordinary points; a room without one sends it back to its watch.
TEST_F(Em21Test, AfterItsLungeTheAllyRunsToTheNearestJumpPoint) {
  struct OpenPrey : enemy_test::RecordingServices {
    bool Em2bIsOpen(EnemyBase*) override { return true; }
  } form;
  EmPortsBindAll(&form);
  const std::vector<std::vector<uint8_t>> hops = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
  for (bool jumpPoints : {true, false}) {
    SCOPED_TRACE(jumpPoints);
    const float kind = jumpPoints ? 10.0f : 1.0f;
    const auto route = scenario_test::RouteBlock(
        {{0, 0, 1000, {1, 2}}, {0, 0, 9000, {0, 2}, kind}, {0, 0, -12000, {0, 1}, kind}}, hops);
    ASSERT_TRUE(RouteLoad(route.data(), static_cast<uint32_t>(route.size()), "r"));
    EnemyBase* prey = enemy_test::Plain(EM21_PREY_TYPE, {0, 0, 3000, 1});
    EmFlagSet(prey, 5);
    Em21* u = Animal({0, 0, 0, 1}, 2);
    ASSERT_NE(u, nullptr);
    for (int i = 0; i < 40 && u->routine[2] != 7; ++i) Frame();
    ASSERT_EQ(u->routine[2], 7) << "the lunge";
    for (int i = 0; i < 40 && u->routine[2] == 7; ++i) Frame();
    if (jumpPoints) {
      EXPECT_TRUE(u->routine[2] == 8 || u->routine[2] == 9) << int(u->routine[2]) << ": the run, the point ahead";
      EXPECT_FLOAT_EQ(u->jumpPoint.z, 9000.0f);
    } else {
      EXPECT_TRUE(u->routine[2] == 2 || u->routine[2] == 3) << int(u->routine[2]);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(prey);
  }
  RouteLoad(nullptr, 0, nullptr);
  EmPortsBindAll(&services);
}

}  // namespace

}  // namespace em_em21_test
