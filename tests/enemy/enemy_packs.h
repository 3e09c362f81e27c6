// Data packages of characters built by code: a common enemy's (its body, every variant resource and
// piece as a small block, a stand and a walk motion in every motion group).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "world/world_fixtures.h"

namespace enemy_test {

using Bytes = std::vector<uint8_t>;

// ---- A common enemy's data package ------------------------------------------------------------------

// The body: 40 joints under joint 0 at 900 up (joint j at x = 10 j so that they can be told apart).
inline Bytes BodyModel(uint32_t joints = 40) {
  std::vector<worldtest::Joint> list;
  list.push_back({255, 0, 900, 0});
  for (uint32_t j = 1; j < joints; ++j) list.push_back({0, 10.0f * j, 0, 0});
  return worldtest::ModelBin(list);
}
inline Bytes PieceModel() { return worldtest::ModelBin({{255, 0, 0, 0}}); }
// A 60-frame motion with one translation key on joint 0, and its key table.
inline Bytes StandMotion(uint16_t frames = 60) {
  worldtest::Track t{0x04, 0, {{{0, 0}}, {{0, 0}}, {{0, 0}}}};
  return worldtest::Motion(frames, {t});
}
// A 30-frame walk whose root goes 1200 ahead over the cycle (40 a frame).
inline Bytes WalkMotion(uint16_t frames = 30) {
  worldtest::Track t{MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}}, {{0, 0}, {frames, 40.0f * frames}}}};
  return worldtest::Motion(frames, {t});
}

// A motion of the frames whose root turns by the angle over them.
inline Bytes TurnMotion(uint16_t frames, float angle) {
  worldtest::Track t{MOT_TARGET_ROOT_ROTATION, 0, {{{0, 0}}, {{0, 0}, {frames, angle}}, {{0, 0}}}};
  return worldtest::Motion(frames, {t});
}

// A key table of a motion of the frames: per frame its event bits (those of the list, else none).
inline Bytes KeyTable(int frames, const std::vector<std::pair<int, uint8_t>>& events) {
  std::vector<std::pair<uint8_t, uint16_t>> table;
  for (int f = 0; f <= frames; ++f) {
    uint8_t e = 0;
    for (const auto& [frame, bits] : events)
      if (frame == f) e = bits;
    table.push_back({e, static_cast<uint16_t>(f * 64)});
  }
  return worldtest::FrameTable(table);
}

// Slots of a package by number; the rest absent. Blocks are 16-byte aligned.
class PackBuilder {
 public:
  explicit PackBuilder(uint32_t slots = 620) : slots_(slots) {}
  PackBuilder& Slot(uint32_t n, Bytes b) {
    if (n >= slots_.size()) slots_.resize(n + 1);
    slots_[n] = std::move(b);
    return *this;
  }
  PackBuilder& Entry(uint32_t offset, Bytes b) { return Slot((offset - 4) / 4, std::move(b)); }
  uint32_t Slots() const { return static_cast<uint32_t>(slots_.size()); }
  const Bytes& At(uint32_t n) const { return slots_[n]; }
  Bytes Build() const {
    const uint32_t n = static_cast<uint32_t>(slots_.size());
    Bytes pack(4 + 4 * n, 0);
    DwrStoreLE32(pack.data(), n);
    for (uint32_t k = 0; k < n; ++k) {
      if (slots_[k].empty()) continue;
      pack.resize((pack.size() + 15) / 16 * 16, 0);
      DwrStoreLE32(pack.data() + 4 + 4 * k, static_cast<uint32_t>(pack.size()));
      pack.insert(pack.end(), slots_[k].begin(), slots_[k].end());
    }
    pack.resize((pack.size() + 15) / 16 * 16, 0);
    return pack;
  }

 private:
  std::vector<Bytes> slots_;
};

// A full common enemy: the effect data, the body, every variant resource as a piece, every piece the
// body Part names by entry, and a stand and a walk motion in every motion group.
inline PackBuilder CommonPack() {
  PackBuilder p;
  p.Slot(EM_EFFECT_SLOT, Bytes(16, 1));
  p.Slot(1, Bytes(16, 2)).Slot(2, Bytes(16, 3));
  p.Slot(4, BodyModel()).Slot(5, worldtest::TexturePack());
  for (uint32_t r = 2; r < EM_RESOURCES; ++r) {
    const bool texture = r == EM_RES_HEAD_TEXTURE || r == EM_RES_V6_TEXTURE || r == EM_RES_V6_EXTRA_TEXTURE ||
                         r == EM_RES_GEAR_TEXTURE || r == EM_RES_LEAD_TEXTURE ||
                         (r >= EM_RES_PAIR_3 && r < EM_RES_BAR_A && (r - EM_RES_PAIR_3) % 3 != 0) ||
                         r == EM_RES_BAR_A1 || r == EM_RES_BAR_A2 || r == EM_RES_BAR_B1 || r == EM_RES_BAR_B2 ||
                         r == EM_RES_BAR_C1 || r == EM_RES_BAR_C2 || r == EM_RES_BAR_D1 || r == EM_RES_BAR_E1 ||
                         r == EM_RES_BAR_E2;
    p.Slot(4 + r, texture ? worldtest::TexturePack() : PieceModel());
  }
  for (uint32_t e : {0x638u, 0x58cu, 0x97cu, 0x994u, 0x988u, 0x93cu, 0x90cu, 0x914u, 0x8f4u, 0x8fcu, 0x904u,
                     0x894u, 0x8b4u, 0x89cu})
    p.Entry(e, PieceModel());
  for (uint32_t e : {0x590u, 0x880u, 0x980u, 0x998u, 0x98cu, 0x940u, 0x910u, 0x8f8u, 0x900u, 0x908u, 0x898u, 0x8b8u, 0x8a0u,
                     0x794u, 0x798u})
    p.Entry(e, worldtest::TexturePack());
  p.Entry(0x8a4, StandMotion()).Entry(0x8a8, StandMotion()).Entry(0x19c, StandMotion(40));
  for (uint32_t group : {443u, 456u, 460u, 471u, 475u, 479u, 486u}) {
    p.Slot(group, StandMotion());
    p.Slot(group + 2, WalkMotion());
  }
  // The grab holds' motions (the family's motions 654 to 661: slot 1024 + n).
  for (uint32_t m : {654u, 655u, 657u, 659u, 660u}) p.Slot(1024 + m, StandMotion(60));
  // The grab lunge's three motions and the leap (30 frames; the front lunge and the leap carry the root
  // 40 a frame ahead, the side and back lunges turn it by a quarter and a half turn over the first 12
  // frames): tracking (0x8) on frames 2 to 12, the grab frame (0x2) at 14.
  std::vector<std::pair<int, uint8_t>> lunge;
  for (int f = 2; f <= 12; ++f) lunge.push_back({f, 0x8});
  lunge.push_back({14, 0x2});
  for (uint32_t e : {0x218u, 0x220u, 0x228u, 0x238u})
    p.Entry(e, e == 0x220 ? TurnMotion(12, kMathHalfPi) : e == 0x228 ? TurnMotion(12, kMathPi) : WalkMotion(30))
        .Entry(e + 4, KeyTable(30, lunge));
  return p;
}

// One full common enemy's package for a whole run (the fuzz targets' units keep pointing into it).
inline Bytes& CommonPackForRun() {
  static Bytes pack = CommonPack().Build();
  return pack;
}

// A common enemy of the id built on the package as its module would build it (the variant module's
// hooks, the package as its data block); its set-up has not run. The package must outlive it.
// A character of the creator built on the package as its data block (the factory's slot of a module
// row); its set-up has not run. The package must outlive it.
template <class T>
T* BuildOnPack(Bytes& pack, int (*creator)(void*)) {
  PlayerKindCreateHook = creator;
  EnemyBasePendingData(pack.data(), static_cast<uint32_t>(pack.size()));
  const uint8_t kind = g_SystemWork->game.playerKind;
  g_SystemWork->game.playerKind = 2;
  auto* u = static_cast<T*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g_SystemWork->game.playerKind = kind;
  EnemyBasePendingData(nullptr, 0);
  PlayerKindCreateHook = nullptr;
  return u;
}

inline EmCommon* BuildCommon(Bytes& pack, uint8_t id, uint8_t variant) {
  EmCommonSetupHook = EmVariantSetup;
  auto* u = BuildOnPack<EmCommon>(pack, [](void* slot) { return EmCommonConstruct(slot) ? 1 : 0; });
  if (!u) return nullptr;
  u->id = id;
  u->variant = variant;
  return u;
}

}  // namespace enemy_test
