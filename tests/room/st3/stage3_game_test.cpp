// Stage 3's rooms in the real game loop, on room files the suite builds: a new game's first room hands
// over to room 0x300 through the real room change (the stage change loads stage 3's module), each
// room's set-up runs at its load and its scripts in the room frames. Room 0x300: the opening and call
// 19, the searchlight sweeping, the beam switched on at area 11; left and entered again, no opening and
// the beam standing, with no fault line. Rooms 0x301 and 0x303 to 0x309: each set up and run; room
// 0x301's hanging prop blown off by a posted hit of a heavy kind only; room 0x300's lamp shot down by a
// posted hit, which stills the searchlight; its mirrors turned by pad to their solution, which raises
// the lift. Room 0x305: its trap run to its end on posted kills. Room 0x307: its console answered by
// pad to its solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "menu/menu_fixtures.h"
#include "null_game.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/door/em_door.h"
#include "prog/runtime/memory/sys_flag.h"
#include "player/player_blocks.h"
#include "prog/room/frame/room_script.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/maths/game_math.h"
#include "room/room_fixture.h"
#include "room/room_game_suite.h"
#include "room/room_game_files.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_game_files.h"

namespace room_st3_stage3_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_300::R300GameFile;
using room_test::stage3_300::R301GameFile;
using room_test::stage3_300::R303GameFile;
using room_test::stage3_300::R304GameFile;
using room_test::stage3_300::R305GameFile;
using room_test::stage3_300::R306GameFile;
using room_test::stage3_300::R307GameFile;
using room_test::stage3_300::R308GameFile;
using room_test::stage3_300::R309GameFile;
using room_test::stage3_300::Stage3List;

constexpr char kScene300[] = "event/evd/r300s00.evd";

class Stage3Rooms : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    const Bytes wall = room_test::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);  // r305's gate and trap
    const std::vector<std::pair<std::string, Bytes>> rooms = {
        {"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
        {"st3/r300", R300GameFile()},
        {"st3/r301", R301GameFile()},
        {"st3/r303", R303GameFile()},
        {"st3/r304", R304GameFile()},
        {"st3/r305", R305GameFile(wall)},
        {"st3/r306", R306GameFile()},
        {"st3/r307", R307GameFile()},
        {"st3/r308", R308GameFile()},
        {"st3/r309", R309GameFile()},
    };
    for (const auto& [name, bytes] : rooms) {
      tree_->File(name + ".dat", scenario_test::Text(bytes));
      tree_->File(name + ".snd", link);
    }
    for (const char* companion : {"etc/core.snd", "em/pl00.snd", "em/em10.snd"}) tree_->File(companion, link);
    // The common family's package and list 6 (room 0x305's trap).
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    tree_->File("etc/embrek06.esl", scenario_test::Text(Stage3List()));
    // The core package's common model and textures (slots 7 and 8): the searchlight's lamp.
    std::vector<Bytes> core(12);
    core[7] = worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}});
    core[8] = worldtest::TexturePack();
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(core)));
    // The figure's seven host files (group 01): models and texture packs.
    for (const char* name : {"pl0100.bin", "pl0101.bin", "pl01rh00.bin", "pl01lh00.bin"})
      tree_->File(std::string("etc/morwen/") + name, scenario_test::Text(worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}})));
    for (const char* name : {"pl0100.tpl", "pl0101.tpl", "pl01rh00.tpl"})
      tree_->File(std::string("etc/morwen/") + name, scenario_test::Text(worldtest::TexturePack()));
    tree_->File(kScene300, scenario_test::Text(scene_test::EventFile(kScene300, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  // A new game in room 0x300, the error lines captured, its opening played to call 19.
  static void Room300Opened() {
    StartNewGame();
    testing::internal::CaptureStderr();
    EnterRoom(0x300);
    ASSERT_TRUE(InRoomNumber(0x300));
    g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
    ASSERT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 600)) << "the opening and call 19";
  }
};

TEST_F(Stage3Rooms, Room300PlaysItsOpeningSweepsItsSearchlightAndKeepsTheBeamOnAtTheNextEntry) {
  ASSERT_NO_FATAL_FAILURE(Room300Opened());
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(Traced(std::string("EvtPlay ") + kScene300));
  EXPECT_TRUE(Traced("EmAnimPropCreate")) << "the lamp";

  // The searchlight sweeps: its mount turns frame by frame.
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  ASSERT_NE(SetObjGet(54), nullptr);
  const float yaw = SetObjGet(54)->rotation.y;
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NE(SetObjGet(54)->rotation.y, yaw);

  // Area 11: the beam switched on.
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 7"); }, 60));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300)) << "the switch's cut ends";
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);

  // Left and entered again: no opening, the beam's effect at the set-up, the beam drawn.
  EnterRoom(0x301);
  room_test::Trace().clear();
  EnterRoom(0x300);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  EXPECT_FALSE(Traced("SsCommCall"));
  EXPECT_TRUE(Traced("EffSpawn 1 9"));
  EXPECT_TRUE(std::any_of(room_test::Trace().begin(), room_test::Trace().end(),
                          [](const std::string& s) { return s.rfind("BeamSegment", 0) == 0; }));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x300"), std::string::npos) << "no fault line";
}

// Rooms 0x301 and 0x303 to 0x309 each loaded through the real room change from the room before: its
// set-up run at the load (its work block taken, its own first line traced) and its frames run.
TEST_F(Stage3Rooms, EachRoomSetsUpAtItsLoadAndRunsItsFrames) {
  StartNewGame();
  struct Row {
    uint16_t room;
    const char* mark;  // a line only that room's set-up or first frames trace, if any
  };
  const Row rows[] = {
      {0x301, "EmAnimPropCreate"},     // the lamp
      {0x303, "ProgressFlagSet 74"},   // at every entry
      {0x304, "EffSpawn 1 0"},         // effect 0 before its scene
      {0x305, "HitObjCreate"},         // the gate's and the trap's collision
      {0x306, "BgmRoomPlay"},          // the room music before progress flag 51
      {0x307, nullptr},                // its set-up traces nothing without its gate
      {0x308, "SndSeRequest 6 2"},     // the machine's loop sound
      {0x309, "ReadModuleGet"},        // type 0x36's module before the arrival
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.room);
    room_test::Trace().clear();
    EnterRoom(r.room);
    ASSERT_TRUE(InRoomNumber(r.room));
    g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
    if (r.mark) {
      EXPECT_TRUE(Traced(r.mark));
    }
    uint32_t size = 0;
    EXPECT_NE(RoomWorkCurrent(&size), nullptr);
    EXPECT_GT(size, 0u);
    EXPECT_FALSE(Traced("RoomFault no work block"));
  }
}

// Room 0x301's hanging prop, made from the core package: a posted hit of any kind but 13, 18 or 19 leaves
// it hanging; a heavy one blows it off (room flag 0, set object 45 hidden), and the next
// entry makes no prop.
TEST_F(Stage3Rooms, TheHangingPropFallsOnlyToAHeavyHit) {
  StartNewGame();
  EnterRoom(0x301);
  ASSERT_TRUE(InRoomNumber(0x301));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  const auto hanging = [] {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* u = static_cast<EnemyBase*>(o);
      if (u->position.x == 9293.0f && u->position.z == 8202.0f) return u;
    }
    return static_cast<EnemyBase*>(nullptr);
  };
  EnemyBase* prop = hanging();
  ASSERT_NE(prop, nullptr);
  const auto post = [&](uint8_t kind) {
    EmHitSet(&prop->hitRecord, EM_HIT_PENDING, 0, kind, &prop->position, 0, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  };
  const auto down = [] { return (RoomGetState(0x301)->flags & 0x80000000u) != 0; };
  for (uint8_t light : {1, 5, 12, 17}) {
    post(light);
    EXPECT_TRUE(Traced("HangingProp hit kind " + std::to_string(light))) << int{light};
    EXPECT_FALSE(down()) << int{light};
    EXPECT_EQ(hanging(), prop) << int{light};
  }
  post(18);
  EXPECT_TRUE(down());
  EXPECT_EQ(hanging(), nullptr);
  ASSERT_NE(SetObjGet(45), nullptr);
  EXPECT_EQ(SetObjGet(45)->flags & UNIT_DATA_BOUND, 0u);
  EnterRoom(0x303);
  EnterRoom(0x301);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(hanging(), nullptr) << "blown off for good";
}

// Room 0x300's lamp shot down by a posted hit: room flag 6, the searchlight still from then on, and no
// lamp at the next entry.
TEST_F(Stage3Rooms, Room300sLampShotDownStopsTheSearchlight) {
  StartNewGame();
  EnterRoom(0x300);
  ASSERT_TRUE(InRoomNumber(0x300));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 600));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  ASSERT_NE(SetObjGet(55), nullptr);
  const Vec4 head = SetObjGet(55)->position;
  const auto lamp = [&head] {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* u = static_cast<EnemyBase*>(o);
      if (u->position.x == head.x && u->position.y == head.y && u->position.z == head.z) return u;
    }
    return static_cast<EnemyBase*>(nullptr);
  };
  EnemyBase* prop = lamp();
  ASSERT_NE(prop, nullptr);
  EmHitSet(&prop->hitRecord, EM_HIT_PENDING, 0, 1, &prop->position, 0, nullptr);
  ASSERT_TRUE(RunUntil([] { return (RoomGetState(0x300)->flags & 0x2000000u) != 0; }, 600)) << "room flag 6";
  EXPECT_TRUE(Traced("LightGroupDisable"));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(), 0);
  const float yaw = SetObjGet(54)->rotation.y;
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(SetObjGet(54)->rotation.y, yaw) << "the searchlight stands still";
}

// Room 0x300's puzzle played by pad: the beam switched on, mirror 61 turned up by the held left
// direction to its solution and left with cross (its target snapped), mirror 60 turned down by the held
// right direction; at rest on both solutions for 25 frames the lift rises (room flag 5, door-unlock
// flag 90, progress flag 73). Entered again, the mirrors stand on their solutions and the lift is up.
TEST_F(Stage3Rooms, Room300sMirrorsTurnedByPadToTheirSolutionRaiseTheLift) {
  ASSERT_NO_FATAL_FAILURE(Room300Opened());
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 7"); }, 60));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
  const auto yaw = [](int n) { return SetObjGet(n)->rotation.y; };

  // Mirror 61 (area 7): 31 frames of left raise its target from 0.85 to 1.0123.
  DwrPadScript pad;
  g_PlayerUnit->position = Vec4{60000.0f, 0.0f, -25000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("MirrorControl 61"); }, 60));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  pad.Add(31, DWR_PAD_BUTTON_LEFT), pad.Add(40, 0), pad.Add(1, DWR_PAD_BUTTON_CROSS), pad.Add(5, 0);
  DwrPadScriptInstall(&pad);
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 120)) << "cross leaves the control";
  DwrPadScriptInstall(nullptr);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(MathWrapAngle(yaw(61) - 1.0125f), 0.0f, 0.0055f);
  EXPECT_FALSE(Traced("RoomFlagSet 5"));

  // Mirror 60 (area 6): 150 frames of right lower its target from 3.7769 to 2.9915; at rest the lift rises.
  g_PlayerUnit->position = Vec4{60000.0f, 0.0f, -30000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("MirrorControl 60"); }, 60));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  pad.Clear();
  pad.Add(150, DWR_PAD_BUTTON_RIGHT), pad.Add(1, 0);
  DwrPadScriptInstall(&pad);
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 5"); }, 600)) << yaw(60) << " " << yaw(61);
  DwrPadScriptInstall(nullptr);
  EXPECT_NEAR(MathWrapAngle(yaw(60) - 2.99148f), 0.0f, 0.0055f) << "a full turn apart is the same yaw";
  EXPECT_NEAR(SetObjGet(66)->position.y, -8825.0f, 1e-3f);
  EXPECT_TRUE(DoorUnlockFlagTest(90));
  EXPECT_TRUE(GameProgressFlagTest(73));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 120));

  EnterRoom(0x301);
  room_test::Trace().clear();
  EnterRoom(0x300);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(yaw(60), 2.99148f);
  EXPECT_FLOAT_EQ(yaw(61), 1.0125f);
  EXPECT_FALSE(Traced("MirrorControl 60"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x300"), std::string::npos) << "no fault line";
}

// Room 0x305's trap: area 3 raises the gate; the player under it (area 2) drops it; the pair killed by
// posted hits with the gate down brings the wave, and the wave killed ends the trap (room flag 1), the
// gate raised for good. Entered again, the gate stands up at once and no trap runs.
TEST_F(Stage3Rooms, Room305RunsItsTrapToItsEndOnPostedKills) {
  StartNewGame();
  testing::internal::CaptureStderr();
  EnterRoom(0x305);
  ASSERT_TRUE(InRoomNumber(0x305));
  ModelObject* gate = SetObjGet(2);
  ASSERT_NE(gate, nullptr);
  const float base = gate->position.y;
  const auto kill = [](int entry) {
    EnemyBase* u = EmFindBySetNo(entry);
    ASSERT_NE(u, nullptr) << entry;
    u->hp = 0;
    EmHitSet(&u->hitRecord, EM_HIT_PENDING, 0, 1, &u->position, 0, nullptr);
  };
  ASSERT_NE(EmFindBySetNo(42), nullptr);
  ASSERT_NE(EmFindBySetNo(44), nullptr);
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("GateRaise"); }, 30));
  ASSERT_TRUE(RunUntil([&] { return gate->position.y == base + 2700.0f; }, 60)) << "up in 14 frames and the shake";
  g_PlayerUnit->position = Vec4{10000.0f, 0.0f, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("GateDrop"); }, 30));
  ASSERT_TRUE(RunUntil([&] { return gate->position.y == base; }, 60));
  for (int entry : {42, 44}) kill(entry);
  ASSERT_TRUE(RunUntil([] { return Traced("Second wave"); }, 900)) << "the pair dead and the gate down";
  for (int entry : {43, 70, 199}) kill(entry);
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 1"); }, 900));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([&] { return gate->position.y == base + 2700.0f; }, 120)) << "raised at the trap's end";

  EnterRoom(0x306);
  room_test::Trace().clear();
  EnterRoom(0x305);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(SetObjGet(2)->position.y, base + 2700.0f);
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("GateRaise"));
  EXPECT_FALSE(Traced("Second wave"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x305"), std::string::npos) << "no fault line";
}

// Room 0x307's console answered by pad: yes to its question, then the buttons A three times, B twice
// and C once (the list's cursor starts on the last answer and moves right), which solves the panel by
// its second solution: room flag 2 and door lock 96. Entered again, the console is off.
TEST_F(Stage3Rooms, Room307sConsoleAnsweredToItsSolutionUnlocksTheGate) {
  StartNewGame();
  EnterRoom(0x307);
  ASSERT_TRUE(InRoomNumber(0x307));
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  DwrPadScript pad;
  const auto answer = [&pad](int moves) {
    pad.Clear();
    pad.Add(40, 0);
    for (int k = 0; k < moves; ++k) pad.Add(1, DWR_PAD_BUTTON_RIGHT), pad.Add(4, 0);
    pad.Add(1, DWR_PAD_BUTTON_SQUARE), pad.Add(1, 0);
    DwrPadScriptInstall(&pad);
  };
  answer(0);  // yes
  ASSERT_TRUE(RunUntil([] { return Traced("CamSetById 7"); }, 120)) << "the console's camera after yes";
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  const int moves[6] = {0, 0, 0, 1, 0, 1};
  for (int k = 0; k < 6; ++k) {
    const int before = CountPrefix("Panel press");
    answer(moves[k]);
    ASSERT_TRUE(RunUntil([before] { return CountPrefix("Panel press") > before; }, 120)) << k;
  }
  EXPECT_TRUE(Traced("Panel press 2: 2 0 3 2 3 2 3 0 2"));
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 2"); }, 60));
  DwrPadScriptInstall(nullptr);
  EXPECT_TRUE(DoorUnlockFlagTest(96));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));

  EnterRoom(0x306);
  room_test::Trace().clear();
  EnterRoom(0x307);
  g_PlayerUnit->position = Vec4{0.0f, 0.0f, 20000.0f, 1.0f};
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("CamSetById 7"));
}

}  // namespace

}  // namespace room_st3_stage3_game_test
