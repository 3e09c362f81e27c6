// Fuzz target for the curve readers: the input is read both as a keyed path block (bound, sampled at
// times across and beyond its keys, forwards and backwards, and as frames on a two-joint model) and as
// a point list (fitted and evaluated across its parameters).
#include <cstdint>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "prog/world/curve/curve_path.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

std::vector<uint8_t> g_model;
std::vector<uint8_t> g_pack;

// A path of `count` keys 10 apart in time, key k bound to `joints[k % 4]` joints (0 and 1 of the
// model, and 5, which it does not have) with weights that sum to 100.
worldtest::Bytes Path(uint16_t count, const uint8_t (&joints)[4]) {
  worldtest::Bytes path;
  path.U16(0, count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = CURVE_PATH_HEADER + CURVE_KEY_SIZE * k;
    path.F32(at, 10.0f * k), path.F32(at + 4, k % 2 ? 5.0f : -5.0f), path.F32(at + 8, 3.0f * k * k);
    path.F32(at + 12, k % 3 == 2 ? 1.0f : 0.0f), path.F32(at + 16, k % 3 == 2 ? 0.0f : 1.0f);
    path.F32(at + 24, 10.0f * k);
    const uint8_t n = joints[k % 4];
    const uint8_t ids[3] = {static_cast<uint8_t>(k % 2), 1, 5};
    for (uint8_t j = 0; j < n && j < 3; ++j) path.U8(at + 28 + j, ids[j]), path.U8(at + 32 + j, 100 / n);
    path.U8(at + 31, n);
  }
  path.Fit(CURVE_PATH_HEADER + CURVE_KEY_SIZE * count);
  return path;
}

// A point list of the degree and count, on a curve in space.
worldtest::Bytes Points(int8_t degree, uint8_t count) {
  worldtest::Bytes points;
  points.U8(0, static_cast<uint8_t>(degree)), points.U8(7, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = CURVE_POINTS_HEADER + CURVE_POINT_SIZE * i;
    points.F32(at, 3.0f * i), points.F32(at + 4, float(i * i)), points.F32(at + 8, i % 2 ? 2.0f : -1.0f);
  }
  points.Fit(CURVE_POINTS_HEADER + CURVE_POINT_SIZE * count);
  return points;
}

void WriteSeeds(const char* folder) {
  worldfuzz::WriteSeed(folder, "path", Path(3, {0, 1, 1, 1}).b);
  worldfuzz::WriteSeed(folder, "path_bound", Path(6, {1, 2, 3, 0}).b);
  worldfuzz::WriteSeed(folder, "path_one_key", Path(1, {2, 2, 2, 2}).b);
  worldfuzz::WriteSeed(folder, "points", Points(3, 5).b);
  worldfuzz::WriteSeed(folder, "points_linear", Points(1, 2).b);
  worldfuzz::WriteSeed(folder, "points_quadratic", Points(2, 7).b);
  worldfuzz::WriteSeed(folder, "points_high_degree", Points(5, 12).b);
  worldfuzz::WriteSeed(folder, "points_many", Points(3, 40).b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_model = worldtest::ModelBin({{255, 0, 10, 0}, {0, 0, 20, 0}});
  g_pack = worldtest::TexturePack();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::vector<uint8_t> block(data, data + size);  // an exact copy: reads past it are caught
  const uint32_t length = static_cast<uint32_t>(size);
  CurvePath path;
  if (CurvePathBind(block.data(), length, &path)) {
    ModelPoolsSelect(0);
    g_PartPools[0].Init(8);
    g_DataPools[0].Init(2);
    ModelObject model;
    if (!ModelSetData(&model, g_model.data(), static_cast<uint32_t>(g_model.size()), g_pack.data(),
                      static_cast<uint32_t>(g_pack.size())))
      return 0;
    model.MatrixUpdate();
    const float end = CurveGetEndTime(&path);
    uint16_t index = static_cast<uint16_t>(size);
    Vec4 out{};
    Mtx44 frame;
    for (int i = -2; i <= 34; ++i) {
      const float t = end * static_cast<float>(i % 2 ? 32 - i : i) / 32.0f;
      CurveSampleLinear(&path, t, &index, &out);
      CurveSample(&path, &model, t, &index, &out);
      CurvePathFrame(&path, &model, t, &index, &frame);
    }
  }
  CurveSpline spline;
  if (CurveFit(block.data(), length, &spline))
    for (float t = -1.0f; t <= static_cast<float>(spline.count); t += 0.25f) {
      Vec4 out;
      CurveEval(&spline, t, &out);
    }
  std::vector<uint8_t> copy = block;
  CurveClear(copy.data(), length);
  return 0;
}
