// The item screen of a visit drawn through the game's layouts and message windows: the visit runs in a
// task on level 1 over the real layout seam (the screen and panel layouts and the main one, the
// message system with its font from the data folder), frame by frame as the frame loop runs them,
// and its frame is checked exactly on the recording backend and as a picture on the software
// rasteriser (within golden.h's tolerance). The host seam records, but drives the two screen layouts
// in its visit frame as the game's does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "menu/subscreen/ss_fixture.h"
#include "menu/subscreen/ss_item_screen_data.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/menu/font/font.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_item.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/view/camera_view.h"

namespace menu_subscreen_ss_drawn_test {

namespace {

using menu_test::Bytes;
using menu_test::VisitTest;
constexpr int kWidth = 160, kHeight = 120;
constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
// Layout A's and B's sizes in a pause visit.
constexpr int kScreenElements = 512, kPanelElements = 434;

// ---- The visit --------------------------------------------------------------------------------------

// The recording host, whose visit frame runs the two screen layouts as the game's host does.
class DrawingHost : public menu_test::FakeHost {
 public:
  void ScreenFrame() override {
    LayoutMgrUpdate(S);
    LayoutMgrUpdate(P);
    LayoutMgrDraw(S);
    LayoutMgrDraw(P);
  }
};

class DrawnItemScreen : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    Release();  // what an earlier suite of the binary left (its game's fonts among them)
    MenuLayoutBind(nullptr);
    MenuHostBind(&host_);
    g_OptionWork->language = 1;
    buffers_.commonData = menu_test::CommonData();
    buffers_.Fill(&g_SsContext);
    Put("SS/eng/ss_item.dat", menu_test::ItemData());
    Put("Font/common_p.fnt", menutest::LetterFontFile());
    ItemAdd(11, 1);
    ItemAdd(13, 1);
    ItemAdd(88, 4);
  }
  void TearDown() override {
    Release();
    VisitTest::TearDown();
  }
  // The visit, the layouts, the windows, the fonts and the texture ids given back while the device
  // stands.
  static void Release() {
    TaskKill(1);
    for (int m : {S, P}) LayoutMgrRelease(m);
    g_LayoutMain.Release();
    for (int b = 0; b < MES_BANKS; ++b) MesBankSet(b, nullptr, 0, 0);
    for (MesWindow& w : g_MesSystem.windows) w = MesWindow();
    for (int f = 0; f < FONT_RECORDS; ++f) {
      FontRelease(f);
      FontSlotBuffer(f, nullptr, 0);
    }
    g_IdTex.Reset();
  }

  // Once the device stands: the 2D view, the draw tables, the texture ids, the message system with
  // its font, the main layout and layouts A and B; then the item screen opened.
  void Open() {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    MainViewSetup();
    DrawRegisterInit();
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    MesInit();
    ASSERT_TRUE(g_FontRecords[FONT_COMMON].loaded);
    MesBankSet(MES_BANK_ITEMS, names_.data(), uint32_t(names_.size()), 0);
    g_LayoutMain.Init(64);
    LayoutMgrInit(S, kScreenElements);
    LayoutMgrInit(P, kPanelElements);
    ASSERT_EQ(g_SsScreenLayout.Capacity(), uint32_t(kScreenElements) + 1);
    ASSERT_EQ(g_SsPanelLayout.Capacity(), uint32_t(kPanelElements) + 1);
    StartVisit(SS_REQUEST_ITEMS | SS_REQUEST_PAUSE);
    for (int f = 0; f < 30 && !g_SsContext.itemWork; ++f) DrawnFrame();
    ASSERT_NE(g_SsContext.itemWork, nullptr);
    for (int f = 0; f < 3; ++f) DrawnFrame();
  }
  // One frame as the frame loop runs it: the task pass (the visit, its layouts' update and draw),
  // the main layout, the buffered windows and their glyphs, the frame draw, the immediate windows.
  static void DrawnFrame() {
    DrawRegisterReset();
    Sprite2DFrameReset();
    GameNodeListsClear();
    TaskRunFrame();
    DvdService();
    LayoutUpdate();
    LayoutDraw();
    MesWindowsDrawEarly();
    MesWindowsStep();
    FrameDrawRequests();
    MesWindowsDraw();
  }
  static void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
  // What the frame shows: the description typed in window 0, the icons of the lists' items.
  static void ExpectTheScreen() {
    const MesWindow* description = MesWindowGet(0);
    ASSERT_TRUE(description->liveFlags & MES_LIVE_OPEN);
    EXPECT_EQ(description->cursor - description->buffer, 7);  // "BOLT KEY" less its space
    EXPECT_TRUE(LayoutMgrShown(P, 21, 0x45));                 // list 0's cursor: item 11
    EXPECT_TRUE(LayoutMgrShown(P, 21, 0x44));                 // and item 13 after it
    EXPECT_FALSE(LayoutMgrShown(P, 21, 0x46));                // nothing before the first
    EXPECT_EQ(g_SsPanelLayout.Find(0x55, 21)->picture, SsItemIcon(88));
    EXPECT_TRUE(LayoutMgrShown(S, 22, 1));                    // the active list's highlight
    EXPECT_FALSE(LayoutMgrShown(S, 22, 2));
    EXPECT_TRUE(LayoutMgrIsLoaded(P, 79));                    // the sixteen count labels
  }

  DrawingHost host_;
  Bytes names_ = menu_test::ItemNames();
  ScreenConfigScope config_;
};

TEST_F(DrawnItemScreen, DrawsAsRecorded) {
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  Open();
  ExpectTheScreen();
  DrawnFrame();
  device.Backend().EnableVertexLog(true);
  device.Take();
  Draw();
  const std::vector<std::string> log = device.Take();
  // The background, two icons of list 0 and one of list 1, the highlight, the title and seven glyphs.
  EXPECT_EQ(LogLines(log, "drawuser"), 13);
  Release();
  golden::ExpectLog(log, golden::Path(__FILE__, "item_screen.log"));
}

TEST_F(DrawnItemScreen, DrawsOnScreen) {
  std::vector<uint32_t> pixels;
  {
    GlDwrDevice device(kWidth, kHeight);
    if (!device.Ready()) GTEST_SKIP() << "no offscreen GL context";
    Open();
    ExpectTheScreen();
    DrawnFrame();
    Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
    Release();
  }
  int light = 0;
  for (uint32_t p : pixels) light += (p & 0xC0C0C0) == 0xC0C0C0;
  EXPECT_GT(light, 30) << "the title's letters and the description's glyphs";
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "item_screen.argb"));
}

}  // namespace

}  // namespace menu_subscreen_ss_drawn_test
