// The room objects' per-frame pass over a full pool of n (200 is the default pool): every object's
// Move, key-stream step and previous position; and the same with a twentieth of them released and as
// many made every frame, so the sweep destroys and the factory builds as a busy room's casings and
// debris do. The count is the argument, so a pass that grows faster than its pool shows.
#include <benchmark/benchmark.h>

#include <new>

#include "prog/object/pool/obj_pool.h"
#include "world/work_heap.h"

namespace {

constexpr uint32_t kKind = 16;

void Counts(benchmark::internal::Benchmark* b) { b->Arg(50)->Arg(200)->Arg(800)->ArgNames({"n"}); }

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

void Fill(uint32_t objects) {
  worldtest::WorkHeapOnce(16u << 20);
  ObjKindCreators[kKind] = CreateDrifter;
  ObjPoolInit(objects);
  for (uint32_t i = 0; i < objects; ++i) g_ObjPool.Create(kKind);
}

void BM_ObjectPass(benchmark::State& state) {
  const auto objects = static_cast<uint32_t>(state.range(0));
  Fill(objects);
  for (auto _ : state) ObjUpdateAll(&g_ObjPool);
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_ObjectPass)->Apply(Counts);

// n - n/20 live, n/20 released and n/20 created each frame (the released ones free their slots two
// sweeps later, so the pool holds n at its fullest).
void BM_ObjectPassWithChurn(benchmark::State& state) {
  const auto objects = static_cast<uint32_t>(state.range(0));
  const uint32_t churn = objects / 20;
  Fill(objects);
  for (uint32_t i = 0; i < churn; ++i) ObjRelease(&g_ObjPool, g_ObjPool.LiveHead());
  for (auto _ : state) {
    ObjUpdateAll(&g_ObjPool);
    for (uint32_t i = 0; i < churn; ++i) ObjRelease(&g_ObjPool, g_ObjPool.LiveHead());
    for (uint32_t i = 0; i < churn; ++i) g_ObjPool.CreateFromEnd(kKind);
  }
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_ObjectPassWithChurn)->Apply(Counts);

}  // namespace
