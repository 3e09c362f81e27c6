// Point-grid cloths: creation and the record table, pinned rows that never move, springs that only
// pull, and the strips they draw: into the pass list, exactly on the recording backend and as a
// picture on the software rasteriser.
#include "prog/world/cloth/cloth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "host/d3d/gl_context.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace world_cloth_cloth_test {

namespace {

constexpr int kWidth = 96, kHeight = 72;

ClothParams Params(uint8_t columns, uint8_t rows, int pinFour = 0) {
  return ClothParams{Vec4{0, 0, 0, 0}, Vec4{-60, 60, 0, 1}, columns, rows, 20.0f, 15.0f, 1.0f, nullptr, pinFour};
}

class Cloth : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    ClothResetAll();
  }
  void TearDown() override {
    for (ClothGrid& c : g_ClothGrids)
      if (ClothIsUsed(&c)) ClothGridRelease(&c);
  }
};

TEST_F(Cloth, TheTableHandsOutEightRecords) {
  for (int i = 0; i < int(CLOTH_RECORDS); ++i) {
    ClothGrid* c = nullptr;
    ASSERT_TRUE(ClothGridAcquire(&c));
    EXPECT_EQ(c, &g_ClothGrids[i]);
    ClothGridInit(c, Params(3, 3));
    EXPECT_EQ(c->flags, CLOTH_FLAGS_NEW);
    EXPECT_TRUE(ClothIsUsed(c));
  }
  ClothGrid* none = nullptr;
  EXPECT_FALSE(ClothGridAcquire(&none));
  ClothGridRelease(&g_ClothGrids[3]);
  ASSERT_TRUE(ClothGridAcquire(&none));
  EXPECT_EQ(none, &g_ClothGrids[3]);
  ClothResetAll();
  for (ClothGrid& c : g_ClothGrids) EXPECT_FALSE(ClothIsUsed(&c));
  // A grid without points takes no memory and stays free.
  ClothGridInit(&g_ClothGrids[0], Params(0, 4));
  EXPECT_FALSE(ClothIsUsed(&g_ClothGrids[0]));
}

TEST_F(Cloth, PinnedRowsNeverMove) {
  for (int pinFour : {0, 1}) {
    ClothGrid* c = nullptr;
    ASSERT_TRUE(ClothGridAcquire(&c));
    ClothGridInit(c, Params(7, 6, pinFour));
    const int fixed = ClothFixedRows(c);
    EXPECT_EQ(fixed, pinFour ? 4 : 1);
    std::vector<Vec4> top(c->positions, c->positions + fixed * c->columns);
    if (pinFour) {
      EXPECT_NEAR(top[1].z, -2.0f * std::sin(kMathPi / 3.0f), 1e-5f);  // the pleat
    }
    for (int frame = 0; frame < 200; ++frame) {
      for (int col = 0; col < c->columns; ++col) ClothGridDisplace(c, col, frame % c->rows, 30.0f);
      ClothGridRelax(c, 0.98f);
      ClothGridIntegrate(c);
    }
    for (size_t i = 0; i < top.size(); ++i) {
      EXPECT_EQ(c->positions[i].x, top[i].x) << i;
      EXPECT_EQ(c->positions[i].y, top[i].y) << i;
      EXPECT_EQ(c->positions[i].z, top[i].z) << i;
    }
    // The rows below moved.
    EXPECT_NE(c->positions[fixed * c->columns].z, 0.0f);
    ClothGridRelease(c);
  }
}

TEST_F(Cloth, CreatedHangingAtRestAndSpringsOnlyPull) {
  ClothGrid* c = nullptr;
  ASSERT_TRUE(ClothGridAcquire(&c));
  ClothGridInit(c, Params(4, 5));
  // Settled: every row a little below its rest place, stretched by gravity, not piled up.
  for (int r = 1; r < c->rows; ++r) EXPECT_LT(c->positions[r * 4].y, c->positions[(r - 1) * 4].y) << r;
  EXPECT_NEAR(c->radius, 40.0f, 1e-5f);
  EXPECT_NEAR(c->centre.x, -20.0f, 1e-4f);
  // Squeezed: two points on top of each other feel no push apart.
  for (int i = 0; i < 20; ++i) c->velocities[i] = Vec4{0, 0, 0, 0};
  c->positions[5] = c->positions[4];
  c->positions[5].y += 1.0f;  // closer than the column spacing to its left neighbour
  const Vec4 leftBefore = c->velocities[4];
  ClothGridRelax(c, 1.0f);
  EXPECT_LE(c->velocities[4].x, leftBefore.x + 1e-6f);  // nothing pushes it to the left... or right
  ClothGridDisplace(c, 99, 0, 5.0f);  // outside the grid: ignored
  ClothGridDisplace(c, -1, 2, 5.0f);
}

// The frame's camera and views, then one frame of registrations and ordering tables.
class ClothScene {
 public:
  ClothScene() {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrFrameResetPacing();
    MainViewSetup();
    g_ViewNear = 10.0f;
    g_ViewFar = 100000.0f;
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const Vec4 eye{0, 30, -260, 1}, target{0, 30, 0, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();
  }
  void Register() {
    DrawRegisterReset();
    GameNodeListsClear();
    GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
    ClothRegisterDraw();
    for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  }
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
};

ClothGrid* Banner() {
  ClothGrid* c = nullptr;
  if (!ClothGridAcquire(&c)) return nullptr;
  ClothGridInit(c, Params(7, 5));
  c->colour[0] = 128, c->colour[1] = 80, c->colour[2] = 32;
  for (int col = 0; col < 7; ++col) ClothGridDisplace(c, col, 4, 40.0f);
  for (int i = 0; i < 6; ++i) ClothGridRelax(c, 0.98f), ClothGridIntegrate(c);
  return c;
}

TEST_F(Cloth, StripsGoIntoTheBucketsPassList) {
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  ClothScene scene;
  ClothGrid* c = Banner();
  ASSERT_NE(c, nullptr);
  scene.Register();
  const DwrNodeList& pass = *GameNodeListGet(CLOTH_BUCKET);
  ASSERT_EQ(pass.NodeCount(0), 4u);  // five rows, four strips
  const auto* strip = static_cast<const DwrPolygonNode*>(pass.NodeAt(0, 0));
  ASSERT_EQ(strip->VertexCount(), 14);
  EXPECT_TRUE(strip->IsStrip());
  EXPECT_EQ(strip->GetCull(), DWR_CULL_NONE);
  EXPECT_EQ(strip->GetZWrite(), 0);
  EXPECT_EQ(strip->LightsOverride(), 1);
  // Vertex 3 is column 1 of row 1, in PC units; v runs to 0.99 on the last row.
  const DwrLitVertex& v = strip->VertexAt(3);
  EXPECT_NEAR(v.x, (c->positions[8].x - 60.0f) * 0.01f, 1e-5f);
  EXPECT_NEAR(v.u, 1.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(v.v, 0.99f / 4.0f, 1e-6f);

  // The late-drawn rooms use bucket 11; a one-row cloth and an undrawn one add nothing.
  g_SystemWork->game.currentRoom = 0x104;
  ClothGrid* row = nullptr;
  ASSERT_TRUE(ClothGridAcquire(&row));
  ClothGridInit(row, Params(5, 1));
  scene.Register();
  EXPECT_EQ(GameNodeListGet(CLOTH_BUCKET)->NodeCount(0), 0u);
  EXPECT_EQ(GameNodeListGet(CLOTH_BUCKET_NEAR)->NodeCount(0), 4u);
  c->flags &= ~CLOTH_DRAWN;
  scene.Register();
  EXPECT_EQ(GameNodeListGet(CLOTH_BUCKET_NEAR)->NodeCount(0), 0u);
}

TEST_F(Cloth, ThePoolOfStripsRunsOutAndRefillsEveryFrame) {
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  ClothScene scene;
  for (int i = 0; i < 3; ++i) {
    ClothGrid* c = nullptr;
    ASSERT_TRUE(ClothGridAcquire(&c));
    ClothGridInit(c, Params(2, 255));  // 254 strips each
  }
  ClothGrid* c = nullptr;
  ASSERT_TRUE(ClothGridAcquire(&c));
  ClothGridInit(c, Params(2, 255));
  ClothGrid* d = nullptr;
  ASSERT_TRUE(ClothGridAcquire(&d));
  ClothGridInit(d, Params(2, 100));
  for (int frame = 0; frame < 2; ++frame) {
    scene.Register();
    EXPECT_EQ(GameNodeListGet(CLOTH_BUCKET)->NodeCount(0), uint32_t(CLOTH_DRAW_NODES)) << frame;
  }
}

TEST_F(Cloth, TheBannerReachesTheBackendAsRecorded) {
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  ClothScene scene;
  ASSERT_NE(Banner(), nullptr);
  device.Backend().EnableVertexLog(true);
  scene.Register();
  device.Take();
  scene.Draw();
  const std::vector<std::string> log = device.Take();
  EXPECT_EQ(LogLines(log, "drawuser"), 4) << "one strip a pair of rows";
  golden::ExpectLog(log, golden::Path(__FILE__, "banner.log"));
}

TEST(ClothOnScreen, Banner) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  WorkRecordsClear();
  ClothResetAll();
  ScreenConfigScope config;
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  std::vector<uint32_t> pixels;
  {
    ClothScene scene;
    ClothGrid* c = Banner();
    ASSERT_NE(c, nullptr);
    scene.Register();
    scene.Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
    ClothGridRelease(c);
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  int coloured = 0;
  for (uint32_t p : pixels) coloured += ((p >> 16) & 0xFF) > 0x60 && (p & 0xFF) < 0x60;
  EXPECT_GT(coloured, 200);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "banner.argb"));
}

}  // namespace

}  // namespace world_cloth_cloth_test
