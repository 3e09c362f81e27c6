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

void WriteSeeds(const char* folder) {
  worldtest::Bytes path;
  path.U16(0, 3);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t at = CURVE_PATH_HEADER + CURVE_KEY_SIZE * k;
    path.F32(at, 10.0f * k), path.F32(at + 16, 1.0f), path.F32(at + 24, 15.0f * k);
    path.U8(at + 28, static_cast<uint8_t>(k)), path.U8(at + 31, k ? 1 : 0), path.U8(at + 32, 100);
  }
  path.Fit(CURVE_PATH_HEADER + 3 * CURVE_KEY_SIZE);
  worldfuzz::WriteSeed(folder, "path", path.b);
  worldtest::Bytes points;
  points.U8(0, 3), points.U8(7, 5);
  for (uint32_t i = 0; i < 5; ++i) points.F32(CURVE_POINTS_HEADER + CURVE_POINT_SIZE * i + 4, float(i * i));
  worldfuzz::WriteSeed(folder, "points", points.b);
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
      CurvePathSample(&path, t, &index, &out);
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
