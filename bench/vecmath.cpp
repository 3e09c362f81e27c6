// The most called entries of the vector and matrix library.
#include <benchmark/benchmark.h>

#include "prog/runtime/memory/vecmath.h"

namespace {

// Times single matrix, vector and quaternion calls in tight loops, with DoNotOptimize keeping each
// result alive. Several loops feed a result back as the next input, so those calls run one after
// another rather than overlapping. The shared input matrix combines two rotations, and its
// translation is written last because the product overwrites the whole matrix.
Mtx44 Rigid() {
  Mtx44 a, b;
  MtxMakeRotAxis(&a, 'y', 0.7f);
  MtxMakeRotAxis(&b, 'x', -0.4f);
  MtxMul(&a, &b, &a);
  a.m[12] = 10.0f, a.m[13] = -3.0f, a.m[14] = 250.0f;
  return a;
}

void BM_MtxApplyPoint(benchmark::State& state) {
  const Mtx44 m = Rigid();
  Vec4 v{1.0f, 2.0f, 3.0f, 1.0f};
  for (auto _ : state) {
    MtxApplyPoint(&m, &v, &v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_MtxApplyPoint);

void BM_MtxMul(benchmark::State& state) {
  const Mtx44 a = Rigid();
  Mtx44 out = a;
  for (auto _ : state) {
    MtxMul(&a, &out, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MtxMul);

void BM_MtxInverseRigid(benchmark::State& state) {
  Mtx44 m = Rigid();
  for (auto _ : state) {
    // Inverting in place makes the input alternate between the matrix and its inverse.
    MtxInverseRigid(&m, &m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MtxInverseRigid);

void BM_MtxMakeRotAxis(benchmark::State& state) {
  Mtx44 m;
  float angle = 0.1f;
  for (auto _ : state) {
    MtxMakeRotAxis(&m, 'y', angle);
    angle += 0.01f;
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MtxMakeRotAxis);

void BM_VecNormalize(benchmark::State& state) {
  Vec4 v{3.0f, 4.0f, 12.0f, 0.0f};
  for (auto _ : state) {
    VecNormalize(&v, &v);
    // Without this the loop would go on normalising a vector already of unit length.
    v.x += 1.0f;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VecNormalize);

void BM_QuatSlerp(benchmark::State& state) {
  const Quat a{0.0f, 0.0f, 0.0f, 1.0f}, b{0.0f, 0.7071068f, 0.0f, 0.7071068f};
  Quat out;
  float t = 0.0f;
  for (auto _ : state) {
    QuatSlerp(&a, &b, &out, t);
    // Sweeps t from 0 to just past 1 in steps of 0.001, then starts again.
    t = t > 1.0f ? 0.0f : t + 0.001f;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_QuatSlerp);

}  // namespace
