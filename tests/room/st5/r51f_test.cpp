// Room 0x51f: the event viewer's chapter table against the replay's chapter bases; chapter 5 stepped
// over both ways and its label hidden without the completion bit; chapter 2's short last row; chapter 4
// scrolling its window of three rows with the thumb in ninths; the grid's pictures from the chapters'
// sources; a confirmed cell closing the panels into the replay and back to the same cell; cancel to the
// exit entry and out. The room: a bad screen file (named once) gives no viewer and the reset; both
// modes step every frame; the save screen only for a mode bit the title set that is also an unlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "prog/effect/fade/fade.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/option/ysa_report.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/event/evt_replay.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "room/st5/viewer_fixture.h"

namespace room_st5_r51f_test {

namespace {

using room_test::Trace;
using room_test::ViewerTest;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x51f;
constexpr uint64_t kDown = PADW_MENU_DOWN, kUp = PADW_MENU_UP, kLeft = PADW_MENU_LEFT, kRight = PADW_MENU_RIGHT;
constexpr uint64_t kConfirm = PADW_CONFIRM, kCancel = PADW_CANCEL;

class R51fViewer : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    InRoom(kRoom);
    scene_test::Recorded() = scene_test::Calls{};
    Open(&v_);
    Trace().clear();
    scene_test::Recorded() = scene_test::Calls{};
  }
  // The grid entered on chapter n from the list's top.
  void EnterChapter(int n) {
    while (v_.chapter < n) Step(&v_, 0, kDown);
    ASSERT_EQ(v_.chapter, n);
    Step(&v_, kConfirm);
    ASSERT_EQ(v_.state, VIEWER_GRID);
  }
  std::vector<int> Sounds() const {
    std::vector<int> out;
    for (const auto& [category, n] : scene_test::Recorded().sounds)
      if (category == 0) out.push_back(n);
    return out;
  }
  EventViewer v_{};
};

TEST_F(R51fViewer, TheChapterTableMatchesTheReplaysChapterBases) {
  const int events[VIEWER_CHAPTERS] = {15, 9, 8, 9, 26, 20};
  for (int c = 0; c < VIEWER_CHAPTERS; ++c) {
    EXPECT_EQ(ViewerChapterEvents(c), events[c]) << c;
    EXPECT_EQ(ViewerChapterEnd(c) - EvtReplayChapterBase(c, 0), events[c]) << c;
  }
  EXPECT_EQ(ViewerChapterEnd(5), 87);
  EXPECT_EQ(ViewerChapterEvents(VIEWER_EXIT), 0);
}

// Without the completion bit chapter 5 is stepped over from either side and its label not drawn.
TEST_F(R51fViewer, ChapterFiveNeedsTheCompletionBit) {
  struct Case {
    bool unlocked;
    int downFromFour, upFromExit;
  };
  for (const Case& c : {Case{false, VIEWER_EXIT, 4}, Case{true, 5, 5}}) {
    SCOPED_TRACE(c.unlocked);
    g_OptionWork->optionBits = c.unlocked ? uint32_t{VIEWER_CHAPTER5_UNLOCK} : 0u;
    v_.chapter = 4;
    Step(&v_, 0, kDown);
    EXPECT_EQ(v_.chapter, c.downFromFour);
    EXPECT_EQ(Drawn(VIEWER_LABEL_CHAPTER5), c.unlocked);
    v_.chapter = VIEWER_EXIT;
    Step(&v_, 0, kUp);
    EXPECT_EQ(v_.chapter, c.upFromExit);
  }
}

// Chapter 2's last row has two cells: right stops at the second; down onto it from the third column
// puts the cursor on the second.
TEST_F(R51fViewer, ChapterTwosShortLastRow) {
  EnterChapter(2);
  Step(&v_, 0, kRight);
  Step(&v_, 0, kRight);
  EXPECT_EQ(v_.column, 2);
  Step(&v_, 0, kDown);
  Step(&v_, 0, kDown);
  EXPECT_EQ(v_.row, 2);
  EXPECT_EQ(v_.column, 1);
  EXPECT_EQ(v_.eventIndex, 24 + 7) << "the chapter's last event";
  Step(&v_, 0, kRight);
  EXPECT_EQ(v_.column, 1);
  Step(&v_, 0, kDown);
  EXPECT_EQ(v_.row, 2) << "no row below the last";
  EXPECT_EQ(Element(VIEWER_CURSOR)->basePosition.x, Element(VIEWER_CELL_FIRST + 7)->basePosition.x);
  EXPECT_EQ(Element(VIEWER_CURSOR)->basePosition.y, Element(VIEWER_CELL_FIRST + 7)->basePosition.y);
}

// Chapter 4's nine rows scroll a window of three that follows the cursor; the thumb is a third of the
// track's 270 high and moves in ninths of it; every scroll runs the cells from frame 0 again.
TEST_F(R51fViewer, ChapterFourScrollsWithTheThumbInNinths) {
  EnterChapter(4);
  EXPECT_TRUE(Drawn(VIEWER_THUMB));
  EXPECT_FLOAT_EQ(Element(VIEWER_THUMB)->height, 90.0f);
  const int tops[9] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
  for (int row = 1; row < 9; ++row) {
    Step(&v_, 0, kDown);
    EXPECT_EQ(v_.scrollTop, tops[row]) << row;
    EXPECT_FLOAT_EQ(Element(VIEWER_THUMB)->basePosition.y, 100.0f - 30.0f * static_cast<float>(tops[row])) << row;
  }
  EXPECT_EQ(v_.eventIndex, 41 + 24);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Element(VIEWER_CELL_FIRST + i)->textureSet, i < 8 ? 14 : 20) << i;
  Step(&v_, 0, kUp);
  Step(&v_, 0, kUp);
  Step(&v_, 0, kUp);
  EXPECT_EQ(v_.scrollTop, 5) << "the window follows the cursor up";
  // A chapter of three rows shows no thumb.
  Step(&v_, kCancel);
  Step(&v_, 0, kUp);
  EXPECT_EQ(v_.chapter, 3);
  EXPECT_FALSE(Drawn(VIEWER_THUMB));
}

// The cells show their chapter's pictures by cell number, the cells past its events the empty one.
TEST_F(R51fViewer, TheGridShowsTheChaptersPictures) {
  EnterChapter(2);
  Step(&v_);
  for (int i = 0; i < 9; ++i) {
    const LayoutElement* cell = Element(VIEWER_CELL_FIRST + i);
    EXPECT_EQ(cell->textureSet, i < 8 ? 12 : 20) << i;
    EXPECT_EQ(cell->picture, i < 8 ? i : 0) << i;
    EXPECT_NE(cell->textureFlags & LAYOUT_TEX_HOLD_FIRST, 0) << i;
  }
  for (int n = VIEWER_SOURCE_FIRST; n <= VIEWER_SOURCE_EMPTY; ++n) EXPECT_FALSE(Drawn(n)) << n;
  EXPECT_TRUE(Drawn(VIEWER_INDICATOR_FIRST + 2));
  EXPECT_FALSE(Drawn(VIEWER_MARKER_FIRST + 2)) << "the list's markers only while it is active";
  EXPECT_EQ(Element(VIEWER_LABEL_FIRST + 2)->colour[0], 200);
  EXPECT_EQ(Element(VIEWER_LABEL_FIRST + 1)->colour[0], 10);
}

// Cancel on a chapter goes to the exit entry, a second cancel leaves: the fade out, then the end.
TEST_F(R51fViewer, CancelGoesToTheExitAndASecondLeaves) {
  Step(&v_, kCancel);
  EXPECT_EQ(v_.chapter, VIEWER_EXIT);
  EXPECT_EQ(v_.state, VIEWER_LIST);
  EXPECT_TRUE(Drawn(VIEWER_EXIT_MARKER));
  Step(&v_, kCancel);
  EXPECT_EQ(v_.state, VIEWER_LEAVING);
  EXPECT_EQ(Sounds(), (std::vector<int>{VIEWER_SOUND_CURSOR, VIEWER_SOUND_LEAVE}));
  bool on = true;
  for (int i = 0; i < 40 && on; ++i) {
    on = Step(&v_);
    FadeUpdate(0);
  }
  EXPECT_FALSE(on);
  EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{5});
}

// A confirmed cell closes the panels (their tracks backwards), fades out, replays its row and comes back
// to the grid on the same cell.
TEST_F(R51fViewer, AConfirmedCellIsReplayedAndTheGridComesBack) {
  EnterChapter(1);
  Step(&v_, 0, kRight);
  Step(&v_, 0, kDown);
  ASSERT_EQ(v_.eventIndex, 15 + 4);
  Step(&v_, kConfirm);
  EXPECT_EQ(v_.state, VIEWER_CONFIRM);
  EXPECT_EQ(Element(VIEWER_PANEL_A)->reverseBits & LAYOUT_LOOP_ALL, LAYOUT_LOOP_ALL);
  for (int i = 0; i < 60 && v_.state != VIEWER_FADE_IN; ++i) {
    Step(&v_);
    FadeUpdate(0);
  }
  EXPECT_TRUE(Traced("EvtReplay 19"));
  for (int i = 0; i < 20 && v_.state != VIEWER_GRID; ++i) {
    Step(&v_);
    FadeUpdate(0);
  }
  EXPECT_EQ(v_.state, VIEWER_GRID);
  EXPECT_EQ(v_.chapter, 1);
  EXPECT_EQ(v_.row, 1);
  EXPECT_EQ(v_.column, 1);
  EXPECT_TRUE(Drawn(VIEWER_CURSOR));
  EXPECT_EQ(Element(VIEWER_CELL_FIRST + 4)->reverseBits & LAYOUT_LOOP_ALL, 0) << "the cell runs forwards";
  const std::vector<int> sounds = Sounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), VIEWER_SOUND_CONFIRM), 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), VIEWER_SOUND_OPEN), 1) << "the screen opened again";
}

// Left from the first column and cancel both go back to the list.
TEST_F(R51fViewer, LeftFromTheFirstColumnAndCancelLeaveTheGrid) {
  for (uint64_t press : {kLeft, kCancel}) {
    EnterChapter(0);
    const bool trg = press == kCancel;
    Step(&v_, trg ? press : 0, trg ? 0 : press);
    EXPECT_EQ(v_.state, VIEWER_LIST);
    EXPECT_FALSE(Drawn(VIEWER_CURSOR));
  }
}

// ---- The room ----------------------------------------------------------------------------------------

class R51f : public ViewerTest {
 protected:
  void Start(uint32_t modes) {
    InRoom(kRoom);
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    g_SystemWork->sysFlags = (g_SystemWork->sysFlags & ~(SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B | SYS_FLAG_RESET_REQUEST)) | modes;
    // The room has no state record: entered without flags.
    Enter(kRoom, room_test::BlocksFile(2, {}));
    Init(R51fInit);
  }
  // Frames until the reset is asked for; whether it was within the limit.
  static bool RunToReset(int limit, uint64_t trg = 0) {
    for (int i = 0; i < limit; ++i) {
      if (g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST) return true;
      g_PadWork.TRG = trg;
      RoomFrames(R51fFrame, 1);
      g_PadWork.TRG = 0;
      LayoutUpdate();
      FadeUpdate(0);
    }
    return (g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST) != 0;
  }
};

// A screen file that cannot be read, is shorter than its header or points outside itself gives one line
// naming it, no viewer, and the reset at once.
TEST_F(R51f, ABadScreenFileGivesOneLineNoViewerAndTheReset) {
  struct Case {
    const char* what;
    Bytes file;
    bool roomLine;
  };
  Bytes outside = room_test::ViewerFile(), layoutOutside = outside, badLayout = outside;
  DwrStoreLE32(outside.data() + 0x10, static_cast<uint32_t>(outside.size()));
  DwrStoreLE32(layoutOutside.data() + 0x14, 0x7FFFFFF0u);
  badLayout[DwrLoadLE32(badLayout.data() + 0x14)] = '9';  // a layout version the loader does not know
  const std::vector<Case> cases = {{"missing", {}, false},
                                   {"short", Bytes(0x14, 0), true},
                                   {"textures outside", outside, true},
                                   {"layout outside", layoutOutside, true},
                                   {"layout refused", badLayout, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file.empty())
      std::remove((tree_->Root() + "/SS/eng/id51f.dat").c_str());
    else
      PutViewerFile(c.file);
    Start(SYS_FLAG_EXTRA_A);
    // Warning lines are printed once a run: the room's fault names the file in the trace.
    const std::vector<std::string> faults = Lines("RoomFault");
    EXPECT_EQ(faults.size(), c.roomLine ? 1u : 0u);
    for (const std::string& f : faults) EXPECT_NE(f.find("SS/eng/id51f.dat"), std::string::npos) << f;
    EXPECT_EQ(Calls("IdTexLoadPack"), c.what == std::string("layout refused") ? 1 : 0);
    EXPECT_TRUE(RunToReset(3));
    EXPECT_EQ(g_SystemWork->stopFlags, 0u);
  }
}

// The viewer is taken from the room's memory area, so that it goes with the room rather than staying
// behind, a block a visit.
TEST_F(R51f, TheViewerLivesInTheRoomsArea) {
  PutViewerFile(room_test::ViewerFile());
  Start(SYS_FLAG_EXTRA_A);
  const uint8_t state = g_SystemWork->gameState[0];
  g_SystemWork->gameState[0] = GAME_STATE_ROOM;
  uint32_t size = 0;
  // The room's work block: the viewer's pointer, then the report's.
  const auto* work = static_cast<EventViewer* const*>(RoomWorkCurrent(&size));
  g_SystemWork->gameState[0] = state;
  ASSERT_NE(work, nullptr);
  ASSERT_NE(work[0], nullptr);
  const int heap = MemAreaHeap(MemGetArea());
  ASSERT_GE(heap, 0);
  EXPECT_EQ(HeapRecordFind(work[0]), heap);
}

// Both modes flagged: both step every frame, and the first that is left ends the room.
TEST_F(R51f, BothModesStepEveryFrameAndTheFirstLeftEndsTheRoom) {
  PutViewerFile(room_test::ViewerFile());
  tree_->File("SS/eng/ysa_rep.dat", scenario_test::Text(scenario_test::DataPack(std::vector<Bytes>(11))));
  Start(SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B);
  ASSERT_EQ(Calls("RoomFault"), 0);
  const int before = g_YsaReport.frame;
  RoomFrames(R51fFrame, 4);
  EXPECT_EQ(g_YsaReport.frame - before, 4) << "the report stepped each frame";
  EXPECT_NE(g_SystemWork->stopFlags & STOP_PLAYER, 0u) << "the menu holds the game";
  EXPECT_TRUE(RunToReset(60, kCancel));
  EXPECT_EQ(g_YsaReport.file, nullptr) << "the report's package went with the room";
  EXPECT_EQ(g_SystemWork->stopFlags, 0u);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_PLAYER, 0u);
}

// The save screen recorded.
struct CardScreen : SceScreenLeast {
  void CardScreenStartEx() override { ++starts; }
  int starts = 0;
};

// The save screen opens after the menu only for a mode bit the title set that is also an unlock.
TEST_F(R51f, TheSaveScreenOnlyForAModeBitThatIsAlsoAnUnlock) {
  PutViewerFile(room_test::ViewerFile());
  CardScreen card;
  SceScreenPortBind(&card);
  struct Case {
    uint32_t progress, seen;
    bool offered;
  };
  for (const Case& c : {Case{0x800000u, SEEN_EXTRA_A, true}, Case{0x400000u, SEEN_EXTRA_B, true},
                        Case{0x800000u, SEEN_EXTRA_B, false}, Case{0, SEEN_EXTRA_A, false},
                        Case{0x8000000u, SEEN_SIDE_STORY, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.progress << " " << c.seen);
    g_OptionWork->progressBits = c.progress;
    g_SystemWork->seenUnlocks = c.seen;
    Start(SYS_FLAG_EXTRA_A);
    ASSERT_TRUE(RunToReset(80, kCancel));
    EXPECT_EQ(Traced("CardScreenStartEx"), c.offered);
    EXPECT_LT(Position("CardScreenStartEx"), Position("SysFlagSet 5"));
  }
  EXPECT_EQ(card.starts, 2);
  SceScreenPortBind(nullptr);
}

// A room entered with neither mode ends at once in the reset.
TEST_F(R51f, NeitherModeEndsAtOnce) {
  Start(0);
  EXPECT_TRUE(RunToReset(2));
  EXPECT_FALSE(Traced("GameLoadPackageNow"));
}

}  // namespace

}  // namespace room_st5_r51f_test
