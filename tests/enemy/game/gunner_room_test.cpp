// The mounted gun in the game loop, headless: a new game's first room carries the four set objects of
// gun kind 2 in its "SMD" block and places a common enemy of start kind 41 (the gunner at its post);
// with the player beyond the gun's sector bounds and the first game flag set, the enemy turns the gun
// onto him, raises it and fires bursts that hurt him.
#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/game/enemy_room_files.h"
#include "null_game.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/gun/em_mounted_gun.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/stage/stage.h"
#include "prog/scenario/setobj/set_object.h"
#include "scenario/scenario_fixtures.h"
#include "scenario/scene_builders.h"
#include "world/world_fixtures.h"

namespace enemy_game_gunner_room_test {

namespace {

using enemy_test::Bytes;

constexpr float kGunX = -40000.0f;
constexpr int kPostKind = 2;  // start kind 41

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  uint8_t* e = list.data();
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = 0x10;
  e[EM_SET_ENTRY_START_KIND] = 39 + kPostKind;
  e[EM_SET_ENTRY_HP] = 200;
  e[EM_SET_ENTRY_ROOM] = 0x20, e[EM_SET_ENTRY_ROOM + 1] = 0x01;  // room 0x120
  return list;
}

// The gun's stand, swivel, cradle and barrels, its pivot 1000 up at x -40000, facing +z.
Bytes GunPieces() {
  std::vector<scene_test::SetRecord> records;
  for (int i = 0; i < EM_MOUNTED_GUN_PIECES; ++i) {
    scene_test::SetRecord r;
    r.index = static_cast<uint8_t>(EM_MOUNTED_GUN_FIRST_SLOT + EM_MOUNTED_GUN_PIECES * kPostKind + i);
    r.x = kGunX, r.y = 1000.0f;
    records.push_back(r);
  }
  return scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
}

class GunnerRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    enemy_test::WriteRoomBasics(tree_, {"etc/core.snd", "st1/r120.snd", "em/em10.snd"}, PlacementList());
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    tree_->File("st1/r120.dat",
                scenario_test::Text(scenario_test::TagFile({{"CNS", Bytes(8, 0)}, {"SMD", GunPieces()}})));
    NullGame::SetUpTestSuite();
  }
};

TEST_F(GunnerRoom, TheGunnerAtItsPostTurnsTheRoomsGunOntoThePlayerAndHurtsHim) {
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  ASSERT_EQ(sw.game.currentRoom, 0x120);
  ASSERT_NE(SetObjGet(EM_MOUNTED_GUN_FIRST_SLOT + EM_MOUNTED_GUN_PIECES * kPostKind), nullptr);
  EnemyBase* first = nullptr;
  for (int i = 0; i < 5 && !first; ++i) {
    Frame();
    first = EmFindBySetNo(0);
  }
  ASSERT_NE(first, nullptr);
  auto* u = static_cast<EmCommon*>(first);
  ASSERT_NE(u->gunObject, nullptr) << "assembled from the room's set objects";
  EXPECT_EQ(u->routine[1], 84);
  Vec4 pivot;
  u->gunObject->Pivot(&pivot);
  EXPECT_FLOAT_EQ(pivot.x, kGunX);

  // He stands 9000 ahead of the gun, a little to its side, beyond the sector's bounds.
  FlagArraySet(0);
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  ASSERT_NE(player, nullptr);
  const int32_t hpBefore = sw.game.playerHp;
  bool hurt = false;
  for (int i = 0; i < 900 && !hurt; ++i) {
    player->position = Vec4{kGunX + 1500.0f, 0.0f, 9000.0f, 1.0f};
    Frame();
    hurt = sw.game.playerHp < hpBefore;
  }
  EXPECT_TRUE(hurt) << "the burst reaches him";
  EXPECT_GT(u->gunObject->Yaw(), 0.05f) << "turned toward his side";
}

}  // namespace

}  // namespace enemy_game_gunner_room_test
