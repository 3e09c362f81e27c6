// Fuzz target for the limb chains: the input's first byte chooses the floor (following it or not, a
// step under one foot) and the pose's bend, the rest is a motion block whose track table marks the
// chains. On a two-legged skeleton the chains are set up from the block and run over 20 poses; any
// track, joint or axis byte must leave every matrix finite and every read inside the skeleton.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/world_fuzz.h"
#include "prog/effect/limb/limb_chain.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

ModelObject* g_model = nullptr;
HitObject* g_step = nullptr;

std::vector<worldtest::Joint> Skeleton() {
  // Pelvis, then two legs of hip, knee, foot and toe.
  return {{255, 0, 100, 0}, {0, -15, 0, 0}, {1, 0, -45, 5}, {2, 0, -45, -5}, {3, 0, 0, 12},
          {0, 15, 0, 0},    {5, 0, -45, 5}, {6, 0, -45, -5}, {7, 0, 0, 12}};
}

void WriteSeeds(const char* folder) {
  std::vector<worldtest::Track> tracks = {{LIMB_TRACK_TWIST, 3, {}, 0, 2}, {LIMB_TRACK_LONG, 7, {}, 0, 3},
                                          {LIMB_TRACK_PLACED | LIMB_TRACK_TWIST, 4, {}, 0, 5},
                                          {MOT_TARGET_ROTATION, 2, {{{0, 0.2f}}, {}, {}}, 0, 0}};
  std::vector<uint8_t> seed = worldtest::Motion(20, tracks);
  seed.insert(seed.begin(), 0x03);
  FuzzWriteSeed(folder, "legs", seed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  worldfuzz::HeapOnce();
  ModelPoolsSelect(0);
  g_PartPools[0].Init(64);
  g_DataPools[0].Init(8);
  static std::vector<uint8_t> model = worldtest::ModelBin(Skeleton()), pack = worldtest::TexturePack();
  static ModelObject legs;
  ModelSetData(&legs, model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size()));
  g_model = &legs;
  HitSystemInit(0, 4, nullptr, 0);
  const Vec4 step[4] = {{-40, 0, -40, 1}, {0, 0, -40, 1}, {0, 0, 40, 1}, {-40, 0, 40, 1}};
  g_step = HitObjCreateProc(&HitSysSat, nullptr, nullptr, step, 25, 0, HIT_PROC_BOX);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t choice = data[0];
  std::vector<uint8_t> block(data + 1, data + size);  // exactly on the heap
  MotionData motion{};
  if (!MotionDataBind(&motion, block.data(), static_cast<uint32_t>(block.size()), "fuzz")) return 0;
  if (g_step) g_step->state = (choice & 0x2) ? g_step->state | HIT_OBJ_ENABLED : g_step->state & ~HIT_OBJ_ENABLED;
  ModelObject& m = *g_model;
  m.motion = MotWork{};
  m.motion.data = &motion;
  if (choice & 0x1) m.motion.stateFlags |= MOT_STATE_FLOOR_FOLLOW;
  LimbChainSetup(&m, &m.motion);
  for (int f = 0; f < 20; ++f) {
    for (ModelPart* p = m.parts; p; p = p->nextPart) p->rotation.x = std::sin(static_cast<float>(f + (choice >> 2))) * 0.6f;
    m.position.y = static_cast<float>(f * 3 - 30);
    m.MatrixUpdate();
    LimbChainPass(&m);
    if (m.motion.stateFlags & MOT_STATE_RELINK) ModelLinkPartMatrices(&m);
  }
  m.motion.data = nullptr;
  return 0;
}
