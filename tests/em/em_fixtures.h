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
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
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

inline std::vector<uint32_t> Range(uint32_t first, uint32_t last, std::vector<uint32_t> more = {}) {
  for (uint32_t n = first; n <= last; ++n) more.push_back(n);
  return more;
}
// Each type's slots as its module reads them.
inline TypePackSpec Em21Spec() {
  return {3, 4, -1, Range(6, 11, Range(23, 26, Range(29, 32, Range(35, 37)))), Range(12, 22, {27, 28, 33, 34, 38}), {},
          {5}};
}
inline TypePackSpec Em22Spec() {
  return {3, 4, 5, Range(6, 6, Range(8, 8, Range(10, 25, Range(52, 55, Range(58, 59, Range(61, 63, Range(67, 68,
          Range(72, 75, Range(78, 79, Range(82, 88)))))))))),
          Range(32, 36, Range(43, 51, {38, 60, 64, 65, 66, 69, 81, 89})), {56, 70}, {57, 71}};
}
inline TypePackSpec Em23Spec() {
  return {4, 7, 3, Range(8, 14, {19, 20, 21}), Range(27, 39, {41}), {5, 6}, {}};
}
inline TypePackSpec Em24Spec() {
  return {4, 5, 3, {6, 7, 8, 9, 13, 14, 16, 17, 18, 20, 22}, {23}, {24}, {25, 26, 27}};
}
inline TypePackSpec Em25Spec() {
  return {3, 4, 6, {7, 8, 9, 11, 13, 14, 15, 18, 20, 24, 25, 27, 29, 31, 32, 33, 35, 37, 38, 40, 42, 46, 47, 50, 51, 52},
          {12, 19, 21, 26, 28, 30, 34, 36, 41, 45}, {48}, {49}};
}

// The enemy fixture with the modules' files: each test puts the packages it needs (em/em2N.dat with
// an empty sound-set companion) and creates units through the pool, as a placement does.
class EmTypeTest : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    g_HelperPool.Init(HELPER_POOL_DEFAULT);  // the room's sound-slot and shared records
  }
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
  // An upright wall panel from a to b on the main collision system, 3000 high.
  static void Wall(const Vec4& a, const Vec4& b, uint32_t attributes = 0) {
    const Vec4 c4[4] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {b.x, b.y, b.z + 1, 1}, {a.x, a.y, a.z + 1, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 3000, attributes, HIT_PROC_WALLS), nullptr);
  }
  // The pass of the pool `n` times (the scripted player's script first).
  void Frames(int n, enemy_test::ScriptedPlayer* player = nullptr) {
    for (int i = 0; i < n; ++i) Frame(player);
  }
};

}  // namespace em_test
