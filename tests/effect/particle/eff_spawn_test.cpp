// Particles from elements: the random draws, the spaces of joints 248 to 255, the owner's joint, the
// override block, the draw-kind angles, the batched flag, and the failures (each kills what it made).
#include "prog/effect/particle/eff_spawn.h"

#include <gtest/gtest.h>

#include <cstring>

#include "effect/eff_fixtures.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace effect_particle_eff_spawn_test {

namespace {

using efftest::Billboard;
using efftest::Element;

// Spawns single particles from hand-built element bytes and checks the fields that the spawner
// left in them. Each test goes through Spawn, which fills in a seed, an identity base matrix and
// null pointers where the test gives none. SetUp must register texture set 1 first, since a
// billboard whose set is missing fails to spawn.
class EffSpawnElement : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 2, 0x80FFFFFFu)});
    ASSERT_EQ(Register(k, 2), 1);
    MtxUnit(&identity_);
  }
  int Spawn(const Element& e, EffParticle** out, uint32_t* seed = nullptr, ModelObject* owner = nullptr,
            const Mtx44* base = nullptr, const EffOverride* override = nullptr) {
    // Starts afresh on each call, so spawns without a seed of their own see the same draws. A test
    // that needs a running sequence passes its own seed, which is advanced through the pointer.
    uint32_t local = 0x1234u;
    return EffParticleSpawnElement(EffElement{e.b.b.data()}, EffSpawnHeader{}, seed ? seed : &local, owner,
                                   base ? *base : identity_, 0, 0.0f, out, override, nullptr);
  }
  Mtx44 identity_{};
};

TEST_F(EffSpawnElement, SpreadsOfZeroStillTakeTheirDraws) {
  Element plain = Billboard(1);
  Element spread = Billboard(1).V3(EL_POS_SPREAD, 5, 5, 5).V3(EL_VEL_SPREAD, 1, 2, 3).F32(EL_SIZE_SPREAD, 4);
  uint32_t a = 99, b = 99;
  EffParticle* p = nullptr;
  ASSERT_EQ(Spawn(plain, &p, &a), 1);
  EXPECT_EQ(p->pos.x, 0.0f);
  ASSERT_EQ(Spawn(spread, &p, &b), 1);
  EXPECT_NE(p->pos.x, 0.0f);
  // Both seeds began at 99, so equal ends mean that the zero spreads used up as much of the
  // sequence as the others. If they skipped their draws, editing one spread would shift the later
  // random values of the same seed.
  EXPECT_EQ(a, b);
}

TEST_F(EffSpawnElement, RandomHorizontalMirrorLeavesTheVerticalOneAlone) {
  int mirrored = 0;
  // Shared by all forty spawns. With a fresh seed for each, the mirror would come out the same
  // every time and the count would be 0 or 40.
  uint32_t seed = 7;
  for (int i = 0; i < 40; ++i) {
    EffParticle* p = nullptr;
    ASSERT_EQ(Spawn(Billboard(1).Flags(PTF_RANDOM_MIRROR_X | PTF_MIRROR_Y), &p, &seed), 1);
    EXPECT_TRUE(p->flags & PTF_MIRROR_Y);
    mirrored += (p->flags & PTF_MIRROR_X) != 0;
    EffParticleKill(p);
  }
  EXPECT_GT(mirrored, 5);
  EXPECT_LT(mirrored, 35);
}

TEST_F(EffSpawnElement, TheSpecialJointsAndTheBaseMatrix) {
  Mtx44 base;
  // A quarter turn about y, which takes +x to -z. The point (10, 0, 0) becomes (0, 0, -10), and
  // adding the translation gives (1000, 2000, 2990), the row for joint 255.
  const Vec4 turn{0, 1.5707964f, 0, 0};
  MtxMakeRotXYZ(&base, &turn);
  base.m[12] = 1000, base.m[13] = 2000, base.m[14] = 3000;
  const struct {
    uint8_t joint;
    Vec4 want;
  } rows[] = {
      {248, {1010, 2000, 3000, 1}}, {253, {1010, 2000, 3000, 1}},  // the translation alone
      {254, {10, 0, 0, 1}},                                         // the base ignored
      {255, {1000, 2000, 2990, 1}},                                 // turned, then moved
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.joint));
    EffParticle* p = nullptr;
    ASSERT_EQ(Spawn(Billboard(1).Joint(r.joint).V3(EL_POS, 10, 0, 0), &p, nullptr, nullptr, &base), 1);
    EXPECT_EQ(p->frame, EffWorldFrame());
    EXPECT_NEAR(p->pos.x, r.want.x, 1e-3f);
    EXPECT_NEAR(p->pos.y, r.want.y, 1e-3f);
    EXPECT_NEAR(p->pos.z, r.want.z, 1e-3f);
  }
}

TEST_F(EffSpawnElement, AJointBoundParticleNeedsItsOwnersJoint) {
  ModelObject owner;
  ASSERT_NE(Bind(&owner, worldtest::ThreeJoints()), nullptr);
  owner.slotSerial = 42;
  EffParticle* p = nullptr;
  ASSERT_EQ(Spawn(Billboard(1).Joint(2), &p, nullptr, &owner), 1);
  EXPECT_EQ(p->owner, &owner);
  EXPECT_EQ(p->ownerSerial, 42u);
  EXPECT_EQ(p->frame, ModelGetPart(&owner, 2));
  // Taken after the joint 2 particle was made, which stays alive, so both failures below must
  // leave the count unchanged.
  const uint32_t live = EffParticleLiveCount();
  EXPECT_EQ(Spawn(Billboard(1).Joint(3), &p, nullptr, &owner), 0);
  EXPECT_EQ(Spawn(Billboard(1).Joint(0), &p), 0);  // no owner: a failure, not world space
  EXPECT_EQ(p, EffParticleDummyGet());
  EXPECT_EQ(EffParticleLiveCount(), live);  // what was made was killed again
}

TEST_F(EffSpawnElement, KindsThatMakeNoParticle) {
  EffParticle* p = nullptr;
  EXPECT_EQ(Spawn(Billboard(1).Kind(63), &p), 0);
  // Returns 1 though no particle was made, so the result alone does not tell a real particle from
  // the dummy.
  EXPECT_EQ(Spawn(Billboard(1).Kind(17), &p), 1);
  EXPECT_EQ(p, EffParticleDummyGet());
  EXPECT_EQ(Spawn(Billboard(9), &p), 0);         // texture set 9 is not registered
  EXPECT_EQ(Spawn(Billboard(9).Kind(3), &p), 1);  // type 3 needs none
  EffParticleKill(p);
  EXPECT_EQ(Spawn(Billboard(1).U8(EL_BLEND, 6), &p), 0);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
}

TEST_F(EffSpawnElement, TheOverrideBlockSetsMultipliesAndAddsClamped) {
  EffOverride o{};
  o.addMask = EFF_OVERRIDE_COLOUR;
  o.colour[0] = 10;
  EffParticle* p = nullptr;
  ASSERT_EQ(Spawn(Billboard(1).Colour(250, 1, 2, 3), &p, nullptr, nullptr, nullptr, &o), 1);
  // 250 + 10 is 260, held at 255 instead of wrapping round to 4.
  EXPECT_EQ(p->baseColor[0], 255);
  EXPECT_EQ(p->baseColor[1], 1);
  EXPECT_EQ(p->baseColor[3], 3);
  EXPECT_EQ(p->color[0], 255.0f);
  o = EffOverride{};
  o.setMask = EFF_OVERRIDE_SIZE_BIT;
  // Size is in both masks, so the same numbers serve twice: the height is set to 3, then
  // multiplied by 3 to give 9.
  o.mulMask = EFF_OVERRIDE_SIZE_BIT | EFF_OVERRIDE_COLOUR;
  o.width = 2, o.height = 3;
  o.colour[3] = 128;
  ASSERT_EQ(Spawn(Billboard(1).Colour(10, 20, 30, 200), &p, nullptr, nullptr, nullptr, &o), 1);
  EXPECT_EQ(p->width, 4.0f);  // set to 2, then times 2
  EXPECT_EQ(p->height, 9.0f);
  EXPECT_EQ(p->baseColor[3], 100);
}

TEST_F(EffSpawnElement, DrawKindAnglesStayInTheParticleAndTheElementIsLeftAsLoaded) {
  Element e = Billboard(1).U8(EL_DRAW_KIND, 3).F32(EL_ANGLE_A, 400.0f).F32(EL_ANGLE_B, -45.5f);
  // The spawner gets a pointer to these very bytes, so only a copy can show that converting the
  // angles does not write back. If it did, a second spawn would convert them again.
  const std::vector<uint8_t> before = e.b.b;
  EffParticle* p = nullptr;
  ASSERT_EQ(Spawn(e, &p), 1);
  // Kept in tenths of a degree: 400 is limited to 360 and stored as 3600, while -45.5 becomes
  // -455.
  EXPECT_EQ(p->angleA, 3600);
  EXPECT_EQ(p->angleB, -455);
  EXPECT_EQ(e.b.b, before);
  ASSERT_EQ(Spawn(Billboard(1).U8(EL_DRAW_KIND, 7).F32(EL_ANGLE_A, 25.0f), &p), 1);
  EXPECT_EQ(p->angleA, 10);
  EXPECT_TRUE(p->drawFlags & PDF_NO_TINT);
}

TEST_F(EffSpawnElement, SimpleCameraFacingQuadsAreBatched) {
  const struct {
    const char* name;
    Element element;
    bool batched, aspect;
  } rows[] = {
      {"type 0 in the world", Billboard(1), true, false},
      {"type 27 (the surface)", Billboard(1).Kind(27), false, false},
      {"type 1 has its own hook", Billboard(1).Kind(1), false, false},
      {"type 11 ends in the shared hook", Billboard(1).Kind(11), true, false},
      {"screen-aligned", Billboard(1).Joint(249), false, false},
      {"a shaped kind", Billboard(1).U8(EL_DRAW_KIND, 1), false, false},
      {"render texture", Billboard(1).Flags(PTF_RENDER_TEXTURE), false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EffParticle* p = nullptr;
    ASSERT_EQ(Spawn(r.element, &p), 1);
    EXPECT_EQ((p->drawFlags & PDF_BATCHED) != 0, r.batched);
    EXPECT_EQ((p->drawFlags & PDF_CONSOLE_ASPECT) != 0, r.aspect);
  }
  EffParticle* p = nullptr;
  ASSERT_EQ(Spawn(Billboard(1), &p), 1);
  EXPECT_TRUE(p->drawFlags & PDF_STILL);
  EXPECT_TRUE(p->drawFlags & PDF_NO_SPIN);
  ASSERT_EQ(Spawn(Billboard(1).V3(EL_SPIN, 0, 0, 3).V3(EL_ACCEL, 0, -1, 0), &p), 1);
  EXPECT_FALSE(p->drawFlags & (PDF_STILL | PDF_NO_SPIN));
  // The factor is slightly less than pi / 180, and the tolerance is tight enough to tell: 3 gives
  // 0.0523333 here, against 0.0523599 with the exact factor.
  EXPECT_NEAR(p->spin.z, 3 * 0.017444445f, 1e-7f);
}

}  // namespace

}  // namespace effect_particle_eff_spawn_test
