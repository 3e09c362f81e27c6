// Builders of the placement blocks (a named package and "ETS" records) and a fixture with what
// placements are made in: the work memory, the model pools, the effect system, the character pool,
// the room-object pool and the rooms' persistent states, room 0x103 current, a data folder whose
// drawing models load.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "effect/eff_fixtures.h"
#include "prog/object/etc/etc_create.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pending.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_pmd.h"

namespace etctest {

using Bytes = std::vector<uint8_t>;

struct NamedEntry {
  std::string name;
  Bytes data;
};

// A named package: the count, then each entry with its size, name and data.
inline Bytes NamedPack(const std::vector<NamedEntry>& entries) {
  worldtest::Bytes p;
  p.U32(0, static_cast<uint32_t>(entries.size()));
  uint32_t at = 32;
  p.Fit(at);
  for (const NamedEntry& e : entries) {
    const uint32_t size = 64 + static_cast<uint32_t>(e.data.size());
    p.U32(at, size);
    p.Fit(at + size);
    std::memcpy(&p.b[at + 32], e.name.data(), std::min<size_t>(e.name.size(), 31));
    if (!e.data.empty()) std::memcpy(&p.b[at + 64], e.data.data(), e.data.size());
    at += size;
  }
  return p.b;
}

struct Placement {
  uint16_t type;
  uint16_t instance;
  Vec4 position{0, 0, 0, 1};
  Vec4 rotation{};
};

// An "ETS" block: the count (count: the records written, unless given), then the 64-byte records.
inline Bytes Ets(const std::vector<Placement>& records, int count = -1) {
  worldtest::Bytes b;
  b.U16(0, static_cast<uint16_t>(count < 0 ? records.size() : static_cast<size_t>(count)));
  b.Fit(16);
  uint32_t at = 16;
  for (const Placement& r : records) {
    b.Fit(at + 64);
    b.F32(at + 16, r.rotation.x), b.F32(at + 20, r.rotation.y), b.F32(at + 24, r.rotation.z);
    b.F32(at + 32, r.position.x), b.F32(at + 36, r.position.y), b.F32(at + 40, r.position.z);
    b.U16(at + 48, r.type), b.U16(at + 50, r.instance);
    at += 64;
  }
  return b.b;
}

// The entries a type's set-up looks up: model data (one joint), texture data, an empty effect block.
inline std::vector<NamedEntry> TypeEntries(uint32_t type) {
  const EtcNames n = EtcTypeNames(type);
  return {{n.model, worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}})},
          {n.texture, worldtest::TexturePack()},
          {n.effect, efftest::EffBlock(efftest::Block{})}};
}

class PlacementTest : public efftest::EffectSystem {
 protected:
  static constexpr uint16_t kRoom = 0x103;

  void SetUp() override {
    EffectSystem::SetUp();
    SizePools(512, 128);
    EnemyPoolInit(32);
    ObjPoolInit(16);
    RoomDataInit();
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->motionScale = 1.0f;
    EtcReset();
    ObjPendingCalls().clear();
    ModelPmdReleaseAll();
  }
  void TearDown() override {
    ModelPmdReleaseAll();
    EtcReset();
    ObjPoolClear();
    EnemyPoolClear();
    EffectSystem::TearDown();
  }

  // The package kept alive by the fixture and set as the room's.
  void SetPackage(std::vector<NamedEntry> entries) {
    package_ = NamedPack(entries);
    ASSERT_EQ(EtcSetPackage(package_.data(), static_cast<uint32_t>(package_.size())), 1);
  }
  int CreateAll(const std::vector<Placement>& records, int count = -1) {
    ets_ = Ets(records, count);
    return EtcCreateAll(ets_.data(), static_cast<uint32_t>(ets_.size()));
  }
  // The calls of one least body, in order.
  static std::vector<ObjPendingCall> Calls(const std::string& name) {
    std::vector<ObjPendingCall> out;
    for (const ObjPendingCall& c : ObjPendingCalls())
      if (c.name == name) out.push_back(c);
    return out;
  }
  static uint16_t& Word(int n) { return *RoomGetEtcWord(n, kRoom); }
  // A data folder with the drawing models of the given names (a tube saved as ".pmd").
  void DrawingModels(const std::vector<std::string>& names) {
    tree_ = std::make_unique<DwrTempTree>();
    base_ = std::make_unique<DwrBaseScope>(tree_->Root());
    tree_->File("tube.x", xfix::SkinnedTube(2, 3, 6, 0.5f, 0.2f));
    DwrModel source;
    ASSERT_EQ(source.Load(tree_->Host("tube.x")), 1);
    for (std::string n : names) {
      for (char& c : n)
        if (c == '\\') c = '/';
      tree_->Dir(std::filesystem::path(n).parent_path().string());
      ASSERT_EQ(source.SavePmd(tree_->Host(n)), 1) << n;
    }
  }

  Bytes package_, ets_;
  std::unique_ptr<DwrTempTree> tree_;
  std::unique_ptr<DwrBaseScope> base_;
};

}  // namespace etctest
