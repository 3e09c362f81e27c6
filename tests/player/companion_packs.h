// The companions' packages built by code: every package slot holds a model, a texture pack or a motion
// as many frames long as its slot number (so that a trace tells which one plays); the motions named in
// `travel` carry their root forward. Shared by the tests and the fuzz target.
#pragma once

#include <map>
#include <set>

#include "enemy/enemy_packs.h"
#include "player/player_blocks.h"

namespace pltest {

struct PackDef {
  std::set<uint32_t> models;
  std::set<uint32_t> textures;
  std::map<uint32_t, float> travel;  // slot -> root travel along z over a cycle
  uint32_t slots = 130;
};

inline Bytes CompanionPackage(const PackDef& def) {
  std::vector<Bytes> slots(def.slots);
  for (uint32_t n = 1; n < def.slots; ++n) {
    if (def.models.count(n))
      slots[n] = BodyModel();
    else if (def.textures.count(n))
      slots[n] = worldtest::TexturePack();
    else {
      const auto t = def.travel.find(n);
      slots[n] = MotionBlock(static_cast<uint16_t>(n), t == def.travel.end() ? 0.0f : t->second);
    }
  }
  return Package(slots);
}

inline PackDef PartnerDef() { return PackDef{{3, 8, 11, 12, 13, 14, 15}, {4, 7, 16}, {}, 130}; }
inline PackDef ArmedAllyDef() { return PackDef{{4, 6, 7, 8, 11}, {5, 12}, {{18, 360.0f}, {20, 1200.0f}}, 64}; }
inline PackDef GunnerDef() { return PackDef{{3, 6, 7, 8, 14}, {4, 5, 9, 13}, {{20, 400.0f}, {22, 1320.0f}}, 64}; }
inline PackDef VehicleDef() { return PackDef{{4}, {5}, {}, 50}; }
inline PackDef BoatDef() { return PackDef{{4, 6, 34, 36}, {5, 35, 37}, {}, 48}; }

// A unit of a companion class on a package, in the pool as its module builds it, with its character
// id; null when the class refused.
inline EnemyBase* BuildOnPackage(int (*create)(void*), uint8_t id, std::vector<uint8_t>& pack) {
  EnemyBase* u = enemy_test::BuildOnPack<EnemyBase>(pack, create);
  if (u) u->id = id;
  return u;
}

}  // namespace pltest
