// The title as the demo data set shows it: the game boots on the whole set and reaches the title's
// main menu; that frame is checked exactly on the recording backend of the null host and as a picture
// on the software rasteriser of the SDL host (within golden.h's tolerance): the drawn picture fills
// the screen behind the logo and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "host/d3d/gl_context.h"
#include "null_game.h"
#include "prog/menu/layout/layout.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/world/world_services.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

class DemoTitle : public NullGame {
 protected:
  static void Boot(bool gl) {
    savedConfig_ = DwrScreenConfig;
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    tree_ = new DwrTempTree;
    base_ = new DwrBaseScope(tree_->Root());
    for (const demo::File& f : demo::All()) tree_->File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    if (gl) testing_d3d::InstallOffscreenSdl();
    else host::Install(host::CreateNullPlatform());
    DwrDeviceParams device;
    device.width = kWidth;
    device.height = kHeight;
    PlatformPartsUp(NULL_PLATFORM_ALL, "game", device);
    gl_ = gl && host::Current().HasGL();
    MainViewSetup();
    SysPs2MemoryInit();
    GameBoot();
    FilterTexturesSetup();
    ScreenFilterSetup();
  }
  static void TearDownTestSuite() {
    NullGame::TearDownTestSuite();
    delete base_;
    delete tree_;
    DwrScreenConfig = savedConfig_;
  }

  // Runs to the title's main menu with its fades done, then `before`, one frame, `after`.
  static void AtTheMenu(const std::function<void()>& before, const std::function<void()>& after) {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT &&
             LayoutIsLoaded(TITLE_SET_MENU) && FadeSlotFlags(0) == 0;
    }));
    before();
    ASSERT_EQ(Frame(), 0);
    after();
  }

  static inline DwrTempTree* tree_ = nullptr;
  static inline DwrBaseScope* base_ = nullptr;
  static inline bool gl_ = false;
  static inline DwrScreenConfigValues savedConfig_;
};

class DemoTitleRecorded : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(DemoTitleRecorded, ThePictureTheLogoAndTheMenuDrawAsRecorded) {
  auto& recorder = testing_d3d::Recorder(DwrSharedDevice);
  std::vector<std::string> log;
  AtTheMenu(
      [&] {
        recorder.EnableLog(true);
        recorder.EnableVertexLog(true);
        recorder.ClearLog();
      },
      [&] {
        log = testing_d3d::Take(DwrSharedDevice);
        recorder.EnableLog(false);
        recorder.EnableVertexLog(false);
      });
  EXPECT_GE(LogLines(log, "drawuser "), 7);  // the picture, the labels, a highlight and the logo
  golden::ExpectLog(log, golden::Path(__FILE__, "title.log"));
}

class DemoTitleOnScreen : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
  }
};

TEST_F(DemoTitleOnScreen, ThePictureFillsTheScreenBehindTheMenu) {
  std::vector<uint32_t> picture;
  AtTheMenu([] {}, [&] { picture = golden::BackBuffer(kWidth, kHeight); });
  // The dusk sky: most pixels are neither black nor the menu's grey.
  int sky = 0;
  for (uint32_t p : picture) sky += ((p >> 16) & 0xFF) > 24 && (p & 0xFF) > 40;
  EXPECT_GT(sky, kWidth * kHeight / 4);
  golden::ExpectPicture(picture, kWidth, kHeight, golden::Path(__FILE__, "title.argb"));
}

}  // namespace
