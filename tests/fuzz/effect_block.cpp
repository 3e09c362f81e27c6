// Fuzz target for effect data blocks ("EFF" room blocks and effect files): the block is registered as
// bank 1, every definition it holds is spawned (world-placed and on an owner's joints), and 30 frames
// are run and drawn on the recording backend. A block must be refused or taken; nothing may read or
// write outside it, whatever its definitions, elements, textures, curves and debris models say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/eff_blocks.h"
#include "fuzz/effect_fuzz.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"

namespace {

using efftest::Billboard;
using efftest::Definition;
using efftest::Element;

constexpr int kFrames = 30;

ModelObject* g_owner = nullptr;

std::vector<uint8_t> Seed() {
  efftest::Block k;
  k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(2, 4, 0x80FFFFFFu), 4, 4, 0, 0, 2, 1});
  k.models.push_back(efftest::Debris{6, worldtest::ModelBin({{255, 0, 0, 0}}), worldtest::TexturePack(), {}});
  Element emitter = Billboard(1).Instance(0).U8(EL_BURST, 2).U16(EL_LIFETIME, 20).U8(EL_LIFE_BYTES, 40);
  Element flare = Billboard(1).Instance(1).U8(EL_FLARE_PIECE_BANK, 1).U8(EL_FLARE_PIECE_NUMBER, 1);
  k.definitions.push_back(Definition{0, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1), Billboard(1).Joint(249), emitter, flare}});
  k.definitions.push_back(Definition{1, 0, 1, {}, {}, {Billboard(1).Joint(1).U8(EL_DRAW_KIND, 3).Flags(0x4000)}});
  k.definitions.push_back(Definition{2, 0, EFF_JOINT_WORLD, {}, {}, {Element().Kind(255).Texture(6).Joint(254)}});
  return efftest::EffBlock(k);
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "effect", Seed());
  efftest::Block empty;
  FuzzWriteSeed(folder, "empty", efftest::EffBlock(empty));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  g_owner = effectfuzz::SetUpOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);  // exactly on the heap: a read past it is caught
  if (!EffSystemInit() || !EffPoolCreate(350) || !EffTableCreate(256)) return 0;
  effectfuzz::Objects().Init(40);
  EffSetPrewarmFrames(0);
  if (EffDataRegister(block.data(), uint32_t(block.size()), 1, 0) == 1) {
    for (int n = 0; n < 256; ++n) {
      if (!EffDataFind(1, n)) continue;
      EffSpawn(nullptr, -1, nullptr, nullptr, 1, n, 0, 0, nullptr, nullptr);
      EffSpawn(g_owner, -1, nullptr, nullptr, 1, n, 0x11, 0, nullptr, nullptr);
    }
    for (int f = 0; f < kFrames; ++f) {
      EffFrame();
      effectfuzz::DrawFrame();
    }
  }
  EffKillEverything();
  EffDataRelease(1, 0);
  return 0;
}
