// The presentation of the common family: footsteps from the motion's sound cue, the limbs of the
// armoured variants, the spin sound of variant 2, the taunt's pause, the directional blend and the
// chain of variant 22.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_presentation_test {

namespace {

using family_test::FamilyTest;
using family_test::SoundLog;

// The tests call the presentation functions directly, one call standing for one frame; the chain
// test goes through Move instead.
class PresentationTest : public FamilyTest {};

TEST_F(PresentationTest, TheSoundCueStepsByFoot) {
  EmCommon* u = Member({0, 0, 0, 1});
  // The log is emptied on each pass, so entry 0 belongs to the cue under test. Cue 3, for example,
  // must give sound 18 at joint 21.
  for (uint8_t cue = 1; cue <= 4; ++cue) {
    SoundLog::Calls().clear();
    u->motion.current.soundCue = cue;
    EmCommonFootCue(u);
    ASSERT_EQ(SoundLog::Calls().size(), 1u) << int(cue);
    EXPECT_EQ(SoundLog::Calls()[0].category, 5);
    EXPECT_EQ(SoundLog::Calls()[0].number, 15 + cue);
    const ModelPart* foot = ModelGetJoint(u, cue % 2 ? 21 : 25);
    EXPECT_FLOAT_EQ(SoundLog::Calls()[0].position.x, foot->jointWorld.x);
    EXPECT_EQ(u->motion.current.soundCue, 0);
  }
  u->motion.current.soundCue = 7;
  EmCommonFootCue(u);
  EXPECT_EQ(u->motion.current.soundCue, 7) << "not a footstep: left to the motion's own sound";
  // The armoured variants: heavy steps and the clank one frame later.
  EmCommon* h = Member({0, 0, 0, 1}, 0.0f, 13, 0, 0x1d);
  h->variant = 13;
  SoundLog::Calls().clear();
  h->motion.current.soundCue = 1;
  EmCommonFootCue(h);
  EXPECT_EQ(SoundLog::Count(5, 24), 1);
  // No new cue is written before this call, so the clank has to come from what the first call left
  // in the member.
  EmCommonFootCue(h);
  EXPECT_EQ(SoundLog::Count(8, 160), 1);
  h->motion.current.soundCue = 5;
  EmCommonFootCue(h);
  EXPECT_EQ(SoundLog::Count(6, 111), 1);
  EXPECT_EQ(h->motion.current.soundCue, 0);
}

TEST_F(PresentationTest, BothLimbGroupsOpeningMakeOneSoundAndTwoEffects) {
  EmCommon* u = Member({0, 0, 0, 1}, 0.0f, 13, 0, 0x1d);
  u->variant = 13;
  // State 0 puts both limbs at their closed places, x 160 and -160, which the travel below is
  // measured from.
  u->partStates[0] = u->partStates[1] = 0;
  EmCommonLimbsUpdate(u);
  EXPECT_EQ(u->partStates[0], EM_LIMB_CLOSED);
  EXPECT_FLOAT_EQ(ModelGetJoint(u, 35)->position.x, 160.0f) << "a group in state 0 jumps to its place";
  EXPECT_FLOAT_EQ(ModelGetJoint(u, 34)->position.x, -160.0f);
  SoundLog::Calls().clear();
  enemy_test::EffectLog::Calls().clear();
  // Both groups open in the same frame: they share one sound, but each brings its own effect.
  u->partStates[0] = u->partStates[1] = EM_LIMB_OPENING;
  EmCommonLimbsUpdate(u);
  EXPECT_EQ(SoundLog::Count(6, 108), 1);
  const auto effects = enemy_test::EffectLog::Pairs();
  EXPECT_NE(std::find(effects.begin(), effects.end(), std::make_pair(16, 117)), effects.end());
  EXPECT_NE(std::find(effects.begin(), effects.end(), std::make_pair(16, 113)), effects.end());
  // The state is already open after the first step, while the limb is still travelling.
  EXPECT_EQ(u->partStates[0], EM_LIMB_OPEN);
  // The limb moves 50 units a frame along the straight line to its open place. That line is about
  // 199.7 long, so x gains about 49.9 and reaches about 209.9.
  EXPECT_NEAR(ModelGetJoint(u, 35)->position.x, 160.0f + 50.0f * (199.22f / std::hypot(199.22f, 13.98f)), 0.5f);
  EXPECT_NEAR(ModelGetJoint(u, 35)->scale.x, 0.5f, 1e-5f) << "0.1 a frame";
  // Four steps of 50 cover the distance; the further updates show that the limb stops exactly at
  // its end and that the sound is not repeated.
  for (int i = 0; i < 10; ++i) EmCommonLimbsUpdate(u);
  EXPECT_FLOAT_EQ(ModelGetJoint(u, 35)->position.x, 359.22f);
  EXPECT_FLOAT_EQ(ModelGetJoint(u, 34)->position.z, -106.02f);
  EXPECT_EQ(SoundLog::Count(6, 108), 1);
}

TEST_F(PresentationTest, AStoppingSpinPlaysItsStopSoundOnce) {
  EmCommon* u = Member({0, 0, 0, 1}, 0.0f, 2, 0, 0x1d);
  ASSERT_EQ(u->variant, 2);
  const float start = ModelGetJoint(u, 34)->rotation.x;
  for (int i = 0; i < 3; ++i) {
    // The flag is raised before each of these calls. The later loops leave it alone, and that
    // makes the spin a stopping one.
    u->spinFlag = 1;
    EmCommonSpinSound(u);
  }
  // Each spinning frame adds 20 degrees, so three add about 1.047 radians to whatever angle the
  // joint began with.
  EXPECT_NEAR(ModelGetJoint(u, 34)->rotation.x - start, 3 * 0.34906587f, 1e-4f);
  EXPECT_GE(SoundLog::Count(6, 36), 1);
  for (int i = 0; i < 5; ++i) EmCommonSpinSound(u);
  EXPECT_EQ(SoundLog::Count(6, 37), 0) << "no loop handle without the sound system: nothing to stop";
  // The stop sound depends on a nonzero handle, so one is written by hand. Stopping resets it to
  // 0, which keeps the remaining calls of the loop silent.
  u->spinSound = 77;  // a playing loop
  for (int i = 0; i < 5; ++i) EmCommonSpinSound(u);
  EXPECT_EQ(SoundLog::Count(6, 37), 1);
  EXPECT_EQ(u->spinSound, 0u);
}

TEST_F(PresentationTest, OneTauntARoomIn300Frames) {
  StandingPlayer({0, 0, 2000, 1}, 0.0f);  // his back to them
  EmCommon* a = Member({0, 0, 0, 1}), *b = Member({300, 0, 0, 1});
  Track(a), Track(b);
  EmCommonTaunt(a);
  EXPECT_TRUE(EmSharedTest(a->sharedCounters, 12));
  EXPECT_GE(a->idleVoiceTimer, 120);
  // The 5 is a marker: the taunt of the first member left its timer at 120 or more, so an
  // unchanged 5 means this one did not taunt.
  b->idleVoiceTimer = 5;
  EmCommonTaunt(b);
  EXPECT_EQ(b->idleVoiceTimer, 5) << "the room's voice pause runs";
  // With the shared pause lifted, only the player's facing can still hold the second member back.
  EmSharedClear(a->sharedCounters, 12);
  g_PlayerUnit->rotation.y = kMathPi;  // facing them again
  EmCommonTaunt(b);
  EXPECT_EQ(b->idleVoiceTimer, 5);
}

TEST_F(PresentationTest, TheDirectionalBlendLayersTheSideMotion) {
  EmCommon* u = Member({0, 0, 0, 1});
  const MotionData* body = &u->motions[0].data;
  // The sign picks the side and the size gives the weight: 128 becomes 0.5.
  u->blendWeight = -128.0f;
  u->blendFrames = 2;
  // Two frames before the wrap: the first call gives 59, the second returns to 0 instead of
  // reaching 60.
  u->blendFrame = 58;
  EmCommonBlendMotions(nullptr, MOT_PLAY_LOOP, u, body, nullptr, body, nullptr, nullptr);
  EXPECT_EQ(u->blendLayer, &u->blendWork);
  EXPECT_FLOAT_EQ(u->blendWork.layerWeight, 0.5f);
  EXPECT_EQ(u->blendWork.data, body) << "the negative side";
  EXPECT_EQ(u->blendFrames, 1);
  EXPECT_EQ(u->blendFrame, 59);
  EmCommonBlendMotions(nullptr, MOT_PLAY_LOOP, u, body, nullptr, body, nullptr, body);
  EXPECT_EQ(u->blendFrame, 0) << "wrapped at the 60 frames";
}

TEST_F(PresentationTest, Variant22SwingsItsChainWithoutLosingItsPlace) {
  EmCommon* u = Member({0, 0, 0, 1}, 0.0f, 22, 0, 0x20);
  ASSERT_EQ(u->variant, 22);
  EXPECT_EQ(u->chain.count, 6u);
  for (int i = 0; i < 30; ++i) {
    // The member is shifted 600 units over the 30 frames, so the chain has movement to follow; its
    // six joints, 34 to 39, must keep finite positions.
    u->position.x += 20.0f;
    u->Move();
  }
  for (int j = 34; j <= 39; ++j) EXPECT_TRUE(std::isfinite(ModelGetJoint(u, j)->jointWorld.y)) << j;
}

}  // namespace

}  // namespace enemy_family_presentation_test
