// A fixture with what placements are made in (their blocks built by etc_blocks.h): the work memory,
// the model pools, the effect system, the character pool, the room-object pool and the rooms'
// persistent states, room 0x103 current, and a data folder whose drawing models load.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "effect/eff_fixtures.h"
#include "object/etc/etc_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_create.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_pmd.h"

namespace etctest {

using Bytes = std::vector<uint8_t>;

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
