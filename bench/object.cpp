// The room objects' per-frame pass over a full default pool of 200: every object's Move, key-stream
// step and previous position; and the same with ten objects released and ten made every frame, so
// the sweep destroys and the factory builds as a busy room's casings and debris do.
#include <benchmark/benchmark.h>

#include <new>

#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/services/svc_object.h"
#include "world/work_heap.h"

namespace {

constexpr uint32_t kKind = 16;
constexpr uint32_t kObjects = 200;

class Drifter : public RoomObject {
 public:
  void Move() override {
    position.x += 1.0f;
    if (position.x > 1000.0f) position.x = -1000.0f;
    rotation.y += 0.01f;
  }
};

int CreateDrifter(void* slot) {
  new (slot) Drifter();
  return 1;
}

void Fill() {
  worldtest::WorkHeapOnce(16u << 20);
  ObjKindCreators[kKind] = CreateDrifter;
  ObjPoolInit(kObjects);
  for (uint32_t i = 0; i < kObjects; ++i) g_ObjPool.Create(kKind);
}

void BM_ObjectPass200(benchmark::State& state) {
  Fill();
  for (auto _ : state) ObjUpdateAll(&g_ObjPool);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectPass200);

// 190 live, ten released and ten created each frame (the released ones free their slots two sweeps
// later, so the pool holds 200 at its fullest).
void BM_ObjectPass200WithChurn(benchmark::State& state) {
  Fill();
  for (uint32_t i = 0; i < 10; ++i) ObjRelease(&g_ObjPool, g_ObjPool.LiveHead());
  for (auto _ : state) {
    ObjUpdateAll(&g_ObjPool);
    for (uint32_t i = 0; i < 10; ++i) ObjRelease(&g_ObjPool, g_ObjPool.LiveHead());
    for (uint32_t i = 0; i < 10; ++i) g_ObjPool.CreateFromEnd(kKind);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectPass200WithChurn);

}  // namespace
