// Spawners, shakes, the sea's controller, callbacks and the types without a picture: the ground
// spawner on water, a shake weakened by distance, the sea's values as the controller hands them (and
// the sea surface following them), callbacks outside pre-runs, the inert types and type 17.
#include "prog/effect/particle/control.h"

#include <gtest/gtest.h>

#include "effect/particle/class_fixtures.h"
#include "prog/effect/data/eff_system.h"
#include "prog/world/view/cam_shake.h"

namespace effect_particle_control_test {

namespace {

using efftest::Billboard;
using efftest::Element;

// Banks 3 and 4 stay clear of the fixture's texture bank 2 and of the banks from 60 up that its
// water surfaces take. Both hold a definition numbered 9, so only the bank tells the two effects
// apart.
constexpr int kLandBank = 3, kWaterBank = 4, kNumber = 9;

class ControlClasses : public efftest::ParticleClasses {
 protected:
  // Gives the land bank's particle texture set 1 and the water bank's set 2, so a test can tell
  // from a live particle's texture which effect a ground spawner chose. The base SetUp must run
  // first: it registers those sets.
  void SetUp() override {
    ParticleClasses::SetUp();
    for (const auto& [bank, set] : {std::pair{kLandBank, 1}, std::pair{kWaterBank, 2}}) {
      efftest::Block k;
      k.definitions.push_back(efftest::Definition{kNumber, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(set).Joint(EFF_JOINT_MATRIX)}});
      ASSERT_EQ(Register(k, bank), 1);
    }
  }
};

// Globals, because the callback is a plain function with no context argument. The vector is
// copied, so the test can read it after the call has returned.
int g_calls = 0;
Vec4 g_called{};
void Callback(const Vec4* argument) {
  ++g_calls;
  g_called = *argument;
}

TEST_F(ControlClasses, AGroundSpawnerOverWaterAboveTheFloorSpawnsItsWaterEffectOnTheWater) {
  Room();
  Water(EFF_TYPE_WATER, 150);
  const Element e = Billboard(1).Kind(EFF_PT_GROUND_SPAWNER).Size(200, 200).V3(EL_POS, 0, 300, 0).F32(0xDC, 5)
                        .U8(EL_CLASS, kLandBank).U8(EL_CLASS + 1, kNumber).U8(0xCC, kWaterBank).U8(0xD0, kNumber);
  EffParticle* wet = Spawn(Element(e).U8(EL_CLASS + 2, 2));
  // Differs from the first in both its mode byte and its place, and rests on the floor: 0 + 5 from
  // the element + 65 = 70, against 150 + 5 = 155 on the water.
  EffParticle* dry = Spawn(Element(e).U8(EL_CLASS + 2, 1).V3(EL_POS, 600, 300, 600));
  ASSERT_TRUE(wet && dry);
  EXPECT_FLOAT_EQ(wet->pos.y, 155.0f);
  EXPECT_FLOAT_EQ(dry->pos.y, 0 + 5 + 65.0f);
  Frame(2);
  EXPECT_FALSE(wet->state & PTS_LIVE);
  int water = 0, land = 0;
  for (const EffParticle* p : Live()) {
    if (p->texture == 2) {
      ++water;
      EXPECT_FLOAT_EQ(p->pos.y, 155.0f);
    } else {
      ++land;
      EXPECT_FLOAT_EQ(p->pos.y, 70.0f);
    }
    // Here the factor is 200 x 0.005 = 1, so the spawned billboard keeps its own 40.
    EXPECT_FLOAT_EQ(p->width, 40.0f);  // the element's size times 200 x 0.005
  }
  // Exact counts over two frames also catch a spawner that fires again on its second frame.
  EXPECT_EQ(water, 1);
  EXPECT_EQ(land, 1);
  EXPECT_EQ(Spawn(Element(e).U8(EL_CLASS + 2, 3)), nullptr);
  EXPECT_EQ(Spawn(Element(e).U8(EL_CLASS + 3, 2)), nullptr);
}

TEST_F(ControlClasses, AShakeWeakensWithDistanceAndEndsInThePause) {
  // Empties the shake slots, so that the shake under test is the one found in slot 0.
  CamShakeReset();
  // The camera is at (0, 200, -1000): 400 away in a range of 500 shakes with a fifth of twice the alpha.
  EffParticle* p = Spawn(Billboard(1).Kind(EFF_PT_SHAKE).Colour(255, 255, 255, 100).F32(0xE0, 500).V3(EL_POS, 0, 200, -600));
  ASSERT_NE(p, nullptr);
  Frame();
  const CamShakeSlot& slot = CamShakeSlots()[0];
  EXPECT_TRUE(slot.flags & 0x1);
  EXPECT_NEAR(slot.amplitude, 200.0f / 5.0f, 1e-3f);
  EXPECT_EQ(slot.axes, 2);
  StatFlagSet(STAT_FLAG_EFF_GAME_PAUSE);
  Frame();
  // The flag is global state, so it is cleared before anything else runs.
  StatFlagClear(STAT_FLAG_EFF_GAME_PAUSE);
  EXPECT_FALSE(p->state & PTS_LIVE);
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_SHAKE).U8(EL_CLASS, 3)), nullptr);
}

TEST_F(ControlClasses, TheSeaControllerHandsTheSeaItsPlaceAndItsElementsColour) {
  const Element e = Billboard(1).Kind(EFF_PT_SEA_CONTROL).Size(3, 3).Colour(10, 20, 30, 200).Decay(0.5f)
                        .V3(EL_POS, 500, 77, 300).V3(EL_ROT, 0, 90, 0).U8(0xFE, 51);
  EffParticle* own = Spawn(e);
  ASSERT_NE(own, nullptr);
  // A reference to the shared state, so the checks below see each later change without fetching it
  // again.
  const EffSeaState& sea = EffSeaStateGet();
  EXPECT_EQ(sea.followCamera, 0);
  EXPECT_EQ(sea.heightOverride, 0);  // flag 0x2 clear: the sea keeps its own height
  EXPECT_EQ(sea.x, 500.0f);
  EXPECT_EQ(sea.z, 300.0f);
  EXPECT_EQ(sea.scaleOverride, 1);
  EXPECT_EQ(sea.scale, 3.0f);
  EXPECT_EQ(sea.rotationOverride, 0);
  Frame(3);
  EXPECT_EQ(sea.values[3], 200.0f);  // its colour is restored after every base step
  EXPECT_EQ(sea.values[4], 0.5f);
  // The first controller goes before the second is made, so that only one writes the shared sea
  // state.
  EffParticleKill(own);
  EffParticle* turned = Spawn(Element(e).Flags(PTF_MIRROR_X | PTF_FRAME_ORIENTED));
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(sea.heightOverride, 1);
  EXPECT_EQ(sea.height, 77.0f);
  EXPECT_EQ(sea.rotationOverride, 1);
  EXPECT_NEAR(sea.rotation.rotation[1], 90 * kEffDegToRad, 1e-6f);
  EXPECT_EQ(sea.rotation.arg2, 51);
  EXPECT_TRUE(StatFlagTest(STAT_FLAG_EFF_WATER3));
  // The sea surface (type 69, unbounded) now stands where the controller put it.
  Water(EFF_TYPE_WATER3, 0);
  // The surface was spawned at height 0 and h starts at 0, so 77 can only come from the
  // controller's override. The far point lies well outside any bounded surface.
  float h = 0.0f;
  const Vec4 far{-9000, 0, 9000, 1};
  ASSERT_TRUE(EffWaterHeight(&far, &h));
  EXPECT_NEAR(h, 77.0f, 1e-3f);
}

TEST_F(ControlClasses, APositionCallCallsBackOutsidePreRunsAndIsNeverKept) {
  g_calls = 0;
  EffSetPrewarmFrames(0);  // the build's pre-run is not pending
  EffParticleCallbackSet(Callback, 2);
  const Element e = Billboard(1).Kind(EFF_PT_POSITION_CALL).U8(EL_CLASS, 2).V3(EL_POS, 7, 8, 9);
  // Null is the result even when the call succeeds, so the call counter is what separates a call
  // from a refusal.
  EXPECT_EQ(Spawn(e), nullptr);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_called.y, 8.0f);
  EffSetPrewarmFrames(5);
  EXPECT_EQ(Spawn(e), nullptr);
  // Ends the pre-run again; otherwise the two refusals below could pass merely because callbacks
  // are held back.
  EffSetPrewarmFrames(0);
  EXPECT_EQ(Spawn(Element(e).U8(EL_CLASS, static_cast<uint8_t>(-1))), nullptr);
  EXPECT_EQ(Spawn(Element(e).U8(EL_CLASS, 9)), nullptr);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
}

TEST_F(ControlClasses, TheInertTypesRefuseEveryElementAndType17IsMadeDirectly) {
  for (const uint8_t kind : {EFF_PT_INERT_A, EFF_PT_INERT_B, EFF_PT_INERT_C, EFF_PT_INERT_D, EFF_PT_INERT_E})
    EXPECT_EQ(Spawn(Billboard(1).Kind(kind)), nullptr) << int(kind);
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_PARAM_ONLY)), nullptr);  // never from an element
  EXPECT_EQ(EffParticleLiveCount(), 0u);
  EffParticle* p = nullptr;
  ASSERT_EQ(EffParticleCreate(&p, EFF_PT_PARAM_ONLY), 1);
  auto* params = dynamic_cast<EffPtParamOnly*>(p);
  ASSERT_NE(params, nullptr);
  // With a first byte of 2 the other bytes 5, 6 and 7 are not taken over: the parameters come out
  // as 0, 8, 0 and 1. With a first byte of 1 the same 7 makes Setup fail.
  const Element two = Billboard(1).U8(EL_CLASS, 2).U8(EL_CLASS + 1, 5).U8(EL_CLASS + 2, 6).U8(EL_CLASS + 3, 7);
  uint32_t seed = 1;
  EXPECT_EQ(params->Setup(two.b.b.data(), &seed), 1);
  EXPECT_EQ(params->param0, 0);
  EXPECT_EQ(params->param1, 8);
  EXPECT_EQ(params->param2, 0);
  EXPECT_EQ(params->param3, 1);
  EXPECT_EQ(params->Setup(Element(two).U8(EL_CLASS, 1).b.b.data(), &seed), 0);  // param3 7
  EXPECT_EQ(params->Move(), 0);
  EXPECT_FALSE(p->state & PTS_LIVE);
}

}  // namespace

}  // namespace effect_particle_control_test
