// Stage 3's rooms in the real game loop, on room files the suite builds: a new game's first room hands
// over to room 0x300 through the real room change (the stage change loads stage 3's module), each
// room's set-up runs at its load and its scripts in the room frames. Room 0x300: the opening and call
// 19, the searchlight sweeping, the beam switched on at area 11; left and entered again, no opening and
// the beam standing, with no fault line. Rooms 0x301 and 0x303 to 0x309: each set up and run; room
// 0x301's hanging prop blown off by a posted hit of a heavy kind only; room 0x300's lamp shot down by a
// posted hit, which stills the searchlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "null_game.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "player/player_blocks.h"
#include "prog/room/frame/room_script.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_fixture.h"
#include "room/room_game_suite.h"
#include "room/room_game_files.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;

constexpr char kScene300[] = "event/evd/r300s00.evd";

// Room 0x300's file: the beam switch's area 11 at (0, 20000), the other script areas far off, its set
// objects and its own blocks.
Bytes R300GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 11, 0.0f, 20000.0f)};
  for (uint8_t id : {1, 6, 7, 9, 10, 12, 13, 14, 15, 16})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  areas.push_back(AreaAt(AREA_KIND_PRESENCE, 8, -60000.0f, 0.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {0, 19, 21, 22, 26, 54, 55, 60, 61, 66}, 49, room_test::R300Blocks());
}

class Stage3Rooms : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    const Bytes wall = room_test::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);  // r305's gate and trap
    const std::vector<std::pair<std::string, Bytes>> rooms = {
        {"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
        {"st3/r300", R300GameFile()},
        {"st3/r301", room_test::GameRoomFile({}, {}, {1, 45, 46, 60}, 34, {})},
        {"st3/r303", room_test::GameRoomFile({}, {}, {11, 23, 25, 27}, 4, {})},
        {"st3/r304", room_test::GameRoomFile({}, {}, {}, 4, {})},
        {"st3/r305", room_test::GameRoomFile({}, {}, {2}, 15, {{1, wall}, {14, wall}})},
        {"st3/r306", room_test::GameRoomFile({}, {}, {}, 4, {})},
        {"st3/r307", room_test::GameRoomFile({}, {}, {6}, 4, {})},
        {"st3/r308", room_test::GameRoomFile({}, {}, {10, 11, 20, 21, 22}, 4, {})},
        {"st3/r309", room_test::GameRoomFile({}, {}, {48}, 4, {})},
    };
    for (const auto& [name, bytes] : rooms) {
      tree_->File(name + ".dat", scenario_test::Text(bytes));
      tree_->File(name + ".snd", link);
    }
    for (const char* companion : {"etc/core.snd", "em/pl00.snd"}) tree_->File(companion, link);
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
};

TEST_F(Stage3Rooms, Room300PlaysItsOpeningSweepsItsSearchlightAndKeepsTheBeamOnAtTheNextEntry) {
  StartNewGame();
  testing::internal::CaptureStderr();
  EnterRoom(0x300);
  ASSERT_TRUE(InRoomNumber(0x300));
  g_PlayerUnit->position = Vec4{-40000.0f, 0.0f, -40000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 600)) << "the opening and call 19";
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

}  // namespace
