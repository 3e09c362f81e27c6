// The title and r100 as the demo data set shows them: the game boots on the whole set, reaches the
// title's main menu, starts a new game and goes on into r100; the frames at the menu and in r100 are
// checked exactly on the recording backend of the null host and as pictures on the software
// rasteriser of the SDL host (within golden.h's tolerance): the drawn picture fills the screen behind
// the logo and the menu, r100's tiled floor, walls, pillars and crates fill the room's view under the
// HUD's labelled box, and the game over's words, backdrop and menu lie over the frozen room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "demo_data/demo_game.h"
#include "demo_files.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "game_loop.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "null_platform.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/game/states/gameover.h"
#include "prog/runtime/card/card.h"
#include "prog/world/hud/hud.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/weapon/base/weapon_base.h"

namespace demo_data_demo_title_test {

namespace {

// The game loop of the frame tests (the program's vertex shaders) on the whole demo set.
class DemoTitle : public GameLoop {
 protected:
  static void Boot(bool gl) {
    host::MovieUseFfmpeg();  // r100 plays a movie on its first entry, as the program does
    GameLoop::Boot(gl, [](DwrTempTree& tree) {
      for (const demo::File& f : demo::All()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    });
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

  // A new game from the title's Start into r100: its first-entry scene plays its movie (timed by the
  // clock, as on screen) and the communicator's call rings and closes; then the player is put where
  // r120's ending sends it (this room change comes by no door, so the camera starts again there), with
  // the fades done and the camera settled.
  static void IntoR100() {
    EnterFirstRoom();
    EnterRoom(0x100);
    ASSERT_NO_FATAL_FAILURE(DemoR100MovieThenCall());
    ASSERT_TRUE(RunUntil([] { return g_SsContext.request == 0 && !g_SsContext.running; }, 600));
    ASSERT_NE(g_PlayerUnit, nullptr);
    g_PlayerUnit->position = Vec4{-109450, -515, 820, 1};
    CamInitRoom();
    ASSERT_TRUE(RunUntil([] { return FadeSlotFlags(0) == 0 && FadeSlotFlags(2) == 0; }, 300));
    for (int i = 0; i < 60; ++i) Frame();
  }

  // r100 as above and the save point's card screen (its save mode): `atTheList` with the slot list
  // up, then the first slot, yes, and the notice closed.
  static void SaveInR100(const std::function<void()>& atTheList) {
    ASSERT_NO_FATAL_FAILURE(IntoR100());
    const auto phase = [] { return CardScreenCurrent() ? int{CardScreenCurrent()->phase} : -1; };
    const auto step = [] { return CardScreenCurrent() ? int{CardScreenCurrent()->step} : -1; };
    CardScreenStartOpt(CARD_MODE_SAVE, 0);
    ASSERT_TRUE(RunUntil([&] { return phase() == CARD_PHASE_SELECT && LayoutIsLoaded(CARD_LAYOUT_SET_LIST); }, 300));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
    atTheList();
    PadPress(DWR_PAD_BUTTON_SQUARE, 30);
    PadPress(DWR_PAD_BUTTON_SQUARE, 5);
    ASSERT_TRUE(RunUntil([&] { return phase() == CARD_PHASE_SYSTEM && step() == 5; }, 300));
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);  // the notice written out
    PadPress(DWR_PAD_BUTTON_SQUARE, 5);
    ASSERT_TRUE(RunUntil([] { return !CardScreenRunning(); }, 300));
    ASSERT_TRUE(CardSlotList()[0].state & SLOT_EXISTS);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  }

  // r100 as above, then the player's life gone: the game over's words and backdrop over the frozen
  // room and its menu, Continue lit.
  static void IntoGameOver() {
    ASSERT_NO_FATAL_FAILURE(IntoR100());
    g_SystemWork->game.playerHp = 0;
    ASSERT_TRUE(RunUntil([] { return GameOverStep() == 4; }, 600));
    for (int i = 0; i < 30; ++i) Frame();
  }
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

// r100 in suites of their own (each boots afresh, so the log's handles do not hang on the title's
// tests): its scenery (the tiled floor, the walls, pillars and crates) and placements are drawn models.
class DemoRoomRecorded : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(DemoRoomRecorded, R100DrawsItsSceneryAsRecorded) {
  IntoR100();
  // The HUD's box has its labels: the word by the dial, the held handgun's name and its ten rounds
  // (no hundreds digit), no empty mark and no band mark while the player is healthy.
  EXPECT_TRUE(LayoutElementShown(33, 101));
  EXPECT_TRUE(LayoutElementShown(50, 49));
  EXPECT_TRUE(LayoutElementShown(33, 10));
  EXPECT_TRUE(LayoutElementShown(33, 11));
  EXPECT_EQ(LayoutFind(10, 33)->picture, 1);
  EXPECT_EQ(LayoutFind(11, 33)->picture, 0);
  EXPECT_FALSE(LayoutElementShown(33, 23));
  EXPECT_FALSE(LayoutElementShown(33, 63));
  EXPECT_FALSE(LayoutElementShown(33, 19));
  EXPECT_FALSE(LayoutElementShown(33, 20));
  const std::vector<std::string> log = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, false);
  EXPECT_GE(LogLines(log, "drawindexed "), 40);  // 35 floor pieces, walls, pillars, crates, placements
  golden::ExpectLog(log, golden::Path(__FILE__, "r100.log"));

  // W held for a second: the player walks on the weapon's walk motion, by its root's travel.
  const Vec4 from = g_PlayerUnit->position;
  host::NullSetKey(kScanW, true);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  host::NullSetKey(kScanW, false);
  const float dx = g_PlayerUnit->position.x - from.x, dz = g_PlayerUnit->position.z - from.z;
  EXPECT_GT(std::sqrt(dx * dx + dz * dz), 150.0f);
  const std::vector<std::string> walked = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, false);
  golden::ExpectLog(walked, golden::Path(__FILE__, "r100_walked.log"));
}

// The save point's screen, in a suite of its own for the log's handles.
class DemoSaveRecorded : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

// The HUD names the held weapon (element 49 of its weapon icon's set) before the save and after it:
// the card screen's layouts take sets of their own, and unloading them at its end leaves the HUD's.
TEST_F(DemoSaveRecorded, AfterASaveTheHudStillNamesTheHeldWeapon) {
  bool named = false;
  ASSERT_NO_FATAL_FAILURE(SaveInR100([&] { named = LayoutElementShown(HUD_SET_WEAPON, 49); }));
  EXPECT_TRUE(named);
  EXPECT_TRUE(LayoutIsLoaded(HUD_SET_WEAPON));
  EXPECT_TRUE(LayoutElementShown(HUD_SET_WEAPON, 49)) << "the HUD lost the weapon's name";
  EXPECT_FALSE(LayoutIsLoaded(CARD_LAYOUT_SET_LIST));
}

// The game over, in a suite of its own for the log's handles.
class DemoGameOverRecorded : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(DemoGameOverRecorded, TheWordsTheBackdropAndTheMenuDrawAsRecorded) {
  ASSERT_NO_FATAL_FAILURE(IntoGameOver());
  const std::vector<std::string> log = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  EXPECT_GE(LogLines(log, "drawuser "), 5);  // the backdrop, the words, two labels and a light
  golden::ExpectLog(log, golden::Path(__FILE__, "game_over.log"));
}

// The fight's frames, in a suite of its own for the log's handles.
class DemoFightRecorded : public DemoTitle {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

// Right Shift held: the handgun, hung on his hand (joint 10), is raised to his shoulder's height with
// its barrel (-x) where he faces, and its model is drawn: hidden for a frame, two draws fewer (its
// barrel and its grip, one a material) are on the recorded log.
TEST_F(DemoFightRecorded, TheHandgunIsDrawnInHisHandWhileHeAimsIt) {
  IntoR100();
  PlayerBase* p = PlPlayer();
  host::NullSetKey(kScanRightShift, true);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(p->routine[1], PL_NORMAL_WEAPON_READY);
  WeaponBase* gun = WepBase(p->weaponHolder.mainWeapon);
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->drawModel, nullptr) << "the handgun has no drawing model";
  EXPECT_EQ(gun->parts->parent, ModelGetPart(p, 10));
  const Mtx44& hand = gun->parts->world;
  const float facing = -(hand.m[0] * std::sin(p->rotation.y) + hand.m[2] * std::cos(p->rotation.y));
  EXPECT_GT(facing, 0.9f) << "the barrel does not point where he faces";
  EXPECT_NEAR(hand.m[13] - p->position.y, 1450.0f, 100.0f) << "not at his shoulder";

  const std::vector<std::string> shown = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, false);
  WepSetShowFlag(gun, 2, 0);
  const std::vector<std::string> hidden = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, false);
  WepSetShowFlag(gun, 2, 1);
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(LogLines(shown, "drawindexed "), LogLines(hidden, "drawindexed ") + 2);
}

class DemoRoomOnScreen : public DemoTitleOnScreen {};

TEST_F(DemoRoomOnScreen, R100DrawsItsScenery) {
  IntoR100();
  ASSERT_EQ(Frame(), 0);
  const std::vector<uint32_t> picture = golden::BackBuffer(kWidth, kHeight);
  // The floor and walls fill the view: beside the letterbox's bands and the HUD few pixels are black.
  int dark = 0;
  for (uint32_t p : picture) dark += (p & 0xF0F0F0) == 0;
  EXPECT_LT(dark, kWidth * kHeight / 2);
  golden::ExpectPicture(picture, kWidth, kHeight, golden::Path(__FILE__, "r100.argb"));
}

// The save point's slot list over r100: its opaque backdrop and panel lie over the HUD, whose grey
// box (drawn in r100 at the upper left) covered the first slot's row; not a pixel of the box's grey
// is left there.
TEST_F(DemoRoomOnScreen, TheSaveScreenLiesOverTheHud) {
  std::vector<uint32_t> room, list;
  ASSERT_NO_FATAL_FAILURE(SaveInR100([&] { list = golden::BackBuffer(kWidth, kHeight); }));
  room = golden::BackBuffer(kWidth, kHeight);
  // The HUD box's grey (48, 48, 48, within a few steps), counted in the upper left quarter.
  const auto boxGrey = [](const std::vector<uint32_t>& picture) {
    int n = 0;
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) {
        const uint32_t p = picture[size_t(y) * kWidth + size_t(x)];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        n += std::abs(r - 48) <= 4 && std::abs(g - 48) <= 4 && std::abs(b - 48) <= 4;
      }
    return n;
  };
  EXPECT_GT(boxGrey(room), 200) << "no HUD box in the room's picture";
  EXPECT_EQ(boxGrey(list), 0) << "the HUD's box shows over the slot list";
  golden::ExpectPicture(list, kWidth, kHeight, golden::Path(__FILE__, "r100_save.argb"));
}

TEST_F(DemoRoomOnScreen, TheGameOverDrawsItsWordsAndMenuOverTheRoom) {
  ASSERT_NO_FATAL_FAILURE(IntoGameOver());
  ASSERT_EQ(Frame(), 0);
  const std::vector<uint32_t> picture = golden::BackBuffer(kWidth, kHeight);
  golden::ExpectPicture(picture, kWidth, kHeight, golden::Path(__FILE__, "game_over.argb"));
}

}  // namespace

}  // namespace demo_data_demo_title_test
