// The family's decision checks: roaming without points, the seizing box at its edges and the grab
// countdown, the rank counters, the mounted and special reaches, the dodge, the aim box, the held
// strike's one hit point, and the stuck probes against test walls on their frames.
#include "enemy/ports_bind.h"
#include "prog/enemy/family/checks.h"

#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"

namespace enemy_family_checks_test {

namespace {

using enemy_test::RandScript;
using family_test::FamilyTest;

class ChecksTest : public FamilyTest {
 protected:
  // A wall across z at the distance, of the attribute word, on the main system.
  static void Wall(float z, uint32_t attributes) {
    HitSystemInit(0, 8, nullptr, 0);
    const Vec4 c[4] = {{-8000, 0, 0, 1}, {8000, 0, 0, 1}, {8000, 0, 10, 1}, {-8000, 0, 10, 1}};
    const Vec4 at{0, 0, z, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &at, &still, c, 3000, attributes, HIT_PROC_WALLS), nullptr);
  }
};

TEST_F(ChecksTest, NoMarkersAndNoRoutesGiveNoRoamTarget) {
  EmCommon* u = Enemy();
  EXPECT_EQ(EmCommonPickRoamTarget(u), -1);
  u->roamIndex = -1;
  EXPECT_EQ(EmCommonUpdateRoamTarget(u), 0);
  EXPECT_EQ(u->roamIndex, -1);
}

TEST_F(ChecksTest, TheSeizingBoxAtItsEdgesAndTheCountdown) {
  EmCommon* u = Enemy();
  u->grabCooldown = 0;  // the move start draws it: the shared generator's state is no part of this test
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  struct Case {
    Vec4 at;
    bool seized;
  };
  const Case cases[] = {
      {{399, 0, 500, 1}, true},  {{400, 0, 500, 1}, false}, {{-400, 0, 500, 1}, false}, {{0, 500, 0, 1}, true},
      {{0, 501, 500, 1}, false}, {{0, -500, 900, 1}, true}, {{0, 0, 901, 1}, false},    {{0, 0, -1, 1}, false},
  };
  for (const Case& c : cases) {
    p->position = c.at;
    p->CalcMatrix();
    EmHitSetTimer(&p->hitRecord, 0, 0);
    u->aiFlags |= EM_AI_SEES_PLAYER;
    EXPECT_EQ(EmGrabTestPlayer(u), c.seized ? 1 : 0) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
  // The countdown: 45 seizes, 46 does not; a seize sets shared counters 6 = 30 and 8 = 120.
  p->position = Vec4{0, 0, 500, 1};
  for (int countdown : {46, 45}) {
    EmHitSetTimer(&p->hitRecord, 0, 0);
    u->grabCooldown = countdown;
    EXPECT_EQ(EmGrabTestPlayer(u), countdown <= EM_GRAB_COUNTDOWN_MAX ? 1 : 0) << countdown;
  }
  EXPECT_EQ(u->sharedCounters->timers[EM_SHARED_SPECIAL], 30);
  EXPECT_EQ(u->sharedCounters->timers[EM_SHARED_SPECIAL_B], 120);
  EXPECT_EQ(p->hitRecord.timer, 2);
  // Held already: none.
  EmHitSetTimer(&p->hitRecord, 0, 0);
  StatFlagSet(48);
  EXPECT_EQ(EmGrabTestPlayer(u), 0);
  StatFlagClear(48);
}

TEST_F(ChecksTest, RankCounters) {
  EmSharedHelper* shared = EmSharedGet();
  struct Case {
    uint8_t rank;
    uint16_t room;
    int special, specialB;
  };
  for (const Case c : {Case{0, 0x105, 60, 120}, Case{3, 0x400, 60, 120}, Case{4, 0x200, 30, 120},
                       Case{9, 0x205, 30, 120}, Case{4, 0x300, 0, 0}, Case{10, 0x105, 0, 0}}) {
    shared->timers[EM_SHARED_SPECIAL] = shared->timers[EM_SHARED_SPECIAL_B] = 0;
    SetRank(c.rank);
    g_SystemWork->game.currentRoom = c.room;
    EmCommonRankCounters();
    EXPECT_EQ(shared->timers[EM_SHARED_SPECIAL], c.special) << int(c.rank) << " " << c.room;
    EXPECT_EQ(shared->timers[EM_SHARED_SPECIAL_B], c.specialB) << int(c.rank) << " " << c.room;
  }
}

TEST_F(ChecksTest, MountAttackReaches) {
  EmCommon* u = Enemy();
  PlayerAt({0, 0, 3000, 1});
  EXPECT_EQ(EmCommonCheckMountAttack(u), 0);  // neither mount nor head prop
  EnemyBase* prop = enemy_test::Plain(0x30);
  u->bodyLink.object.Set(prop);
  u->aiFlags |= EM_AI_SEES_PLAYER;
  // The head prop's ready query is the enemy prop's flag A: not ready, no attack.
  struct PropFlag : EmPortsBind {
    bool ready = false;
    bool ObjEnemyPropFlagA(ModelObject*) override { return ready; }
  } flag;
  EmPortsBind* before = dynamic_cast<EmPortsBind*>(&EmObjectPortGet());
  EmPortsBindAll(&flag);
  u->playerDist2 = 1000.0f * 1000.0f;
  EXPECT_EQ(EmCommonCheckMountAttack(u), 0) << "the prop is not ready";
  flag.ready = true;
  struct Case {
    uint8_t gait;
    float distance;
    int attacks;
  };
  for (const Case c : {Case{0, 3000, 1}, Case{0, 3001, 0}, Case{1, 2000, 1}, Case{1, 2001, 0}}) {
    u->routine[0] = 1, u->routine[1] = 0;
    u->familyStyle = c.gait;
    u->playerDist2 = c.distance * c.distance;
    EmSharedClear(u->sharedCounters, EM_SHARED_SPECIAL);
    EXPECT_EQ(EmCommonCheckMountAttack(u), c.attacks) << int(c.gait) << " " << c.distance;
  }
  EXPECT_EQ(u->routine[1], 0);
  u->familyStyle = 0;
  u->playerDist2 = 1000.0f * 1000.0f;
  EXPECT_EQ(EmCommonCheckMountAttack(u), 1);
  EXPECT_EQ(u->routine[1], 32);
  // The counter set by the attack keeps the next one back.
  EXPECT_EQ(EmCommonCheckMountAttack(u), 0);
  // A mount's ready query is its exposed flag: none while it rises or flinches on its host.
  struct Mount : EmPortsBind {
    bool exposed = false;
    bool Em25IsExposed(EnemyBase*) override { return exposed; }
  } mount;
  EmPortsBindAll(&mount);
  u->bodyLink.object.Clear();
  u->bodyLink2.Set(enemy_test::Plain(0x25));
  for (const bool exposed : {false, true}) {
    mount.exposed = exposed;
    u->routine[1] = 0, u->attackCooldown = 0;
    EmSharedClear(u->sharedCounters, EM_SHARED_SPECIAL);
    EXPECT_EQ(EmCommonCheckMountAttack(u), exposed ? 1 : 0) << exposed;
  }
  EmPortsBindAll(before);
}

TEST_F(ChecksTest, SpecialAttacksOfTheArmouredVariants) {
  EmCommon* u = Enemy();
  u->variant = 10;
  PlayerAt({0, 0, 4000, 1});
  u->aiFlags |= EM_AI_HUNTING | EM_AI_SEES_PLAYER;
  u->attackCooldown = 0, u->throwPause = 0;
  u->pursuitPoint = Vec4{0, 0, 1400, 1};
  EXPECT_EQ(EmTryPropSwing(u), 1);
  EXPECT_EQ(u->routine[1], 43);
  EmSharedClear(u->sharedCounters, EM_SHARED_SPECIAL);
  u->pursuitPoint = Vec4{0, 0, 1401, 1};
  EXPECT_EQ(EmTryPropSwing(u), 0);
  // The range attack: 3500 to 15000; a first draw of 0 (mod 4) sets the ranged timer instead.
  u->playerDist2 = 4000.0f * 4000.0f;
  RandScript::Set({4});
  EXPECT_EQ(EmTryPropThrow(u), 0);
  EXPECT_EQ(u->throwPause, 150);
  u->throwPause = 0;
  RandScript::Set({1, 5});
  EXPECT_EQ(EmTryPropThrow(u), 1);
  EXPECT_EQ(u->routine[1], 45);
  EmSharedClear(u->sharedCounters, EM_SHARED_SPECIAL);
  RandScript::Set({1, 4});
  EXPECT_EQ(EmTryPropThrow(u), 1);
  EXPECT_EQ(u->routine[1], 44);
  EmSharedClear(u->sharedCounters, EM_SHARED_SPECIAL);
  u->playerDist2 = 3499.0f * 3499.0f;
  EXPECT_EQ(EmTryPropThrow(u), 0);
}

TEST_F(ChecksTest, DodgeAndTheRunAndAimTests) {
  EmCommon* u = Enemy(0, {1000, 0, 3000, 1});
  u->rotation.y = 3.1415927f;  // facing the player
  u->CalcMatrix();
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
  EXPECT_EQ(EmTryPassEvade(u), 0);  // not running
  p->routine[0] = 0, p->routine[1] = 3;
  EXPECT_EQ(EmTryPassEvade(u), 1);
  EXPECT_EQ(u->routine[1], 22);
  SetRank(4);
  EXPECT_EQ(EmCommonPlayerRunsAt(u), 1);
  SetRank(3);
  EXPECT_EQ(EmCommonPlayerRunsAt(u), 0);
  u->position = Vec4{400, 0, 3000, 1};  // within 500 sideways: no dodge
  EXPECT_EQ(EmTryPassEvade(u), 0);
}

TEST_F(ChecksTest, HeldStrikeLeavesOneHitPoint) {
  EmCommon* u = Enemy();
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 600, 1});
  enemy_test::Capsule(p, 0, 300, 1800);
  p->CalcMatrix();
  EnemyBase* held = enemy_test::Plain(0x30, {0, 1000, 600, 1});
  u->heldObject.Set(held);
  u->motion.current.events = 0;
  EXPECT_EQ(EmCommonHeldStrike(u), 0);  // not a strike frame
  u->motion.current.events = 0x1;
  EXPECT_EQ(EmCommonHeldStrike(u), 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
  EXPECT_EQ(p->hitRecord.timer, 128);
  EXPECT_EQ(u->hitRecord.timer, 128);
}

TEST_F(ChecksTest, ClimbAndVaultProbesOnTheirFrames) {
  EmCommon* u = Enemy();
  Wall(600, 0x20);
  PlayerAt({0, 0, 20000, 1});
  u->blockedFrames = 10;
  EXPECT_EQ(EmObstacleClimbKind(u), 0);
  u->blockedFrames = 26;  // 26 mod 15 = 11
  const int climb = EmObstacleClimbKind(u);
  EXPECT_EQ(climb, 0);  // the wall reaches 1200 at both sides: blocked both ways
  // A low wall: the upper probes pass; no floor beyond gives the drop.
  HitSystemInit(0, 8, nullptr, 0);
  const Vec4 c[4] = {{-8000, 0, 0, 1}, {8000, 0, 0, 1}, {8000, 0, 10, 1}, {-8000, 0, 10, 1}};
  const Vec4 at{0, 0, 600, 1}, still{0, 0, 0, 0};
  ASSERT_NE(HitObjCreateProc(&HitSysSat, &at, &still, c, 800, 0x20, HIT_PROC_WALLS), nullptr);
  EXPECT_EQ(EmObstacleClimbKind(u), 2);
  EXPECT_EQ(EmCheckObstacleClimb(u), 1);
  EXPECT_EQ(u->routine[1], 67);
  EXPECT_EQ(u->routine[3], 1);
  // A wall of another attribute: no climb.
  Wall(600, 0x1);
  EXPECT_EQ(EmObstacleClimbKind(u), 0);
  // The vault probe runs on frame 6 of 15, and only without a pursuit target near.
  Wall(400, 0x10);
  u->blockedFrames = 21;
  g_PlayerUnit->position = Vec4{0, 0, 3000, 1};
  EXPECT_EQ(EmCommonProbeVault(u), 0);
  g_PlayerUnit->position = Vec4{0, 0, 20000, 1};
  EXPECT_EQ(EmCommonProbeVault(u), 1);
  u->blockedFrames = 22;
  EXPECT_EQ(EmCommonProbeVault(u), 0);
}

}  // namespace

}  // namespace enemy_family_checks_test
