// Strips and trails: the segment quad's picture corners, a streak through its last frames, a spark's
// three segments, the screen trail's ring and its restart, the trail buffers and their kills, and the
// strand's point count.
#include "prog/effect/particle/strip.h"

#include <gtest/gtest.h>

#include "dwr/render/sprite/dwr_polygon_node.h"
#include "effect/eff_frame.h"
#include "effect/particle/class_fixtures.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/runtime/draw/frame_draw.h"

namespace effect_particle_strip_test {

namespace {

using efftest::Billboard;
using efftest::Element;

class StripClasses : public efftest::ParticleClasses {
 protected:
  // Draws a particle's hook into table 11's list; the nodes it added.
  static const DwrNodeList* DrawOne(void (*hook)(void*), EffParticle* p) {
    const DwrNodeList* list = InTable(11);
    hook(p);
    return list;
  }
};

TEST_F(StripClasses, TheSegmentQuadLaysThePictureAlongOrAcrossWithItsMirrors) {
  // Segment 1 of 4 (s 0.25, f 0.25): corners 0 and 1 on the start edge, 2 and 3 on the end edge.
  const struct {
    bool alongU;
    uint32_t flags;
    float uv[4][2];
  } rows[] = {
      {true, 0, {{0.25f, 0}, {0.25f, 1}, {0.5f, 0}, {0.5f, 1}}},
      {true, PTF_MIRROR_X, {{0.5f, 1}, {0.5f, 0}, {0.25f, 1}, {0.25f, 0}}},
      {true, PTF_MIRROR_Y, {{0.75f, 1}, {0.75f, 0}, {1.0f, 1}, {1.0f, 0}}},
      {true, PTF_MIRROR_X | PTF_MIRROR_Y, {{1.0f, 0}, {1.0f, 1}, {0.75f, 0}, {0.75f, 1}}},
      {false, 0, {{0, 0.25f}, {1, 0.25f}, {0, 0.5f}, {1, 0.5f}}},
      {false, PTF_MIRROR_X, {{1, 0.25f}, {0, 0.25f}, {1, 0.5f}, {0, 0.5f}}},
      {false, PTF_MIRROR_Y, {{0, 1.0f}, {1, 1.0f}, {0, 0.75f}, {1, 0.75f}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.alongU);
    SCOPED_TRACE(r.flags);
    float uv[4][2];
    EffSegmentQuadUV(r.flags, 1, 4, r.alongU, uv);
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(uv[c][0], r.uv[c][0]) << c;
      EXPECT_FLOAT_EQ(uv[c][1], r.uv[c][1]) << c;
    }
  }
}

TEST_F(StripClasses, AStreakOfFifteenSegmentsDrawsItsLastSixteenFrames) {
  const Element e = Billboard(1).Kind(EFF_PT_STREAK).Size(10, 4).V3(EL_VEL, 20, 5, 0).F32(EL_DRAG, 1.0f).V3(EL_POS, -200, 0, 0);
  auto* young = SpawnAs<EffPtStreak>(e);
  ASSERT_NE(young, nullptr);
  EXPECT_EQ(young->segments, 15);
  EXPECT_EQ(DrawOne(EffPtStreakDraw, young)->TotalCount(), 0u);  // every age clamps to 0: no segment
  Frame(4);
  EXPECT_EQ(DrawOne(EffPtStreakDraw, young)->TotalCount(), 4u);  // the four flown, the rest degenerate
  Frame(20);
  EXPECT_EQ(DrawOne(EffPtStreakDraw, young)->TotalCount(), 15u);
  EXPECT_EQ(young->pos.x, -200.0f);  // the particle itself stays at its start
  EXPECT_EQ(SpawnAs<EffPtStreak>(Element(e).U8(EL_CLASS, 13))->segments, 2);
}

TEST_F(StripClasses, AStreakOfNegativeIntervalDrawsAheadOfItsAge) {
  auto* p = SpawnAs<EffPtStreak>(Billboard(1).Kind(EFF_PT_STREAK).Size(10, 4).V3(EL_VEL, 20, 5, 0).F32(EL_DRAG, 1.0f)
                                     .U8(EL_CLASS + 1, static_cast<uint8_t>(-3)));
  ASSERT_NE(p, nullptr);
  Frame(3);
  EXPECT_EQ(DrawOne(EffPtStreakDraw, p)->TotalCount(), 15u);  // ages 3, 5, 7 ...: none the same
}

TEST_F(StripClasses, ASparkOfModeSixDrawsThreeSegmentsTheThirdOnTheFirst) {
  auto* p = SpawnAs<EffPtSpark>(Billboard(1).Kind(EFF_PT_SPARK).U8(EL_CLASS, static_cast<uint8_t>(-2)).V3(EL_VEL, 30, 10, 0)
                                    .F32(EL_DRAG, 1.0f));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sparkMode, 6);
  Frame(5);
  const DwrNodeList* list = DrawOne(EffPtSparkDraw, p);
  ASSERT_EQ(list->TotalCount(), 1u);
  const auto* strip = dynamic_cast<const DwrPolygonNode*>(list->NodeAt(0, 0));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->VertexCount(), 18);  // three segments of two triangles
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(strip->VertexAt(12 + v).x, strip->VertexAt(v).x) << v;
    EXPECT_EQ(strip->VertexAt(12 + v).y, strip->VertexAt(v).y) << v;
  }
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_SPARK).U8(EL_CLASS + 1, 2)), nullptr);  // a collision byte above 1
}

TEST_F(StripClasses, AScreenTrailWithAVariantUsesThreeEntriesAndRestartsWhenItComesBackIntoView) {
  const Element e = Billboard(1).Kind(EFF_PT_SCREEN_TRAIL).U8(EL_CLASS, static_cast<uint8_t>(-2));  // 6 points
  auto* plain = SpawnAs<EffPtScreenTrail>(e);
  auto* variant = SpawnAs<EffPtScreenTrail>(Element(e).U8(EL_VARIANT, 1));
  ASSERT_TRUE(plain && variant);
  EXPECT_EQ(plain->points, 6);
  std::vector<int> rings;
  for (int i = 0; i < 8; ++i) {
    Frame();
    rings.push_back(variant->ring);
  }
  EXPECT_EQ(rings, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}));  // the first move only fills
  EXPECT_EQ(plain->ring, 1);  // 0, 1, 2, 3, 4, 5, 0, 1

  // Screen mode: off the screen it hides; back in view every entry is the point again.
  auto* screen = SpawnAs<EffPtScreenTrail>(Element(e).U8(EL_CLASS + 1, PT_TRAIL_SCREEN));
  ASSERT_NE(screen, nullptr);
  Frame();
  EXPECT_EQ(screen->hidden, 1);  // the first move
  Frame();
  EXPECT_EQ(screen->hidden, 0);
  screen->pos = Vec4{5000, 0, 0, 1};  // off the screen
  Frame(2);
  EXPECT_EQ(screen->hidden, 1);
  screen->pos = Vec4{40, 0, 0, 1};
  Frame();
  EXPECT_EQ(screen->hidden, 0);
  for (const Vec4& h : screen->history) EXPECT_EQ(h.x, screen->history[screen->ring].x);
}

TEST_F(StripClasses, TrailBuffersTakeWholeChunksOfThePool) {
  EffPtTrailBuffer* buffer = nullptr;
  const EffSpawnHeader header{0x0042, 7, 1, 0, nullptr};
  ASSERT_EQ(EffTrailBufferAlloc(PT_TRAIL_ITEM, 125, &buffer, header), 1);
  EXPECT_EQ(buffer->chunkCount, 16);  // 8 items a chunk
  EXPECT_EQ(EffParticleLiveCount(), 17u);
  EXPECT_NE(EffTrailBufferItem(buffer, 124), nullptr);
  EXPECT_EQ(EffTrailBufferItem(buffer, 128), nullptr);
  EXPECT_EQ(buffer->chunks[3]->group, 7);  // the header's, so kills by group reach them
  EXPECT_EQ(EffTrailBufferAlloc(PT_TRAIL_ITEM, 224, &buffer, header), 0);  // 29 chunks
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(EffParticleLiveCount(), 17u);  // nothing left behind
  EffKillParticles(0x0042, 0, nullptr, nullptr);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
}

TEST_F(StripClasses, AKilledStrandFreesBothBuffersAtOnceAndATrailItsOne) {
  auto* strand = SpawnAs<EffPtStrand>(Billboard(1).Kind(EFF_PT_STRAND).U8(EL_CLASS, 20).F32(0xD8, 10).F32(0xDC, 90));
  ASSERT_NE(strand, nullptr);
  EXPECT_EQ(strand->points, 22u);
  EXPECT_EQ(EffParticleLiveCount(), 1u + 2 * (1 + 3));  // two buffers of three chunks and a head
  Frame(3);
  EffParticleKill(strand);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
  auto* trail = SpawnAs<EffPtTrail>(Billboard(1).Kind(EFF_PT_TRAIL).U8(EL_CLASS, 123));
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->points, 125u);
  EffParticleKill(trail);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_TRAIL).U8(EL_CLASS, 124)), nullptr);
}

TEST_F(StripClasses, AStrandOfFewerThanTwoPointsIsRefused) {
  // The count is the byte + 2 in eight bits: 254 and 255 would give 0 and 1.
  for (const uint8_t byte : {uint8_t{254}, uint8_t{255}}) EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_STRAND).U8(EL_CLASS, byte)), nullptr);
  EXPECT_EQ(EffParticleLiveCount(), 0u);
  auto* shortest = SpawnAs<EffPtStrand>(Billboard(1).Kind(EFF_PT_STRAND).U8(EL_CLASS, 0).F32(0xD8, 10).F32(0xDC, 90));
  ASSERT_NE(shortest, nullptr);
  EXPECT_EQ(shortest->points, 2u);
  Frame(2);
  EXPECT_EQ(DrawOne(EffPtStrandDraw, shortest)->TotalCount(), 1u);
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_STRAND).U8(EL_CLASS, 253)), nullptr);  // 255 points need 32 chunks
}

}  // namespace

}  // namespace effect_particle_strip_test
