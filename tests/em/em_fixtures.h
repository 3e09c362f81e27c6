// What the enemy-type tests share: the types' data packages built by code (on enemy_test::PackBuilder:
// a body, textures, every motion slot a short stand motion, every key table slot a table with the
// events a test asks for), a unit of a type built through its module as the pool builds it, and the
// enemy fixture with the modules' files in its data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "enemy/enemy_packs.h"
#include "prog/em/em_frame.h"
#include "prog/scenario/modules/read_module.h"
#include "world/world_fixtures.h"

namespace em_test {

using enemy_test::Bytes;
using enemy_test::PackBuilder;

// Key-table events by frame.
using Events = std::vector<std::pair<int, uint8_t>>;

// A type's package: model data and textures at their slots, the effect data (when the type has a slot
// for it), a motion of `frames` frames in every motion slot and a key table in every key slot (events
// by slot where given).
struct TypePackSpec {
  uint32_t model, texture;
  int effects = -1;
  std::vector<uint32_t> motions, keys;
  std::vector<uint32_t> extraModels, extraTextures;
};
inline PackBuilder TypePack(const TypePackSpec& spec, uint16_t frames = 10,
                            const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p(100);
  p.Slot(spec.model, enemy_test::BodyModel(50)).Slot(spec.texture, worldtest::TexturePack());
  if (spec.effects >= 0) p.Slot(static_cast<uint32_t>(spec.effects), Bytes(16, 1));
  for (uint32_t m : spec.extraModels) p.Slot(m, enemy_test::PieceModel());
  for (uint32_t t : spec.extraTextures) p.Slot(t, worldtest::TexturePack());
  for (uint32_t m : spec.motions) {
    const auto len = lengths.find(m);
    p.Slot(m, enemy_test::StandMotion(len == lengths.end() ? frames : len->second));
  }
  for (uint32_t k : spec.keys) {
    const auto e = events.find(k);
    const auto len = lengths.find(k);
    p.Slot(k, enemy_test::KeyTable(len == lengths.end() ? frames : len->second, e == events.end() ? Events{} : e->second));
  }
  return p;
}

// The enemy fixture with the modules' files: each test puts the packages it needs (em/em2N.dat with
// an empty sound-set companion) and creates units through the pool, as a placement does.
class EmTypeTest : public enemy_test::EnemyTest {
 protected:
  void TearDown() override {
    RunInTask(ReadModuleFreeAll);
    EnemyCreateHook = nullptr;
    EnemyTest::TearDown();
  }
  void PutType(uint8_t type, const Bytes& pack) {
    char name[32];
    std::snprintf(name, sizeof name, "em/em%02x.dat", type);
    Put(name, pack);
    std::snprintf(name, sizeof name, "em/em%02x.snd", type);
    Put(name, scenario_test::EmptyLinkFile());
  }
  // A unit of the type from the pool (its module loaded in a task, as the room's placement loads it),
  // at the place with the placement's kind, flags and hit points, its init run once (the placement's
  // first Move).
  template <class T>
  T* Spawn(uint8_t type, const Vec4& at = {0, 0, 0, 1}, uint8_t kind = 0, uint32_t placeFlags = 0, int16_t hp = 100,
           float yaw = 0.0f) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(type); })) return nullptr;
    auto* u = dynamic_cast<T*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->startKind = kind;
    u->placeFlags = placeFlags;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->rotation.y = yaw;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  // The pass of the pool `n` times (the scripted player's script first).
  void Frames(int n, enemy_test::ScriptedPlayer* player = nullptr) {
    for (int i = 0; i < n; ++i) Frame(player);
  }
};

}  // namespace em_test
