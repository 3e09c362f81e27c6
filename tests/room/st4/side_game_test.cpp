// The side story in the real game loop, on room files the suite writes: the title starts the bonus
// scenario in room 0x405 (the extras' second mode, its menu's first choice), and the rooms follow by
// the real room change, each run 300 frames, left and entered again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "menu/menu_fixtures.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/states/title.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st4/side_files.h"
#include "scenario/scene_builders.h"

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kOpening[] = "event/evd/r405s00.evd";

// A flag area raising global flag n while the player stands in it, at (x, z).
scene_test::AreaDef FlagAreaAt(uint16_t n, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_PRESENCE, 40 + (n % 40), x, z);
  a.kind = AREA_KIND_FLAG;
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(n)}};
  return a;
}
// A room's messages, each a statement (or the listed ones questions of yes and no).
Bytes Messages(int count, std::initializer_list<int> questions = {}) {
  std::vector<std::vector<uint16_t>> texts;
  for (int n = 0; n < count; ++n) {
    const bool question = std::find(questions.begin(), questions.end(), n) != questions.end();
    texts.push_back(menutest::Message(question ? menutest::Question("Switch") : menutest::Statement("Note")));
  }
  return menutest::LanguageBank(texts);
}

// Room 0x405: the ambush (area 6), the group (9), the restart point (10) and the opening enemies' end
// (11) along z = 20000 and -20000, the flag area of global flag 66 at (0, -40000); the shutter.
Bytes R405GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 9, 20000.0f, 20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 10, -20000.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 11, 20000.0f, -20000.0f),
      FlagAreaAt(66, 0.0f, -40000.0f)};
  return room_test::GameRoomFile(areas, {}, {66}, 35, room_test::R405Blocks(), {}, Messages(1));
}

// Room 0x406: set objects 1 (the fire), 45 (the blast's wall), 46 (the door) and 60 (the lift).
Bytes R406GameFile() { return room_test::GameRoomFile({}, {}, {1, 45, 46, 60}, 43, room_test::R406Blocks()); }

// List 10 (the bonus scenario's): room 0x405's opening five (placed at its load, far to the east), the
// ambush (12 to 14), the pairs (16, 17; 19, 20; 37, 38) and the group (34 to 36), made by the room.
Bytes List10() {
  std::vector<room_test::ListRow> rows;
  for (int n = 0; n < 5; ++n) rows.push_back({n, 60000.0f, 3000.0f * n, true, 100, 0x405});
  for (int n : {12, 13, 14, 16, 17, 19, 20, 34, 35, 36, 37, 38})
    rows.push_back({n, -60000.0f + 2000.0f * (n % 10), 60000.0f, false, 100, 0x405});
  return room_test::PlacementList(0x405, rows);
}

class SideGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st4/r405", R405GameFile()}, {"st4/r406", R406GameFile()}}, CoreWithProps());
    tree_->File("etc/omake00.esl", scenario_test::Text(List10()));
    tree_->File(kOpening, scenario_test::Text(scene_test::EventFile(kOpening, {scene_test::Cut(0, 20)})));
    // The bonus scenario's title data and its player (kind 2, costume 1).
    tree_->File("SS/eng/omk_t0.dat", scenario_test::Text(scenario_test::DataPack(std::vector<Bytes>(8))));
    tree_->File("em/pl0c.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/pl0c.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    // The second character's weapon and the common family's package as the bonus scenario names them.
    tree_->File("em/wep38.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    tree_->File("em/ema0.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    for (const char* link : {"em/wep38.snd", "em/ema0.snd"}) tree_->File(link, scenario_test::Text(scenario_test::EmptyLinkFile()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    g_SystemWork->sysFlags &= ~SYS_FLAG_BONUS;
    St3Game::TearDown();
  }
  void TwoRuns(const std::function<void()>& play, std::initializer_list<const char*> rooms) {
    St3Game::TwoRuns(__FILE__, rooms, play);
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
  // The title's full main menu (its extras listed), Extras, the bonus scenario, its first choice: the
  // game starts in room 0x405 with the second character (player kind 2).
  void NewRun() override {
    // A game of the earlier run ends in a soft reset; the title then comes back in the bonus menu.
    if (TaskGetEntry(0) == GameTask) {
      g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
      for (int i = 0; i < 2000 && Frame() != 1; ++i) {
      }
    }
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    g_OptionWork->optionBits |= kFullMenu;
    const auto bonusMenu = [] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_BONUS && t->step == 4;
    };
    if (!(g_SystemWork->sysFlags & SYS_FLAG_BONUS)) {
      ASSERT_TRUE(RunUntil([] {
        const TitleWork* t = TitleCurrentWork();
        return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT;
      }));
      for (int i = 0; i < 12; ++i) Frame();  // the pad port is ready
      for (int i = 0; i < 3; ++i) Press(kScanS);  // New game, Load, Options, Extras
      Press(kScanReturn);
      ASSERT_EQ(TitleCurrentWork()->step, TITLE_MENU_EXTRAS);
      Press(kScanS);  // the side story, the bonus scenario
      Press(kScanReturn);
      ASSERT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_BONUS);
    }
    ASSERT_TRUE(RunUntil(bonusMenu, 600));
    for (int i = 0; i < 12; ++i) Frame();
    Press(kScanReturn);
    ASSERT_TRUE(RunUntil(InRoom, 600));
    g_OptionWork->optionBits &= ~kFullMenu;
  }
  static constexpr uint32_t kFullMenu = 0x80000000u;
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool MessageOpen() { return SceMessagePortGet().MesWindowBusy(0) != 0; }
  // Frames until a message opens (at most n), then the action button until it has closed; whether it
  // opened and closed.
  static bool CloseMessage(int n = 120) {
    if (!RunUntil(MessageOpen, n)) return false;
    DwrPadScript pad;
    for (int i = 0; i < 30; ++i) pad.Add(1, i % 2 ? 0 : DWR_PAD_BUTTON_SQUARE);
    DwrPadScriptInstall(&pad);
    const bool closed = RunUntil([] { return !MessageOpen(); }, 60);
    DwrPadScriptInstall(nullptr);
    return closed;
  }
};

// The title's start in room 0x405: progress flag 66 and the opening scene once, its message closed on
// the pad; area 11 lets the opening five go (flag 4); area 6's ambush brings 12 to 14 and raises the
// shutter; the flag area of global flag 66 brings the pairs 16 and 17, 240 frames apart; area 10 takes
// the restart point. Left for room 0x406 and entered again from it: no opening, the shutter up at once.
TEST_F(SideGame, side405OpensAmbushesAndFeedsItsPairs) {
  TwoRuns(
      [this] {
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x405));
        EXPECT_EQ(g_SystemWork->game.playerKind, 2);
        EXPECT_TRUE(GameProgressFlagTest(66));
        ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kOpening, 60));
        ASSERT_TRUE(CloseMessage(300)) << "the mission message";
        const float rest = SetObjGet(66)->position.y;
        PlayerTo(20000.0f, -20000.0f);
        ASSERT_TRUE(RunUntil([] { return (Flags(0x405) & Flag(4)) != 0; }, 30));
        RunUntil([] { return false; }, 5);
        for (int n = 0; n < 5; ++n) EXPECT_EQ(EmFindBySetNo(n), nullptr) << n;
        PlayerTo(0.0f, 20000.0f);
        ASSERT_TRUE(RunUntil(Locked, 10));
        Away();
        ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
        EXPECT_FLOAT_EQ(SetObjGet(66)->position.y, rest + 3000.0f);
        for (int n : {12, 13, 14}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
        PlayerTo(0.0f, -40000.0f);
        // A round without the flag area has passed during the ambush: the first pair within 240 frames.
        ASSERT_TRUE(FramesUntilTraced("EmSpawnFromEntry 16 made", 250));
        EXPECT_TRUE(Traced("EmSpawnFromEntry 17 made"));
        RunUntil([] { return false; }, 241);
        EXPECT_EQ(CountPrefix("EmSpawnFromEntry 16 made"), 2);
        PlayerTo(-20000.0f, 20000.0f);
        ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 30));
        Away();
        RunUntil([] { return false; }, 300);
        Enter(0x406, 0x405, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
        Enter(0x405, 0x406, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_FLOAT_EQ(SetObjGet(66)->position.y, rest + 3000.0f) << "up at once from the hall";
        RunUntil([] { return false; }, 60);
        for (int n = 0; n < 5; ++n) EXPECT_EQ(EmFindBySetNo(n), nullptr) << "gone at once from the hall: " << n;
        EXPECT_FALSE(Traced(std::string("EvtPlay ") + kOpening));
      },
      {"room 0x405", "room 0x406"});
}

}  // namespace
