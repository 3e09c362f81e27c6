// The player base class: hit points by kind, the health rules against the fixed bases, the partner
// down check, the floor check of room 0x100, what construction builds, and the frame's order.
#include "prog/player/base/player_base.h"

#include <gtest/gtest.h>

#include "player/player_fixture.h"

namespace pltest {
namespace player_base_player_base_test {
namespace {

using BaseTest = PlayerTest;

TEST_F(BaseTest, HitPointsComeByKindAndRule) {
  struct Case {
    uint8_t kind;
    uint32_t sysFlags;
    int16_t hp;
  } const cases[] = {{0, 0, 1200}, {0, 0x40000000, 1860}, {1, 0, 600},  {2, 0, 1560}, {2, 0x1000, 1200},
                     {3, 0, 1680}, {4, 0, 2400},          {5, 0, 1860}, {7, 0, 1200}};
  for (const Case& c : cases) {
    SystemWork& sw = *g_SystemWork;
    sw.game.playerKind = c.kind;
    sw.sysFlags = c.sysFlags;
    sw.game.partnerHp = sw.game.partnerHpMax = 17;
    sw.game.playerSet = 0;
    PlGameStartInit();
    EXPECT_EQ(sw.game.playerHpMax, c.hp) << int{c.kind} << " " << c.sysFlags;
    EXPECT_EQ(sw.game.playerHp, c.hp);
    EXPECT_EQ(sw.game.partnerHp, 600);
    EXPECT_EQ(sw.game.partnerHpMax, 600);
    EXPECT_EQ(sw.game.playerSet & 1, 1);  // the player modules load at the next room
  }
}

// Two thirds of the fixed base (800, or 400 for the partner character), not of the maximum.
TEST_F(BaseTest, HealthIsMeasuredAgainstTheFixedBase) {
  struct Case {
    uint8_t kind;
    int16_t hp, max;
    bool healthy;
    int band;
  } const cases[] = {{0, 800, 1200, true, 0},  {0, 799, 1200, false, 1}, {0, 900, 1860, true, 0},
                     {0, 399, 1200, false, 2}, {1, 400, 600, true, 0},   {1, 399, 600, false, 1},
                     {1, 199, 600, false, 2},  {6, 1200, 1200, true, 2}};
  for (const Case& c : cases) {
    SystemWorkGame& g = g_SystemWork->game;
    g.playerKind = c.kind, g.playerHp = c.hp, g.playerHpMax = c.max;
    EXPECT_EQ(PlIsHealthy(nullptr), c.healthy) << int{c.kind} << " " << c.hp;
    EXPECT_EQ(PlHealthClass(), c.band) << int{c.kind} << " " << c.hp;
  }
  // The main player holding weapon 13 in variant 2 is always healthy.
  SystemWorkGame& g = g_SystemWork->game;
  g.playerKind = 0, g.playerHp = 10, g.weaponId = 13, g.weaponVariant = 2;
  EXPECT_TRUE(PlIsHealthy(nullptr));
}

TEST_F(BaseTest, ThePartnerDownCheckTakesOnlyTheEscortedPartnerUpToSubState6) {
  struct Case {
    uint8_t id, sub;
    bool fires;
  } const cases[] = {{3, 0, true}, {3, 6, true}, {3, 7, false}, {4, 0, false}, {2, 3, false}};
  for (const Case& c : cases) {
    PlayerBase* p = MakePlayer();
    auto* partner = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    partner->id = c.id;
    g_PartnerUnit = partner;
    g_SystemWork->game.partnerHp = 0;
    p->routine[1] = c.sub, p->routine[2] = 1;
    EXPECT_EQ(PlPartnerDownCheck(p), c.fires) << int{c.id} << " " << int{c.sub};
    if (c.fires) {
      EXPECT_EQ(Routine(), "(6,0,0,0)");
      EXPECT_EQ(p->hitRecord.timer, 128);
    }
    g_SystemWork->game.partnerHp = 600;
  }
}

TEST_F(BaseTest, TheFloorCheckOfRoom100RunsOnlyWhileAWeaponIsReadied) {
  g_SystemWork->game.currentRoom = PL_ROOM_FLOOR_MARKS;
  PlayerBase* p = MakePlayer();
  // No weapon can act (the weapon half is not built): the check never looks at the floor.
  EXPECT_FALSE(PlFloorFlagCheck(p));
  Frame();
  EXPECT_FALSE(StatFlagTest(PL_STAT_FLOOR_MARK));
}

// The opacity fade: under status flag 18 the opacity drops by its step to 0, without it it rises to 1;
// his model data take it, so the draw fades him.
TEST_F(BaseTest, TheOpacityFadeStepsAndHisModelDataTakeIt) {
  PlayerBase* p = MakePlayer();
  ASSERT_NE(p->dataList, nullptr);
  p->fadeStep = 0.25f;
  StatFlagSet(PL_STAT_FADE_OUT);
  PlFadeStep(p);
  PlFadeStep(p);
  EXPECT_FLOAT_EQ(p->opacity, 0.5f);
  EXPECT_FLOAT_EQ(p->dataList->factor, 0.5f);
  for (int i = 0; i < 3; ++i) PlFadeStep(p);
  EXPECT_EQ(p->opacity, 0.0f);
  StatFlagClear(PL_STAT_FADE_OUT);
  PlFadeStep(p);
  EXPECT_FLOAT_EQ(p->dataList->factor, 0.25f);
  for (int i = 0; i < 5; ++i) PlFadeStep(p);
  EXPECT_EQ(p->opacity, 1.0f);
}

TEST_F(BaseTest, ConstructionBuildsTheBodyCapsulesAndCompanionsInTheUnit) {
  PlayerBase* p = MakePlayer();
  ASSERT_EQ(static_cast<ModelObject*>(p), g_PlayerUnit);
  EXPECT_EQ(p->hp, 1200);
  EXPECT_TRUE(p->playerFlags & PL_FLAG_NEAR_FADE);
  ASSERT_NE(p->motionTable, nullptr);
  ASSERT_NE(p->eventHooks, nullptr);
  EXPECT_EQ(p->headLook.owner, p);
  EXPECT_EQ(p->bodyParts.owner, p);
  EXPECT_EQ(p->pushFinder.owner, p);
  // The companions live in the unit itself.
  const auto* begin = reinterpret_cast<const uint8_t*>(p);
  for (const void* c : {static_cast<const void*>(&p->weaponHolder), static_cast<const void*>(&p->headLook),
                        static_cast<const void*>(&p->bodyParts), static_cast<const void*>(&p->pushFinder),
                        static_cast<const void*>(&p->slide)})
    EXPECT_LT(static_cast<const uint8_t*>(c) - begin, static_cast<ptrdiff_t>(ENEMY_UNIT_SIZE));
  EXPECT_EQ(p->body.radius, 400.0f);
  EXPECT_EQ(p->body.pushRadius, 200.0f);
  // The body and the volume sit on the first joint (stored + 1), as every character reads the words.
  EXPECT_EQ(p->body.joint, 1);
  EXPECT_EQ(p->volume.part, 1);
  // Draw class 7 (two passes), model kind 0: the room lights him.
  EXPECT_EQ(p->drawClass, 7);
  EXPECT_EQ(p->modelKind, 0);
  struct Shape {
    uint16_t joint;
    float radius, length;
  } const shapes[] = {{2, 200, 100}, {3, 210, 130}, {5, 120, 80}, {19, 170, 300}, {23, 170, 300}};
  const HitShape* s = &p->hitShape;
  for (const Shape& want : shapes) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->joint, want.joint);
    EXPECT_EQ(s->radius, want.radius);
    EXPECT_EQ(s->length, want.length);
    s = s->next;
  }
  EXPECT_EQ(s, nullptr);
  // The joint remap exchanges the limbs.
  EXPECT_EQ(PlJointRemap[5], 11);
  EXPECT_EQ(PlJointRemap[16], 10);
  EXPECT_EQ(PlJointRemap[18], 22);
  EXPECT_EQ(PlJointRemap[25], 21);
  EXPECT_EQ(PlJointRemap[26], 27);
  EXPECT_EQ(PlJointRemap[28], 28);
  EXPECT_EQ(PlJointRemap[129], 129);
  // Placed at the start point, standing (0, 0, 0, 1 taken by the first frame).
  EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL);
  EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE);
  EXPECT_EQ(p->savedPos.z, p->startPos.z);
}

// The frame's first step clears the per-frame flags; what the state sets stays until the next frame.
TEST_F(BaseTest, TheFrameClearsItsFlagsBeforeTheStateSetsThem) {
  PlayerBase* p = MakePlayer();
  for (uint32_t f : kPlFrameFlags) StatFlagSet(f);
  p->climbMark = 1;
  p->playerFlags |= PL_FLAG_CLIMBING;
  p->actionTimer = 5;
  Frame();
  for (uint32_t f : kPlFrameFlags) EXPECT_FALSE(StatFlagTest(f)) << f;
  EXPECT_EQ(p->climbMark, 0);
  EXPECT_FALSE(p->playerFlags & PL_FLAG_CLIMBING);
  EXPECT_EQ(p->actionTimer, 0);
  const Vec4 foot{0, 0, 0, 1};
  PlStartTraversal(&foot, 0.0f, 4);
  Frame();
  EXPECT_TRUE(StatFlagTest(PL_STAT_LADDER));  // set by the ladder after the clearing
}

// A main state without a routine (4 before any external routine, a byte past the table) goes back
// to standing; an external routine whose unit has gone gives control back in that frame.
TEST_F(BaseTest, EmptyMainStatesAndAGoneLinkedUnitReturnToIdle) {
  PlayerBase* p = MakePlayer();
  PlMainStateTable[PL_MAIN_EXTERNAL] = nullptr;
  for (int main : {int{PL_MAIN_EXTERNAL}, 7, 200}) {
    p->routine[0] = static_cast<uint8_t>(main), p->routine[1] = 3;
    Frame();
    EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL) << int{main};
  }
  p->ownRoutine = nullptr;
  p->routine[0] = PL_MAIN_OWN;
  Frame();
  EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL);

  static int runs = 0;
  runs = 0;
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  PlSetExtRoutine(enemy, [](EnemyBase*) { ++runs; });
  EXPECT_EQ(Routine(), "(4,0,0,0)");
  Frame();
  EXPECT_EQ(runs, 1);
  // The slot is released and built again: a unit of the same address, another serial.
  g_EnemyPool.SetDeleteMode(POOL_DELETE_AT_ONCE);
  g_EnemyPool.Release(enemy);
  g_EnemyPool.Create(EM_ID_PLACEHOLDER);
  Frame();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL);
}

}  // namespace
}  // namespace player_base_player_base_test
}  // namespace pltest
