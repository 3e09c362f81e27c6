// The effect helpers of game code: bullet trails and rays from single elements, footsteps, the landing
// sound during a pre-run, and render-texture cloaking shared by every caller of a room.
#include "prog/effect/particle/eff_helpers.h"

#include <gtest/gtest.h>

#include "effect/eff_fixtures.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/target/render_tex.h"

namespace effect_particle_eff_helpers_test {

namespace {

using efftest::Billboard;
using efftest::Definition;

class EffHelpers : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    // Bank 0's trail, ray and footstep effects; bank 37's cloak.
    ASSERT_EQ(RegisterWithSet({Definition{EFF_TRAIL_NUMBER, 0, EFF_JOINT_WORLD, {}, {},
                                          {Billboard(1).Kind(EFF_PT_BEAM).U8(EL_BLEND, 1).F32(0xE4, 500.0f)}},
                               Definition{EFF_RAY_NUMBER, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}},
                               Definition{4, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}}},
                              EFF_TRAIL_BANK),
              1);
    efftest::Block cloak;
    cloak.definitions.push_back(Definition{EFF_CLOAK_NUMBER, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1).Start(50)}});
    ASSERT_EQ(Register(cloak, EFF_CLOAK_BANK), 1);
  }
};

TEST_F(EffHelpers, ATrailSpawnedUnderFlag63BlendsNormallyAt80PercentAlpha) {
  const Vec4 from{1, 2, 3, 1}, to{40, 50, 60, 1};
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain);
    if (plain) StatFlagSet(STAT_FLAG_EFF_TRAIL_PLAIN);
    ASSERT_NE(EffBulletTrail(&from, &to, 2.0f), 0);
    StatFlagClear(STAT_FLAG_EFF_TRAIL_PLAIN);
    auto* trail = dynamic_cast<EffPtBeam*>(Live().back());  // the trail's end point and length are the beam's
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->pos.x, 1.0f);
    EXPECT_EQ(trail->beamStart.x, 40.0f);
    EXPECT_EQ(trail->beamStart.z, 60.0f);
    EXPECT_EQ(trail->maxLength, 1000.0f);
    EXPECT_EQ(trail->blend, plain ? PT_BLEND_NORMAL : PT_BLEND_ADD);
    EXPECT_FLOAT_EQ(trail->color[3], plain ? 255 * 0.8f : 255.0f);
    EffParticleKill(trail);
  }
}

TEST_F(EffHelpers, ARayWithAZeroDirectionStandsStillAndIsStillMade) {
  const Vec4 origin{5, 5, 5, 1}, zero{0, 0, 0, 0}, along{0, 0, 2, 0};
  EffSpawnRay(&origin, &zero);
  ASSERT_EQ(Live().size(), 1u);
  const EffParticle* still = Live()[0];
  EXPECT_EQ(still->vel.x, 0.0f);
  EXPECT_EQ(still->vel.z, 0.0f);
  EXPECT_TRUE(still->drawFlags & PDF_RAY);
  EXPECT_FALSE(still->effId & EFFID_PAUSE_RUN);
  StatFlagSet(STAT_FLAG_EFF_PAUSE_SPAWN);
  EffSpawnRay(&origin, &along);
  StatFlagClear(STAT_FLAG_EFF_PAUSE_SPAWN);
  ASSERT_EQ(Live().size(), 2u);
  EXPECT_NEAR(Live()[1]->vel.z, 3000.0f, 1e-3f);
  EXPECT_TRUE(Live()[1]->effId & EFFID_PAUSE_RUN);
}

// The turret's tracer: element 0 of (bank, number) flies from the muzzle toward the far point at the
// speed; its mark lets it run through the world pause; an effect without data makes none.
TEST_F(EffHelpers, ATracerFliesFromItsStartTowardItsEndAtTheSpeed) {
  const Vec4 from{100, 0, 0, 1}, to{100, 0, 5000, 1};
  for (const int mark : {0, 1}) {
    SCOPED_TRACE(mark);
    ASSERT_EQ(EffTracerSpawn(EFF_TRAIL_BANK, 4, &from, &to, 3000.0f, mark), 1);
    const EffParticle* t = Live().back();
    EXPECT_EQ(t->pos.x, 100.0f);
    EXPECT_NEAR(t->vel.z, 3000.0f, 1e-3f);
    EXPECT_NEAR(t->vel.x, 0.0f, 1e-6f);
    EXPECT_EQ((t->effId & EFFID_PAUSE_RUN) != 0, mark == 1);
  }
  EXPECT_EQ(EffTracerSpawn(1, 12, &from, &to, 3000.0f, 0), 0);
}

TEST_F(EffHelpers, FootstepsSpawnBySurfaceAndNotForOtherKinds) {
  const Vec4 at{0, 0, 0, 1};
  EXPECT_EQ(EffFootstepSpawn(2, 1, &at), 0);
  EXPECT_EQ(EffFootstepSpawn(0, 5, &at), 0);
  EXPECT_EQ(InstancesInUse(), 0u);
  EXPECT_EQ(EffFootstepSpawn(0, 1, &at), 1);  // effect (0, 4)
  EXPECT_EQ(InstancesInUse(), 1u);
  EXPECT_EQ(EffFootstepSpawn(1, 4, &at), 0);  // the player's own pair: no player data yet
}

TEST_F(EffHelpers, FallingParticlesLandSilentlyWhileEffectsArePreRun) {
  const Vec4 at{0, 0, 0, 1};
  ASSERT_NE(EffPrewarmFramesGet(), 0);  // after the build
  EXPECT_EQ(EffDropSound(1, &at), 0);
  EffSetPrewarmFrames(0);
  EXPECT_EQ(EffDropSound(1, &at), 1);
  EXPECT_EQ(EffDropSound(2, &at), 1);
  EXPECT_EQ(EffDropSound(3, &at), 0);
}

TEST_F(EffHelpers, TwoCloakedModelsShareOneSlotAndOneEffect) {
  RenderTexReset();
  StatFlagClear(STAT_FLAG_EFF_CLOAK);
  ModelObject a, b;
  ASSERT_NE(Bind(&a, worldtest::ThreeJoints()), nullptr);
  ASSERT_NE(Bind(&b, worldtest::ThreeJoints()), nullptr);
  EXPECT_EQ(EffCloakAttach(&a), 1);
  EXPECT_EQ(EffCloakAttach(&b), 1);
  EXPECT_EQ(RenderTexSlotCount(), 1);
  EXPECT_EQ(InstancesInUse(), 1u);
  EXPECT_EQ(a.dataList->matOverride, b.dataList->matOverride);
  const auto* look = static_cast<const uint8_t*>(a.dataList->matOverride);
  EXPECT_EQ(RenderTexSwapLookup(look, 6, 3), RenderTexSlotGet(0)->id);
  EXPECT_EQ(a.dataList->alpha, 0);
  const EffInstance* cloak = EffTableAt(0);
  EXPECT_EQ(cloak->head.effId, RenderTexSlotGet(0)->mask | EFFID_KILL_SPARED | EFFID_PAUSE_RUN);
}

}  // namespace

}  // namespace effect_particle_eff_helpers_test
