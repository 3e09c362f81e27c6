// What the enemy-type tests share: the enemy fixture with the modules' files in its data folder (the
// packages of em/em_packs.h), a unit of a type built through its module as the pool builds it, and a
// wall of the main collision system.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "em/em_packs.h"
#include "enemy/enemy_fixtures.h"
#include "prog/em/em_frame.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"

namespace em_test {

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
  // at the place with the placement's kind, flags, hit points and variant, its init run once (the
  // placement's first Move).
  template <class T>
  T* Spawn(uint8_t type, const Vec4& at = {0, 0, 0, 1}, uint8_t kind = 0, uint32_t placeFlags = 0, int16_t hp = 100,
           float yaw = 0.0f, uint8_t variant = 0) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(type); })) return nullptr;
    auto* u = dynamic_cast<T*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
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
  // A unit of the type with the variant from the pool, its first Move run with the error stream
  // captured: whether that Move released it, and the lines it printed.
  bool ReleasedInFirstMove(uint8_t type, uint8_t variant, std::string* lines) {
    testing::internal::CaptureStderr();
    BaseObject* unit = nullptr;
    const bool made = RunInTask([&] { unit = g_EnemyPool.Create(type); }) && unit;
    bool released = false;
    if (made) {
      auto* u = static_cast<EnemyBase*>(unit);
      u->variant = variant;
      const uint32_t serial = u->slotSerial;
      u->Move();
      released = !(UnitIsLive(u) && u->slotSerial == serial);
    }
    *lines = testing::internal::GetCapturedStderr();
    return made && released;
  }
  // An upright wall panel from a to b on the main collision system, 3000 high.
  static void Wall(const Vec4& a, const Vec4& b, uint32_t attributes = 0) {
    const Vec4 c4[4] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {b.x, b.y, b.z + 1, 1}, {a.x, a.y, a.z + 1, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 3000, attributes, HIT_PROC_WALLS), nullptr);
  }
  // The main collision system made anew with one floor panel at the height, reaching `half` either way
  // in x and z.
  static void Floor(float y = 0.0f, float half = 40000.0f) {
    HitSysSat.Init(8);
    const Vec4 c4[4] = {{-half, y, -half, 1}, {half, y, -half, 1}, {half, y, half, 1}, {-half, y, half, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL), nullptr);
  }
  // The scripted player standing still at a place (there already before its script's first frame).
  enemy_test::ScriptedPlayer* PlayerAt(const Vec4& at) {
    enemy_test::ScriptedPlayer* p = NewPlayer();
    p->position = at;
    p->script = [at](int) {
      enemy_test::ScriptedPlayer::Pose pose;
      pose.position = at;
      return pose;
    };
    return p;
  }
  // The pass of the pool `n` times (the scripted player's script first).
  void Frames(int n, enemy_test::ScriptedPlayer* player = nullptr) {
    for (int i = 0; i < n; ++i) Frame(player);
  }
};

}  // namespace em_test
