// Fuzz target for the console model reader: the block is checked and bound to a model (skeleton built
// and linked); a bound model is then posed by a mirrored motion over every joint (the mirror and
// in-between tables), put back in its bind pose and released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

std::vector<uint8_t> g_pack;
std::vector<uint8_t> g_motionBytes;
MotionData g_motion;

void WriteSeeds(const char* folder) {
  using worldtest::Joint;
  worldtest::ModelOptions o;
  worldfuzz::WriteSeed(folder, "older", worldtest::ModelBin({{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}}, o));
  o.newer = true;
  o.mirror = {-1, 2, 1};
  o.inBetween = {1, 0, 2, 50};
  worldfuzz::WriteSeed(folder, "newer", worldtest::ModelBin({{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}}, o));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_pack = worldtest::TexturePack();
  // A rotation track on each of the first 64 joints.
  std::vector<worldtest::Track> tracks;
  for (uint8_t j = 0; j < 64; ++j) tracks.push_back({MOT_TARGET_ROTATION, j, {{{0, 0.1f}}, {{0, 0.2f}, {8, 0.5f}}, {{0, 0}}}});
  g_motionBytes = worldtest::Motion(10, tracks);
  MotionDataBind(&g_motion, g_motionBytes.data(), static_cast<uint32_t>(g_motionBytes.size()), "motion");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);  // exact, so any access past it is caught
  ModelPoolsSelect(0);
  g_PartPools[0].Init(300);
  g_DataPools[0].Init(4);
  {
    ModelObject model;
    if (ModelSetData(&model, block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()),
                     g_pack.data(), static_cast<uint32_t>(g_pack.size()))) {
      MotSet(&model, &model.motion, &g_motion, nullptr, 2, MOT_PLAY_LOOP | MOT_PLAY_MIRRORED, 0);
      for (int i = 0; i < 3; ++i) MotUpdate(&model);
      for (int n = -1; n <= model.partCount; ++n) ModelGetPart(&model, n);
      ModelUpdateBindPose(&model, 0);
      model.MatrixUpdate();
      ModelDataSetColour(model.dataList, 1, 2, 3);
    }
  }
  return 0;
}
