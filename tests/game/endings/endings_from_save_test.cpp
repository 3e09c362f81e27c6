// The three endings played from a saved game in the real game loop: a new game is taken to the room
// before the ending's room (0x331 under the stage countdown, 0x40d, 0x51d) with its statistics set, saved
// at slot 1 by the game's own save screen, and the game reset; the title's Load is taken on the pad, the
// save loaded and the ending played to its last question. The results show the saved statistics as
// their screens give them, the completion marks reach the card, the card's save after the ending loads
// back from the title, and the title lists what the marks unlock. Each case's rows of (frame, flag,
// event) match a golden table, and two runs from the same save give the same digest of the work records
// frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/endings/endings2_game.h"
#include "game_loop.h"
#include "prog/game/boot/main.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "room/st3/endings_r333_game.h"
#include "room/st4/endings_r40e_game.h"
#include "room/st5/endings_r51e_game.h"

namespace game_endings_endings_from_save_test {

namespace {

using endings2::DigitsShown;
using endings2::FrameDigest;

// The completion marks each ending sets in the option bits, and the extras they add to the progress bits:
// the main story's first completion (the full menu), its completion in mode 5 or 6 (the mode-6 offer),
// the ending seen, the records reset and the last mark; the side story's mark; the second scenario's
// completion and second marks.
enum : uint32_t {
  kMainStoryMarks = OPTION_FULL_MENU | OPTION_MODE6_OFFER | 0x800000u | 0x400000u | 0x100000u,
  kMainStoryExtras = 0x40000000u | 0x10000000u | 0x8000000u | 0x4000000u | 0x2000000u | 0x1000000u,
  kSideStoryMark = 0x20000u,
  kSecondScenarioMarks = 0x10000000u | 0x80000u,
  kSecondScenarioExtras = 0x20000000u | 0x800000u,
};
bool Has(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

// The statistics the saves carry: 2 hits of 3 shots (67 %), 1234 kills and 1200 continues (999 shown).
void SetStatistics() {
  SystemWorkGame& g = g_SystemWork->game;
  g.totalShots = 3;
  g.totalHits = 2;
  g.totalKills = 1234;
  g.totalContinues = 1200;
}

// What a results screen showed on its last frame: the digits of its elements 0 to 54, and the play time
// it was given.
struct Shown {
  std::string digits;
  uint32_t playTime = 0;
};

template <class Ending>
class EndingFromSave : public endings2::FromSave<Ending> {
 protected:
  using Base = endings2::FromSave<Ending>;

  // The results' digits watched frame by frame from the records screen's start to the next page or
  // question (set 40 also holds the title's logo).
  void WatchResults() {
    shown_ = {};
    this->watch_ = [this] {
      const std::vector<std::string>& t = room_test::Trace();
      const auto start = std::find(t.rbegin(), t.rend(), "RoomEndingResults");
      const auto after = [](const std::string& l) { return l.rfind("RoomEndingPage", 0) == 0 || l.rfind("SceMessage", 0) == 0; };
      if (start == t.rend() || std::any_of(t.rbegin(), start, after)) return;
      if (!LayoutFind(endings2::RESULTS_LAST_ELEMENT, endings2::RESULTS_SET)) return;
      shown_.digits = DigitsShown(0, endings2::RESULTS_LAST_ELEMENT);
      shown_.playTime = g_SystemWork->game.playTime;
    };
  }
  std::string At(int low, int high) const {
    return shown_.digits.size() > static_cast<size_t>(high) ? shown_.digits.substr(low, high - low + 1) : "?";
  }
  // Each run of elements shows its digits.
  struct Digits {
    int low, high;
    std::string want;
    const char* what;
  };
  void ExpectShown(const std::vector<Digits>& rows) const {
    for (const Digits& row : rows) EXPECT_EQ(At(row.low, row.high), row.want) << row.what;
  }
  // The play time split as the screens show it: two digits each of hours, minutes and seconds.
  static std::string Clock(uint32_t seconds) {
    uint32_t h = 0, m = 0, s = 0;
    SysSplitSeconds(seconds, &h, &m, &s);
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02u", h, m, s);
    return text;
  }

  // After the ending's reset: the title's menu waits, and the save after the ending loads back from its
  // Load into `room` with the count of completed games `count`.
  void LoadBack(uint16_t room, uint16_t count) {
    this->watch_ = nullptr;
    Base::AwaitTitleMenu();
    if (this->HasFatalFailure()) return;
    this->LoadSlot1FromTitle();
    if (this->HasFatalFailure()) return;
    EXPECT_EQ(g_SystemWork->game.currentRoom, room);
    EXPECT_EQ(g_SystemWork->game.playthroughCount, count);
  }
  static bool Lists(const std::vector<int>& menu, int entry) { return std::count(menu.begin(), menu.end(), entry) == 1; }

  // The save made in the room before, the reset and the title's Load: the trace and its table started
  // in the loaded room.
  void SaveResetAndLoad(uint16_t roomBefore) {
    this->SaveAtSlot1();
    if (this->HasFatalFailure()) return;
    Base::SoftResetToTitle();
    if (this->HasFatalFailure()) return;
    menuBefore_ = Base::MainMenu();
    Load(roomBefore);
  }
  void Load(uint16_t roomBefore) {
    this->LoadSlot1FromTitle();
    if (this->HasFatalFailure()) return;
    ASSERT_EQ(g_SystemWork->game.currentRoom, roomBefore) << "the saved room";
    EXPECT_EQ(g_SystemWork->game.totalContinues, 1200) << "the statistics loaded";
    room_test::Trace().clear();
    MathRandSeed(51);
    this->golden_.Start();
  }

  // The card's file as it is now, and put back.
  static std::string CardFile() {
    std::ifstream in(Base::tree_->Host("SaveData.dat"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void PutCardFile(const std::string& bytes) {
    std::ofstream(Base::tree_->Host("SaveData.dat"), std::ios::binary) << bytes;
    McLoadImage();
    CardServiceInit();
  }

  // Two runs of the ending from the same save, card and options give the same digests frame by frame
  // from the load.
  void TwoRuns() {
    const OptionWork options = *g_OptionWork;
    MakeSave();
    if (this->HasFatalFailure()) return;
    const std::string card = CardFile();
    std::vector<FrameDigest> runs[2];
    for (std::vector<FrameDigest>& run : runs) {
      *g_OptionWork = options;
      Base::MainTitleNext();
      Base::SoftReset();  // which keeps these options for the title
      if (this->HasFatalFailure()) return;
      PutCardFile(card);
      g_ResetKeepRecord->menuShown = 1;
      GameResetTurnBegin();
      Base::AwaitTitleMenu();
      if (this->HasFatalFailure()) return;
      Load(before_);
      if (this->HasFatalFailure()) return;
      this->RecordDigests(&run);
      PlayAndSave();
      this->StopDigests();
      if (this->HasFatalFailure()) return;
    }
    ASSERT_GT(runs[0].size(), 200u) << "the ending played";
    EXPECT_EQ(endings2::FirstDifference(runs[0], runs[1]), "");
  }

  // Each ending's own steps: the game's state set before and after the room before is entered, and the
  // play from the loaded room to the title.
  virtual void BeforeEntry() {}
  virtual void AfterEntry() {}
  virtual void PlayAndSave() = 0;

  // A new game with the statistics, in the room before (entered from `from_`), saved at slot 1.
  void MakeSave() {
    Base::EmptyCard();
    this->NewGameOnPad();
    if (this->HasFatalFailure()) return;
    SetStatistics();
    BeforeEntry();
    Base::Enter(before_, from_, 0, -40000.0f, -40000.0f);
    if (this->HasFatalFailure()) return;
    AfterEntry();
    this->SaveAtSlot1();
  }
  // The save made, loaded from the title and played to the title after the ending.
  void FromTheSave() {
    MakeSave();
    if (this->HasFatalFailure()) return;
    SaveResetAndLoad(before_);
    if (this->HasFatalFailure()) return;
    PlayAndSave();
  }

  uint16_t before_ = 0, from_ = 0;
  endings_test::Saved saved_;
  Shown shown_;
  std::vector<int> menuBefore_;
};

// ---- The main story: from room 0x331 -------------------------------------------------------------------

class MainStoryFromSave : public EndingFromSave<endings_r333::R333EndingGame> {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutFiles();
    NullGame::SetUpTestSuite();
  }
  static void PutFiles() {
    PutR333Files();
    tree_->File("SS/eng/result.dat", scenario_test::Text(endings2::ResultsPack()));
  }
  MainStoryFromSave() { before_ = 0x331, from_ = 0x332; }
  // Item 136 held; progress flag 54 and the countdown as room 0x332 leaves them.
  void BeforeEntry() override { ItemAdd(136, 1); }
  void AfterEntry() override {
    GameProgressFlagSet(54);
    St3CountdownStart(3000);
  }
  // From the loaded room 0x331 on to room 0x333, its results and its question answered yes.
  void PlayAndSave() override {
    WatchResults();
    PlayOnTo333();
    if (HasFatalFailure()) return;
    saved_ = Finish(Close::kYes, __FILE__);
  }
};

TEST_F(MainStoryFromSave, TheResultsShowTheSavedRecordsAndTheTitleListsTheExtras) {
  FromTheSave();
  if (HasFatalFailure()) return;
  // The records: hit ratio in 1 to 3, kills in 17 to 20, continues in 33 to 35 capped for the display,
  // the play time in 49 to 54 with its separator picture in 48.
  const std::string clock = Clock(shown_.playTime);
  ExpectShown({{1, 3, "-67", "hit ratio"}, {17, 20, "1234", "kills"}, {33, 35, "999", "continues"},
               {53, 54, clock.substr(0, 2), "hours"}, {51, 52, clock.substr(2, 2), "minutes"},
               {49, 50, clock.substr(4, 2), "seconds"},
               {48, 48, std::string(1, '0' + endings2::RESULTS_SEPARATOR), "separator"}});
  EXPECT_EQ(saved_.count, 1);
  EXPECT_EQ(saved_.room, 0x333);
  EXPECT_TRUE(Has(saved_.optionBits, kMainStoryMarks)) << "the completion marks (completed in mode 5)";
  EXPECT_TRUE(Has(saved_.progressBits, kMainStoryExtras)) << "the extras they unlock";
  Base::AwaitTitleMenu();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Lists(menuBefore_, TITLE_RESULT_EXTRAS)) << "not listed before the ending";
  EXPECT_TRUE(Lists(MainMenu(), TITLE_RESULT_EXTRAS)) << "listed after it";
  // The save after the ending is a new round: loaded, the game starts again in its first room, counted.
  LoadBack(0x120, 1);
  if (HasFatalFailure()) return;
  // The extras menu lists its four entries.
  SoftResetToTitle();
  if (HasFatalFailure()) return;
  TakeMainMenuEntry(TITLE_RESULT_EXTRAS);
  if (HasFatalFailure()) return;
  EXPECT_EQ(TitleCurrentWork()->step, TITLE_MENU_EXTRAS);
  EXPECT_EQ(TitleCurrentWork()->itemCount, 4);
}

TEST_F(MainStoryFromSave, TwoRunsOfTheMainStoryGiveTheSameFrames) {
  TwoRuns();
}

// ---- The side story: from room 0x40d ----------------------------------------------------------------------

class SideStoryFromSave : public EndingFromSave<endings_r40e::R40eEndingGame> {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutFiles();
    NullGame::SetUpTestSuite();
  }
  static void PutFiles() { PutR40eFiles(); }
  SideStoryFromSave() { before_ = 0x40d, from_ = 0x40c; }
  // From the loaded room 0x40d through its door into room 0x40e, its ending and its save screen taken.
  void PlayAndSave() override {
    Enter(0x40e, 0x40d, 0, -40000.0f, -40000.0f);
    if (HasFatalFailure()) return;
    PlayIn40e();
    if (HasFatalFailure()) return;
    saved_ = Finish(Close::kSaveTaken, __FILE__);
  }
};

TEST_F(SideStoryFromSave, TheSideStoryEndsWithItsMarkSavedAndTheSaveLoadsBack) {
  FromTheSave();
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved_.room, 0x40e);
  EXPECT_TRUE(Has(saved_.optionBits, kSideStoryMark)) << "the side story's completion mark";
  Base::AwaitTitleMenu();
  if (HasFatalFailure()) return;
  EXPECT_EQ(MainMenu(), menuBefore_) << "the side story's mark lists nothing new";
  // The ending's save screen writes an ordinary save of room 0x40e; the side story counts no game.
  LoadBack(0x40e, 0);
  EXPECT_TRUE(Has(g_OptionWork->optionBits, kSideStoryMark)) << "kept by the card's system file";
}

TEST_F(SideStoryFromSave, TwoRunsOfTheSideStoryGiveTheSameFrames) {
  TwoRuns();
}

// ---- The second scenario: from room 0x51d -----------------------------------------------------------------

class SecondScenarioFromSave : public EndingFromSave<endings_r51e::R51eEndingGame> {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutFiles();
    NullGame::SetUpTestSuite();
  }
  static void PutFiles() {
    PutR51eFiles();
    tree_->File("SS/eng/ysa_res.dat", scenario_test::Text(endings2::ResultsPack()));
  }
  SecondScenarioFromSave() { before_ = 0x51d, from_ = 0x51c; }
  // From the loaded room 0x51d into room 0x51e, the escape, the results and the question answered yes.
  void PlayAndSave() override {
    Enter(0x51e, 0x51d, 0, -40000.0f, -40000.0f);
    if (HasFatalFailure()) return;
    WatchResults();
    PlayIn51e(false);
    if (HasFatalFailure()) return;
    saved_ = Finish(Close::kYes, __FILE__);
  }
};

TEST_F(SecondScenarioFromSave, TheResultsShowTheSavedRecordsAndTheMarksAreSaved) {
  FromTheSave();
  if (HasFatalFailure()) return;
  // The records, units first: hit ratio from element 1, kills from 33, continues capped for the display
  // from 49, without leading zeros; the play time's seconds, minutes and hours from 17, 19 and 21 with
  // them.
  const std::string clock = Clock(shown_.playTime);
  ExpectShown({{1, 4, "76--", "hit ratio"}, {33, 36, "4321", "kills"}, {49, 52, "999-", "continues"},
               {17, 18, {clock[5], clock[4]}, "seconds"}, {19, 20, {clock[3], clock[2]}, "minutes"},
               {21, 22, {clock[1], clock[0]}, "hours"}});
  EXPECT_EQ(saved_.count, 1);
  EXPECT_EQ(saved_.room, 0x51e);
  EXPECT_TRUE(Has(saved_.optionBits, kSecondScenarioMarks)) << "the scenario's completion marks";
  EXPECT_TRUE(Has(saved_.progressBits, kSecondScenarioExtras)) << "the extras they unlock";
  // The reset keeps the scenario's flag: the title comes back to the second scenario's menu, whose Load
  // takes the new round's save.
  Base::AwaitTitleMenu();
  if (HasFatalFailure()) return;
  EXPECT_EQ(TitleCurrentWork()->state, TITLE_SIDE_STORY);
  LoadBack(0x500, 1);
}

TEST_F(SecondScenarioFromSave, TwoRunsOfTheSecondScenarioGiveTheSameFrames) {
  TwoRuns();
}

// ---- On GL -----------------------------------------------------------------------------------------------

// The two runs on the SDL host with GL (llvmpipe, offscreen), booted as the drawing tests boot it, with
// the suite's files: the same digests in both runs, and the same table as on the null host (each case has
// the null host's name, so the golden table is shared).
struct GlBoot : GameLoop {
  using GameLoop::Boot;
  using GameLoop::TearDownTestSuite;
  static bool Gl() { return gl_; }
};

template <class Suite>
class OnGl : public Suite {
 protected:
  static void SetUpTestSuite() {
    GlBoot::Boot(true, [](DwrTempTree&) { Suite::PutFiles(); });
  }
  static void TearDownTestSuite() { GlBoot::TearDownTestSuite(); }
  void SetUp() override {
    if (!GlBoot::Gl()) GTEST_SKIP() << "no offscreen GL context";
    Suite::SetUp();
  }
};

using MainStoryOnGl = OnGl<MainStoryFromSave>;
using SideStoryOnGl = OnGl<SideStoryFromSave>;
using SecondScenarioOnGl = OnGl<SecondScenarioFromSave>;

TEST_F(MainStoryOnGl, TwoRunsOfTheMainStoryGiveTheSameFrames) { TwoRuns(); }
TEST_F(SideStoryOnGl, TwoRunsOfTheSideStoryGiveTheSameFrames) { TwoRuns(); }
TEST_F(SecondScenarioOnGl, TwoRunsOfTheSecondScenarioGiveTheSameFrames) { TwoRuns(); }

}  // namespace

}  // namespace game_endings_endings_from_save_test
