// The rooms' game-loop suites: the game booted on a data folder the suite writes (its rooms' files with
// their sound links, the player's, the weapon's and the common family's packages), the rooms' traced
// calls collected, and a room entered through the real room change with the player put at a place.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "enemy/enemy_packs.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/ally_package.h"
#include "room/room_fixture.h"
#include "room/room_game_files.h"
#include "scenario/data_packs.h"
#include "weapon/weapon_fixture.h"

namespace room_test {

class RoomGameSuite : public NullGameOnTree {
 protected:
  // Each room's file ("st1/r101" gets "st1/r101.dat" and an empty "st1/r101.snd") and the companions'
  // sound links.
  static void WriteRooms(const std::vector<std::pair<std::string, Bytes>>& rooms) {
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    for (const auto& [name, bytes] : rooms) {
      tree_->File(name + ".dat", scenario_test::Text(bytes));
      tree_->File(name + ".snd", link);
    }
    for (const char* companion : {"etc/core.snd", "em/pl00.snd", "em/wep01.snd", "em/em10.snd"}) tree_->File(companion, link);
  }
  // The core data with the common model in slots 7 and 8 (the rooms' props and pickups), and the
  // option data's fifteen empty slots.
  static void WriteCoreFiles() {
    std::vector<Bytes> core(12);
    core[7] = ChainModel(2);
    core[8] = worldtest::TexturePack();
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
  }
  // The player's package, weapon 1's and the common family's.
  static void WriteCharacterFiles() {
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
  }
  // The escorted partner's package and its sound link, for the suites whose rooms bring her in.
  static void WritePartnerFiles() {
    tree_->File("em/pl11.dat", scenario_test::Text(PartnerPackage()));
    tree_->File("em/pl11.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
  }
  void SetUp() override {
    Trace().clear();
    RoomTraceSet([](const char* line) { Trace().push_back(line); });
  }
  void TearDown() override {
    RoomTraceSet(nullptr);
    NullGame::TearDown();
  }
  static bool Traced(const std::string& line) {
    const auto& t = Trace();
    return std::find(t.begin(), t.end(), line) != t.end();
  }
  static bool TracedPrefix(const std::string& prefix) { return CountPrefix(prefix) > 0; }
  // The lines traced that start with a prefix.
  static int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (const std::string& s : Trace()) n += s.rfind(prefix, 0) == 0;
    return n;
  }
  // The room frames until a line is traced (at most n); whether it was.
  static bool FramesUntilTraced(const std::string& line, int n) {
    return RunUntil([&] { return Traced(line); }, n);
  }
  // The room entered from `from` through entrance `entrance`, the player put at (x, z).
  static void Enter(uint16_t room, uint16_t from, uint8_t entrance, float x, float z, float yaw = 0.0f) {
    SystemWork& sw = *g_SystemWork;
    sw.game.previousRoom = from;
    sw.nextRoom = room;
    sw.nextRoomOption = entrance;
    sw.nextPos[0] = x, sw.nextPos[1] = kFloor, sw.nextPos[2] = z, sw.nextPos[3] = 1.0f;
    sw.nextAngle = yaw;
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
    ASSERT_TRUE(RunUntil([] { return NullGame::InRoom(); }));
  }
  static int LiveEventTasks() {
    int n = 0;
    for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) n += TaskGetState(level) != TASK_STATE_FREE;
    return n;
  }
  static bool InRoomNumber(uint16_t room) { return NullGame::InRoom() && g_SystemWork->game.currentRoom == room; }
  // The real player put at (x, z) on the floor.
  static void PlayerTo(float x, float z) {
    ModelObject* p = g_PlayerUnit;
    ASSERT_NE(p, nullptr);
    const Vec4 at{x, kFloor, z, 1.0f};
    ModelSetPos(p, &at);
    p->Update();
  }
  // A room's flags as its state holds them.
  static uint32_t Flags(uint16_t room) { return RoomGetState(room)->flags; }
};

}  // namespace room_test
