// Fuzz target for the particle classes: the input is a run of 300-byte element records, taken as the
// elements of one definition of bank 1 (beside texture sets 1 to 3 and a curve of bank 2), spawned in
// world space and on an owner's joints, moved and drawn 30 frames on the recording backend. Whatever a
// class reads of its element, nothing may read or write outside the particle's slot and its block.
#include <cstdint>
#include <vector>

#include "effect/eff_blocks.h"
#include "fuzz/effect_fuzz.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/world/cloth/cloth.h"

namespace {

using efftest::Billboard;
using efftest::Element;

constexpr int kFrames = 30;
constexpr uint32_t kMaxElements = 16;

ModelObject* g_owner = nullptr;
std::vector<uint8_t> g_fixed;

// Texture sets 1 (one picture), 2 (four) and 3 (one that ends), a curve as bank 2's number 1, and an
// effect to pop and splash into as bank 2's number 9.
std::vector<uint8_t> FixedBlock() {
  efftest::Block k;
  k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 4, 0x80FFFFFFu), 4, 4});
  k.sets.push_back(efftest::TexSet{2, efftest::SolidPack(4, 4, 0x80FFFFFFu), 4, 4, 0, 0, 4, 1});
  k.sets.push_back(efftest::TexSet{3, efftest::SolidPack(1, 4, 0x80FFFFFFu), 4, 4, 0, 0, 1, 0});
  k.curves.push_back(efftest::Curve{1, efftest::LineCurve(100.0f, 10.0f)});
  k.definitions.push_back(efftest::Definition{9, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
  return efftest::EffBlock(k);
}

// One element of every class, with the class bytes its tests use.
std::vector<Element> EveryClass() {
  std::vector<Element> out;
  for (int kind = 0; kind < 80; ++kind) {
    if (kind > 27 && kind < 63) continue;
    Element e = Billboard(kind % 3 + 1, 40.0f).Kind(static_cast<uint8_t>(kind)).V3(EL_VEL, 3, 4, 1).F32(EL_DRAG, 1.0f)
                    .V3(EL_ACCEL, 0, -0.2f, 0).U8(EL_CLASS, 2).U8(EL_CLASS + 1, 1).F32(0xD8, 10).F32(0xDC, 50)
                    .F32(EL_POS_SPREAD + 8, 300).U16(EL_TIMERS + 8, 20);
    if (kind == EFF_PT_CURVE_PATH) e.U8(EL_CLASS, 2).U8(EL_CLASS + 1, 1).U32(0xCC, 1);
    if (kind == EFF_PT_SCREEN_LAYER || kind == EFF_PT_SCREEN_WRAP) e.Joint(248);
    if (kind == EFF_PT_STRAND || kind == EFF_PT_JOINT_JITTER) e.Joint(1);
    out.push_back(e);
  }
  return out;
}

std::vector<uint8_t> Concat(const std::vector<Element>& elements) {
  std::vector<uint8_t> out;
  for (const Element& e : elements) out.insert(out.end(), e.b.b.begin(), e.b.b.end());
  return out;
}

void WriteSeeds(const char* folder) {
  const std::vector<Element> all = EveryClass();
  for (size_t i = 0; i < all.size(); i += 8) {
    std::vector<Element> part(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(std::min(all.size(), i + 8)));
    FuzzWriteSeed(folder, static_cast<int>(i / 8), Concat(part).data(), part.size() * EFF_ELEMENT_SIZE);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  g_owner = effectfuzz::SetUpOnce();
  g_fixed = FixedBlock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size / EFF_ELEMENT_SIZE, kMaxElements));
  if (n == 0) return 0;
  efftest::Definition d{0, 0, EFF_JOINT_WORLD, {}, {}, {}};
  for (uint32_t i = 0; i < n; ++i) {
    Element e;
    e.b.b.assign(data + EFF_ELEMENT_SIZE * i, data + EFF_ELEMENT_SIZE * (i + 1));
    d.elements.push_back(e);
  }
  efftest::Block k;
  k.definitions.push_back(d);
  std::vector<uint8_t> block = efftest::EffBlock(k);
  if (!EffSystemInit() || !EffPoolCreate(350) || !EffTableCreate(256)) return 0;
  effectfuzz::Objects().Init(40);
  ClothResetAll();
  EffSetPrewarmFrames(0);
  if (EffDataRegister(g_fixed.data(), uint32_t(g_fixed.size()), 2, 0) == 1 &&
      EffDataRegister(block.data(), uint32_t(block.size()), 1, 0) == 1) {
    EffSpawn(nullptr, -1, nullptr, nullptr, 1, 0, 0, 0, nullptr, nullptr);
    EffSpawn(g_owner, -1, nullptr, nullptr, 1, 0, 0x8000, 0, nullptr, nullptr);
    for (int f = 0; f < kFrames; ++f) {
      EffFrame();
      effectfuzz::DrawFrame();
    }
  }
  EffKillEverything();
  ClothResetAll();
  EffDataRelease(1, 0);
  EffDataRelease(2, 0);
  return 0;
}
