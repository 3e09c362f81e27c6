// The light selection of a frame: LightSelectForModel for sixty models over a pool of fifty room
// lights spread through the room, beside a brute-force choice of the nearest four lights of each model
// (distances to all of them, then a partial sort), one run of each per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "effect/light/light_table_builder.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_select.h"
#include "prog/world/objects/model_object.h"
#include "world/work_heap.h"

namespace {

constexpr int kModels = 60, kLights = 50;

struct Scene {
  // A member rather than a local, so the bytes handed to LightManagerSetTables live as long as the
  // scene.
  std::vector<uint8_t> table;
  std::vector<ModelObject> models = std::vector<ModelObject>(kModels);

  Scene() {
    worldtest::WorkHeapOnce(16u << 20);
    lighttest::Env e;
    for (int i = 0; i < kLights; ++i) {
      lighttest::Rec r;
      r.range = 1500.0f;
      // Lights form a grid of 10 by 5, 1000 units apart: light 37 stands at x 7000, z 3000. The
      // integer division picks the row.
      r.position = Vec4{float(i % 10) * 1000.0f, 200.0f, float(i / 10) * 1000.0f, 1};
      r.type = static_cast<uint8_t>(i % 3);
      e.lights.push_back(r);
    }
    table = lighttest::Table({e});
    LightManagerReset(LightRoutinesGet());
    LightManagerSetTables(LightTableBlock{}, LightTableBlock{table.data(), uint32_t(table.size())}, LightTableBlock{},
                          kLights);
    LightSetEnv(0, 0);
    const Vec4 centre{0, 0, 0, 1}, size{60, 90, 40, 0};
    for (int i = 0; i < kModels; ++i) {
      ModelObject& o = models[size_t(i)];
      ModelVolumeSet(&o.volume, 1, 0, &centre, &size, 0);
      // Models stand 12 to a row with a different spacing from the lights, so their distances to
      // them vary: model 37 is at x 950, z 3600.
      o.position = Vec4{float(i % 12) * 800.0f + 150.0f, 0.0f, float(i / 12) * 1100.0f + 300.0f, 1};
      o.lightShape = static_cast<uint8_t>(i % 3);
      // Comes after the position is set, so the matrix is built from the final place.
      o.MatrixUpdate();
    }
  }
};

// Both benchmarks share this scene and overwrite the same lights fields, so neither may rely on
// what the other left there.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_LightSelectForModel(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state)
    for (ModelObject& o : s.models) {
      LightSelectForModel(&o);
      benchmark::DoNotOptimize(o.lights[0]);
    }
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_LightSelectForModel);

void BM_NearestFourBruteForce(benchmark::State& state) {
  Scene& s = TheScene();
  std::array<std::pair<float, const LightNode*>, kLights> d;
  for (auto _ : state)
    for (ModelObject& o : s.models) {
      // Every entry is written again for each model, because the sort below leaves the array
      // reordered.
      for (int i = 0; i < kLights; ++i) {
        const LightNode* n = LightPoolNode(uint32_t(i));
        const float dx = n->position.x - o.position.x, dy = n->position.y - o.position.y,
                    dz = n->position.z - o.position.z;
        // Squared distances order the lights just as true ones would, without a square root.
        // Range, type and the model's light shape are ignored, so the choice can differ from
        // LightSelectForModel's.
        d[size_t(i)] = {dx * dx + dy * dy + dz * dz, n};
      }
      // Only the first four places are put in order, nearest first; the other 46 stay unsorted.
      std::partial_sort(d.begin(), d.begin() + 4, d.end());
      for (int k = 0; k < 4; ++k) o.lights[k] = d[size_t(k)].second;
      benchmark::DoNotOptimize(o.lights[0]);
    }
  // Items are models in both benchmarks, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_NearestFourBruteForce);

}  // namespace
