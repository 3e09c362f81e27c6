// The demo's screens and texts: the message fonts' ink as the game converts it, and the messages as
// they show over a room, light on the floor with the question's cursor beside its first answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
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
#include "console/libmc.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/input/dwr_pad_script.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/card/save_slot.h"
#include "prog/menu/mes/mes.h"

namespace demo_data_demo_screens_test {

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

// A word wider than its picture is refused, not cut: the loading word's picture of 64 pixels held
// "OADIN" of its 82. So is a picture whose side is not a power of two (padded, the word shrank into
// the upper left of its quad). The demo's pictures all hold their words (the set is built by every
// test here).
TEST(DemoTexts, AWordWiderThanItsPictureIsRefused) {
  EXPECT_THROW(menutest::TextPicture(64, 16, "LOADING", 2, 0x80C0C0C0u, 0), std::length_error);
  EXPECT_THROW(menutest::TextPicture(128, 8, "LOADING", 2, 0x80C0C0C0u, 0), std::length_error);
  EXPECT_THROW(menutest::TextPicture(96, 16, "CAUTION", 2, 0x80C0C0C0u, 0), std::length_error);
  EXPECT_THROW(menutest::TextPicture(128, 20, "LOADING", 2, 0x80C0C0C0u, 0), std::length_error);
  EXPECT_NO_THROW(menutest::TextPicture(128, 32, "LOADING", 2, 0x80C0C0C0u, 0));
  EXPECT_NO_THROW(demo::All());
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

class DemoScreensOnScreen : public DemoScreens {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
  }
};

// The title's Options on screen: the panel, the menu and, under it, the chosen item's help line in
// light text on the dark panel (the rows 60 to 70 of the picture hold the help line alone).
TEST_F(DemoScreensOnScreen, TheTitlesOptionsShowTheirMenuAndTheHelpLine) {
  ASSERT_NO_FATAL_FAILURE(AtTheMenu());
  PadPress(DWR_PAD_BUTTON_DOWN, 2);
  PadPress(DWR_PAD_BUTTON_DOWN, 2);
  PadPress(DWR_PAD_BUTTON_SQUARE, 30);
  ASSERT_EQ(TitleCurrentWork()->step, TITLE_MENU_OPTIONS);
  ASSERT_EQ(Frame(), 0);
  const std::vector<uint32_t> picture = golden::BackBuffer(kWidth, kHeight);
  int light = 0;
  for (int y = 60; y <= 70; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = picture[size_t(y) * kWidth + size_t(x)];
      light += ((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) > 100 && (p & 0xFF) > 100;
    }
  EXPECT_GT(light, 20) << "no help line under the menu";
  golden::ExpectPicture(picture, kWidth, kHeight, golden::Path(__FILE__, "options.argb"));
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

// One ordinary save in slot 1 (three saves, 12 minutes 34 seconds played, in r100, normal difficulty)
// beside a system file of cleared options: the card image the card screens list.
std::string OneSaveImage() {
  CrcTableInit();
  std::string image(MC_IMAGE_SIZE, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  uint8_t* system = bytes + MC_SYSTEM_FILE_OFFSET;
  DwrStoreLE32(system + SYSTEM_FILE_AT_CRC, CrcCompute(system, SYSTEM_FILE_DATA_SIZE));
  DwrStoreLE32(bytes, SYSTEM_FILE_SIZE);
  uint8_t* slot = bytes + MC_SLOT_FILE_OFFSET;
  DwrStoreLE32(slot + 4, SAVE_SLOT_VERSION);
  DwrStoreLE32(slot + 8, SAVE_KIND_ORDINARY);
  DwrStoreLE32(slot + SLOT_AT_PLAY_TIME, 12 * 60 + 34);
  DwrStoreLE16(slot + SLOT_AT_ROOM, 0x100);
  DwrStoreLE16(slot + SLOT_AT_SAVE_COUNT, 3);
  slot[SLOT_AT_DIFFICULTY_COPY] = slot[SLOT_AT_DIFFICULTY] = 5;
  DwrStoreLE32(slot, CrcCompute(slot + 4, SAVE_SLOT_HEADER_SIZE - 4));
  DwrStoreLE32(slot + SLOT_AT_BODY_CRC, CrcCompute(slot, SLOT_AT_BODY_CRC));
  DwrStoreLE32(bytes + 4, SAVE_SLOT_SIZE);
  return image;
}

// The title's Load on a card with one save: its list over the title, then the load question with its
// cursor. The buttons are pressed by a pad script, which both hosts read.
class DemoCardScreens : public DemoScreens {
 protected:
  static void Boot(bool gl) {
    host::MovieUseFfmpeg();
    GameLoop::Boot(gl, [](DwrTempTree& tree) {
      for (const demo::File& f : demo::All()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
      tree.File("SaveData.dat", OneSaveImage());
    });
  }
  static int Phase() { return CardScreenCurrent() ? int{CardScreenCurrent()->phase} : -1; }
  static int Step() { return CardScreenCurrent() ? int{CardScreenCurrent()->step} : -1; }
  // At the title's menu, Load taken: its list, the cursor on the saved slot, waits for a choice.
  static void AtTheList() {
    ASSERT_NO_FATAL_FAILURE(AtTheMenu());
    PadPress(DWR_PAD_BUTTON_DOWN, 2);
    PadPress(DWR_PAD_BUTTON_SQUARE, 30);
    ASSERT_EQ(TitleCurrentWork()->step, TITLE_MENU_LOAD);
    ASSERT_EQ(Phase(), CARD_PHASE_SELECT);
    ASSERT_TRUE(CardSlotList()[0].state & SLOT_EXISTS);
  }
  // The saved slot taken: the question whether to load it, its cursor on Yes.
  static void AtTheQuestion() {
    PadPress(DWR_PAD_BUTTON_SQUARE, 30);
    ASSERT_EQ(Phase(), CARD_PHASE_SELECT);
    ASSERT_EQ(Step(), 1);
    ASSERT_TRUE(MesRunFlags(0) & MES_RUN_RUNNING);
  }
  // No, then the list left: the title's menu with nothing loaded.
  static void LeaveByNo() {
    PadPress(DWR_PAD_BUTTON_RIGHT, 2);
    PadPress(DWR_PAD_BUTTON_SQUARE, 5);
    EXPECT_EQ(Phase(), CARD_PHASE_SELECT);
    EXPECT_EQ(Step(), 0);
    PadPress(DWR_PAD_BUTTON_CROSS, 1);
    ASSERT_TRUE(RunUntil([] { return TitleCurrentWork() && TitleCurrentWork()->step == TITLE_MENU_INPUT; }, 200));
    EXPECT_FALSE(g_SystemWork->saveKind & GAME_MODE_LOADED);
    EXPECT_FALSE(LayoutIsLoaded(CARD_LAYOUT_SET_LIST));
  }
};

class DemoCardScreensRecorded : public DemoCardScreens {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

// The list: its backdrop, panel, title and hint, ten rows of the slot's word, number and the empty
// mark or the saved slot's count, the cursor's bar on the saved slot; then the question over it.
TEST_F(DemoCardScreensRecorded, TheLoadListsTheSlotsAndAsksBeforeItLoads) {
  ASSERT_NO_FATAL_FAILURE(AtTheList());
  const std::vector<std::string> list = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  EXPECT_GE(LogLines(list, "drawuser "), 4 + 10 * 4 + 3 + 1);
  golden::ExpectLog(list, golden::Path(__FILE__, "load.log"));
  ASSERT_NO_FATAL_FAILURE(AtTheQuestion());
  const std::vector<std::string> question = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  EXPECT_GT(LogLines(question, "drawuser "), LogLines(list, "drawuser "));  // the question's glyphs
  golden::ExpectLog(question, golden::Path(__FILE__, "load_question.log"));
  ASSERT_NO_FATAL_FAILURE(LeaveByNo());
}

class DemoCardScreensOnScreen : public DemoCardScreens {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
  }
};

TEST_F(DemoCardScreensOnScreen, TheLoadListsTheSlotsAndAsksBeforeItLoads) {
  ASSERT_NO_FATAL_FAILURE(AtTheList());
  ASSERT_EQ(Frame(), 0);
  golden::ExpectPicture(golden::BackBuffer(kWidth, kHeight), kWidth, kHeight, golden::Path(__FILE__, "load.argb"));
  ASSERT_NO_FATAL_FAILURE(AtTheQuestion());
  ASSERT_EQ(Frame(), 0);
  golden::ExpectPicture(golden::BackBuffer(kWidth, kHeight), kWidth, kHeight, golden::Path(__FILE__, "load_question.argb"));
  ASSERT_NO_FATAL_FAILURE(LeaveByNo());
}

}  // namespace

}  // namespace demo_data_demo_screens_test
