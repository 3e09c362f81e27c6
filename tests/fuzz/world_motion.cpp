// Fuzz target for the motion reader: [play flags u16][start u8][frame-table length u16] then the frame
// table and the motion block. Both are checked; a bound motion is played on a four-joint model with a
// camera record for 40 frames (root motion, layers off) and its accessors read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

// Both are built once at start-up and passed by pointer to ModelSetData for each input, so they
// must outlive every model made from them.
std::vector<uint8_t> g_model;
std::vector<uint8_t> g_pack;

// Packs one input in the layout LLVMFuzzerTestOneInput unpacks, low byte first: a 300-byte table
// is written as 0x2C, 0x01. The table length has 16 bits, so a table over 65535 bytes would be
// split from the motion at the wrong place.
std::vector<uint8_t> Input(uint16_t flags, uint8_t start, const std::vector<uint8_t>& table,
                           const std::vector<uint8_t>& motion) {
  std::vector<uint8_t> in = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), start,
                             static_cast<uint8_t>(table.size()), static_cast<uint8_t>(table.size() >> 8)};
  in.insert(in.end(), table.begin(), table.end());
  in.insert(in.end(), motion.begin(), motion.end());
  return in;
}

void WriteSeeds(const char* folder) {
  using worldtest::Track;
  // The third channel climbs from 0 to 100 over the whole 30-frame motion, so the "loop" seed,
  // which asks for root motion, has travel to extract.
  const Track root{MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}}, {{0, 0}, {30, 100}}}};
  Track spin{MOT_TARGET_ROTATION, 1, {{{0, 0}}, {{0, 0}, {15, 1}, {30, 0}}, {{0, 0}}}};
  spin.kind = 5;
  Track camera{MOT_TARGET_TRANSLATION, 0, {{{0, 10}}, {{0, 20}}, {{0, 30}}}};
  camera.code = MOT_CODE_CAMERA_FOLLOW;
  const auto motion = worldtest::Motion(30, {root, spin, camera});
  worldfuzz::WriteSeed(folder, "loop", Input(MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0, {}, motion));
  worldfuzz::WriteSeed(folder, "table",
                       Input(MOT_PLAY_BACKWARDS | MOT_PLAY_LOOP, 3,
                             worldtest::FrameTable({{1, 0}, {0, 64}, {2, 640}, {0, 1920}}, 1), motion));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Comes first because it ends the process when seeds are asked for; the heap and the model are
  // then not needed.
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_model = worldtest::ModelBin({{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}, {0, -5, 0, 0}});
  g_pack = worldtest::TexturePack();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Five bytes are the fixed header. The 1 MiB limit also keeps the later casts of sizes to
  // uint32_t lossless.
  if (size < 5 || size > (1u << 20)) return 0;
  const uint16_t flags = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const uint8_t start = data[2];
  const size_t tableLength = data[3] | (data[4] << 8);
  // A table that ends exactly at the input's end is let through. The motion is then empty, and the
  // reader is given a null pointer with length 0, which it has to reject or handle.
  if (5 + tableLength > size) return 0;
  // Exact copies, so that any access past either is caught.
  std::vector<uint8_t> table(data + 5, data + 5 + tableLength);
  std::vector<uint8_t> motion(data + 5 + tableLength, data + size);
  MotionData bound;
  if (!MotionDataBind(&bound, motion.empty() ? nullptr : motion.data(), static_cast<uint32_t>(motion.size()), "fuzz"))
    return 0;
  MotFrameTable frames;
  // A table that is absent or refused does not end the run: the motion is played without one, so a
  // bad table still leaves the motion exercised.
  const bool withTable = tableLength > 0 &&
                         MotFrameTableBind(&frames, table.data(), static_cast<uint32_t>(table.size()), "fuzz table");

  // The pools are set up again for each input, so no run depends on parts taken by the one before.
  // The model is declared after the byte buffers and is therefore destroyed before them.
  ModelPoolsSelect(0);
  g_PartPools[0].Init(16);
  g_DataPools[0].Init(2);
  ModelObject model;
  if (!ModelSetData(&model, g_model.data(), static_cast<uint32_t>(g_model.size()), g_pack.data(),
                    static_cast<uint32_t>(g_pack.size())))
    return 0;
  MotCameraRecord camera;
  model.motion.camera = &camera;
  // One input byte feeds two arguments: the fifth takes its low three bits and the last the whole
  // byte, so 11 gives 3 and 11.
  MotSet(&model, &model.motion, &bound, withTable ? &frames : nullptr, start & 7, flags, start);
  for (int i = 0; i < 40; ++i) {
    // The speed runs 0, 0.75, 1.5 up to 4.5 and starts again at 0 every seventh frame, which mixes
    // standing still, fractional steps and jumps over several frames.
    model.motion.speed = (i % 7) * 0.75f;
    MotUpdate(&model);
    // Asked with the loop's own count, not the motion's position, so frames beyond a short
    // motion's end are queried too.
    MotCheckFrame(&model.motion, static_cast<float>(i));
  }
  Vec4 p, r;
  MotGetRootPrev(&model, &p, &r);
  MotGetFrameCount(&model.motion);
  return 0;
}
