// The billboard classes: a still picture, flutter and sway, the jitters, the push from the player,
// placement on the floor and on water, the rise to the surface, the areas that end a particle, the
// reach across the view and the surface's cells; and the element checks that refuse a particle.
#include "prog/effect/particle/billboard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/particle/class_fixtures.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"

namespace effect_particle_billboard_test {

namespace {

using efftest::Billboard;
using efftest::Element;

class BillboardClasses : public efftest::ParticleClasses {};

TEST_F(BillboardClasses, AStillFrameKeepsOnePictureAndChecksItsFrameByte) {
  // Frame byte 255 on a one-picture set always shows picture 0; 2 on the four-picture set stays put.
  auto* random = SpawnAs<EffPtStillFrame>(Billboard(1).Kind(EFF_PT_STILL_FRAME).U8(EL_CLASS, 255));
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->texFrame, 0);
  auto* still = SpawnAs<EffPtStillFrame>(Billboard(2).Kind(EFF_PT_STILL_FRAME).U8(EL_CLASS, 2).U8(EL_TEX_SPEED, 64));
  ASSERT_NE(still, nullptr);
  Frame(10);
  EXPECT_EQ(still->texFrame, 2);
  EXPECT_EQ(Spawn(Billboard(2).Kind(EFF_PT_STILL_FRAME).U8(EL_CLASS, 4)), nullptr);  // past the four pictures
  // A set whose descriptor counts no picture gives no random one to choose.
  efftest::Block none;
  none.sets.push_back(efftest::TexSet{4, efftest::SolidPack(1, 8, 0x80FFFFFFu), 16, 16, 0, 0, 0, 1});
  ASSERT_EQ(Register(none, 7), 1);
  EXPECT_EQ(Spawn(Billboard(4).Kind(EFF_PT_STILL_FRAME).U8(EL_CLASS, 255)), nullptr);
}

TEST_F(BillboardClasses, AFlutterOfAmplitudeZeroMovesAsAPlainBillboard) {
  const Element moving = Billboard(1).V3(EL_VEL, 3, 1, -2).V3(EL_ACCEL, 0, -0.5f, 0).F32(EL_DRAG, 0.98f);
  EffParticle* plain = Spawn(moving);
  EffParticle* flutter = Spawn(Element(moving).Kind(EFF_PT_FLUTTER).F32(0xDC, 2.0f).F32(0xE0, 5.0f));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(flutter, nullptr);
  for (int i = 0; i < 12; ++i) {
    Frame();
    EXPECT_EQ(flutter->pos.x, plain->pos.x);
    EXPECT_EQ(flutter->pos.y, plain->pos.y);
    EXPECT_EQ(flutter->pos.z, plain->pos.z);
  }
}

TEST_F(BillboardClasses, ASwayAddsItsOffsetToTheIntegratedRotationOnly) {
  auto* p = SpawnAs<EffPtSway>(Billboard(1).Kind(EFF_PT_SWAY).V3(EL_SPIN, 0, 0, 2).F32(0xD8, 5).F32(0xDC, 3).F32(0xF0, 4).F32(0xF4, 7));
  ASSERT_NE(p, nullptr);
  const float spin = p->spin.z;
  for (int n = 1; n <= 40; ++n) {
    Frame();
    EXPECT_NEAR(p->rot.z - p->swayOffset.z, spin * n, 1e-4f) << n;
    EXPECT_NEAR(p->rot.x - p->swayOffset.x, 0.0f, 1e-5f) << n;
  }
  EXPECT_NE(p->swayOffset.x, 0.0f);
}

TEST_F(BillboardClasses, AJitterRenewedAtEachDrawingLeavesItsPositionBetweenDrawings) {
  const Element e =
      Billboard(1).Kind(EFF_PT_JITTER).V3(EL_VEL, 5, 0, 0).F32(EL_DRAG, 1.0f).F32(0xD8, 20).F32(0xDC, 20).F32(0xE0, 30);
  auto* atDraw = SpawnAs<EffPtJitter>(e, nullptr, EFFID_PICKUP_RUN);
  auto* everyMove = SpawnAs<EffPtJitter>(e);
  ASSERT_NE(atDraw, nullptr);
  ASSERT_NE(everyMove, nullptr);
  Frame(2);
  EXPECT_FLOAT_EQ(atDraw->pos.x, 10.0f);  // moved, never jittered
  EXPECT_EQ(atDraw->pos.y, 0.0f);
  EXPECT_NE(everyMove->pos.y, 0.0f);  // jittered in its move
  const Vec4 before = atDraw->pos;
  EffPtJitterDraw(atDraw);
  EXPECT_NEAR(atDraw->pos.x, before.x, 1e-4f);  // put back after its drawing
  EXPECT_NEAR(atDraw->pos.y, before.y, 1e-4f);
  EXPECT_NE(atDraw->drawMode, PT_DRAW_UNSET);
}

TEST_F(BillboardClasses, AJointJitterLeavesItsOwnerForWorldSpace) {
  // Joint 3's axis point (0, 0.01, 0) lies on joint 1's origin: no axis to emit along.
  ModelObject owner;
  ASSERT_NE(Bind(&owner, {{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}, {1, 0, -0.01f, 0}}), nullptr);
  owner.MatrixUpdate();
  const Element e = Billboard(1).Kind(EFF_PT_JOINT_JITTER).U8(EL_CLASS, 2).F32(EL_POS_SPREAD, 0.0f).F32(EL_POS_SPREAD + 4, 0.0f);
  EXPECT_EQ(Spawn(e), nullptr);                                            // no joint frame
  EXPECT_EQ(Spawn(Element(e).Joint(1).U8(EL_CLASS, 7), &owner), nullptr);  // no joint 7
  EXPECT_EQ(Spawn(Element(e).Joint(1).U8(EL_CLASS, 3), &owner), nullptr);  // no axis
  EffParticle* p = Spawn(Element(e).Joint(1), &owner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->frame, EffWorldFrame());
  EXPECT_EQ(p->owner, nullptr);
  EXPECT_TRUE(std::isfinite(p->pos.x) && std::isfinite(p->pos.y));
}

TEST_F(BillboardClasses, ARepelledParticleAtThePlayersCentreIsPushedStraightUp) {
  const Vec4 player{0, 0, 0, 1};
  PlPositionSet(&player);
  const Element e = Billboard(1).Kind(EFF_PT_REPELLED).U8(EL_CLASS, 2).U8(EL_CLASS + 1, 100);  // radius 200
  const struct {
    uint32_t flags;
    float vy;
  } rows[] = {{0, 200 * 100 * 0.00005f}, {PTF_FRAME_ORIENTED, 0.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.flags);
    EffParticle* p = Spawn(Element(e).Flags(r.flags));
    ASSERT_NE(p, nullptr);
    Frame();
    EXPECT_NEAR(p->vel.y, r.vy, 1e-5f);
    EXPECT_EQ(p->vel.x, 0.0f);
    EffParticleKill(p);
  }
  EXPECT_EQ(Spawn(Element(e).U8(0xFC, 1)), nullptr);  // its disabled byte refuses it
}

TEST_F(BillboardClasses, APlacedParticleStandsOnTheFloorOrOnWater) {
  Room();
  const Element e = Billboard(1).Kind(EFF_PT_FLOOR_SNAP).V3(EL_POS, 0, 300, 0).F32(0xDC, 5);
  EffParticle* floor = Spawn(e);
  ASSERT_NE(floor, nullptr);
  EXPECT_FLOAT_EQ(floor->pos.y, 0 + 65 + 5);
  EffParticle* none = Spawn(Element(e).V3(EL_POS, 5000, 300, 0));
  ASSERT_NE(none, nullptr);
  EXPECT_FLOAT_EQ(none->pos.y, kHitNoFloor + 65 + 5);
  Water(EFF_TYPE_WATER, 150);
  EffParticle* water = Spawn(Element(e).U8(0xCB, 2));
  ASSERT_NE(water, nullptr);
  EXPECT_FLOAT_EQ(water->pos.y, 155.0f);
  EXPECT_EQ(Spawn(Element(e).U8(0xCB, 3)), nullptr);
  Areas({efftest::Area{4, EFF_AREA_SHELTERED, -100, -100, 100, 100}});
  EffParticle* sheltered = Spawn(Element(e).U8(0xCB, 1));
  EXPECT_TRUE(sheltered == nullptr || !(sheltered->state & PTS_LIVE));  // made, then ended at once
}

TEST_F(BillboardClasses, AFloaterTakesTheWaterHeightPlusItsOffset) {
  Water(EFF_TYPE_WATER, 150);
  EffParticle* p = Spawn(Billboard(1).Kind(EFF_PT_FLOATER).V3(EL_POS, 10, 12, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->pos.y, 162.0f);
}

TEST_F(BillboardClasses, ASurfacingParticlePopsOnItsFirstFrameWhenItStartsNearTheSurface) {
  Water(EFF_TYPE_WATER, 100);
  const Element pop = Billboard(1).Kind(EFF_PT_SURFACING).F32(0xD8, 20).F32(0xE0, 60).U8(EL_CLASS, 1).U8(EL_CLASS + 1, 9);
  efftest::Block k;
  k.definitions.push_back(efftest::Definition{9, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
  ASSERT_EQ(Register(k, 3), 1);
  EffParticle* near = Spawn(Element(pop).U8(EL_CLASS, 3).U8(EL_CLASS + 2, 1).V3(EL_POS, 0, 90, 0));
  EffParticle* deep = Spawn(Element(pop).V3(EL_POS, 0, 60, 0));
  ASSERT_NE(near, nullptr);
  ASSERT_NE(deep, nullptr);
  const uint32_t instances = InstancesInUse();
  EffParticleUpdateAll();
  EXPECT_FALSE(near->state & PTS_LIVE);
  EXPECT_EQ(InstancesInUse(), instances + 1);  // its pop effect
  EXPECT_TRUE(deep->state & PTS_LIVE);
  EXPECT_NEAR(deep->color[3], (40.0f - 20.0f) / 60.0f * 255.0f, 1e-3f);  // fading in its last stretch
  EXPECT_EQ(Spawn(Element(pop).U8(EL_CLASS + 2, 2)), nullptr);
}

TEST_F(BillboardClasses, AnAreaExcludedParticleEndsInAnAreaOfItsGroup) {
  Areas({efftest::Area{6, 0, -100, -100, 100, 100}});
  EffParticle* inside = Spawn(Billboard(1).Kind(EFF_PT_AREA_EXCLUDED).U8(EL_CLASS, 6));
  EffParticle* other = Spawn(Billboard(1).Kind(EFF_PT_AREA_EXCLUDED).U8(EL_CLASS, 7));
  EffParticle* outside = Spawn(Billboard(1).Kind(EFF_PT_AREA_EXCLUDED).U8(EL_CLASS, 6).V3(EL_POS, 500, 0, 0));
  ASSERT_TRUE(inside && other && outside);
  Frame();
  EXPECT_FALSE(inside->state & PTS_LIVE);
  EXPECT_TRUE(other->state & PTS_LIVE);
  EXPECT_TRUE(outside->state & PTS_LIVE);
}

TEST_F(BillboardClasses, AReachKeepsItsHeightFromAboveAndAReachOfMinusTenTakesItsWidth) {
  const Element e = Billboard(1).Kind(EFF_PT_REACH).Size(30, 50).V3(EL_POS, 0, 0, 500);
  auto* level = SpawnAs<EffPtReach>(e);
  auto* back = SpawnAs<EffPtReach>(Element(e).U8(EL_CLASS, static_cast<uint8_t>(-10)));
  ASSERT_TRUE(level && back);
  EXPECT_TRUE(level->flags & PTF_FRAME_ORIENTED);
  Frame();
  EXPECT_GT(level->height, 50.0f);
  EXPECT_FLOAT_EQ(back->height, 30.0f);  // below its base height: the width
  // Straight above it (and at the eye itself) it keeps its base height.
  const Vec4 eye{0, 2000, 500, 1}, target{0, 0, 500, 1};
  CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
  Frame();
  EXPECT_FLOAT_EQ(level->height, 50.0f);
  level->pos = eye;
  Frame();
  EXPECT_FLOAT_EQ(level->height, 50.0f);  // a zero view vector: no reach, no NaN
  EXPECT_EQ(Spawn(Element(e).F32(0xE4, 10).F32(0xD8, 5)), nullptr);  // its box centre outside its box
  EXPECT_EQ(Spawn(Element(e).F32(0xDC, 1)), nullptr);                // a box with a y
}

TEST_F(BillboardClasses, TheSurfaceTakesTwoToSixtyFourCellsAndTheGridEmitter) {
  const struct {
    int8_t byte;
    uint32_t cells;
  } rows[] = {{-10, 2}, {0, 4}, {100, 64}};
  for (const auto& r : rows) {
    auto* p = SpawnAs<EffPtSurface>(Billboard(1).Kind(EFF_PT_SURFACE).U8(EL_CLASS, static_cast<uint8_t>(r.byte)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cells, r.cells);
    EXPECT_TRUE(p->drawFlags & PDF_SURFACE);
    EXPECT_FALSE(p->drawFlags & PDF_BATCHED);
  }
}

}  // namespace

}  // namespace effect_particle_billboard_test
