// Tiled sprites, haze, beams and wave sheets: one repeat drawn as the billboard would be, the shaped
// grid's mirror pattern, the haze's pass alphas, a beam held at its longest, and a sheet's grid.
#include "prog/effect/particle/sheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "effect/particle/class_fixtures.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/cloth/cloth.h"

namespace effect_particle_sheet_test {

namespace {

using efftest::Billboard;
using efftest::Element;

class SheetClasses : public efftest::ParticleClasses {};

TEST_F(SheetClasses, ATiledSpriteOfOneRepeatIsDrawnAsTheBillboard) {
  const Element e = Billboard(1, 120.0f).V3(EL_POS, 30, 40, 50).V3(EL_ROT, 0, 0, 20).Flags(PTF_MIRROR_X);
  EffParticle* billboard = Spawn(e);
  EffParticle* tiled = Spawn(Element(e).Kind(EFF_PT_TILED_SPRITE));
  ASSERT_TRUE(billboard && tiled);
  const DwrNodeList* list = InTable(11);
  EffBillboardDraw(billboard);
  EffPtTiledSpriteDraw(tiled);
  ASSERT_EQ(list->NodeCount(0), 2u);
  const auto* a = dynamic_cast<const DwrPolygonNode*>(list->NodeAt(0, 0));
  const auto* b = dynamic_cast<const DwrPolygonNode*>(list->NodeAt(0, 1));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->VertexCount(), 4);
  ASSERT_EQ(b->VertexCount(), 4);
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(a->VertexAt(v).x, b->VertexAt(v).x, 1e-4f) << v;
    EXPECT_NEAR(a->VertexAt(v).y, b->VertexAt(v).y, 1e-4f) << v;
    EXPECT_NEAR(a->VertexAt(v).z, b->VertexAt(v).z, 1e-4f) << v;
    EXPECT_FLOAT_EQ(a->VertexAt(v).u, b->VertexAt(v).u) << v;
    EXPECT_FLOAT_EQ(a->VertexAt(v).v, b->VertexAt(v).v) << v;
  }
  EXPECT_EQ(Spawn(Element(e).Kind(EFF_PT_TILED_SPRITE).U8(EL_CLASS + 2, 2)), nullptr);  // a side mode above 1
}

TEST_F(SheetClasses, TheTiledSidesScrollThroughTheLastShareOfARepeat) {
  EffTile t[8];
  ASSERT_EQ(EffTileSpans(1.0f, 0.0f, t, 8), 1);
  ASSERT_EQ(EffTileSpans(2.5f, 0.0f, t, 8), 3);
  EXPECT_FLOAT_EQ(t[2].size, 0.2f);   // the half repeat that fits
  EXPECT_FLOAT_EQ(t[2].u1, 0.5f);
  ASSERT_EQ(EffTileSpans(2.0f, 0.25f, t, 8), 3);
  EXPECT_FLOAT_EQ(t[0].size, 0.125f);  // a quarter of a repeat of half the side
  EXPECT_FLOAT_EQ(t[0].u0, 0.75f);
  EXPECT_FLOAT_EQ(t[2].size, 0.375f);
}

TEST_F(SheetClasses, TheShapedTilesMirrorTheirGridsByCellAndRow) {
  // Two by two cells (repeats 2), the grid's first point of each: kind 4 flips in a checkerboard, kind
  // 3 flips y by cell and x by row.
  const struct {
    uint8_t kind;
    int x[4], y[4];
  } rows[] = {{4, {1, -1, -1, 1}, {1, -1, -1, 1}}, {3, {1, 1, -1, -1}, {1, -1, 1, -1}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.kind));
    EffParticle* p = Spawn(Billboard(1, 100.0f).Kind(EFF_PT_TILED_SPRITE).U8(EL_CLASS, 10).U8(EL_CLASS + 1, 10)
                               .U8(EL_DRAW_KIND, r.kind).F32(EL_ANGLE_A, 30).F32(EL_ANGLE_B, 30));
    ASSERT_NE(p, nullptr);
    p->age = 1;
    const DwrNodeList* list = InTable(11);
    EffPtTiledSpriteDraw(p);
    ASSERT_EQ(list->NodeCount(0), 4u);
    for (int c = 0; c < 4; ++c) {
      const auto* g = dynamic_cast<const DwrGridSprite*>(list->NodeAt(0, static_cast<size_t>(c)));
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->GridPoint(0, 0)[0] > 0 ? 1 : -1, r.x[c]) << c;
      EXPECT_EQ(g->GridPoint(0, 0)[1] > 0 ? 1 : -1, r.y[c]) << c;
    }
    EffParticleKill(p);
  }
}

TEST_F(SheetClasses, TheHazesPassesFadeByTheirNumber) {
  EXPECT_EQ(EffHazePassAlpha(255.0f, 0), 63);  // 255 / 2 = 127, halved
  EXPECT_EQ(EffHazePassAlpha(255.0f, 7), 14);  // 255 / 9 = 28, halved
  EXPECT_EQ(EffHazePassAlpha(10.0f, 0), 31);   // (10 - 4) x 21.25 = 127.5: 63, halved
  for (int i = 0; i < PT_HAZE_PASSES; ++i) EXPECT_EQ(EffHazePassAlpha(4.0f, i), 0);
}

TEST_F(SheetClasses, ABeamFartherThanItsLongestEndsAtTheParticleAtItsLongest) {
  auto* p = SpawnAs<EffPtBeam>(Billboard(1).Kind(EFF_PT_BEAM).V3(EL_POS, 10000, 0, 0).V3(0xD8, 0, 0, 0).F32(0xE4, 1000));
  ASSERT_NE(p, nullptr);
  const DwrNodeList* list = InTable(11);
  EffPtBeamDraw(p);
  ASSERT_EQ(list->NodeCount(0), 4u);  // the tube's four sides
  float lo = 1e9f, hi = -1e9f;
  for (size_t n = 0; n < 4; ++n) {
    const auto* side = dynamic_cast<const DwrPolygonNode*>(list->NodeAt(0, n));
    ASSERT_NE(side, nullptr);
    for (int v = 0; v < side->VertexCount(); ++v) lo = std::min(lo, side->VertexAt(v).x), hi = std::max(hi, side->VertexAt(v).x);
  }
  EXPECT_NEAR(lo, 90.0f, 1e-3f);  // 9,000 in render units
  EXPECT_NEAR(hi, 100.0f, 1e-3f);
  EXPECT_EQ(SpawnAs<EffPtBeam>(Billboard(1).Kind(EFF_PT_BEAM))->maxLength, kBeamLengthDefault);
}

TEST_F(SheetClasses, AThousandSquareSheetHasAHundredColumnsAndFiftyRows) {
  ClothResetAll();
  auto* p = SpawnAs<EffPtWaveSheet>(Billboard(1).Kind(EFF_PT_WAVE_SHEET).Size(1000, 1000));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->sheet, nullptr);
  EXPECT_EQ(p->sheet->columns, 100);  // 180 limited
  EXPECT_EQ(p->sheet->rows, 50);      // 120 limited
  ClothGrid* grid = p->sheet;
  Frame(3);
  EXPECT_TRUE(ClothIsUsed(grid));
  EffParticleKill(p);
  EXPECT_FALSE(ClothIsUsed(grid));  // its release gives the grid back
  for (uint32_t i = 0; i < CLOTH_RECORDS; ++i) ASSERT_NE(Spawn(Billboard(1).Kind(EFF_PT_WAVE_SHEET).Size(100, 100)), nullptr);
  EXPECT_EQ(Spawn(Billboard(1).Kind(EFF_PT_WAVE_SHEET).Size(100, 100)), nullptr);  // every grid taken
  EffParticlesKillAll();
}

}  // namespace

}  // namespace effect_particle_sheet_test
