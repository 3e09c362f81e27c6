// The demo's screens and texts: the message fonts' ink as the game converts it, and the messages as
// they show over a room, light on the floor with the question's cursor beside its first answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "demo_files.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/golden.h"
#include "dwr/render/idtex/tex_convert.h"
#include "dwr/render/render_fixture.h"
#include "null_platform.h"
#include "prog/effect/fade/fade.h"
#include "prog/game/states/title.h"
#include "prog/menu/layout/layout.h"
#include "game_loop.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "menu/menu_fixtures.h"
#include "menu/screen_data.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/runtime/draw/ps2_dealtim2.h"

namespace {

std::vector<uint8_t> DemoFile(const std::string& path) {
  for (const demo::File& f : demo::All())
    if (f.path == path) return f.bytes;
  ADD_FAILURE() << path << " is not in the demo data";
  return {};
}

// The font's picture as the game converts it (the console's palette order undone).
bool FontPicture(std::vector<uint8_t> file, DwrImage* image) {
  if (file.size() < 8) return false;
  uint32_t at = 0;
  std::memcpy(&at, file.data(), 4);
  uint8_t* pack = file.data() + at;
  const uint32_t length = static_cast<uint32_t>(file.size() - at);
  if (PS2TEX::Assign(pack, length) != TEXPACK_ASSIGN_OK) return false;
  const TexPack checked{pack, length};
  return TexConvertToImage(TexPackPictureView(checked, TexturePackEntry(checked, 0)), image) != 0;
}

// Each font's strokes are opaque white (its palette's strongest entries, 8 to 15, stored where the
// console's row order reads them), and cell 1, the choice cursor, holds ink.
TEST(DemoTexts, TheFontsStrokesAreOpaqueWhiteAndCellOneHoldsTheCursor) {
  for (const auto& [path, cell] : {std::pair{"Font/common_p.fnt", 32}, {"Font/common_j.fnt", 28}, {"Font/system_j.fnt", 20}}) {
    SCOPED_TRACE(path);
    DwrImage image;
    ASSERT_TRUE(FontPicture(DemoFile(path), &image));
    uint32_t strongest = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) strongest = std::max(strongest, image.GetPixel(x, y));
    EXPECT_EQ(strongest, 0xFFFFFFFFu);
    int cursor = 0;
    for (int y = 0; y < cell; ++y)
      for (int x = cell; x < 2 * cell; ++x) cursor += image.GetPixel(x, y) >> 24 == 0xFF;
    EXPECT_GT(cursor, cell * cell / 16);
  }
}

// The game loop of the frame tests on the whole demo set, at the title's main menu.
class DemoScreens : public GameLoop {
 protected:
  static void Boot(bool gl) {
    host::MovieUseFfmpeg();
    GameLoop::Boot(gl, [](DwrTempTree& tree) {
      for (const demo::File& f : demo::All()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    });
  }
  static void AtTheMenu() {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT &&
             LayoutIsLoaded(TITLE_SET_MENU) && FadeSlotFlags(0) == 0;
    }));
    for (int i = 0; i < 12; ++i) Frame();  // the pad port is ready
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
  // The title menu's item `item` (0 Start, 1 Load, 2 Options) taken, and `frames` more.
  static void TitleItem(int item, int frames) {
    for (int i = 0; i < item; ++i) Press(kScanS);
    Press(kScanReturn);
    for (int i = 0; i < frames; ++i) Frame();
  }
};

class DemoScreensRecorded : public DemoScreens {
 protected:
  static void SetUpTestSuite() { Boot(false); }
  void TearDown() override { host::NullInputReset(); }
};

// The title's Options: the panel, the main menu's three items (Data greyed over the title, the cursor
// on Settings) and its help line; Escape leaves them for the title's menu.
TEST_F(DemoScreensRecorded, TheTitlesOptionsShowTheirMenuAndEscapeLeavesThem) {
  ASSERT_NO_FATAL_FAILURE(AtTheMenu());
  TitleItem(2, 30);
  ASSERT_EQ(TitleCurrentWork()->step, TITLE_MENU_OPTIONS);
  const std::vector<std::string> log = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  EXPECT_GE(LogLines(log, "drawuser "), 5);  // the panel, its title and the three items
  golden::ExpectLog(log, golden::Path(__FILE__, "options.log"));
  Press(kScanEscape);
  ASSERT_TRUE(RunUntil([] { return TitleCurrentWork()->step == TITLE_MENU_INPUT; }, 60));
  EXPECT_FALSE(LayoutIsLoaded(42));
}

// The card screens on a package whose slots are all absent: the title's Load says so in one line that
// names the file, and its list still answers the cancel.
class DemoScreensWithoutCardScreens : public DemoScreens {
 protected:
  static void SetUpTestSuite() {
    host::MovieUseFfmpeg();
    GameLoop::Boot(false, [](DwrTempTree& tree) {
      for (const demo::File& f : demo::All())
        if (f.path != "SS/cmn/save_j.dat") tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
      const menutest::Bytes empty = menutest::Package(std::vector<menutest::Bytes>(3));
      tree.File("SS/cmn/save_j.dat", std::string(empty.begin(), empty.end()));
    });
  }
  void TearDown() override { host::NullInputReset(); }
};

TEST_F(DemoScreensWithoutCardScreens, TheLoadNamesTheFileItLacksInOneLine) {
  ASSERT_NO_FATAL_FAILURE(AtTheMenu());
  testing::internal::CaptureStderr();
  TitleItem(1, 30);
  Press(kScanRightControl);
  for (int i = 0; i < 30; ++i) Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "card: ss/cmn/save_j.dat lacks its pictures panel slot-list (slots 0 to 2); the card screen shows without them\n");
  EXPECT_EQ(TitleCurrentWork()->step, TITLE_MENU_INPUT);
}

}  // namespace
