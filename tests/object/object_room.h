// A room for the room-object kinds: the enemy tests' pools and recording services (enemy_fixtures.h),
// ObjPool and SetObjPool sized, both collision systems holding one mesh (a floor at y 0 and a wall at
// x 3000 facing -x, both reaching 20000 either way), water answered by a plane the test sets, every
// sound, effect, shot, vibration, ripple, alert and shake of the kinds recorded, and model blocks built
// by code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "object/room_mesh.h"
#include "world/world_fixtures.h"

namespace objtest {

using worldtest::Joint;

struct CallLog {
  static std::vector<ObjCall>& Calls() {
    static std::vector<ObjCall> calls;
    return calls;
  }
  static void Record(const ObjCall& c) { Calls().push_back(c); }
  static std::vector<ObjCall> Of(ObjCallKind kind) {
    std::vector<ObjCall> out;
    for (const ObjCall& c : Calls())
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  // (a, b) of the calls of a kind: (category, index) of sounds, (bank, number) of effects.
  static std::vector<std::pair<int, int>> Pairs(ObjCallKind kind) {
    std::vector<std::pair<int, int>> out;
    for (const ObjCall& c : Of(kind)) out.push_back({c.a, c.b});
    return out;
  }
  static int Count(ObjCallKind kind, int a, int b) {
    int n = 0;
    for (const ObjCall& c : Calls()) n += c.kind == kind && c.a == a && c.b == b;
    return n;
  }
};

struct Water {
  static float& Surface() {
    static float y = 0.0f;
    return y;
  }
  static bool& On() {
    static bool on = false;
    return on;
  }
  static bool Query(const Vec4*, float* height) {
    if (!On()) return false;
    *height = Surface();
    return true;
  }
};

class ObjectRoom : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    ObjPoolInit(200);
    SetObjPoolInit(20);
    LoadRoom();
    CallLog::Calls().clear();
    ObjCallObserve(CallLog::Record);
    Water::On() = false;
    ObjWaterStandIn(Water::Query);
    g_SystemWork->game.status2 = 0;
    g_SystemWork->game.weaponId = 0;
  }
  void TearDown() override {
    ObjCallObserve(nullptr);
    ObjWaterStandIn(nullptr);
    ObjPoolClear();
    SetObjPoolClear();
    EnemyTest::TearDown();
  }
  void LoadRoom(uint32_t floorAttributes = 0) {
    mesh_ = RoomMesh(floorAttributes);
    for (int system = 0; system < 2; ++system)
      ASSERT_EQ(HitSystemInit(system, 8, mesh_.data(), static_cast<uint32_t>(mesh_.size())), ROOM_BLOCK_TAKEN)
          << RoomBlockLastError();
  }
  // The core package with the invisible model and its textures (slots 7 and 8) and an empty vibration
  // table (slot 6).
  void LoadCore() {
    std::vector<enemy_test::Bytes> core(12);
    core[CORE_SLOT_VIBRATION] = enemy_test::Bytes(4 + 4 * 8, 0);
    core[CORE_SLOT_VIBRATION][0] = 8;
    core[7] = worldtest::ModelBin({{255, 0, 0, 0}});
    core[8] = worldtest::TexturePack();
    Put("etc/core.dat", scenario_test::DataPack(core));
    ASSERT_TRUE(RunInTask(CoreDataLoad));
    ASSERT_NE(CoreDataSlot(7), nullptr);
  }
  void SetWater(float surface) {
    Water::On() = true;
    Water::Surface() = surface;
  }

  // A model block of n joints in a chain (100 apart along y) and its texture pack, kept alive.
  struct Data {
    uint8_t* model;
    uint32_t modelLength;
    uint8_t* textures;
    uint32_t textureLength;
  };
  Data Model(uint32_t joints = 1) {
    std::vector<Joint> j;
    for (uint32_t i = 0; i < joints; ++i) j.push_back(Joint{static_cast<uint8_t>(i == 0 ? 255 : i - 1), 0, i ? 100.0f : 0.0f, 0});
    blocks_.push_back(worldtest::ModelBin(j));
    packs_.push_back(worldtest::TexturePack());
    return Data{blocks_.back().data(), static_cast<uint32_t>(blocks_.back().size()), packs_.back().data(),
                static_cast<uint32_t>(packs_.back().size())};
  }
  // A character of the pool with a skeleton of n joints at the point.
  EnemyBase* Character(uint8_t id, const Vec4& at, uint32_t joints = 40, int16_t hp = 100) {
    EnemyBase* u = enemy_test::Plain(id, at, hp);
    const Data d = Model(joints);
    ModelSetData(u, d.model, d.modelLength, d.textures, d.textureLength);
    u->position = u->prevPosition = at;
    u->Update();
    return u;
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ObjUpdateAll(&g_ObjPool);
  }
  static bool Live(const BaseObject* o) { return UnitIsLive(o); }

  std::vector<uint8_t> mesh_;
  std::vector<std::vector<uint8_t>> blocks_, packs_;
};

}  // namespace objtest
