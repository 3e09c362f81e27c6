// The family's dispatch and shared helpers: the move table's checks and sub-state 107, the pause-run
// over kept units, the sound sets and voices, the grips, the motion choosers, the posture steps, the
// back-off and room rules, the chase point.
#include "prog/enemy/family/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/path/em_path.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/motion/motion.h"

namespace enemy_family_dispatch_test {

namespace {

using enemy_test::RandScript;
using family_test::FamilyTest;

constexpr float kPi = 3.14159265f;

class DispatchTest : public FamilyTest {};

// States outside the set must hold EmCommonNoCheck itself, so "no check" is a real function in the
// table, and every row needs a routine as well.
TEST_F(DispatchTest, TwelveSubStatesHaveTheirChecksAnd107GoesToDeath) {
  const std::set<int> checked{10, 11, 16, 17, 18, 19, 45, 47, 49, 51, 57, 109};
  for (int s = 0; s < int(EM_MOVE_STATES); ++s) {
    EXPECT_EQ(EmMoveRoutineTable[s].check != EmCommonNoCheck, checked.count(s) == 1) << s;
    EXPECT_NE(EmMoveRoutineTable[s].routine, nullptr) << s;
  }
  EXPECT_EQ(EmMoveRoutineTable[10].check, EmCommonCheckPath);
  EXPECT_EQ(EmMoveRoutineTable[57].check, EmCommonCheckSeizeB);
  EmCommon* u = Enemy();
  ASSERT_NE(u, nullptr);
  // Steps 2 and 3 start at 4 and 5 so that their return to 0 shows: the dispatch of 107 must leave
  // exactly {3, 0, 0, 0}, with no leftover step carried into main routine 3.
  u->routine[0] = 1, u->routine[1] = EM_MOVE_TO_DEATH, u->routine[2] = 4, u->routine[3] = 5;
  EmCommonRoutineMove(u);
  EXPECT_EQ((std::array<int, 4>{u->routine[0], u->routine[1], u->routine[2], u->routine[3]}),
            (std::array<int, 4>{3, 0, 0, 0}));
}

// The order matters: the unit takes its pointers while both objects live, one object is released,
// and a new unit then takes the same slot. The stale pointer now has a live unit at its address,
// so a null test or an address comparison could not tell that its object is gone.
TEST_F(DispatchTest, PauseRunClearsOnlyTheReleasedUnitsPointer) {
  EmCommon* u = Enemy();
  EnemyBase* held = enemy_test::Plain(0x30);
  EnemyBase* gear = enemy_test::Plain(0x31);
  u->heldObject.Set(held);
  u->em60Object.Set(gear);
  g_EnemyPool.ReleaseNow(held);
  // A new unit takes the freed slot: the kept pointer must not answer it.
  EnemyBase* taker = enemy_test::Plain(0x32);
  // The rest of the test depends on this: only when the new unit sits at the old address could a
  // stale pointer wrongly flag it.
  ASSERT_EQ(static_cast<ModelObject*>(taker), static_cast<ModelObject*>(held));
  u->SetPauseRun(1);
  // The stale pointer is dropped and the newcomer stays unflagged, while the object that is still
  // alive gets the flag together with its keeper.
  EXPECT_FALSE(u->heldObject.Held());
  EXPECT_FALSE(taker->flags & UNIT_PAUSE_RUNNER);
  EXPECT_TRUE(u->em60Object.Held());
  EXPECT_TRUE(gear->flags & UNIT_PAUSE_RUNNER);
  EXPECT_TRUE(u->flags & UNIT_PAUSE_RUNNER);
}

TEST_F(DispatchTest, SoundSetsAndTheMerchantsFirstSound) {
  EmCommon* u = Enemy();
  const int firsts[5] = {22, 30, 46, 54, 22};
  for (int set = 0; set <= 4; ++set) {
    EmCommonSetSoundSet(u, set);
    EXPECT_EQ(u->soundSet[0], firsts[set]) << set;
  }
  // The loop ended on set 4, so these two entries are read from that set, whose first sound, 22,
  // equals that of set 0.
  EXPECT_EQ(u->soundSet[7], 37);
  EXPECT_EQ(u->soundSet[18], 21);
  // Variant 6 replaces only entry 0, with 14 whatever the set. Entry 1 still follows the set: 31,
  // 47 and 55 for sets 1 to 3. Set 9, outside 0 to 4, gives 23.
  u->variant = 6;
  for (int set : {1, 2, 3, 9}) {
    EmCommonSetSoundSet(u, set);
    EXPECT_EQ(u->soundSet[0], 14) << set;
    EXPECT_EQ(u->soundSet[1], set == 9 ? 23 : firsts[set] + 1);
  }
}

TEST_F(DispatchTest, VoiceSlotsByVariant) {
  // The index is the variant and the value its slot. Variant 3 has slot 3, which is why the next
  // test, with Enemy(3), reads hold[3].
  const int slots[30] = {0, 1, 2, 3, 4, 2, 5, 2, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 3, 0, 0, 0};
  for (int v = 0; v < 30; ++v) EXPECT_EQ(EmCommonVoiceSlot(uint8_t(v)), slots[v]) << v;
}

TEST_F(DispatchTest, VoiceBusyCountAndIdleTimer) {
  EmCommon* u = Enemy(3);
  ASSERT_NE(u->soundSlots, nullptr);
  // The draws are used in order, first for the hold and then for the idle timer: 20 + 17 = 37 and
  // 120 + 10 = 130.
  RandScript::Set({37, 250});
  EmCommonVoice(u, 12);
  EXPECT_EQ(u->soundSlots->hold[3], 20 + 37 % 20);
  EXPECT_EQ(u->idleVoiceTimer, 120 + 250 % 120);
  // Headless: the voices stop and nothing starts.
  u->soundSlots->hold[3] = 0;
  u->aiFlags |= EM_AI_HEAD_DESTROYED;
  EmCommonVoice(u, 12);
  EXPECT_EQ(u->soundSlots->hold[3], 0);
  // The idle voice: at 0 the timer restarts and slot 6 plays the eighth sound while it is free.
  u->aiFlags = 0;
  u->idleVoiceTimer = 1;
  // Here the timer draws first and the hold second, the reverse of EmCommonVoice: 120 + 5 = 125,
  // then 20 + 9 = 29.
  RandScript::Set({5, 9});
  EmCommonIdleVoice(u);
  EXPECT_EQ(u->idleVoiceTimer, 125);
  EXPECT_EQ(u->soundSlots->hold[6], 29);
  u->idleVoiceTimer = 1;
  // A restarted voice would have set the hold to 20 + 3 = 23; the unchanged 29 shows that the busy
  // slot was left alone.
  RandScript::Set({7, 3});
  EmCommonIdleVoice(u);
  EXPECT_EQ(u->soundSlots->hold[6], 29);  // busy: no new voice
}

TEST_F(DispatchTest, GripsMirroredForALeftHandedMember) {
  EmCommon* u = Enemy();
  EnemyBase* object = enemy_test::Plain(0x30);
  u->heldObject.Set(object);
  struct Case {
    uint8_t kind;
    bool keepsLeft;
  };
  for (const Case c : {Case{1, true}, Case{4, false}, Case{6, false}, Case{8, true}, Case{5, true}, Case{12, true}}) {
    u->heldKind = c.kind;
    // Both fields are set again for each kind, because kinds 4 and 6 clear the mirror bit and
    // kinds 8 and 12 leave 2 in the grip byte.
    u->placeFlags = EM_PLACE_MIRRORED;
    u->gripByte = 0;
    EmCommonHeldGrip(u);
    EXPECT_EQ((u->placeFlags & EM_PLACE_MIRRORED) != 0, c.keepsLeft) << int(c.kind);
    EXPECT_EQ(u->gripByte, (c.kind == 8 || c.kind == 12) ? 2 : 0) << int(c.kind);
  }
  const EmGrip g = EmCommonGripOf(13);
  EXPECT_FLOAT_EQ(g.offset.x, -540.0f);
  EXPECT_FLOAT_EQ(EmCommonGripOf(99).rotation.y, -1.0402162f);
}

TEST_F(DispatchTest, MotionChoosersByRuleOrderAndGait) {
  EmCommon* u = Enemy();
  EnemyBase* object = enemy_test::Plain(0x30);
  u->setNumber = 2;  // gait 2
  EXPECT_EQ(EmCommonWalkPick(u).motion, 7u);
  EXPECT_EQ(EmCommonWalkPick(u).keys, 10u);
  u->walkStyle = 1;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 13u);
  u->familyStyle = 1;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 205u);
  u->heldObject.Set(object);
  u->heldKind = 7;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 205u);  // not hunting: the held object's rule does not apply
  u->aiFlags |= EM_AI_HUNTING;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 215u);
  EXPECT_EQ(EmCommonWalkPick(u).keys, 218u);
  // Returning outranks the held object's hunting row: the pick falls from 215 back to the style's
  // 205 although the hunting bit is still set.
  u->aiFlags |= EM_AI_RETURNING;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 205u);
  u->heldKind = 8;
  EXPECT_EQ(EmCommonWalkPick(u).keys, 296u);  // hunting: per gait
  u->aiFlags &= ~EM_AI_HUNTING;
  EXPECT_EQ(EmCommonWalkPick(u).keys, 292u);
  // Variant 2 wins over both the held kind 8 and the family style, which are still set here.
  u->variant = 2;
  EXPECT_EQ(EmCommonWalkPick(u).motion, 399u);
  // The top bits of the system flags turn gaits 2 and 4 into 1 and 3.
  u->variant = 0;
  u->heldObject.Clear();
  u->familyStyle = 0, u->walkStyle = 0;
  g_SystemWork->sysFlags |= 0x40000000u;
  EXPECT_EQ(EmCommonGait(u), 1);
  // Both top bits are cleared so that the run and idle picks below see the plain gait again.
  g_SystemWork->sysFlags &= ~0xC0000000u;
  // Run: the later rows override the earlier ones.
  u->heldObject.Set(object);
  u->heldKind = 12;
  u->variant = 10;
  EXPECT_EQ(EmCommonRunPick(u).motion, 382u);
  u->heldKind = 6;
  EXPECT_EQ(EmCommonRunPick(u).motion, 268u);
  u->variant = 2;
  EXPECT_EQ(EmCommonRunPick(u).motion, 401u);
  // Idle.
  u->variant = 0;
  u->heldKind = 4;
  EXPECT_EQ(EmCommonIdlePick(u).motion, 229u);
  // heldKind stays 4 after the clear, so the fall to motion 4 shows that the kind counts only
  // while an object is held.
  u->heldObject.Clear();
  EXPECT_EQ(EmCommonIdlePick(u).motion, 4u);
  u->variant = 6;
  EXPECT_EQ(EmCommonIdlePick(u).motion, 163u);
}

TEST_F(DispatchTest, AChooserStartsItsPickFromThePackage) {
  enemy_test::PackBuilder pack = enemy_test::CommonPack();
  // Motion 7 is what the walk chooser picks for this plain unit. The run chooser's pick is left
  // out of the package, which gives the failing case at the end.
  pack.Slot(EmFamilyMotionSlot(7), enemy_test::StandMotion(40));
  const family_test::Bytes bytes = pack.Build();
  EmCommon* u = NewCommon(0x10, 0, &bytes);
  u->setNumber = 0;
  u->Move();
  u->routine[3] = 128;  // half way in
  ASSERT_TRUE(EmCommonSetWalkMotion(u, 0));
  // The motion plays from a record inside the unit, so the chosen entry belongs to this unit.
  EXPECT_EQ(u->motion.data, &u->chosenMotion);
  EXPECT_NEAR(MotGetTime(&u->motion), 20.0f, 1.0f);  // 40 frames x 128 / 256
  EXPECT_FALSE(EmCommonSetRunMotion(u));  // absent: nothing started
}

TEST_F(DispatchTest, SquashOnlyInDeathSubState3) {
  EmCommon* u = Enemy();
  u->fadeLevel = 0.5f;
  // The part matrices must be linked before the copy is taken, as the comparisons below are byte
  // for byte.
  ModelLinkPartMatrices(u);
  const Mtx44 before = u->parts->world;
  // Each pair has one of the two bytes right, so neither main routine 3 nor sub-state 3 is enough
  // alone.
  for (const auto& r : {std::array<uint8_t, 2>{3, 2}, std::array<uint8_t, 2>{1, 3}}) {
    u->routine[0] = r[0], u->routine[1] = r[1];
    EmDeathSquashStep(u);
    EXPECT_EQ(std::memcmp(&before, &u->parts->world, sizeof before), 0);
  }
  u->routine[0] = 3, u->routine[1] = 3;
  EmDeathSquashStep(u);
  EXPECT_NE(std::memcmp(&before, &u->parts->world, sizeof before), 0);
  EXPECT_FLOAT_EQ(u->parts->world.at(3, 1), before.at(3, 1));  // the part keeps its place
}

TEST_F(DispatchTest, HeadAimIsHeldToItsLimits) {
  EmCommon* u = Enemy();
  // Seen from the unit's origin he is almost 90 degrees to the side and about 50 degrees up,
  // beyond the limits of 60 and 45, so both angles must stop at their limits.
  PlayerAt({-5000, 6000, 10, 1});
  u->aiFlags |= EM_AI_HEAD_TRACK;
  for (int i = 0; i < 200; ++i) EmHeadAim(u);
  EXPECT_NEAR(std::fabs(u->headYaw), kPi / 3.0f, 0.01f);
  EXPECT_NEAR(u->headPitch, kPi / 4.0f, 0.01f);
  // A mount drops the head tracking: the angles decay.
  EnemyBase* mount = enemy_test::Plain(0x25);
  u->bodyLink2.Set(mount);
  EmHeadAim(u);
  EXPECT_FALSE(u->aiFlags & EM_AI_HEAD_TRACK);
  // One call without tracking keeps nine tenths of the angle: 45 degrees becomes 40.5.
  EXPECT_NEAR(u->headPitch, 0.9f * kPi / 4.0f, 0.01f);
}

TEST_F(DispatchTest, BackOffAndTheRoomRule) {
  EmCommon* u = Enemy();
  EXPECT_EQ(EmTryBackOff(u), 0);
  u->attackCooldown = 10;
  // The distance is kept squared, so limits are compared without a root.
  u->playerDist2 = 3000.0f * 3000.0f;
  u->behaviourKind = 2;
  EXPECT_EQ(EmTryBackOff(u), 0);
  u->behaviourKind = 0;
  EXPECT_EQ(EmTryBackOff(u), 1);
  EXPECT_EQ(u->routine[1], 27);
  EXPECT_EQ(EmTryBackOff(u), 0);  // already holding back
  // Kind 3 may start again from a state where kind 0 was just refused.
  u->behaviourKind = 3;
  EXPECT_EQ(EmTryBackOff(u), 1);
  u->behaviourKind = 0;
  // With the same cooldown but the player at 1000 instead of 3000, the choice is sub-state 18
  // rather than 27.
  u->playerDist2 = 1000.0f * 1000.0f;
  EXPECT_EQ(EmTryBackOff(u), 1);
  EXPECT_EQ(u->routine[1], 18);

  g_OptionWork->language2 = 0;
  struct Case {
    uint8_t variant;
    uint16_t room;
    int rule;
  };
  // Variant and full room number both count: 0x105 answers 1 for variant 2 but 0 for variant 0,
  // and for variant 0 room 0x10C answers 1 while 0x50C, with the same low byte, answers 0.
  for (const Case c : {Case{2, 0x105, 1}, Case{2, 0x400, 0}, Case{0, 0x105, 0}, Case{0, 0x10C, 1}, Case{0, 0x119, 0},
                       Case{0, 0x50C, 0}, Case{0, 0x511, 1}, Case{26, 0x300, 1}}) {
    u->variant = c.variant;
    g_SystemWork->game.currentRoom = c.room;
    EXPECT_EQ(EmCommonRoomRule(u), c.rule) << int(c.variant) << " " << c.room;
  }
  g_OptionWork->language2 = 1;
  g_SystemWork->game.currentRoom = 0x400;
  EXPECT_EQ(EmCommonRoomRule(u), 1);
}

TEST_F(DispatchTest, ChasePoint) {
  EmCommon* u = Enemy();
  PlayerAt({0, 0, 3000, 1});
  u->playerDist2 = 3000.0f * 3000.0f;
  EXPECT_EQ(EmCommonPickChasePoint(u), 0);
  StatFlagSet(32);
  EXPECT_EQ(EmCommonPickChasePoint(u), 1);
  EXPECT_FLOAT_EQ(u->chasePoint.z, 3000.0f);
  // Only the stored distance changes; the player still stands at 3000. The answer therefore
  // follows playerDist2, which must be up to date before the call.
  u->playerDist2 = 4000.0f * 4000.0f;
  EXPECT_EQ(EmCommonPickChasePoint(u), 0);
  g_PlayerUnit->routine[0] = 0, g_PlayerUnit->routine[1] = 3;  // running: 8000
  EXPECT_EQ(EmCommonPickChasePoint(u), 1);
  // The order refuses the chase even though the flag, the distance and the running player would
  // all allow it.
  u->orderKind = 1;
  EXPECT_EQ(EmCommonPickChasePoint(u), 0);
  // The flag is not part of the unit, so the test takes back what it set.
  StatFlagClear(32);
}

}  // namespace

}  // namespace enemy_family_dispatch_test
