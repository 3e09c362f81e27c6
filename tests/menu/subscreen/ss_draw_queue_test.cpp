// The sub-screens' queued primitives: the arena's halves, the frame's 1,280 primitives, lines along the
// view, and the map grid's lines and a quad drawn exactly on the recording backend and as a picture on
// the software rasteriser.
#include "prog/menu/subscreen/ss_draw_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "host/d3d/gl_context.h"
#include "menu/menu_fakes.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"
#include "runtime/work_records_kept.h"

namespace menu_subscreen_ss_draw_queue_test {

namespace {

constexpr int kWidth = 96, kHeight = 72;
constexpr uint32_t kBucket = 4;

// A camera looking down on the x-z plane, the arena over its storage, and one frame of registrations.
class QueueScene {
 public:
  QueueScene() : storage(2 * SS_DRAW_HALF_SIZE) {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrFrameResetPacing();
    MainViewSetup();
    g_ViewNear = 10.0f;
    g_ViewFar = 100000.0f;
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const Vec4 eye{0, 4000, 10, 1}, target{0, 0, 0, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();
    SsDrawArenaInit(&arena, storage.data(), SS_DRAW_HALF_SIZE);
  }
  void Begin() {
    DrawRegisterReset();
    GameNodeListsClear();
    GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
    SsDrawBufFlip(&arena);
    SsDrawQueueFrame();
  }
  void Run() {
    for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  }
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
  // The map's grid lines and one quad under them.
  void Picture() {
    Begin();
    for (int k = -2; k <= 2; ++k) {
      const float at = 600.0f * static_cast<float>(k);
      SsDrawLine(&arena, Vec4{at, 0, -1500, 1}, Vec4{at, 0, 1500, 1}, 0xFF60E0A0u, 6, 1, 0, kBucket, 0);
      SsDrawLine(&arena, Vec4{-1500, 0, at, 1}, Vec4{1500, 0, at, 1}, 0xFF4080FFu, 6, 1, 0, kBucket, 0);
    }
    const Vec4 quad[4] = {{-900, -10, -600, 1}, {900, -10, -600, 1}, {-900, -10, 600, 1}, {900, -10, 600, 1}};
    SsDrawQuad(&arena, quad, 0xFF302060u, 0, 0, kBucket, 1);
    Run();
  }

  std::vector<uint8_t> storage;
  SsDrawArena arena;
};

TEST(SsDrawQueue, TheArenaHandsOutItsHalfAndDropsWhatDoesNotFit) {
  std::vector<uint8_t> storage(2 * 64);
  SsDrawArena a;
  SsDrawArenaInit(&a, storage.data(), 64);
  EXPECT_EQ(SsDrawBufAlloc(&a, 40), storage.data() + 64);  // the second half first
  EXPECT_EQ(SsDrawBufAlloc(&a, 40), nullptr);             // would pass its end
  EXPECT_EQ(SsDrawBufAlloc(&a, 24), storage.data() + 104);
  SsDrawBufFlip(&a);
  EXPECT_EQ(SsDrawBufAlloc(&a, 64), storage.data());
  EXPECT_EQ(SsDrawBufAlloc(&a, 1), nullptr);
  SsDrawArena none;
  EXPECT_EQ(SsDrawBufAlloc(&none, 1), nullptr);
  // A full half drops the command silently: nothing is registered.
  WorkRecordsKept kept;
  DrawRegisterReset();
  const uint32_t before = DrawRegisterCount();
  SsDrawLine(&a, Vec4{0, 0, 0, 1}, Vec4{1, 0, 0, 1}, 0xFFFFFFFFu, 0, 1, 0, kBucket, 0);
  EXPECT_EQ(DrawRegisterCount(), before);
}

TEST(SsDrawQueue, TheFramesPrimitivesRunOutAndALineAlongTheViewIsNotDrawn) {
  WorkRecordsKept kept;
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  QueueScene scene;
  for (int frame = 0; frame < 2; ++frame) {
    scene.Begin();
    // Two halves of 0x10000 bytes hold a little over 600 line commands each: queue in four frames'
    // worth by running the tables between batches.
    uint32_t queued = 0;
    for (int batch = 0; batch < 3; ++batch) {
      SsDrawBufFlip(&scene.arena);
      for (int k = 0; k < 500; ++k, ++queued)
        SsDrawLine(&scene.arena, Vec4{0, 0, float(k), 1}, Vec4{100, 0, float(k), 1}, 0xFFFFFFFFu, 0, 1, 0, kBucket, 0);
      scene.Run();
      DrawRegisterReset();
    }
    EXPECT_EQ(queued, 1500u);
    EXPECT_EQ(SsDrawPrimitivesUsed(), SS_DRAW_PRIMITIVES) << frame;  // the 1,281st and later are not drawn
    EXPECT_EQ(GameNodeListGet(kBucket)->NodeCount(0), uint32_t(SS_DRAW_PRIMITIVES)) << frame;
  }
  scene.Begin();
  const Vec4 eye = g_SystemWork->camera.eye, target = g_SystemWork->camera.target;
  SsDrawLine(&scene.arena, target, eye, 0xFFFFFFFFu, 0, 1, 0, kBucket, 0);  // along the view
  const Vec4 quad[4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 10, 1}, {10, 0, 10, 1}};
  SsDrawQuad(&scene.arena, quad, 0x80FF0000u, 0, 4, kBucket, 0);
  scene.Run();
  ASSERT_EQ(SsDrawPrimitivesUsed(), 1u);
  const auto* q = static_cast<const DwrPolygonNode*>(GameNodeListGet(kBucket)->NodeAt(0, 0));
  ASSERT_EQ(q->VertexCount(), 4);
  EXPECT_NEAR(q->VertexAt(3).x, 0.1f, 1e-6f);  // world units to drawing units
  EXPECT_NEAR(q->VertexAt(2).v, 1.0f, 1e-6f);
}

TEST(SsDrawQueue, TheGridReachesTheBackendAsRecorded) {
  WorkRecordsKept kept;
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  QueueScene scene;
  device.Backend().EnableVertexLog(true);
  scene.Picture();
  device.Take();
  scene.Draw();
  const std::vector<std::string> log = device.Take();
  EXPECT_EQ(LogLines(log, "drawuser"), 11) << "ten lines and a quad";
  golden::ExpectLog(log, golden::Path(__FILE__, "grid.log"));
}

TEST(SsDrawQueueOnScreen, Grid) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  WorkRecordsKept kept;
  ScreenConfigScope config;
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  std::vector<uint32_t> pixels;
  {
    QueueScene scene;
    scene.Picture();
    scene.Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  int green = 0;
  for (uint32_t p : pixels) green += ((p >> 8) & 0xFF) > 0x80;
  EXPECT_GT(green, 30);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "grid.argb"));
}

}  // namespace

}  // namespace menu_subscreen_ss_draw_queue_test
