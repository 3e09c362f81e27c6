// What the enemy types' game-loop tests share: the files a new game's rooms need beside the types'
// own, a placement entry of the room's ".esl" list written field by field, a unit's trace line (routine
// bytes, hit points, position), and a hit posted on a unit as the player's handgun posts one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "player/player_blocks.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"

namespace em_room {

enum : uint16_t { kHandgun = 33 };

// A run after another: the last run's kills forgotten and the random draws started alike.
inline void FreshRun() {
  std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
  MathRandSeed(1);
}

// The handgun in the player's hands, stored as his equipped weapon.
inline void EquipHandgun() {
  EXPECT_TRUE(ItemAdd(kHandgun, 1));
  EXPECT_TRUE(ItemEquip(ItemFind(kHandgun)));
  ItemStoreEquippedWeapon();
}

// The core and option packages, the player's and the handgun's packages, the placement list, each room
// ("st1/r105") with the room file, and an empty sound-set companion for each of them and each module
// ("em26").
inline void PutGameFiles(const DwrTempTree& tree, const std::vector<uint8_t>& placements,
                         const std::vector<uint8_t>& room, std::initializer_list<const char*> rooms,
                         std::initializer_list<const char*> modules) {
  const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
  for (const char* companion : {"etc/core", "em/pl00", "em/wep01"}) tree.File(std::string(companion) + ".snd", link);
  for (const char* r : rooms) {
    tree.File(std::string(r) + ".snd", link);
    tree.File(std::string(r) + ".dat", scenario_test::Text(room));
  }
  for (const char* m : modules) tree.File(std::string("em/") + m + ".snd", link);
  tree.File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<std::vector<uint8_t>>(12))));
  tree.File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<std::vector<uint8_t>>(15))));
  tree.File("etc/embrek00.esl", scenario_test::Text(placements));
  tree.File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
  tree.File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
}

struct Placement {
  uint8_t id = 0, variant = 0, kind = 0;
  uint32_t flags = 0;
  uint16_t hp = 100;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint16_t room = 0;
  int16_t territory = 0;
};

// Entry n of the list, enabled.
inline void PutEntry(std::vector<uint8_t>& list, uint8_t n, const Placement& p) {
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = p.id;
  e[EM_SET_ENTRY_VARIANT] = p.variant;
  e[EM_SET_ENTRY_START_KIND] = p.kind;
  std::memcpy(e + EM_SET_ENTRY_FLAGS, &p.flags, 4);
  std::memcpy(e + EM_SET_ENTRY_HP, &p.hp, 2);
  const int16_t at[3] = {static_cast<int16_t>(p.x / EM_SET_POSITION_SCALE), static_cast<int16_t>(p.y / EM_SET_POSITION_SCALE),
                         static_cast<int16_t>(p.z / EM_SET_POSITION_SCALE)};
  std::memcpy(e + EM_SET_ENTRY_POSITION, at, sizeof at);
  std::memcpy(e + EM_SET_ENTRY_ROOM, &p.room, 2);
  std::memcpy(e + EM_SET_ENTRY_TERRITORY, &p.territory, 2);
}

// "main.sub.step hpN (x y z)", or "-" without a unit.
inline std::string TraceLine(const EnemyBase* u) {
  if (!u) return "-";
  char text[96];
  std::snprintf(text, sizeof text, "%d.%d.%d hp%d (%.0f %.0f %.0f)", u->routine[0], u->routine[1], u->routine[2], u->hp,
                u->position.x, u->position.y, u->position.z);
  return text;
}

// A hit of the kind on the unit's body from the player's raised position, at his distance.
inline void ShootFromPlayer(EnemyBase* u, uint8_t kind) {
  if (!u || !g_PlayerUnit) return;
  const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
  u->hitShape.lastDistance[0] = EmDist2(from, u->position);
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->hitShape);
}

}  // namespace em_room
