// Stage 2's rooms 0x20d, 0x20e and 0x209's courtyard in the real game loop, on room files, scenery and
// placement lists the suite writes, each entered through the real room change and driven by the pad
// script and by putting the player in its areas. Room 0x20d: a crank mashed to its top, the lever's
// fall, and the pass area's flags that a later entry shows. Room 0x20e: a pillar switch answered, the
// puzzle solved on the pad from the cursor's start and item 29 raising the gate for good. Room 0x209:
// door 4's entrance scene, the courtyard's first squad and the squad scene once they are down, and the
// runner turned by the player's aim. Each run's trace table is compared with its golden one.
#include <gtest/gtest.h>

#include "dwr/input/dwr_pad_script.h"
#include "em/game/em_room_files.h"
#include "menu/menu_fixtures.h"
#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_20d_game_files.h"

namespace room_st2_stage2_rooms_20d_game_test {

namespace {

using namespace room_test;
using room_test::stage2_20d::kEtcDoor;
using room_test::stage2_20d::FarAreas;
using room_test::stage2_20d::R20dGameFile;
using room_test::stage2_20d::R20eGameFile;
using room_test::stage2_20d::R209GameFile;
using room_test::stage2_20d::R20dList3;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage2Rooms20d : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r204", BlocksFile(4, {})},
                  {"st2/r209", R209GameFile()},
                  {"st2/r20d", R20dGameFile()},
                  {"st2/r20e", R20eGameFile()}});
    tree_->File("etc/embrek03.esl", scenario_test::Text(R20dList3()));
    tree_->File("event/evd/r209s00.evd",
                scenario_test::Text(scene_test::EventFile("event/evd/r209s00.evd", {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    g_SystemWork->game.playerKind = 0;
    room_test::St2Game::TearDown();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static void Away() { PlayerAt(-60000.0f, 60000.0f); }
  static bool Unlocked() { return g_EvtTasks.eventLock == 0; }
  // The pad: a button pressed for a frame, then `gap` frames of nothing, n times.
  void Presses(uint16_t button, int n, int gap) {
    for (int i = 0; i < n; ++i) pad_.Add(1, button), pad_.Add(static_cast<uint32_t>(gap), 0);
  }
  void PadGo() { DwrPadScriptInstall(&pad_); }
  bool PadDone() const { return DwrPadScriptFrame() >= pad_.Frames(); }
  static RoomState* State(uint16_t room) { return RoomGetState(room); }
  DwrPadScript pad_;
  GoldenTrace golden_;
};

// Room 0x20e played as the second character: pillar switch 9 answered yes raises pillar 0 (and lowers
// none, as pillar 2 stands down); the puzzle's seven pushes from the cursor's start solve it; item 29
// then raises the gate for good; entered again, all of it at its end at once.
TEST_F(Stage2Rooms20d, Room20eRaisesAPillarSolvesThePuzzleOnThePadAndRaisesTheGate) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  g_SystemWork->game.playerKind = 1;
  ItemInventoryClear();
  ASSERT_TRUE(ItemAdd(uint16_t{29}, 1u));
  Enter(0x20e, 0x20d, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x20e));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(RoomDoorUnlockIs(62));

  // The pillar switch: its question answered with the first answer.
  pad_.Clear();
  Presses(DWR_PAD_BUTTON_SQUARE, 4, 10);
  PlayerAt(-20000.0f, 0.0f);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 2", 60)) << "asked and answered";
  Away();
  ASSERT_TRUE(RunUntil([&] { return PadDone(); }, 100));
  DwrPadScriptInstall(nullptr);
  ASSERT_TRUE(RunUntil([] { return Unlocked() && SetObjGet(55)->position.y == 2200.0f; }, 400));
  EXPECT_NE(State(0x20e)->flags & Flag(5), 0u);

  // The puzzle: the question answered, then the cursor walked from (2, 2) and pushed seven times.
  pad_.Clear();
  Presses(DWR_PAD_BUTTON_SQUARE, 1, 10);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("CamSetById 5", 30));
  PadGo();
  ASSERT_TRUE(RunUntil([&] { return PadDone(); }, 100));
  pad_.Clear();
  DwrPadScriptInstall(nullptr);
  Away();
  int row = 2, col = 2;
  const int pushes[7][2] = {{0, 1}, {0, 2}, {2, 2}, {2, 0}, {0, 0}, {0, 2}, {2, 2}};
  for (const auto& p : pushes) {
    for (; row < p[0]; ++row) Presses(DWR_PAD_BUTTON_RIGHT, 1, 2);
    for (; row > p[0]; --row) Presses(DWR_PAD_BUTTON_LEFT, 1, 2);
    for (; col < p[1]; ++col) Presses(DWR_PAD_BUTTON_DOWN, 1, 2);
    for (; col > p[1]; --col) Presses(DWR_PAD_BUTTON_UP, 1, 2);
    Presses(DWR_PAD_BUTTON_SQUARE, 1, 8);
  }
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 3", 600)) << "solved";
  EXPECT_EQ(CountPrefix("Slide tile"), 12) << "seven pushes, five of them sliding two tiles";
  ASSERT_TRUE(RunUntil([&] { return PadDone(); }, 600));
  DwrPadScriptInstall(nullptr);
  pad_.Clear();
  Presses(DWR_PAD_BUTTON_SQUARE, 3, 10);  // the solved message read
  PadGo();
  ASSERT_TRUE(RunUntil([] { return Unlocked(); }, 300));
  DwrPadScriptInstall(nullptr);

  // Item 29 chosen: the gate rises 75 frames of 40 and stays.
  g_ItemInventory.used = 29;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 4", 10));
  pad_.Clear();
  Presses(DWR_PAD_BUTTON_SQUARE, 10, 10);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 37", 600));
  DwrPadScriptInstall(nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(22)->position.y, 3000.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(62));
  EXPECT_TRUE(RunUntil([] { return Unlocked(); }, 300));

  Enter(0x204, 0x20e, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x20e, 0x204, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(22)->position.y, 3000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(55)->position.y, 2200.0f);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_FALSE(TracedPrefix("Slide"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20e"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x20d played as the second character: crank 0 mashed on the pad raises shutter 0 to its top
// (the player in his scripted state while he turns it); lever 15 pulled off drops it again; the pass
// area raises the shutters' flags, and a later entry shows the three shutters up at once.
TEST_F(Stage2Rooms20d, Room20dCranksItsShutterDropsItByTheLeverAndKeepsThePass) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  g_SystemWork->game.playerKind = 1;
  Enter(0x20d, 0x20c, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x20d));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(RoomDoorUnlockIs(83));
  const float base = SetObjGet(24)->position.y;

  // Crank 0: the action button every other frame until the shutter is up.
  pad_.Clear();
  for (int i = 0; i < 600; ++i) pad_.Add(1, i % 2 ? 0 : DWR_PAD_BUTTON_SQUARE);
  PlayerAt(0.0f, 20000.0f);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("CrankSpeed 7", 300)) << "the mash reaches its top level";
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 3", 1200)) << "the shutter's top";
  DwrPadScriptInstall(nullptr);
  Away();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);

  // The lever pulled off: the shutter falls to its base.
  EnemyBase* lever = nullptr;
  ASSERT_TRUE(EtcGetLever(15, &lever));
  EmLeverSetOff(lever);
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 39", 300)) << "down";
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, base);

  // The pass area: the three shutters' flags.
  PlayerAt(20000.0f, 0.0f);
  ASSERT_TRUE(RunUntil([] { return (State(0x20d)->flags & (Flag(0) | Flag(1) | Flag(8))) == (Flag(0) | Flag(1) | Flag(8)); }, 30));
  Away();
  ASSERT_TRUE(RunUntil([] { return Unlocked(); }, 300));

  Enter(0x204, 0x20d, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x20d, 0x204, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, base + 2000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(41)->position.y, base + 2000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(42)->position.z, 30000.0f + 2000.0f);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20d"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x209 after the runner's phase, without the game variant: door 4 opened plays the entrance scene,
// closes the shutters and brings the first squad; once it is down the squad scene brings members 10
// and 11 through gates 2 and 1; entered again, door 4 waits to be opened again.
TEST_F(Stage2Rooms20d, Room209sDoor4BringsItsSquadsThroughTheirGates) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  g_SystemWork->game.difficultyMode = 1;  // no game variant
  State(0x209)->flags = Flag(3);
  Enter(0x209, 0x208, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x209));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(TracedPrefix("ActorFindEnemy 125")) << "the courtyard's layout";
  EXPECT_TRUE(RoomDoorUnlockIs(64) && RoomDoorUnlockIs(54));

  // Door 4 in use: the entrance.
  EnemyBase* door4 = nullptr;
  ASSERT_TRUE(EtcGetDoor(4, &door4));
  static_cast<EmDoor*>(door4)->doorBits |= DOOR_IN_USE;
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r209s00.evd", 10));
  ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(137) != nullptr; }, 300));
  for (int n : {147, 148, 149, 150, 136, 137}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_FALSE(RoomDoorUnlockIs(64) || RoomDoorUnlockIs(54)) << "the shutters closed";
  ASSERT_TRUE(RunUntil([] { return Unlocked(); }, 300));

  // The squad down: the squad scene's members through their gates.
  for (int n : {147, 148, 149, 150, 136, 137})
    if (EnemyBase* u = EmFindBySetNo(n)) g_EnemyPool.Release(u);
  ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(153) && EmFindBySetNo(154); }, 900)) << "members 10 and 11";
  EXPECT_EQ(EmFindBySetNo(152), nullptr) << "without the game variant";
  ASSERT_TRUE(RunUntil([] { return Unlocked(); }, 1500));

  Enter(0x204, 0x209, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x209, 0x204, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r209s00.evd"));
  EXPECT_FALSE(TracedPrefix("ActorFindEnemy 147"));
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x209"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x209's runner: the area-22 scene played to its end lets it go; once it has arrived it waits
// for area 11 or for the player's aim, and the held weapon's aiming line on it sends it to point 1.
TEST_F(Stage2Rooms20d, Room209sRunnerTurnsOnceThePlayerAimsAtIt) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  em_room::EquipHandgun();
  Enter(0x209, 0x208, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x209));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  auto* runner = static_cast<EmCommon*>(EmFindBySetNo(125));
  ASSERT_NE(runner, nullptr);
  PlayerBase* player = PlPlayer();
  ASSERT_TRUE(player && player->weaponHolder.mainWeapon) << "the player holds his weapon";
  PlayerAt(20000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 600)) << "the scene's end lets the runner go";
  Away();
  runner->orderKind = 0;  // arrived at point 7
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(runner->goalPoint.x, -18070.0f, 1.0f) << "still headed for point 7";
  player->weaponHolder.mainWeapon->aimHitUnit = runner;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  player->weaponHolder.mainWeapon->aimHitUnit = nullptr;
  EXPECT_NEAR(runner->goalPoint.x, -19660.0f, 1.0f) << "point 1";
  EXPECT_NEAR(runner->goalPoint.z, 27190.0f, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x209"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x209's statue, its menu on the room's messages (a question of six answers): the pad answers 1,
// 2, 3, 4, then 5 (the cursor starts on the last answer given), which slides the statue to its solved
// place; entered again it stands there and its area opens no menu.
TEST_F(Stage2Rooms20d, Room209sStatueIsSolvedOnThePad) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  State(0x209)->flags = Flag(3) | Flag(4);  // the courtyard and its shutters done
  Enter(0x209, 0x208, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x209));
  std::vector<uint16_t> menu = menutest::Text("Turn");
  for (const char* answer : {"1", "2", "3", "4", "Check", "Leave"})
    menu = menutest::Cat(menutest::Cat(menu, {menutest::kMesCodeItem}), menutest::Text(answer));
  menu.push_back(menutest::kMesCodeChoice);
  static const Bytes bank = menutest::LanguageBank({menutest::Message(menutest::Statement("0")),
                                                    menutest::Message(menutest::Statement("1")),
                                                    menutest::Message(menutest::Text("Statue")),
                                                    menutest::Message(menu)});
  MesBankSet(MES_BANK_ROOM, bank.data(), static_cast<uint32_t>(bank.size()), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  pad_.Clear();
  pad_.Add(20, 0);
  Presses(DWR_PAD_BUTTON_SQUARE, 1, 60);
  for (int k = 0; k < 4; ++k) {
    Presses(DWR_PAD_BUTTON_RIGHT, 1, 5);
    Presses(DWR_PAD_BUTTON_SQUARE, 1, 60);
  }
  PlayerAt(0.0f, 20000.0f);
  PadGo();
  for (int k = 1; k <= 5; ++k) ASSERT_TRUE(FramesUntilTraced("Statue answer " + std::to_string(k), 200)) << k;
  DwrPadScriptInstall(nullptr);
  Away();
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 6", 300)) << "solved";
  EXPECT_FLOAT_EQ(SetObjGet(132)->position.z, 14530.0f);
  ASSERT_TRUE(RunUntil([] { return Unlocked(); }, 300));

  Enter(0x204, 0x209, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x209, 0x204, 0, -60000.0f, 60000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(132)->position.z, 14530.0f);
  PlayerAt(0.0f, 20000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("CamSetById 9")) << "area 30 has no menu any more";
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x209"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_20d_game_test
