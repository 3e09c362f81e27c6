// Stage 2's rooms in the real game loop: the suite fixture that writes the game's shared files (the
// player's, the weapon's and the common family's packages, the sub-screens' data, the core data)
// beside the suite's rooms, on the rooms' game-loop suite.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "room/room_game_files.h"
#include "room/room_game_suite.h"
#include "scenario/data_packs.h"

namespace room_test {

class St2Game : public RoomGameSuite {
 protected:
  // The rooms' data files (names without ".dat", each with an empty link file) and the game's shared
  // files; the core data's slots (12 empty ones by default).
  static void PutGameFiles(const std::vector<std::pair<std::string, Bytes>>& rooms,
                           const std::vector<Bytes>& core = std::vector<Bytes>(12)) {
    WriteRooms(rooms);
    // The sub-screens' common, case and item data (packs of 16 bytes in each slot they read).
    const auto pack = [](uint32_t count, const std::vector<uint32_t>& present) {
      std::vector<Bytes> slots(count);
      for (uint32_t n : present) slots[n] = Bytes(16, static_cast<uint8_t>(n));
      return scenario_test::Text(scenario_test::DataPack(slots));
    };
    tree_->File("SS/eng/ss_cmmn.dat", pack(20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17}));
    tree_->File("SS/eng/ss_pzzl.dat", pack(411, {403, 404, 405, 409, 410}));
    tree_->File("SS/eng/ss_item.dat", pack(8, {3, 5, 6}));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    WriteCharacterFiles();
  }
  // The core data's 12 slots with the small prop's model and textures in slots 7 and 8.
  static std::vector<Bytes> CoreWithProps() {
    std::vector<Bytes> core(12);
    core[7] = ChainModel(2);
    core[8] = worldtest::TexturePack();
    return core;
  }
  // The small props live in the pool.
  static std::vector<EnemyBase*> LiveProps() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == OBJEM_ANIM_PROP) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
  // The enemy pool filled with live placeholders (every creation refused), and freed again.
  static std::vector<EnemyBase*> FillEnemyPool() {
    std::vector<EnemyBase*> fillers;
    while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
      static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
      fillers.push_back(static_cast<EnemyBase*>(u));
    }
    return fillers;
  }
  static void FreeEnemies(const std::vector<EnemyBase*>& units) {
    for (EnemyBase* u : units) g_EnemyPool.ReleaseNow(u);
  }
};

}  // namespace room_test
