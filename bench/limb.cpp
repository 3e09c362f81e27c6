// Limb chains: 60 characters of two legs each (a pelvis, then hip, knee, foot and toe a side) with a
// chain on each foot, posed by a swing of their joints, standing on the room floor with a step under
// one foot; a frame is every model's pose, its chain pass and its second link.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "prog/effect/limb/limb_chain.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "world/work_heap.h"
#include "world/world_fixtures.h"

namespace {

constexpr int kCharacters = 60;

class Characters {
 public:
  Characters() {
    worldtest::WorkHeapOnce(32u << 20);
    ModelPoolsSelect(0);
    g_PartPools[0].Init(kCharacters * 10);
    g_DataPools[0].Init(kCharacters * 2);
    room_ = worldtest::HitMesh(worldtest::FloorAndWallBox());
    HitSystemInit(0, 8, room_.data(), static_cast<uint32_t>(room_.size()));
    const Vec4 step[4] = {{-990, 0, -990, 1}, {990, 0, -990, 1}, {990, 0, 0, 1}, {-990, 0, 0, 1}};
    HitObjCreateProc(&HitSysSat, nullptr, nullptr, step, 15, 0, HIT_PROC_BOX);
    skeleton_ = worldtest::ModelBin({{255, 0, 100, 0}, {0, -15, 0, 0}, {1, 0, -45, 5}, {2, 0, -45, -5}, {3, 0, 0, 12},
                                     {0, 15, 0, 0}, {5, 0, -45, 5}, {6, 0, -45, -5}, {7, 0, 0, 12}});
    pack_ = worldtest::TexturePack();
    motion_ = worldtest::Motion(20, {{LIMB_TRACK_TWIST, 3, {}, 0, 2}, {LIMB_TRACK_LONG, 7, {}, 0, 2}});
    MotionDataBind(&data_, motion_.data(), static_cast<uint32_t>(motion_.size()), "legs");
    for (int i = 0; i < kCharacters; ++i) {
      models_.push_back(std::make_unique<ModelObject>());
      ModelObject& m = *models_.back();
      ModelSetData(&m, skeleton_.data(), uint32_t(skeleton_.size()), pack_.data(), uint32_t(pack_.size()));
      m.position = Vec4{static_cast<float>(i % 10) * 150 - 700, 0, static_cast<float>(i / 10) * 150 - 400, 1};
      m.motion.data = &data_;
      m.motion.stateFlags |= MOT_STATE_FLOOR_FOLLOW;
      LimbChainSetup(&m, &m.motion);
    }
  }

  void Frame() {
    const float swing = std::sin(static_cast<float>(frame_++) * 0.2f) * 0.5f;
    for (auto& model : models_) {
      ModelObject& m = *model;
      ModelGetJoint(&m, 2)->rotation.x = swing;
      ModelGetJoint(&m, 6)->rotation.x = -swing;
      m.MatrixUpdate();
      LimbChainPass(&m);
      if (m.motion.stateFlags & MOT_STATE_RELINK) ModelLinkPartMatrices(&m);
    }
  }

 private:
  std::vector<uint8_t> room_, skeleton_, pack_, motion_;
  MotionData data_{};
  std::vector<std::unique_ptr<ModelObject>> models_;
  int frame_ = 0;
};

void BM_SixtyCharactersLimbChains(benchmark::State& state) {
  Characters scene;
  for (auto _ : state) scene.Frame();
  state.counters["chains"] = benchmark::Counter(2.0 * kCharacters * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixtyCharactersLimbChains)->Unit(benchmark::kMicrosecond);

}  // namespace
