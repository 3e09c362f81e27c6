// A fixture with the effect system built in a work heap of its own: a camera looking at the origin,
// the particle types registered, the effect work, a pool and an instance table; with the block
// builders of eff_blocks.h.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "effect/eff_blocks.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"
#include "world/model_pools.h"
#include "world/work_heap.h"

namespace efftest {

// The effect system built on a camera at (0, 200, -1000) looking at (0, 0, 0).
class EffectSystem : public worldtest::ModelPools {
 protected:
  void SetUp() override {
    worldtest::WorkHeapOnce(32u << 20);
    WorkRecordsClear();
    ModelPools::SetUp();
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const Vec4 eye{0, 200, -1000, 1}, target{0, 0, 0, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();
    EffSoftReset();
    ASSERT_EQ(EffSystemInit(), 1);
    ASSERT_EQ(EffPoolCreate(350), 1);
    ASSERT_EQ(EffTableCreate(256), 1);
    EffectCountersReset();
  }
  void TearDown() override {
    EffTableReset();
    g_EffWork = nullptr;
  }
  // Registers a block kept alive by the fixture; the result of EffDataRegister.
  int Register(const Block& k, int bank, int mode = 0) {
    blocks_.push_back(std::make_unique<std::vector<uint8_t>>(EffBlock(k)));
    return EffDataRegister(blocks_.back()->data(), static_cast<uint32_t>(blocks_.back()->size()), bank, mode);
  }
  // Bank 1 with texture set 1 (one 8 x 8 picture) and the definitions.
  int RegisterWithSet(std::vector<Definition> definitions, int bank = 1) {
    Block k;
    k.sets.push_back(TexSet{1, SolidPack(1, 8, 0x80FFFFFFu)});
    k.definitions = std::move(definitions);
    return Register(k, bank);
  }
  // Live particles of the pool.
  static std::vector<EffParticle*> Live() {
    std::vector<EffParticle*> out;
    for (uint32_t i = 0; i < EffParticleCapacity(); ++i)
      if (EffParticleAt(i)->state & PTS_LIVE) out.push_back(EffParticleAt(i));
    return out;
  }
  static uint32_t InstancesInUse() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < EffTableCount(); ++i)
      n += (EffTableAt(i)->state & (EFF_INST_IN_USE | EFF_INST_DYING)) == EFF_INST_IN_USE;
    return n;
  }
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      EffUpdateAll();
      EffParticleUpdateAll();
    }
  }

  std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks_;
};

}  // namespace efftest
