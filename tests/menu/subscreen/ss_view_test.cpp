// The case screen's view: the case data's slots by shape group and texture alias, the projection onto
// the layout, the piece files, the turns, the counts beside the pieces, and the case's grids, frames
// and cursor drawn through the sub-screen draw queue, exactly on the recording backend and as a
// picture on the software rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "host/d3d/gl_context.h"
#include "menu/item_fixtures.h"
#include "menu/menu_fakes.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_draw_queue.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

namespace menu_subscreen_ss_view_test {

namespace {

using menu_test::BoundFakes;
using menu_test::ItemTest;
constexpr int kWidth = 96, kHeight = 72;
constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
constexpr float kPi = 3.14159265f;

class CaseViewTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    storage_.assign(2 * SS_DRAW_HALF_SIZE, 0);
    g_SsContext = SsContext{};
    SsDrawArenaInit(&g_SsContext.draw, storage_.data(), SS_DRAW_HALF_SIZE);
    SsCameraSetup(&g_SystemWork->camera);
    fakes_.layout.At(S, 1, 254).x = -120.0f;  // the case left of the centre
    fakes_.layout.At(S, 1, 254).y = 40.0f;
    fakes_.layout.At(S, 16, 0).x = 170.0f;    // the spare area's panel right of it
    const uint8_t cursor[4] = {255, 200, 0, 160};
    std::memcpy(fakes_.layout.At(S, 4, 32).colour, cursor, 4);  // the cursor piece's colour
  }
  void TearDown() override {
    if (g_SsContext.board) CaseBoardFree(g_SsContext.board);
    g_SsContext = SsContext{};
    ItemTest::TearDown();
  }
  // A board of the current inventory in the small case.
  CaseBoard* Build() {
    EXPECT_TRUE(CaseBoardCreate(&board_, 0));
    g_SsContext.board = &board_;
    return &board_;
  }

  BoundFakes fakes_;
  std::vector<uint8_t> storage_;
  alignas(16) CaseBoard board_;
};

TEST_F(CaseViewTest, SlotsFollowTheShapeGroupsAndTheTextureAliases) {
  const struct {
    uint16_t item;
    uint32_t group, texture;
  } cases[] = {{0, 0, 0}, {26, 0, 26}, {14, 1, 14}, {28, 6, 28}, {9, 8, 9}, {168, 18, 168},
               {109, 53, 53}, {23, 53, 23}, {64, 33, 33}, {151, 151, 149}, {35, 35, 35}};
  for (const auto& k : cases) {
    const CaseShapeSlots s = CaseShapeSlotsOf(k.item);
    EXPECT_EQ(s.model, 2 * k.group + 3) << k.item;
    EXPECT_EQ(s.texture, 2 * k.texture + 4) << k.item;
  }
}

TEST_F(CaseViewTest, PieceFilesTakeTheirAliases) {
  char file[48];
  CasePieceFileName(109, file, sizeof file);
  EXPECT_STREQ(file, "XFile\\Sub\\puzzle\\pec035.pmd");
  CasePieceFileName(52, file, sizeof file);
  EXPECT_STREQ(file, "XFile\\Sub\\puzzle\\pec034.pmd");
  g_SystemWork->game.costume = 4;  // the main character in costume 4: 52 looks like 83
  CasePieceFileName(52, file, sizeof file);
  EXPECT_STREQ(file, "XFile\\Sub\\puzzle\\pec053.pmd");
}

TEST_F(CaseViewTest, ALayoutPointTakenIntoTheWorldProjectsBack) {
  const float f = CaseLayoutFactor();
  ASSERT_GT(f, 0.0f);
  float at[2];
  ASSERT_TRUE(SsProjectToScreen(at, Vec4{100.0f * f, 50.0f * f, 0.0f, 1.0f}));
  EXPECT_NEAR(at[0], 100.0f, 1.0f);
  EXPECT_NEAR(at[1], 50.0f, 1.0f);
  EXPECT_FALSE(SsProjectToScreen(at, Vec4{0.0f, 0.0f, 6000.0f, 1.0f}));  // behind the eye
}

TEST_F(CaseViewTest, TheHeldPieceCountsOnDisplayZeroAndUnlimitedWeaponsShowDashes) {
  ASSERT_TRUE(CaseAutoPlace(4, 10, 0));   // a stack of ten at the first cell
  ASSERT_TRUE(CaseAutoPlace(8, 1, 0));    // one of a kind held singly: no count
  ASSERT_TRUE(CaseAutoPlace(109, 1, 0));  // always three dashes
  CaseBoard* b = Build();
  b->grid->cursorX = 0;
  b->grid->cursorY = 0;
  CaseBoardPickUp(b, b->grid);
  ASSERT_NE(b->held, nullptr);
  ASSERT_EQ(b->held->entry->id, 4);
  CaseViewFrame(&g_SsContext, false, true);
  // Display 0 (set 64) is the held piece's, whatever its place; the others count from 1.
  EXPECT_TRUE(fakes_.layout.At(P, 64, 0).shown);
  EXPECT_EQ(fakes_.layout.At(P, 64, 1).picture, 0);
  EXPECT_EQ(fakes_.layout.At(P, 64, 2).picture, 1);
  EXPECT_FALSE(fakes_.layout.At(P, 64, 3).shown);  // no leading zero
  int dashed = 0, shown = 0;
  for (int set = 65; set < 68; ++set) {
    dashed += fakes_.layout.At(P, set, 3).picture == 13;
    shown += fakes_.layout.At(P, set, 0).shown;
  }
  EXPECT_EQ(dashed, 1);
  EXPECT_EQ(shown, 1);  // the single recovery item shows none
}

TEST_F(CaseViewTest, EveryTurnGivesThePieceItsRotation) {
  const float turns[8][2] = {{0, 0},  {0, -kPi / 2},  {0, -kPi},      {0, -3 * kPi / 2},
                             {kPi, kPi}, {kPi, kPi / 2}, {kPi, 0}, {kPi, -kPi / 2}};
  ASSERT_TRUE(CaseAutoPlace(8, 1, 0));
  SsPoolsCreate(&g_SsContext);
  CaseBoard* b = Build();
  CaseVisualsBuild(&g_SsContext);
  CasePiece* p = CaseBoardPieceNth(b, 0);
  ASSERT_NE(p, nullptr);
  auto* m = static_cast<ModelObject*>(p->model);
  ASSERT_NE(m, nullptr);
  for (uint8_t t = 0; t < 8; ++t) {
    p->rotation = t;
    CasePiecePose(&g_SsContext, p);
    EXPECT_NEAR(m->rotation.x, turns[t][0], 1e-5f) << int{t};
    EXPECT_NEAR(m->rotation.z, turns[t][1], 1e-5f) << int{t};
  }
  CaseBoardFree(b);
  g_SsContext.board = nullptr;
  SsPoolsRelease(&g_SsContext);
}

// The case view's lines: the grids, the frames of three pieces and the cursor's outline.
class CaseScene {
 public:
  explicit CaseScene(CaseViewTest*) {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrFrameResetPacing();
    MainViewSetup();
    g_ViewNear = 10.0f;
    g_ViewFar = 100000.0f;
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const CamBlock sub = g_SystemWork->camera;
    CamBlockSet(&g_SystemWork->camera, &sub.eye, &sub.target, 0.0f, sub.fov);
    g_SystemWork->camera.up = sub.up;
    CamUpdate();
    SsCameraSetup(&g_SystemWork->camera);
  }
  void Picture() {
    DrawRegisterReset();
    GameNodeListsClear();
    GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
    SsDrawBufFlip(&g_SsContext.draw);
    SsDrawQueueFrame();
    g_SsContext.highlightMode = 1;
    CaseViewFrame(&g_SsContext, false, true);
    for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  }
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
};

void PlaceThree() {
  ASSERT_TRUE(CaseAutoPlace(35, 1, 0));
  ASSERT_TRUE(CaseAutoPlace(8, 1, 0));
  ASSERT_TRUE(CaseAutoPlace(4, 10, 0));
}

TEST_F(CaseViewTest, TheCaseReachesTheBackendAsRecorded) {
  WorkRecordsKept kept;
  ScreenConfigScope config;
  RecordedDwrDevice device(kWidth, kHeight);
  PlaceThree();
  Build();
  CaseScene scene(this);
  device.Backend().EnableVertexLog(true);
  scene.Picture();
  device.Take();
  scene.Draw();
  const std::vector<std::string> log = device.Take();
  // The grid lines of both grids (11 + 7 and 7 + 13), the three frames, the cursor's four lines
  // and its piece's cells.
  EXPECT_GE(LogLines(log, "drawuser"), 38 + 4);
  golden::ExpectLog(log, golden::Path(__FILE__, "case.log"));
}

TEST_F(CaseViewTest, TheCaseDraws) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  WorkRecordsKept kept;
  ScreenConfigScope config;
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  PlaceThree();
  Build();
  std::vector<uint32_t> pixels;
  {
    CaseScene scene(this);
    scene.Picture();
    scene.Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  int grey = 0, cursor = 0;
  for (uint32_t p : pixels) {
    grey += ((p >> 8) & 0xFF) > 0x50;
    cursor += ((p >> 16) & 0xFF) > 0x80 && (p & 0xFF) < 0x40;  // the cursor piece's cells
  }
  EXPECT_GT(grey, 30);
  EXPECT_GT(cursor, 20);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "case.argb"));
}

}  // namespace

}  // namespace menu_subscreen_ss_view_test
