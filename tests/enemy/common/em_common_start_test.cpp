// The move start: the first sub-state of every start kind, the draws in their order, the corpse of
// start kind 63, the always-aware enemy of room 0x206 and the props variants 10 and 13 join.
#include "prog/enemy/common/em_common_start.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/world/motion/motion.h"

namespace enemy_common_em_common_start_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::RandScript;

class EmCommonStartTest : public EnemyTest {};

// The choice depends on its three arguments alone, so this test needs no fixture and no unit.
TEST(EmStartKinds, EveryStartKindItsSubStateStepArgumentAndAwakeBit) {
  struct Row {
    uint8_t kind, sub, step, arg;
    bool awake;
  };
  // Several kinds share a sub-state and differ only in the argument or the step: 36, 37 and 43 all
  // give 80 with arguments 0, 1 and 2, while 12 and 47 both give 10, the latter entering at step
  // 2. Kinds 66 and 200 fall back to sub-state 0.
  const Row rows[] = {
      {0, 0, 0, 0, true},     {1, 0, 0, 0, true},     {2, 6, 0, 0, true},     {4, 6, 0, 0, true},
      {5, 7, 0, 0, true},     {26, 7, 0, 0, true},    {7, 8, 0, 0, true},     {10, 8, 0, 0, true},
      {11, 9, 0, 0, true},    {12, 10, 0, 0, true},   {13, 11, 0, 0, true},   {14, 16, 0, 0, true},
      {29, 16, 0, 0, true},   {33, 16, 0, 0, true},   {15, 24, 0, 0, true},   {16, 24, 0, 1, true},
      {17, 26, 0, 1, true},   {18, 0, 0, 0, true},    {19, 2, 0, 0, false},   {20, 3, 0, 0, false},
      {21, 4, 0, 0, false},   {22, 25, 0, 0, true},   {23, 25, 0, 1, true},   {24, 71, 0, 0, true},
      {25, 72, 0, 0, true},   {27, 5, 0, 0, true},    {28, 73, 0, 0, true},   {30, 74, 0, 0, true},
      {31, 76, 0, 0, true},   {32, 77, 0, 0, true},   {34, 78, 0, 0, true},   {35, 79, 0, 0, true},
      {36, 80, 0, 0, true},   {37, 80, 0, 1, true},   {38, 81, 0, 0, true},   {39, 82, 0, 0, true},
      {40, 83, 0, 0, true},   {41, 84, 0, 0, true},   {42, 85, 0, 0, true},   {43, 80, 0, 2, true},
      {44, 86, 0, 0, true},   {45, 87, 0, 0, true},   {46, 88, 0, 0, true},   {47, 10, 2, 0, true},
      {48, 75, 0, 0, true},   {49, 86, 0, 1, true},   {50, 90, 0, 0, true},   {51, 91, 0, 0, true},
      {52, 92, 0, 0, false},  {53, 94, 0, 0, false},  {54, 96, 0, 0, true},   {55, 97, 0, 0, true},
      {58, 100, 0, 0, true},  {59, 102, 0, 0, true},  {60, 104, 0, 0, true},  {61, 105, 0, 0, true},
      {62, 106, 0, 0, true},  {63, 107, 0, 0, false}, {64, 108, 0, 0, true},  {65, 110, 0, 0, true},
      {66, 0, 0, 0, true},    {200, 0, 0, 0, true},
  };
  for (const Row& r : rows) {
    // Behaviour kind and variant are held at 0 here, so the start kind alone decides; the checks
    // after the loop vary them.
    const EmStartChoice c = EmStartKindChoice(r.kind, 0, 0);
    EXPECT_EQ(c.subState, r.sub) << int(r.kind);
    EXPECT_EQ(c.step, r.step) << int(r.kind);
    EXPECT_EQ(c.argument, r.arg) << int(r.kind);
    EXPECT_EQ(c.awake, r.awake) << int(r.kind);
  }
  // Behaviour kinds 1 and 3 patrol from sub-state 1, but never the shop keeper.
  EXPECT_EQ(EmStartKindChoice(0, 3, 0).subState, 1);
  // Kind 66 also gives sub-state 0, so the patrol replaces it just as it does for kind 0.
  EXPECT_EQ(EmStartKindChoice(66, 1, 0).subState, 1);
  EXPECT_EQ(EmStartKindChoice(0, 3, 6).subState, 0);
  EXPECT_EQ(EmStartKindChoice(0, 2, 0).subState, 0);
}

TEST_F(EmCommonStartTest, TheDrawsInTheirOrderAndTheirRanges) {
  // Scale (three draws), gait, pursuit, idle voice, grab, flinch, stagger.
  struct Case {
    // The first six fields are the raw draws fed in; the rest are the values the unit must hold
    // afterwards.
    uint32_t gait, pursuit, voice, grab, flinch, stagger;
    uint8_t walkGait;
    int32_t pursuitTimer, idleVoice, grabCooldown;
    uint8_t flinchSkip;
    int16_t staggerReserve;
  };
  // The middle row, with draws of 255, shows the wrapping: pursuit takes it whole (150 + 255 =
  // 405), the idle voice takes it modulo 90 (90 + 75 = 165), the grab modulo 150 (105), the flinch
  // modulo 3 (2 + 0 = 2) and the stagger modulo 150 (150 + 105 = 255). The last row reaches the
  // top of the voice, grab, flinch and stagger ranges.
  for (const Case& c : {Case{0, 0, 0, 0, 0, 0, 0, 150, 90, 0, 2, 150}, Case{1, 255, 255, 255, 255, 255, 1, 405, 165, 105, 2, 255},
                        Case{3, 100, 89, 149, 2, 149, 1, 250, 179, 149, 4, 299}}) {
    EmCommon* u = NewCommon(0x10, 0);
    u->setNumber = 1;
    // The queue is consumed strictly in order, so a draw added, removed or moved in the set-up
    // shifts every later value. The leading 0, 0, 64 feed the scale and leave the unit factor at
    // exactly 1.
    RandScript::Set({0, 0, 64, c.gait, c.pursuit, c.voice, c.grab, c.flinch, c.stagger});
    u->Move();
    EXPECT_EQ(u->walkGait, c.walkGait);
    // The set-up runs after the frame's timers: nothing is counted down yet.
    EXPECT_EQ(u->pursuitTimer, c.pursuitTimer);
    EXPECT_EQ(u->idleVoiceTimer, c.idleVoice);
    EXPECT_EQ(u->grabCooldown, c.grabCooldown);
    EXPECT_EQ(u->flinchSkip, c.flinchSkip);
    EXPECT_EQ(u->staggerReserve, c.staggerReserve);
    EXPECT_EQ(u->throwPause, 450);
    EXPECT_EQ(u->handPose, 0) << "applied by the stand";
    EXPECT_EQ(u->actionPick, 1);  // set number mod 7
    EXPECT_EQ(u->territoryRadius, 20000.0f);
    EXPECT_EQ(u->routeDist[3], 100000000.0f);
    EXPECT_EQ(u->unitFactor, 1.0f);
    g_EnemyPool.Release(u);
  }
  // The stiff walkers draw no gait.
  EmCommon* stiff = NewCommon(0x11, 7);
  stiff->setNumber = 2;
  // After the three scale draws, 10 must go to the pursuit timer. If the gait took a draw, it
  // would use up the 10, and the timer would become 150 + 11 = 161 instead of 160.
  RandScript::Set({0, 0, 64, 10, 11});
  stiff->Move();
  EXPECT_EQ(stiff->walkGait, 2);
  EXPECT_EQ(stiff->pursuitTimer, 150 + 10);
}

TEST_F(EmCommonStartTest, TheFirstSubStateAndTheAwakeBitOnTheUnit) {
  struct Case {
    uint8_t id, variant, startKind, behaviour;
    uint8_t sub;
    bool awake;
  };
  // Variant 6 never gets the awake bit here, even with start kind 2, for which the choice itself
  // says awake; its behaviour kind 3 does not make it patrol either.
  for (const Case& c : {Case{0x10, 0, 0, 3, 1, true}, Case{0x13, 6, 0, 3, 0, false}, Case{0x13, 6, 2, 0, 6, false},
                        Case{0x10, 0, 19, 0, 2, false}, Case{0x10, 0, 14, 0, 16, true}}) {
    EmCommon* u = NewCommon(c.id, c.variant);
    u->startKind = c.startKind;
    u->behaviourKind = c.behaviour;
    u->Move();
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], c.sub) << int(c.startKind);
    EXPECT_EQ(EmFlagTest(u, EM_STATE_AWAKE) != 0, c.awake) << int(c.startKind);
    // The planner also follows the variant: 0 for variant 6, 1 for the others in the table.
    EXPECT_EQ(u->route.planner, c.variant == 6 ? 0 : 1);
  }
  // Start kind 14 hunts from the start.
  EmCommon* hunter = NewCommon(0x10);
  // Hunting is set within the first Move, without the enemy having to notice the player.
  hunter->startKind = 14;
  hunter->Move();
  EXPECT_TRUE(hunter->aiFlags & EM_AI_HUNTING);
}

TEST_F(EmCommonStartTest, StartKind63LaysOutACorpseInItsLastFrame) {
  EmCommon* u = NewCommon(0x10);
  u->startKind = 63;
  // A single Move covers both the set-up and the hand-over to the death routine, so the corpse is
  // never seen standing for a frame.
  u->Move();
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING) << "sub-state 107 hands it to the death routine at once";
  EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
  // The motion data is the unit's own corpseMotion member, and its time is already at 38 or later,
  // so the body lies in the end pose instead of playing the fall.
  EXPECT_EQ(u->motion.data, &u->corpseMotion);
  EXPECT_GE(MotGetTime(&u->motion), 38.0f);
}

TEST_F(EmCommonStartTest, AnAlwaysAwareEnemyHuntsInRoom0x206Only) {
  for (uint16_t room : {0x206, 0x207}) {
    // The room is set before the unit is made because the set-up reads it; both units carry the
    // same placement flag, so only the room differs.
    g_SystemWork->game.currentRoom = room;
    EmCommon* u = SetUpCommon(0x10, 0, 0, EM_PLACE_ALWAYS_AWARE);
    EXPECT_EQ((u->aiFlags & EM_AI_HUNTING) != 0, room == 0x206) << std::hex << room;
  }
}

TEST_F(EmCommonStartTest, VariantsTenAndThirteenJoinAPropAndAResetTakesTheOldOneBack) {
  // Each request makes a new plain unit, and services.props records them in order, which lets the
  // test tell the old prop from the new one.
  services.propMaker = [] { return enemy_test::Plain(0x52); };
  EmCommon* u = SetUpCommon(0x1b, 10);
  ASSERT_EQ(services.props.size(), 1u);
  // The pointer is kept because the link will hold the second prop after the reset, and the first
  // must still be checked for being released.
  ModelObject* first = services.props[0];
  EXPECT_EQ(u->bodyLink.object.Get(), first);
  EXPECT_EQ(u->propMotions[0].base != nullptr, true);
  // The reset runs the prop joining again, so without the release each reset would leave one more
  // prop in the room.
  u->ResetToHome();
  ASSERT_EQ(services.props.size(), 2u);
  EXPECT_FALSE(UnitIsLive(first)) << "the prop it made is not left standing";
  EXPECT_EQ(u->bodyLink.object.Get(), services.props[1]);
}

TEST_F(EmCommonStartTest, TheStartEffectByVariantAndRoom) {
  struct Case {
    uint8_t id, variant;
    uint16_t room;
    int number;
  };
  // A number of -1 means no such effect may appear. Room 0x105 occurs twice: variant 23 gets 142
  // there and variant 0 gets nothing, so the variant decides in that room, while variant 0 depends
  // on the room.
  for (const Case& c : {Case{0x1e, 23, 0x105, 142}, Case{0x10, 0, 0x10C, 53}, Case{0x10, 0, 0x119, -1},
                        Case{0x10, 0, 0x105, -1}, Case{0x10, 0, 0x3A0, 53}}) {
    g_SystemWork->game.currentRoom = c.room;
    // The log is shared between cases, so an effect left from the previous one would be found
    // again here.
    enemy_test::EffectLog::Calls().clear();
    EmCommon* u = SetUpCommon(c.id, c.variant);
    bool found = false;
    for (const EmEffectCall& e : enemy_test::EffectLog::Calls())
      if (e.bank == EM_EFFECT_BANK_ENEMY && e.effectId == 0x800) {
        // Effects of other banks or ids are passed over. The one sought must belong to the unit's
        // second effect group and carry the unit itself as its tag.
        found = true;
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(e.group, u->effectGroups[1]);
        EXPECT_EQ(e.tag, u);
      }
    // This catches both directions: an expected effect that never came, and one that came where
    // none was due.
    EXPECT_EQ(found, c.number >= 0) << std::hex << c.room;
  }
}

}  // namespace

}  // namespace enemy_common_em_common_start_test
