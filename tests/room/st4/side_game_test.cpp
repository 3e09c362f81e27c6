// The side story in the real game loop, on room files the suite writes: the title starts the bonus
// scenario in room 0x405 (the extras' second mode, its menu's first choice), and the rooms follow by
// the real room change, each run 300 frames, left and entered again.
#include <gtest/gtest.h>

#include <functional>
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
#include "prog/room/frame/room_script.h"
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
#include "room/st4/side_game_files.h"

namespace room_st4_side_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage4_side::FlagAreaAt;
using room_test::stage4_side::Messages;
using room_test::stage4_side::R405GameFile;
using room_test::stage4_side::ItemAt;
using room_test::stage4_side::DoorAreaAt;
using room_test::stage4_side::kEtcDoor;
using room_test::stage4_side::R406GameFile;
using room_test::stage4_side::R40aGameFile;
using room_test::stage4_side::R40bGameFile;
using room_test::stage4_side::R40cGameFile;
using room_test::stage4_side::R40dGameFile;
using room_test::stage4_side::R40fGameFile;
using room_test::stage4_side::R410GameFile;
using room_test::stage4_side::R411GameFile;
using room_test::stage4_side::List10;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kOpening[] = "event/evd/r405s00.evd";

class SideGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st4/r405", R405GameFile()},
                  {"st4/r406", R406GameFile()},
                  {"st4/r40a", R40aGameFile()},
                  {"st4/r40b", R40bGameFile()},
                  {"st4/r40c", R40cGameFile()},
                  {"st4/r40d", R40dGameFile()},
                  {"st4/r40f", R40fGameFile()},
                  {"st4/r410", R410GameFile()},
                  {"st4/r411", R411GameFile()}},
                 CoreWithProps());
    // The modules rooms 0x40a and 0x411 ask for: id 0x1f, and the leader's kind (the common family's).
    tree_->File("em/em1f.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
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
    // The first run's game ends in a soft reset (each test's own end resets too); the title then comes
    // back in the bonus menu.
    if (std::exchange(played_, true)) {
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
  bool played_ = false;
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  // The action button at (x, z), every other frame, until `done` (at most 120 frames); the player away
  // after; whether it held.
  static bool PressAt(float x, float z, const std::function<bool()>& done) {
    PlayerTo(x, z);
    DwrPadScript pad;
    for (int i = 0; i < 60; ++i) pad.Add(1, i % 2 ? 0 : DWR_PAD_BUTTON_SQUARE);
    DwrPadScriptInstall(&pad);
    const bool ok = RunUntil(done, 120);
    DwrPadScriptInstall(nullptr);
    Away();
    return ok;
  }
  // The player into an area at (x, z) until `done` holds with no play lock (its messages and questions
  // answered by the action button on the way, and with `skip` its scene skipped by select; the player
  // away once the lock has come or `done` holds); whether it did within `frames`.
  static bool UseAt(float x, float z, const std::function<bool()>& done, bool skip = false, int frames = 600) {
    PlayerTo(x, z);
    DwrPadScript pad;
    for (int i = 0; i < frames / 2; ++i)
      pad.Add(1, i % 4 == 0 ? DWR_PAD_BUTTON_SQUARE : skip && i % 4 == 2 ? DWR_PAD_BUTTON_SELECT : 0);
    DwrPadScriptInstall(&pad);
    RunUntil([&done] { return Locked() || done(); }, 60);
    Away();
    const bool ok = RunUntil([&done] { return !Locked() && done(); }, frames);
    DwrPadScriptInstall(nullptr);
    return ok;
  }
  static void Idle(int frames) { RunUntil([] { return false; }, frames); }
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
        Idle(5);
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
        Idle(241);
        EXPECT_EQ(CountPrefix("EmSpawnFromEntry 16 made"), 2);
        PlayerTo(-20000.0f, 20000.0f);
        ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 30));
        Away();
        Idle(300);
        Enter(0x406, 0x405, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
        Enter(0x405, 0x406, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_FLOAT_EQ(SetObjGet(66)->position.y, rest + 3000.0f) << "up at once from the hall";
        Idle(60);
        for (int n = 0; n < 5; ++n) EXPECT_EQ(EmFindBySetNo(n), nullptr) << "gone at once from the hall: " << n;
        EXPECT_FALSE(Traced(std::string("EvtPlay ") + kOpening));
      },
      {"room 0x405", "room 0x406"});
}

// Room 0x406 from 0x405: the lift up, the burning prop brought down by a hit (flag 9), the blast prop
// standing through a plain hit and broken by an explosive one (flag 3, area 5 off); two of the first
// wave killed, area 2 sends entry 46 on; the flag area of global flag 0 brings the two reinforcements;
// area 14 lets the first wave go and binds 52 and 53. Left for room 0x40a and entered again: the lift
// up at once, neither prop made again; the blast prop made again breaks by kinds 18 and 19 too.
TEST_F(SideGame, side406BreaksItsPropsAndBringsItsGroups) {
  TwoRuns(
      [this] {
        Enter(0x406, 0x405, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x406));
        const float liftRest = 0.0f;
        EXPECT_FLOAT_EQ(SetObjGet(60)->position.y, liftRest + 3270.0f);
        Idle(2);
        std::vector<EnemyBase*> props = LiveProps();
        ASSERT_EQ(props.size(), 2u);
        const Vec4 fire = SetObjGet(1)->position;
        EnemyBase* fireProp = props[0]->position.x == fire.x && props[0]->position.z == fire.z ? props[0] : props[1];
        EnemyBase* blastProp = fireProp == props[0] ? props[1] : props[0];
        AnimPropOf(fireProp)->event = 1;
        ASSERT_TRUE(RunUntil([] { return (Flags(0x406) & Flag(9)) != 0; }, 5)) << "the fire's prop down";
        blastProp->hitRecord.kind = 2;
        AnimPropOf(blastProp)->event = 1;
        Idle(5);
        EXPECT_EQ(Flags(0x406) & Flag(3), 0u) << "a plain hit";
        blastProp->hitRecord.kind = 13;
        AnimPropOf(blastProp)->event = 1;
        ASSERT_TRUE(RunUntil([] { return (Flags(0x406) & Flag(3)) != 0; }, 5)) << "an explosive one";
        EXPECT_EQ(AreaIsEnabled(5), 0);
        for (int n : {40, 41}) {
          EmSetKillBitSet(n, 10);
          if (EnemyBase* u = EmFindBySetNo(n)) g_EnemyPool.Release(u);
        }
        PlayerTo(0.0f, 20000.0f);
        ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(46) != nullptr; }, 10)) << "two of 40 to 45 down";
        Away();
        PlayerTo(0.0f, -40000.0f);
        ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(48) != nullptr; }, 10)) << "the reinforcements";
        EXPECT_NE(EmFindBySetNo(47), nullptr);
        PlayerTo(20000.0f, 20000.0f);
        ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(53) != nullptr; }, 10)) << "area 14";
        EXPECT_EQ(EmFindBySetNo(42), nullptr);
        Away();
        Idle(300);
        Enter(0x40a, 0x406, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x406, 0x40a, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Idle(30);
        EXPECT_FLOAT_EQ(SetObjGet(60)->position.y, liftRest + 3270.0f);
        EXPECT_TRUE(LiveProps().empty());
        EXPECT_EQ(AreaIsEnabled(5), 0);
        // The other explosive kinds, 18 and 19, on a blast prop made again (room flag 3 taken back).
        for (uint16_t kind : {18, 19}) {
          RoomGetState(0x406)->flags &= ~Flag(3);
          Enter(0x405, 0x406, 0, -40000.0f, -40000.0f);
          Enter(0x406, 0x405, 0, -40000.0f, -40000.0f);
          golden_.Sample();
          Idle(2);
          ASSERT_EQ(LiveProps().size(), 1u) << kind;
          EnemyBase* blast = LiveProps()[0];
          blast->hitRecord.kind = kind;
          AnimPropOf(blast)->event = 1;
          ASSERT_TRUE(RunUntil([] { return (Flags(0x406) & Flag(3)) != 0; }, 5)) << kind;
        }
      },
      {"room 0x406", "room 0x40a"});
}

// Room 0x40a from 0x406: the climb in under the lock, ended at the ledge; with shop flags 28 and 29
// area 5 brings entries 108 to 113; the single door opens on the action button. Left for room 0x40b
// and entered again from it: no climb, the door open at once.
TEST_F(SideGame, side40aClimbsInAndOpensItsDoor) {
  TwoRuns(
      [this] {
        for (uint32_t n : {28u, 29u}) g_SystemWork->game.shopFlags[0] |= 0x80000000u >> n;
        Enter(0x40a, 0x406, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x40a));
        ASSERT_TRUE(RunUntil(Locked, 5)) << "the climb";
        ASSERT_TRUE(RunUntil([] { return !Locked(); }, 200));
        EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 773.0f);
        EXPECT_FLOAT_EQ(g_PlayerUnit->position.z, 939.0f);
        PlayerTo(0.0f, 20000.0f);
        ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(113) != nullptr; }, 10));
        Away();
        ASSERT_TRUE(PressAt(20000.0f, 20000.0f, [] { return (Flags(0x40a) & Flag(1)) != 0; }));
        ASSERT_TRUE(RunUntil([] { return SetObjGet(23)->parts->rotation.x > 1.69f; }, 200)) << "swung open";
        Idle(300);
        Enter(0x40b, 0x40a, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x40a, 0x40b, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_FALSE(Locked()) << "no climb from room 0x40b";
        EXPECT_NEAR(SetObjGet(23)->parts->rotation.x, 1.7f, 1e-3f);
      },
      {"room 0x40a", "room 0x40b"});
}

// Room 0x40b: area 2 brings entries 122 to 124 once; area 1 takes the item of area 129 under camera 6
// and switches itself off. Left for room 0x40c and entered again: no group asked for again.
TEST_F(SideGame, side40bTakesItsItemAndBringsItsGroup) {
  TwoRuns(
      [this] {
        Enter(0x40b, 0x40a, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x40b));
        PlayerTo(20000.0f, 20000.0f);
        ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(124) != nullptr; }, 10));
        Away();
        ASSERT_TRUE(UseAt(0.0f, 20000.0f, [] { return AreaIsItemTaken(129) != 0; }));
        EXPECT_EQ(AreaIsEnabled(1), 0);
        Idle(300);
        Enter(0x40c, 0x40b, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
        Enter(0x40b, 0x40c, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        PlayerTo(20000.0f, 20000.0f);
        Idle(10);
        EXPECT_FALSE(TracedPrefix("ActorFindEnemy"));
      },
      {"room 0x40b", "room 0x40c"});
}

// Room 0x40c: the hinged door on the action button, its second leaf folded and both swung; open at
// once on the next entry.
TEST_F(SideGame, side40cSwingsItsHingedDoor) {
  TwoRuns(
      [this] {
        Enter(0x40c, 0x40b, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x40c));
        ASSERT_TRUE(PressAt(0.0f, 20000.0f, [] { return (Flags(0x40c) & Flag(1)) != 0; }));
        ASSERT_TRUE(RunUntil([] { return SetObjGet(21)->rotation.y < -1.919f; }, 300)) << "swung open";
        EXPECT_NEAR(SetObjGet(20)->parts->rotation.z, -3.14159f, 1e-3f);
        Idle(300);
        Enter(0x40d, 0x40c, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x40c, 0x40d, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_NEAR(SetObjGet(21)->rotation.y, -1.9198622f, 1e-3f);
      },
      {"room 0x40c", "room 0x40d"});
}

// Room 0x40d: the item of area 129 taken cuts the power (the gates locked and closed, door-unlock
// flags 127 and 128 off, the hum); the switch's question answered yes brings it back (the flags on, the
// groups of the return, area 5's watch). Left and entered again: the power on at once, the switch off.
TEST_F(SideGame, side40dCutsThePowerAndBringsItBack) {
  TwoRuns(
      [this] {
        RoomDoorUnlockOn(127);
        RoomDoorUnlockOn(128);
        Enter(0x40d, 0x40c, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x40d));
        ASSERT_TRUE(UseAt(0.0f, 20000.0f, [] { return !RoomDoorUnlockIs(127); })) << "the pickup and the cut";
        EXPECT_NE(AreaIsItemTaken(129), 0);
        EXPECT_NE(Flags(0x40d) & Flag(0), 0u);
        EXPECT_FALSE(RoomDoorUnlockIs(128));
        Idle(60);
        EXPECT_TRUE(Traced("SndSeRequest 6 9")) << "the hum";
        ASSERT_TRUE(UseAt(20000.0f, 20000.0f, [] { return RoomDoorUnlockIs(127); })) << "the switch";
        EXPECT_NE(Flags(0x40d) & Flag(1), 0u);
        EXPECT_TRUE(RoomDoorUnlockIs(128));
        EXPECT_NE(EmFindBySetNo(149), nullptr);
        PlayerTo(-20000.0f, 20000.0f);
        ASSERT_TRUE(RunUntil([] { return (Flags(0x40d) & Flag(4)) != 0; }, 10)) << "area 5";
        Away();
        Idle(300);
        Enter(0x40c, 0x40d, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        room_test::Trace().clear();
        Enter(0x40d, 0x40c, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Idle(60);
        EXPECT_FALSE(Traced("SndSeRequest 6 9")) << "no hum with the power on";
        EXPECT_TRUE(RoomDoorUnlockIs(127));
      },
      {"room 0x40d", "room 0x40c"});
}

// Room 0x40f: area 9 raises the barrier with the walker (entry 164); the control's question answered
// yes lowers it and brings the control group once. Entered again: the barrier down, the group not made.
TEST_F(SideGame, side40fRaisesAndLowersItsBarrier) {
  TwoRuns(
      [this] {
        Enter(0x40f, 0x410, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x40f));
        // The walker's walk in (entry 164) skipped by select.
        ASSERT_TRUE(UseAt(0.0f, 20000.0f, [] { return (Flags(0x40f) & Flag(5)) != 0; }, true)) << "the barrier raised";
        EXPECT_NE(Flags(0x40f) & Flag(5), 0u);
        EXPECT_FALSE(RoomDoorUnlockIs(125));
        EXPECT_NE(EmFindBySetNo(164), nullptr);
        ASSERT_TRUE(UseAt(20000.0f, 20000.0f, [] { return (Flags(0x40f) & Flag(6)) != 0; })) << "the control";
        EXPECT_EQ(Flags(0x40f) & Flag(5), 0u);
        EXPECT_NE(Flags(0x40f) & Flag(6), 0u);
        EXPECT_TRUE(RoomDoorUnlockIs(125));
        EXPECT_NE(EmFindBySetNo(172), nullptr);
        Idle(300);
        Enter(0x410, 0x40f, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x40f, 0x410, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_EQ(AreaIsEnabled(13), 0);
        EXPECT_NE(AreaIsEnabled(1), 0);
      },
      {"room 0x40f", "room 0x410"});
}

// Room 0x410: both doors on the action button; open at once on the next entry.
TEST_F(SideGame, side410OpensBothDoors) {
  TwoRuns(
      [this] {
        Enter(0x410, 0x40f, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x410));
        ASSERT_TRUE(PressAt(0.0f, 20000.0f, [] { return (Flags(0x410) & Flag(0)) != 0; }));
        ASSERT_TRUE(PressAt(20000.0f, 20000.0f, [] { return (Flags(0x410) & Flag(1)) != 0; }));
        ASSERT_TRUE(RunUntil([] { return SetObjGet(20)->parts->rotation.z > 1.69f; }, 200));
        Idle(300);
        Enter(0x411, 0x410, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x410, 0x411, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        EXPECT_NEAR(SetObjGet(15)->rotation.y, -1.9198622f, 1e-3f);
        EXPECT_NEAR(SetObjGet(20)->parts->rotation.z, 1.7f, 1e-3f);
      },
      {"room 0x410", "room 0x411"});
}

// Room 0x411: area 15's ambush shuts the door and brings the leader (225) with its four; once the
// leader is gone the door opens (door-unlock flag 126) and area 15 goes off. Entered again: no ambush,
// the door watched again and opened at once, the leader having been killed.
TEST_F(SideGame, side411ShutsTheDoorUntilTheLeaderIsGone) {
  TwoRuns(
      [this] {
        Enter(0x411, 0x410, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        ASSERT_TRUE(InRoomNumber(0x411));
        ASSERT_TRUE(UseAt(0.0f, 20000.0f, [] { return (Flags(0x411) & Flag(0)) != 0; })) << "the ambush";
        EXPECT_NE(Flags(0x411) & Flag(0), 0u);
        EnemyBase* leader = EmFindBySetNo(225);
        ASSERT_NE(leader, nullptr);
        Idle(30);
        EXPECT_FALSE(RoomDoorUnlockIs(126)) << "the leader lives";
        EmSetKillBitSet(225, 10);
        g_EnemyPool.Release(leader);
        ASSERT_TRUE(RunUntil([] { return RoomDoorUnlockIs(126); }, 10));
        EXPECT_EQ(AreaIsEnabled(15), 0);
        Idle(300);
        Enter(0x410, 0x411, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Enter(0x411, 0x410, 0, -40000.0f, -40000.0f);
        golden_.Sample();
        Idle(30);
        EXPECT_EQ(AreaIsEnabled(15), 0);
      },
      {"room 0x411", "room 0x410"});
}

}  // namespace

}  // namespace room_st4_side_game_test
