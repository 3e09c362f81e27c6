// The victim routines as step tables driven by a scripted enemy: the step taken from the enemy, the
// release in the frame the enemy is hit, the fatal hold's end, the carried partner let down when her
// carrier goes, the melee hits' periods, the strangle's damage, the severed head's body part and the
// finishing kick's motion by how it started.
#include "prog/enemy/family/victims.h"

#include <gtest/gtest.h>

#include <string>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/world/motion/motion.h"

namespace enemy_family_victims_test {

namespace {

using enemy_test::Bytes;
using enemy_test::PackBuilder;
using enemy_test::StandMotion;
using family_test::FamilyTest;

class VictimsTest : public FamilyTest {
 protected:
  // The enemy on a package with the family motions given (frames each).
  EmCommon* Holder(std::initializer_list<std::pair<uint32_t, uint16_t>> motions) {
    PackBuilder pack = enemy_test::CommonPack();
    for (const auto& [motion, frames] : motions) pack.Slot(EmFamilyMotionSlot(motion), StandMotion(frames));
    packs_.push_back(pack.Build());
    EmCommon* u = NewCommon(0x10, 0, &packs_.back());
    u->setNumber = 1;
    u->Move();
    return u;
  }
  void Install(EnemyBase* victim, EmCommon* enemy, EmRoutine routine, uint8_t argument = 0) {
    enemy_test::RecordingServices::HandOver(victim, enemy, routine);
    victim->routine[3] = argument;
  }
  void Pair(EmCommon* e, uint8_t sub, uint8_t step) {
    e->routine[0] = 1, e->routine[1] = sub, e->routine[2] = step, e->routine[3] = 0;
  }
  // The player's own package (slots given as frames).
  void OwnPack(EnemyBase* p, std::initializer_list<std::pair<uint32_t, uint16_t>> slots) {
    PackBuilder pack(200);
    for (const auto& [slot, frames] : slots) pack.Slot(slot, frames ? StandMotion(frames) : enemy_test::PieceModel());
    own_ = pack.Build();
    p->ownDataBlock = p->dataBlock = own_.data();
    p->dataSize = static_cast<uint32_t>(own_.size());
  }
  Bytes own_;
};

TEST_F(VictimsTest, HeldThrowTakesTheEnemysStepAndIsReleasedWhenItIsHit) {
  EmCommon* e = Holder({{427, 200}, {429, 200}, {428, 20}});
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  Pair(e, EM_PAIR_THROW, 0);
  Install(p, e, PlRoutineHeldThrow);
  // (enemy step set before the frame, victim step after it)
  struct Row {
    int enemyStep;
    int victimStep;
  };
  const Row rows[] = {{0, 1}, {1, 1}, {2, 3}, {2, 3}, {4, 5}, {4, 5}};
  for (const Row& r : rows) {
    e->routine[2] = static_cast<uint8_t>(r.enemyStep);
    PlRoutineHeldThrow(p);
    EXPECT_EQ(p->routine[0], 4);
    EXPECT_EQ(p->routine[2], r.victimStep) << r.enemyStep;
    EXPECT_EQ(p->dataBlock, p->ownDataBlock);  // given back at the end of every frame
  }
  // Hit: the enemy leaves the pairing state and the player goes the same frame, untouchable for 30.
  family.calls.clear();
  e->routine[0] = 2, e->routine[1] = 0;
  PlRoutineHeldThrow(p);
  EXPECT_TRUE(family.Has("player released"));
  EXPECT_EQ(p->routine[0], 0);
  EXPECT_EQ(p->hitRecord.timer, EM_VICTIM_RELEASE_TIMER);
}

TEST_F(VictimsTest, PartnerHeldPairsWithSubState53) {
  EmCommon* e = Holder({{662, 100}, {664, 10}});
  EnemyBase* partner = enemy_test::Plain(4, {0, 0, 500, 1}, 600);
  g_PartnerUnit = partner;
  Pair(e, EM_PAIR_PARTNER_HELD, 0);
  Install(partner, e, PartnerRoutineHeld);
  PartnerRoutineHeld(partner);
  EXPECT_EQ(partner->routine[2], 1);
  e->routine[2] = 2;
  PartnerRoutineHeld(partner);
  EXPECT_EQ(partner->routine[2], 3);
  // Sub-state 52 is not her pairing state: released at once.
  Pair(e, EM_PAIR_BITE, 1);
  partner->routine[0] = 4, partner->routine[2] = 1;
  PartnerRoutineHeld(partner);
  EXPECT_TRUE(family.Has("partner released"));
}

TEST_F(VictimsTest, TheFatalHoldLeavesThePlayerAtZeroAndHidden) {
  EmCommon* e = Holder({{665, 100}, {666, 3}});
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  p->flags |= EM_FLAG_DRAWN;
  Pair(e, EM_PAIR_FATAL, 0);
  Install(p, e, PlRoutineHeldFatal);
  PlRoutineHeldFatal(p);
  EXPECT_TRUE(family.Has("weapons hidden"));
  e->routine[2] = 2;
  for (int i = 0; i < 3; ++i) PlRoutineHeldFatal(p);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_FALSE(p->flags & EM_FLAG_DRAWN);
  EXPECT_TRUE(family.Has("own effects"));
  EmHitSetTimer(&p->hitRecord, 0, 0);
  for (int i = 0; i < 10 && p->routine[0] == 4; ++i) PlRoutineHeldFatal(p);
  EXPECT_TRUE(family.Has("player released"));
  EXPECT_EQ(p->hitRecord.timer, 0);  // no untouchable period after the fatal hold
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_FALSE(p->flags & EM_FLAG_DRAWN);
}

TEST_F(VictimsTest, TheCarriedPartnerWalksAgainWhenHerCarrierGoes) {
  EmCommon* e = Holder({{673, 20}, {674, 30}});
  EnemyBase* partner = enemy_test::Plain(4, {0, 0, 500, 1}, 600);
  g_PartnerUnit = partner;
  Pair(e, EM_PAIR_CARRY, 0);
  Install(partner, e, PartnerRoutineCarried);
  EmHitSetTimer(&e->hitRecord, 0, 2);  // the carry check's untouchable frames: no hit
  PartnerRoutineCarried(partner);
  EXPECT_EQ(partner->routine[2], 1);
  EXPECT_TRUE(EmFlagTest(partner, 3));
  EXPECT_EQ(partner->routine[0], 4) << "still carried";
  // The enemy hit while she is still being lifted: she is dropped (step 10) the same frame.
  e->routine[0] = 2;
  PartnerRoutineCarried(partner);
  EXPECT_EQ(partner->routine[2], 11);
  // A hit on the carrier while she is lifted lets her go at once.
  Pair(e, EM_PAIR_CARRY, 0);
  Install(partner, e, PartnerRoutineCarried);
  PartnerRoutineCarried(partner);
  ASSERT_EQ(partner->routine[2], 1);
  const Vec4 from{0, 0, 0, 1};
  EmHitSet(&e->hitRecord, 0, EM_HIT_POST_TIMER, 13, &from, 0, &e->hitShape);
  PartnerRoutineCarried(partner);
  EXPECT_EQ(partner->routine[0], 0) << "released";
  EmHitClear(&e->hitRecord);
  Install(partner, e, PartnerRoutineCarried);
  g_EnemyPool.ReleaseNow(e);
  PartnerRoutineCarried(partner);
  EXPECT_TRUE(family.Has("partner released"));
  EXPECT_FALSE(EmFlagTest(partner, 3));
  EXPECT_EQ(partner->routine[0], 0);
}

TEST_F(VictimsTest, MeleeHitsPeriodsAndMirror) {
  EmCommon* e = Holder({{377, 4}, {422, 30}});
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  for (uint8_t argument : {0, 1}) {
    Install(p, e, PlRoutineMeleeA, argument);
    PlRoutineMeleeA(p);
    EXPECT_EQ(p->hitRecord.timer, argument ? 15 : 2);
    for (int i = 0; i < 20 && p->routine[0] == 4; ++i) PlRoutineMeleeA(p);
    EXPECT_EQ(p->routine[0], 0);
    EXPECT_EQ(p->hitRecord.timer, argument ? 30 : 15) << int(argument);
  }
  // The second melee hit: a player without hit points at frame 17 goes into his death routine.
  g_SystemWork->game.playerHp = 0;
  Install(p, e, PlRoutineMeleeB);
  for (int i = 0; i < 40 && p->routine[0] == 4; ++i) PlRoutineMeleeB(p);
  EXPECT_EQ(p->routine[0], 2);
}

TEST_F(VictimsTest, TheStrangleDamagesEveryFrameAndHalvesByTheFlag) {
  EmCommon* e = Holder({{667, 100}});
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  int lost[2] = {};
  for (int half : {0, 1}) {
    e->placeFlags = half ? EM_PLACE_HALF_BLOW : 0u;
    g_SystemWork->game.playerHp = 1000;
    Install(p, e, PlRoutineStrangled);
    for (int i = 0; i < 60 && p->routine[0] == 4; ++i) PlRoutineStrangled(p);
    lost[half] = 1000 - g_SystemWork->game.playerHp;
  }
  EXPECT_EQ(lost[0], 500);
  EXPECT_EQ(lost[1], 250);
  // Strangled to death: the hold's death reaction.
  family.reactions.clear();
  g_SystemWork->game.playerHp = 300;
  e->placeFlags = 0;
  Install(p, e, PlRoutineStrangled);
  for (int i = 0; i < 60 && p->routine[0] == 4 && family.reactions.empty(); ++i) PlRoutineStrangled(p);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_TRUE(family.Has("voice 13"));
}

TEST_F(VictimsTest, TheSeveredHeadsBodyPartComesOnlyFromPresentEntries) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
  g_SystemWork->game.playerKind = 0;
  g_OptionWork->language2 = 0;
  EmCommonDetachPlayerHead();
  EXPECT_TRUE(family.calls.empty());  // the gore byte 0: nothing
  g_OptionWork->language2 = 1;
  OwnPack(p, {{11, 0}});  // the base data, no head model
  EmCommonDetachPlayerHead();
  EXPECT_TRUE(family.Has("head variant"));
  EXPECT_TRUE(family.bodyParts.empty());
  OwnPack(p, {{11, 0}, {6, 0}});
  EmCommonDetachPlayerHead();
  ASSERT_EQ(family.bodyParts.size(), 1u);
  // The package's base data first, the head part's model second, as every thrown head is made.
  EXPECT_EQ(family.bodyParts[0].a, EmPackSlotOffset(11));
  EXPECT_EQ(family.bodyParts[0].b, EmPackSlotOffset(6));
  g_OptionWork->language2 = 0;
}

TEST_F(VictimsTest, KickBPlaysThePlayersOwnMotionFromTheKickPrompt) {
  EmCommon* e = Holder({{668, 55}});
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 500, 1});
  OwnPack(p, {{36, 77}});
  for (uint8_t argument : {1, 0}) {
    Install(p, e, PlRoutineKickB, argument);
    PlRoutineKickB(p);
    EXPECT_EQ(MotGetFrameCount(&p->motion), argument ? 77.0f : 55.0f) << int(argument);
    EXPECT_LE(p->routine[3], 3);
    EXPECT_EQ(p->hitRecord.timer, 30);
  }
  // Break-off input ends it once the lock counter has run down; without it the motion plays on.
  family.breakOff = false;
  for (int i = 0; i < 40; ++i) PlRoutineKickB(p);
  EXPECT_EQ(p->routine[0], 4);
  family.breakOff = true;
  PlRoutineKickB(p);
  EXPECT_EQ(p->routine[0], 0);
  EXPECT_EQ(p->hitRecord.timer, 15);
  EXPECT_EQ(family.areaKinds, (std::vector<int>{20, 20}));  // the two points of the area strike
}

}  // namespace

}  // namespace enemy_family_victims_test
