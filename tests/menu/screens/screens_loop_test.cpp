// The real game loop draws its screens through layouts and fonts: the game boots on a data folder
// built here (the title package with its texture sets, logo and menus, the option package, the core
// package with the system messages and the HUD's set 33, "Font/common_p.fnt" and room 0x120), shows
// the title, asks the costume question of a new game in typed glyphs, and enters the room under its
// HUD. Each of the four frames is checked exactly on the recording backend of the null host and as a
// picture on the software rasteriser of the SDL host (within golden.h's tolerance). Then the room's
// chapter ends: its results screen shows the chapter's records over the held black, and the HUD comes
// back once the save question is answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "host/d3d/gl_context.h"
#include "menu/screen_data.h"
#include "null_game.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/camera/cam_data.h"
#include "prog/scenario/event/evt_task.h"
#include "scenario/scenario_fixtures.h"
#include "world/camera/cam_blocks.h"

namespace menu_screens_screens_loop_test {

namespace {

using namespace menutest;

constexpr int kWidth = 160, kHeight = 120;
enum : int { FRAME_TITLE = 0, FRAME_QUESTION = 1, FRAME_ROOM = 2, FRAME_RESULTS = 3, FRAMES = 4 };
const char* const kGolden[FRAMES] = {"title", "costume_question", "room_hud", "chapter_results"};
enum : int { SET_RESULTS = 40 };

// A room script's chapter end: chapter index 0 (chapter 1-1), no door.
void ChapterEndScript(uint32_t) {
  SceChapterEnd(0, -1);
  EvtTaskEnd();
}

// The picture a shown element of the results holds (-1 hidden).
int Shows(int element) {
  const LayoutElement* e = LayoutFind(element, SET_RESULTS);
  return LayoutElementShown(SET_RESULTS, element) ? e->picture : -1;
}

Bytes EmptyEffectPack() {
  Bytes b(48, 0);
  Put32(b, 0, 11);
  return b;
}

Bytes RoomFile() {
  Bytes cns(8, 0);
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 134, -320), camtest::P(0, 60, 0), camtest::P(0, 0, 0));
  const Bytes cam = camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed});
  return scenario_test::TagFile({{"CNS", cns}, {"CAM", cam}});
}

class ScreensLoop : public NullGameOnTree {
 protected:
  static void Boot(bool gl) {
    savedConfig_ = DwrScreenConfig;
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd"}) tree_->File(companion, scenario_test::Text(link));
    std::vector<Bytes> core(41);
    core[4] = core[19] = EmptyEffectPack();
    std::vector<std::vector<uint16_t>> messages = SystemMessageList();
    messages[143] = Question("Save the game?");  // the chapter end's save question
    core[9] = LanguageBank(messages);
    core[28] = HudTextures();
    core[30] = HudLayout();
    tree_->File("etc/core.dat", scenario_test::Text(Package(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(OptionPackage()));
    tree_->File("SS/eng/title.dat", scenario_test::Text(TitlePackage()));
    tree_->File("Font/common_p.fnt", scenario_test::Text(LetterFontFile()));
    tree_->File("st1/r120.dat", scenario_test::Text(RoomFile()));
    tree_->File("SS/eng/chap01.dat", scenario_test::Text(ResultsPackage()));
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
    NullGameOnTree::TearDownTestSuite();
    DwrScreenConfig = savedConfig_;
  }
  void TearDown() override {
    g_OptionWork->progressBits &= ~0x80000000u;
    NullGame::TearDown();
  }

  // Runs until the condition holds and the fades have ended, then `capture` around one more frame.
  static void FrameWhen(const std::function<bool()>& ready, const std::function<void()>& before,
                        const std::function<void()>& after) {
    ASSERT_TRUE(RunUntil([&] { return ready() && FadeSlotFlags(0) == 0; }));
    before();
    ASSERT_EQ(Frame(), 0);
    after();
  }

  // The title's main menu, its costume question and the room, each frame captured by `capture`.
  static void Play(const std::function<void()>& before, const std::function<void(int)>& after) {
    g_OptionWork->progressBits |= 0x80000000u;  // a new game asks for the costume
    g_SystemWork->seenUnlocks = 0;
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    FrameWhen(
        [] {
          const TitleWork* t = TitleCurrentWork();
          return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT &&
                 LayoutIsLoaded(TITLE_SET_MENU);
        },
        before, [&] { after(FRAME_TITLE); });
    EXPECT_TRUE(LayoutElementShown(TITLE_SET_MENU, 1));   // the cursor's highlight
    EXPECT_FALSE(LayoutElementShown(TITLE_SET_MENU, 2));
    // The Start item, taken as the menu takes a confirm on it (the SDL host's keys cannot be scripted).
    g_SystemWork->game.difficultyMode = 5;
    TitleWork* title = TitleCurrentWork();
    title->step = TITLE_MENU_START;
    title->subStep = 0;
    title->wait = 0;
    MesWindow* question = MesWindowGet(0);
    ASSERT_TRUE(RunUntil([&] { return (question->liveFlags & MES_LIVE_OPEN) && question->choiceEntered; }));
    before();
    ASSERT_EQ(Frame(), 0);
    after(FRAME_QUESTION);
    EXPECT_EQ(question->choiceCount, 2);
    EXPECT_GT(question->cursor - question->buffer, 12);
    question->choiceResult = 2;  // the second item, as the pad would choose it
    ASSERT_TRUE(RunUntil(InRoom));
    QuietFirstRoom();  // the first room's closing sequence would hide the HUD
    FrameWhen([] { return InRoom() && LayoutIsLoaded(33); }, before, [&] { after(FRAME_ROOM); });
    EXPECT_EQ(g_SystemWork->game.costumeChoice, 0);  // answer 2 of two
    EXPECT_TRUE(LayoutElementShown(33, 7));
    EXPECT_TRUE(LayoutElementShown(33, 8));

    // The chapter's records: 2 hits of 3 shots, 12 kills, 1,200 continues over 12,000 kills in all.
    SystemWorkGame& g = g_SystemWork->game;
    g.chapterShots = 3, g.chapterHits = 2, g.totalShots = 8, g.totalHits = 8;
    g.chapterKills = 12, g.totalKills = 12000, g.chapterContinues = 0, g.totalContinues = 1200;
    ASSERT_NE(EvtTaskStart(EVT_LEVEL_FIRST + 5, ChapterEndScript, 0, 0, 2, 0), nullptr);  // a room task
    FrameWhen([] { return LayoutIsLoaded(SET_RESULTS) && FadeSlotFlags(0) == 0; }, before,
              [&] { after(FRAME_RESULTS); });
    EXPECT_FALSE(LayoutIsLoaded(33));  // the HUD gives way
    const std::vector<int> shown = {Shows(0),  Shows(1),  Shows(2),  Shows(3),  Shows(5),  Shows(26), Shows(6),
                                    Shows(7),  Shows(8),  Shows(9),  Shows(10), Shows(11), Shows(12), Shows(27),
                                    Shows(14), Shows(15), Shows(16), Shows(28), Shows(17), Shows(18), Shows(19),
                                    Shows(20), Shows(21), Shows(22), Shows(23), Shows(24), Shows(25)};
    EXPECT_EQ(shown, (std::vector<int>{1, 11, 1, 1, 2, 0, -1, 6, 7, 10, 1, 0, 0, -1,
                                       -1, 1, 2, 9, 9, 9, 9, -1, -1, 0, 9, 9, 9}));
  }

  static bool gl_;
  static DwrScreenConfigValues savedConfig_;
};
bool ScreensLoop::gl_ = false;
DwrScreenConfigValues ScreensLoop::savedConfig_;

class ScreensLoopRecorded : public ScreensLoop {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(ScreensLoopRecorded, TheTitleTheQuestionAndTheHudDrawAsRecorded) {
  auto& recorder = testing_d3d::Recorder(DwrSharedDevice);
  std::vector<std::string> logs[FRAMES];
  Play(
      [&] {
        recorder.EnableLog(true);
        recorder.EnableVertexLog(true);
        recorder.ClearLog();
      },
      [&](int frame) {
        logs[frame] = testing_d3d::Take(DwrSharedDevice);
        recorder.EnableLog(false);
        recorder.EnableVertexLog(false);
      });
  // The title's background, three labels, a highlight and the logo; the question's glyphs; the HUD's
  // frame, dial segments and mark.
  EXPECT_GE(LogLines(logs[FRAME_TITLE], "drawuser "), 7);
  EXPECT_GE(LogLines(logs[FRAME_QUESTION], "drawuser "), 13);
  EXPECT_GE(LogLines(logs[FRAME_ROOM], "drawuser "), 4);
  for (int f = 0; f < FRAMES; ++f) golden::ExpectLog(logs[f], golden::Path(__FILE__, (std::string(kGolden[f]) + ".log").c_str()));

  // The save question after the results' 90 frames, answered "no" with the keys (the second choice,
  // then confirm): the results end, the HUD is back and the chapter's records are cleared.
  MesWindow* window = MesWindowGet(0);
  ASSERT_TRUE(RunUntil([&] { return (window->liveFlags & MES_LIVE_OPEN) && window->choiceEntered; }, 400));
  for (int scan : {kScanD, kScanReturn}) {
    for (int i = 0; i < 10; ++i) Frame();  // the choices' delay, and the pad port's repeat
    host::NullSetKey(scan, true);
    Frame();
    host::NullSetKey(scan, false);
    Frame();
  }
  EXPECT_EQ(MesAnswerGet(), 2);
  ASSERT_TRUE(RunUntil([] { return !LayoutIsLoaded(SET_RESULTS) && LayoutIsLoaded(33); }, 200));
  EXPECT_EQ(g_SystemWork->game.chapterShots, 0u);
  EXPECT_EQ(g_SystemWork->game.chapterKills, 0u);
}

class ScreensLoopOnScreen : public ScreensLoop {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
    ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  }
};

TEST_F(ScreensLoopOnScreen, TheTitleTheQuestionAndTheHudDraw) {
  std::vector<uint32_t> pictures[FRAMES];
  Play([] {}, [&](int frame) { pictures[frame] = golden::BackBuffer(kWidth, kHeight); });
  // The question: light glyphs on the held black of the title's fade.
  int light = 0;
  for (uint32_t p : pictures[FRAME_QUESTION]) light += (p & 0xC0C0C0) == 0xC0C0C0;
  EXPECT_GT(light, 50);
  for (int f = 0; f < FRAMES; ++f)
    golden::ExpectPicture(pictures[f], kWidth, kHeight, golden::Path(__FILE__, (std::string(kGolden[f]) + ".argb").c_str()));
}

}  // namespace

}  // namespace menu_screens_screens_loop_test
