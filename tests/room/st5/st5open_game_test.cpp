// Stage 5's opening rooms in the real game loop, on room files, a placement list, message banks and
// event files the suite writes, each room entered through the real room change with the real services:
// the stage-5 mode started from the title's side-story menu in room 0x500 (its two scenes, the map
// screen, the waves by a flag area, the main event), room 0x501's bridge and its calls, room 0x502's dial
// solved on the pad with its gates open on return, and room 0x503's lock opened on the pad with its
// scene and chapter end. Each room is played 300 frames, left and entered again; each run's
// rows of (frame, flag, event) match a golden table (golden/st5open*.trace), twice the same, with no
// fault line.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "menu/menu_fixtures.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/states/title.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/ally_package.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5open_files.h"
#include "scenario/scene_builders.h"
#include "room/st5/st5open_game_files.h"

namespace room_st5_st5open_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage5_500::GlobalFlagArea;
using room_test::stage5_500::R500GameFile;
using room_test::stage5_500::R501GameFile;
using room_test::stage5_500::R502GameFile;
using room_test::stage5_500::R503GameFile;
using room_test::stage5_500::OpeningList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

// Room 0x510's file: its scene's area 3 at (0, 20000) and set objects 24 and 25.
Bytes R510GameFile() {
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {24, 25}, 29, room_test::R510Blocks());
}

class St5OpenGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r500", R500GameFile()}, {"st5/r501", R501GameFile()}, {"st5/r502", R502GameFile()},
                  {"st5/r503", R503GameFile()}, {"st5/r510", R510GameFile()}},
                 CoreWithProps());
    tree_->File("em/pl16.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(2)));
    tree_->File("em/pl16.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    // The second character's common family (its own module table): the same package.
    tree_->File("em/ema0.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    tree_->File("em/ema0.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    tree_->File("etc/omake03.esl", scenario_test::Text(OpeningList()));
    // The second character's companion (id 2 in its module table).
    tree_->File("em/pl1a.dat", scenario_test::Text(room_test::GunnerPackage()));
    tree_->File("em/pl1a.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    // The square's two first-visit scenes carry room r600's names, as their callbacks do.
    for (const auto& [file, header] : {std::pair{"event/evd/r500s10.evd", "event/evd/r600s10.evd"},
                                       std::pair{"event/evd/r500s03.evd", "event/evd/r600s03.evd"},
                                       std::pair{"event/evd/r503s00.evd", "event/evd/r503s00.evd"},
                                       std::pair{"event/evd/r510s00.evd", "event/evd/r510s00.evd"}})
      tree_->File(file, scenario_test::Text(scene_test::EventFile(header, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    g_SystemWork->sysFlags &= ~SYS_FLAG_SIDE_STORY;
    St3Game::TearDown();
  }
  // Each run starts from the title's side-story menu.
  void NewRun() override { StartSideStory(); }
  // The title's side-story menu (the flag kept across the reset), its first item: the stage-5 mode in
  // room 0x500 with the second character.
  static void StartSideStory() {
    // A game the last run left ended by a soft reset.
    if (TaskGetEntry(0) == GameTask) {
      g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
      for (int i = 0; i < 2000 && Frame() != 1; ++i) {
      }
    }
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    g_SystemWork->sysFlags |= SYS_FLAG_SIDE_STORY;
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_SIDE_STORY && t->step == 3;
    }, 600)) << "the side-story menu";
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    ASSERT_TRUE(RunUntil(InRoom, 600)) << "the first room";
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), 0);
  }
  // The room's message bank: messages 0 and 1, the dial's greeting (2) and question (3: turn 3, turn
  // 4, leave), the lock's menu (3: rings 1 to 3, check, leave) and its turn (4: yes, no) share numbers,
  // so each room gets its own bank.
  static std::vector<uint16_t> Choices(const std::string& text, std::initializer_list<const char*> items) {
    std::vector<uint16_t> m = menutest::Text(text);
    for (const char* item : items) m = menutest::Cat(menutest::Cat(m, {menutest::kMesCodeItem}), menutest::Text(item));
    m.push_back(menutest::kMesCodeChoice);
    return m;
  }
  static void DialBank() {
    static const Bytes bank = menutest::LanguageBank(
        {menutest::Message(menutest::Statement("0")), menutest::Message(menutest::Statement("1")),
         menutest::Message(menutest::Statement("Dial")), menutest::Message(Choices("Turn", {"3", "4", "Leave"}))});
    MesBankSet(MES_BANK_ROOM, bank.data(), static_cast<uint32_t>(bank.size()), 0);
  }
  static void LockBank() {
    static const Bytes bank = menutest::LanguageBank(
        {menutest::Message(menutest::Statement("0")), menutest::Message(menutest::Statement("1")),
         menutest::Message(menutest::Statement("2")), menutest::Message(Choices("Ring", {"1", "2", "3", "Check", "Leave"})),
         menutest::Message(Choices("Turn", {"Yes", "No"})), menutest::Message(menutest::Statement("Wrong"))});
    MesBankSet(MES_BANK_ROOM, bank.data(), static_cast<uint32_t>(bank.size()), 0);
  }
  // A button tapped on the pad script for a frame, then released.
  void Tap(uint16_t button) {
    pad_.Clear();
    pad_.Add(1, button);
    pad_.Add(1, 0);
    DwrPadScriptInstall(&pad_);
    Frame();
    Frame();
    DwrPadScriptInstall(nullptr);
  }
  static MesWindow& Window() { return g_MesSystem.windows[0]; }
  static bool Asking() {
    const MesWindow& w = Window();
    return (w.liveFlags & MES_LIVE_OPEN) && w.choiceEntered && w.choiceDelay == 0;
  }
  // Answer `item` (1 the first; 0 closes a statement) given on the pad once window 0 waits for it: the
  // cursor walked there with left and right, then the action button.
  bool AnswerOnPad(int item, int limit = 900) {
    if (!RunUntil(Asking, limit)) return false;
    for (int i = 0; i < 8 && item > 0 && Window().choiceCursor != item - 1; ++i)
      Tap(item - 1 > Window().choiceCursor ? DWR_PAD_BUTTON_RIGHT : DWR_PAD_BUTTON_LEFT);
    Tap(DWR_PAD_BUTTON_SQUARE);
    return RunUntil([] { return !Asking(); }, 60);
  }
  bool AnswersOnPad(std::initializer_list<int> items) {
    for (int item : items)
      if (!AnswerOnPad(item)) return false;
    return true;
  }
  static void PlayFor(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (StatFlagTest(SS_STAT_REQUEST_PENDING) && !(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED)) {
      }
      ASSERT_EQ(Frame(), 0);
    }
  }
  DwrPadScript pad_;
  // Frames until `done`, the sub-screens the room opens closed on the pad (cross pressed every 10 frames
  // while one runs).
  bool RunClosingScreens(const std::function<bool()>& done, int limit) {
    pad_.Clear();
    for (int k = 0; k < limit / 10 + 1; ++k) pad_.Add(9, 0), pad_.Add(1, DWR_PAD_BUTTON_CROSS);
    bool held = false;
    const bool ok = RunUntil([&] {
      const bool visit = StatFlagTest(SS_STAT_MENU_OPEN) || StatFlagTest(SS_STAT_REQUEST_PENDING);
      if (visit != held) DwrPadScriptInstall((held = visit) ? &pad_ : nullptr);
      return done();
    }, limit);
    DwrPadScriptInstall(nullptr);
    return ok;
  }
};

// The stage-5 mode from the title's side-story menu: room 0x500 with the second character, its two
// scenes, the map screen and the music; wave A by its flag area under its first limit of 5, 150 frames
// after entry; the main event at area 44 (the movie, the route block, the higher limits), then wave A
// again held at the live cap of 7 with the event's enemy standing. Left for room
// 0x501 and entered again: no scene, no first-visit steps, no second main event.
TEST_F(St5OpenGame, st5openTheSideStoryStartsInTheSquareWithItsWaves) {
  TwoRuns(__FILE__, {"room 0x500"}, [this] {
    ASSERT_TRUE(InRoomNumber(0x500));
    EXPECT_EQ(g_SystemWork->game.playerKind, 2);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r500s10.evd", 30));
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r500s03.evd", 300));
    ASSERT_TRUE(RunClosingScreens([] { return Traced("BgmRoomPlay"); }, 600)) << "the map screen, then the music";
    EXPECT_EQ(CountPrefix("SsRequest"), 1) << "no completed game: the map screen alone";
    golden_.Sample();
    PlayerTo(20000.0f, 0.0f);
    ASSERT_TRUE(RunClosingScreens([] { return Traced("Spawn 25 13"); }, 400)) << "wave A";
    Frames(5);
    for (int n : {25, 26, 27, 30, 31}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
    EXPECT_EQ(EmFindBySetNo(32), nullptr) << "wave A's first limit of 5";
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunClosingScreens([] { return Traced("RouteLoad 59"); }, 60)) << "the main event";
    ASSERT_TRUE(RunClosingScreens([] { return g_EvtTasks.eventLock == 0; }, 600));
    EXPECT_NE(Flags(0x500) & Flag(1), 0u);
    // Wave A again under its later limit of 10, with the main event's enemy live (threshold 1): six
    // come, the seventh held by the live cap of 7.
    ASSERT_NE(EmFindBySetNo(61), nullptr);
    room_test::Trace().clear();
    PlayerTo(20000.0f, 0.0f);
    ASSERT_TRUE(RunClosingScreens([] { return Traced("Spawn 25 13"); }, 400)) << "wave A after the event";
    Frames(5);
    EXPECT_EQ(CountPrefix("Spawn "), 6);
    EXPECT_FALSE(Traced("Spawn 33 19")) << "the live cap";
    PlayerTo(-40000.0f, 40000.0f);
    Frames(300);
    golden_.Sample();
    room_test::Trace().clear();
    Enter(0x501, 0x500, 0, -40000.0f, 40000.0f);
    Frames(30);
    Enter(0x500, 0x501, 0, -40000.0f, 40000.0f);
    Frames(300);
    EXPECT_FALSE(TracedPrefix("EvtPlay")) << "no first visit";
    PlayerTo(0.0f, 20000.0f);
    Frames(30);
    EXPECT_FALSE(Traced("RouteLoad 59")) << "the main event once";
    golden_.Sample();
  });
}

// Room 0x501 from the square: the ambience lowered at once; area 3 turns the bridge through -141
// degrees, area 7 calls its enemies once (room flag 2). Left and entered again: the bridge stands
// turned and area 3 offers nothing.
TEST_F(St5OpenGame, st5openRoom501TurnsItsBridgeOnce) {
  TwoRuns(__FILE__, {"room 0x501"}, [this] {
    Enter(0x501, 0x500, 0, -40000.0f, 40000.0f);
    ASSERT_TRUE(InRoomNumber(0x501));
    ASSERT_TRUE(FramesUntilTraced("SndAmbienceStart 0 1", 5)) << "from the square: lowered";
    const float rest = SetObjGet(37)->parts->rotation.z;
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("CamSetById 4", 30));
    PlayerTo(20000.0f, 0.0f);
    Frames(60);
    EXPECT_NEAR(SetObjGet(37)->parts->rotation.z - rest, -141.0f * 0.0174533f, 1e-3f);
    EXPECT_EQ(Flags(0x501) & (Flag(0) | Flag(2)), Flag(0) | Flag(2));
    Frames(300);
    golden_.Sample();
    Enter(0x500, 0x501, 0, -40000.0f, 40000.0f);
    room_test::Trace().clear();
    Enter(0x501, 0x502, 0, -40000.0f, 40000.0f);
    EXPECT_NEAR(SetObjGet(37)->parts->rotation.z, -2.46091f, 1e-5f);
    ASSERT_TRUE(FramesUntilTraced("SndAmbienceStart 0 0", 5)) << "from elsewhere: at its level";
    PlayerTo(0.0f, 20000.0f);
    Frames(60);
    EXPECT_FALSE(Traced("CamSetById 4"));
  });
}

// Room 0x502's dial solved on the pad at the pedestal (answers 1, 1, 1, 2, 2, 2, 1: lamps 0, 2 and 3 on),
// the gates open; left and entered again they stand open and the pedestal offers the prize.
TEST_F(St5OpenGame, st5openRoom502sDialIsSolvedOnThePad) {
  TwoRuns(__FILE__, {"room 0x502"}, [this] {
    Enter(0x502, 0x501, 0, -40000.0f, 40000.0f);
    ASSERT_TRUE(InRoomNumber(0x502));
    DialBank();
    Frames(5);
    const float gate = SetObjGet(50)->position.x;
    PlayerTo(0.0f, 20000.0f);
    Tap(DWR_PAD_BUTTON_SQUARE);
    ASSERT_TRUE(AnswersOnPad({0, 1, 1, 1, 2, 2, 2, 1}));
    ASSERT_TRUE(FramesUntilTraced("Gates open", 300));
    PlayerTo(-40000.0f, 40000.0f);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    EXPECT_EQ(Flags(0x502) & (Flag(5) | Flag(17)), Flag(5) | Flag(17));
    EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, gate + 220.0f);
    Frames(300);
    golden_.Sample();
    Enter(0x501, 0x502, 0, -40000.0f, 40000.0f);
    Enter(0x502, 0x501, 0, -40000.0f, 40000.0f);
    EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, gate + 220.0f) << "open on return";
    Frames(30);
  });
}

// Room 0x503's lock opened on the pad from (1, 3, 0): ring 1 turned three times, ring 2 once, ring 3
// twice, the check of (2, 2, 2), the rise, the scene r503s00 and the chapter end; entered again the lock
// stands open and asks nothing.
TEST_F(St5OpenGame, st5openRoom503sLockIsOpenedOnThePad) {
  TwoRuns(__FILE__, {"room 0x503"}, [this] {
    Enter(0x503, 0x502, 0, -40000.0f, 40000.0f);
    ASSERT_TRUE(InRoomNumber(0x503));
    LockBank();
    Frames(5);
    PlayerTo(0.0f, 20000.0f);
    Frames(2);
    Tap(DWR_PAD_BUTTON_SQUARE);
    ASSERT_TRUE(FramesUntilTraced("CamSetById 2", 300)) << "the lock's intro";
    ASSERT_TRUE(AnswersOnPad({1, 1, 1, 1, 2, 2, 1, 2, 3, 1, 1, 2, 4}));
    ASSERT_TRUE(FramesUntilTraced("Combination 42 effect 23", 300));
    ASSERT_TRUE(RunClosingScreens([] { return Traced("SceChapterEndB 20 21"); }, 900)) << "the scene and the chapter end";
    EXPECT_NE(Flags(0x503) & Flag(1), 0u);
    EXPECT_NE(Flags(0x503) & Flag(27), 0u);
    PlayerTo(-40000.0f, 40000.0f);
    RunClosingScreens([] { return false; }, 300);
    golden_.Sample();
    Enter(0x502, 0x503, 0, -40000.0f, 40000.0f);
    room_test::Trace().clear();
    Enter(0x503, 0x502, 0, -40000.0f, 40000.0f);
    ASSERT_TRUE(InRoomNumber(0x503));
    EXPECT_NE(Flags(0x503) & Flag(1), 0u);
    PlayerTo(0.0f, 20000.0f);
    Frames(2);
    Tap(DWR_PAD_BUTTON_SQUARE);
    Frames(60);
    EXPECT_FALSE(TracedPrefix("MesOpen")) << "the open lock asks nothing";
  });
}

// Room 0x510 with the second character: its scene from area 3, then the companion of id 2 made at
// its start; put near the gathering point, its own goal rule marks it arrived once its first 600 frames
// are over, and the room raises global flag 2 and holds it at the point.
TEST_F(St5OpenGame, st5openRoom510sCompanionArrivesAtTheGatheringPoint) {
  TwoRuns(__FILE__, {"room 0x510"}, [this] {
    Enter(0x510, 0x50f, 0, -40000.0f, 40000.0f);
    ASSERT_TRUE(InRoomNumber(0x510));
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r510s00.evd", 30));
    ASSERT_TRUE(RunClosingScreens([] { return g_EvtTasks.eventLock == 0 && Traced("Create 2"); }, 600));
    PlayerTo(-40000.0f, 40000.0f);
    EnemyBase* ally = nullptr;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->id == 2) ally = static_cast<EnemyBase*>(u);
    ASSERT_NE(ally, nullptr);
    ASSERT_TRUE(room_test::IsGunner(ally));
    // Kept beside the point (the test's floor lies below it).
    const auto beside = [ally] {
      const Vec4 near{53360.0f - 900.0f, 3500.0f, 10540.0f, 1.0f};
      if (FlagArrayTest(2) == 0) ModelSetPos(ally, &near);
      return FlagArrayTest(2) != 0;
    };
    RunUntil(beside, 300);
    EXPECT_EQ(FlagArrayTest(2), 0u) << "its first 600 frames";
    golden_.Sample();
    ASSERT_TRUE(RunUntil(beside, 400)) << "arrived";
    Frames(2);
    EXPECT_FLOAT_EQ(ally->position.x, 53360.0f);
    EXPECT_FLOAT_EQ(ally->position.y, 3500.0f);
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st5_st5open_game_test
