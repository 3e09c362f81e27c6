// Paths, drops, fields and previews: a looping path's waits, a path run backwards, a drop's cached
// floor and its splashes, the field's wrap round the camera, the preview's 50 dots in both modes, and
// the draw pass's particles kept from the slot recycler until their hooks have run.
#include "prog/effect/particle/path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/render/sprite/dwr_polygon_node.h"
#include "effect/eff_frame.h"
#include "effect/particle/class_fixtures.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/runtime/maths/random.h"

namespace effect_particle_path_test {

namespace {

using efftest::Billboard;
using efftest::Element;

constexpr int kCurveBank = 5, kCurveNumber = 4, kSplashBank = 3, kSplashNumber = 9;

class PathClasses : public efftest::ParticleClasses {
 protected:
  void SetUp() override {
    ParticleClasses::SetUp();
    efftest::Block k;
    k.curves.push_back(efftest::Curve{kCurveNumber, efftest::LineCurve(100.0f, 10.0f)});
    ASSERT_EQ(Register(k, kCurveBank), 1);
    efftest::Block splash;
    splash.definitions.push_back(efftest::Definition{kSplashNumber, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(2)}});
    ASSERT_EQ(Register(splash, kSplashBank), 1);
  }
  static Element Path(int32_t speed, uint8_t pathFlags) {
    return Billboard(1).Kind(EFF_PT_CURVE_PATH).U8(EL_CLASS, kCurveBank).U8(EL_CLASS + 1, kCurveNumber)
        .U8(EL_CLASS + 2, pathFlags).U32(0xCC, static_cast<uint32_t>(speed));
  }
  // Live particles of texture set 2 (the splashes').
  static int Splashes() {
    int n = 0;
    for (const EffParticle* p : Live()) n += p->texture == 2;
    return n;
  }
};

TEST_F(PathClasses, ALoopingPathWaitsAtEachRestartAndItsJitterMakesTheWaitsGrow) {
  for (const uint8_t jitter : {uint8_t{0}, uint8_t{5}}) {
    SCOPED_TRACE(int(jitter));
    MathRandSeed(3);
    auto* p = SpawnAs<EffPtCurvePath>(Path(1, PT_PATH_LOOP).U8(0xFC, 2).U8(0xFD, jitter));
    ASSERT_NE(p, nullptr);
    std::vector<int> waits;
    int still = 0;
    float last = p->curveTime;
    for (int f = 0; f < 200 && waits.size() < 6; ++f) {
      p->Move();
      if (p->curveTime == last) {
        ++still;
      } else if (still) {
        waits.push_back(still);
        still = 0;
      }
      last = p->curveTime;
    }
    ASSERT_EQ(waits.size(), 6u);
    for (size_t i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]);
    if (jitter)
      EXPECT_GT(waits.back(), 2);
    else
      for (int w : waits) EXPECT_EQ(w, 2);
    EffParticleKill(p);
  }
}

TEST_F(PathClasses, APathRunBackwardsStartsAtTheEndAndWrapsByTheEndTime) {
  auto* p = SpawnAs<EffPtCurvePath>(Path(-1, PT_PATH_LOOP));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->curveTime, 10.0f);
  p->Move();
  EXPECT_NEAR(p->pos.x, 90.0f, 1e-3f);
  for (int i = 0; i < 10; ++i) p->Move();
  EXPECT_NEAR(p->curveTime, 9.0f, 1e-4f);  // -1 plus the end time
  EXPECT_NEAR(p->pos.x, 90.0f, 1e-3f);
  EXPECT_EQ(Spawn(Path(1, 0).U8(EL_CLASS + 1, 77)), nullptr);  // no curve 77
}

TEST_F(PathClasses, ADropKeepsTestingItsCachedFloorWhereTheFloorHasEnded) {
  Room();
  const Element slide = Billboard(1).Kind(EFF_PT_DROP).Size(10, 10).V3(EL_POS, 900, 40, 0).V3(EL_VEL, 30, 0, 0)
                            .V3(EL_ACCEL, 0, -2, 0).F32(EL_DRAG, 1.0f).F32(0xD8, 10).F32(0xDC, 5);
  EffParticle* cached = Spawn(slide);
  EffParticle* every = Spawn(Element(slide).U8(0xFC, PT_DROP_FLOOR_EVERY));
  ASSERT_TRUE(cached && every);
  Frame(30);
  EXPECT_GT(cached->pos.x, 1500.0f);  // past the floor's edge at 1000
  EXPECT_GE(cached->pos.y, 5.0f);     // still landing on the floor it found at its start
  EXPECT_LT(cached->pos.y, 40.0f);
  EXPECT_LT(every->pos.y, -100.0f);   // looked again and found none
  EXPECT_EQ(Spawn(Element(slide).U8(0xFC, 3)), nullptr);
  EXPECT_EQ(Spawn(Element(slide).U8(0xFE, 4)), nullptr);
}

TEST_F(PathClasses, ADropThatSpawnsAndBouncesMakesOneSplashAtEachLandingUntilItRests) {
  Room();
  auto* p = SpawnAs<EffPtDrop>(Billboard(1).Kind(EFF_PT_DROP).Size(10, 10).V3(EL_POS, 0, 100, 0).V3(EL_VEL, 0, -20, 0)
                                   .V3(EL_ACCEL, 0, -2, 0).F32(EL_DRAG, 1.0f).F32(0xD8, 10).F32(0xDC, 5)
                                   .U8(EL_CLASS, kSplashBank).U8(EL_CLASS + 1, kSplashNumber).U8(0xFD, 2));
  ASSERT_NE(p, nullptr);
  int landings = 0;
  for (int f = 0; f < 200 && !(p->dropState & PT_DROP_RESTING); ++f) {
    const float before = p->vel.y;
    Frame();
    landings += before < 0.0f && (p->vel.y > 0.0f || (p->dropState & PT_DROP_RESTING));
  }
  ASSERT_TRUE(p->dropState & PT_DROP_RESTING);
  Frame(3);
  EXPECT_GT(landings, 1);
  EXPECT_EQ(Splashes(), landings);
}

TEST_F(PathClasses, TheFieldWrapsRoundTheCameraByWholeCells) {
  const float cell = 1000.0f;
  const Element e = Billboard(1).Kind(EFF_PT_AMBIENT_FIELD).F32(EL_POS_SPREAD + 8, cell);
  EXPECT_EQ(Spawn(Element(e).F32(EL_POS_SPREAD + 8, 0.0f)), nullptr);  // a cell of 0 is refused
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 d{-cam.back.x, -cam.back.y, -cam.back.z, 0};
  const Vec4 u = cam.up;
  const Vec4 s{d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x, 0};
  auto at = [&](float side, float depth) {
    return Vec4{cam.eye.x + s.x * side + d.x * depth, cam.eye.y + s.y * side + d.y * depth,
                cam.eye.z + s.z * side + d.z * depth, 1};
  };
  auto along = [&](const Vec4& p, const Vec4& axis) {
    return (p.x - cam.eye.x) * axis.x + (p.y - cam.eye.y) * axis.y + (p.z - cam.eye.z) * axis.z;
  };
  const struct {
    float side, depth, wantSide, wantDepth;
  } rows[] = {
      {0.4f, 0.5f, 0.4f, 0.5f},    // stays
      {0.7f, 0.5f, -0.5f, 0.5f},   // by 1.2 cells to the other side
      {0.0f, -1.0f, 0.0f, 1.0f},   // one cell behind: two cells forward
      {0.0f, -0.3f, 0.0f, 0.7f},   // into [0, cell)
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.side);
    SCOPED_TRACE(r.depth);
    EffParticle* p = Spawn(e);
    ASSERT_NE(p, nullptr);
    p->pos = at(r.side * cell, r.depth * cell);
    Frame();
    EXPECT_NEAR(along(p->pos, s) / cell, r.wantSide, 1e-3f);
    EXPECT_NEAR(along(p->pos, d) / cell, r.wantDepth, 1e-3f);
    EffParticleKill(p);
  }
}

TEST_F(PathClasses, ThePreviewLaysFiftyLastingDotsOrFiftyDotsAFrame) {
  const Element e = Billboard(1).Kind(EFF_PT_ARC_PREVIEW).V3(EL_VEL, 10, 20, 0).V3(EL_ACCEL, 0, -1, 0).F32(EL_DRAG, 1.0f)
                        .U8(EL_CLASS, 30);
  EffParticle* lasting = Spawn(e);
  ASSERT_NE(lasting, nullptr);
  std::vector<EffParticle*> dots;
  for (EffParticle* p : Live())
    if (p != lasting) dots.push_back(p);
  ASSERT_EQ(dots.size(), 50u);
  for (const EffParticle* d : dots) {
    EXPECT_EQ(d->type, EFF_PT_BILLBOARD);
    EXPECT_EQ(d->life, 30);
    EXPECT_TRUE(d->drawFlags & PDF_BATCHED);
  }
  EXPECT_NEAR(dots[1]->pos.x - dots[0]->pos.x, 10.0f, 1e-4f);  // along the flight, one frame apart
  Frame();
  EXPECT_FALSE(lasting->state & PTS_LIVE);
  EXPECT_EQ(Live().size(), 50u);
  EffParticlesKillAll();

  EffParticle* live = Spawn(Element(e).U8(EL_CLASS + 2, PT_PREVIEW_LIVE));
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(Live().size(), 1u);
  efftest::RegisterEffectFrame();
  EXPECT_EQ(EffNodeCountsGet().worldQuads, 50u);  // the dots, drawn in table 11 the frame they were made
  ASSERT_EQ(GameNodeListGet(PT_PREVIEW_TABLE)->NodeCount(0), 1u);  // one batch of fifty quads
  EXPECT_EQ(static_cast<const DwrPolygonNode*>(GameNodeListGet(PT_PREVIEW_TABLE)->NodeAt(0, 0))->VertexCount(), 200);
  Frame();
  EXPECT_EQ(Live().size(), 1u);  // dots of one frame
}

TEST_F(PathClasses, ParticlesFiledForDrawingKeepTheirSlotsUntilTheirHooksHaveRun) {
  // A full pool of expendable billboards, all filed in table 11, and a live preview in table 9 whose
  // hook wants 51 slots before table 11 runs: the filed billboards are not recycled under it.
  EffParticle* preview = Spawn(Billboard(1).Kind(EFF_PT_ARC_PREVIEW).V3(EL_VEL, 10, 0, 0).U8(EL_CLASS + 2, PT_PREVIEW_LIVE));
  ASSERT_NE(preview, nullptr);
  std::vector<EffParticle*> filed;
  while (EffParticleFreeCount() > 0) {
    EffParticle* p = Spawn(Billboard(1, 10.0f).Flags(PTF_RECYCLABLE).V3(EL_POS, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    filed.push_back(p);
  }
  efftest::RegisterEffectFrame();
  for (const EffParticle* p : filed) ASSERT_TRUE(p->state & PTS_LIVE);
  EXPECT_EQ(EffNodeCountsGet().worldQuads, filed.size());  // each drawn once, no preview dot among them

  // A particle killed after it was filed is not drawn.
  EffectCountersReset();
  DrawRegisterReset();
  GameNodeListsClear();
  EffParticlesKillAll();
  EffParticle* late = Spawn(Billboard(1));
  ASSERT_NE(late, nullptr);
  EffParticleDrawAll();
  EffParticleKill(late);
  for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  EXPECT_EQ(EffNodeCountsGet().worldQuads, 0u);
}

}  // namespace

}  // namespace effect_particle_path_test
