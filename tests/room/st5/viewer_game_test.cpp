// Rooms 0x51f and 0x530 to 0x534 in the real game loop, on files the suite writes. Room 0x51f from the
// title's extras (the event viewer's flag): its chapter list, one cell replayed through the event replay
// and back to the grid, the exit, and the soft reset back to the title. The lift hall and the empty
// rooms each entered by the real room change, run 300 frames, left and entered again; in the hall the
// start's three entries come in and wave A's area brings its nine after the cull. Each run's rows of
// (frame, flag, event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/game/states/title.h"
#include "prog/menu/layout/layout.h"
#include "prog/room/st5/r51f_viewer.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "room/st5/viewer_game_files.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st5/viewer_files.h"
#include "scenario/scene_builders.h"

namespace room_st5_viewer_game_test {

namespace {

using namespace room_test::stage5_532;

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;

constexpr int kExtrasViewer = 3;  // the event viewer's item of the title's extras menu


class ViewerGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r51f", PlainFile()},
                  {"st5/r530", PlainFile()},
                  {"st5/r531", PlainFile()},
                  {"st5/r532", R532GameFile()},
                  {"st5/r533", PlainFile()},
                  {"st5/r534", PlainFile()}});
    tree_->File("SS/eng/id51f.dat", scenario_test::Text(room_test::ViewerFile()));
    tree_->File("etc/omake08.esl", scenario_test::Text(List18()));
    const std::string replayed = "event/evd/r120s99.evd";
    tree_->File(replayed, scenario_test::Text(scene_test::EventFile(replayed, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static void Stay(int frames = 300) { RunUntil([] { return false; }, frames); }
  // The buttons held for one frame, then `frames` frames with none.
  static void Press(uint16_t buttons, int frames = 8) {
    DwrPadScript pad;
    pad.Add(1, buttons);
    pad.Add(static_cast<uint32_t>(frames), 0);
    DwrPadScriptInstall(&pad);
    Stay(frames + 1);
    DwrPadScriptInstall(nullptr);
  }
  static bool Drawn(int element) { return (LayoutFind(element, VIEWER_LAYOUT_SET)->flags & LAYOUT_DRAWN) != 0; }
};

// The title's extras menu with the event viewer chosen on the pad: the game starts in room 0x51f.
class ViewerFromTheTitle : public ViewerGame {
 protected:
  // After the first run's soft reset the title comes back in its extras menu, as it keeps the mode.
  void NewRun() override {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU &&
             (t->step == TITLE_MENU_INPUT || t->step == TITLE_MENU_EXTRAS);
    }));
    for (int i = 0; i < 12; ++i) Frame();  // the pad port is ready
    TitleWork* title = TitleCurrentWork();
    title->itemCount = 5;
    title->extrasCursor = kExtrasViewer;
    title->step = TITLE_MENU_EXTRAS;
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x51f); }));
  }
};

TEST_F(ViewerFromTheTitle, viewerTheEventViewerReplaysACellAndResets) {
  TwoRuns(__FILE__, {"room 0x51f"}, [this] {
    ASSERT_NE(g_SystemWork->sysFlags & SYS_FLAG_EXTRA_A, 0u) << "the title's viewer flag";
    ASSERT_TRUE(RunUntil([] { return Drawn(VIEWER_INDICATOR_FIRST); }, 60)) << "the list opened on chapter 0";
    Stay(30);
    EXPECT_NE(g_SystemWork->stopFlags & STOP_PLAYER, 0u) << "the menu holds the game";
    Press(DWR_PAD_BUTTON_SQUARE);
    EXPECT_TRUE(Drawn(VIEWER_CURSOR)) << "the grid entered";
    Press(DWR_PAD_BUTTON_SQUARE, 4);
    ASSERT_TRUE(FramesUntilTraced("EvtReplay 0", 60));
    ASSERT_TRUE(RunUntil([] { return Drawn(VIEWER_CURSOR); }, 300)) << "back to the grid after the replay";
    Stay(20);
    Press(DWR_PAD_BUTTON_CROSS);
    EXPECT_FALSE(Drawn(VIEWER_CURSOR)) << "the list again";
    Press(DWR_PAD_BUTTON_CROSS);
    EXPECT_TRUE(Drawn(VIEWER_EXIT_MARKER));
    golden_.Sample();
    DwrPadScript pad;
    pad.Add(1, DWR_PAD_BUTTON_CROSS);
    pad.Add(60, 0);
    DwrPadScriptInstall(&pad);
    EXPECT_FALSE(RunUntil([] { return false; }, 60)) << "the soft reset ends the turn";
    DwrPadScriptInstall(nullptr);
    EXPECT_TRUE(Traced("SysFlagSet 5"));
    EXPECT_FALSE(Traced("CardScreenStartEx")) << "no new unlock: no save offer";
  });
}

TEST_F(ViewerGame, viewerTheLiftHallAndTheEmptyRoomsAreEnteredLeftAndEnteredAgain) {
  TwoRuns(__FILE__, {"room 0x53"}, [this] {
    uint16_t from = 0x120;
    for (uint16_t room : {0x530, 0x531, 0x532, 0x533, 0x534, 0x532, 0x530}) {
      Enter(room, from, 0, -40000.0f, -40000.0f);
      golden_.Sample();
      ASSERT_TRUE(InRoomNumber(room));
      EXPECT_EQ(RoomGetState(room) != nullptr, room <= 0x532) << room;
      if (room == 0x532) {
        Stay(10);
        EXPECT_EQ(CountPrefix("EmSpawnFromEntry"), 3) << "the start's three";
        PlayerTo(0.0f, 20000.0f);
        ASSERT_TRUE(FramesUntilTraced("EmSpawnFromEntry 114 made", 30)) << "wave A";
        PlayerTo(-40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
      }
      Stay();
      golden_.Sample();
      from = room;
    }
  });
}

}  // namespace

}  // namespace room_st5_viewer_game_test
