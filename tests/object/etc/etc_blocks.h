// Builders of the placement blocks, written from their formats: a named package ("ETM") and "ETS"
// placement records, and the entries a placement type's set-up looks up.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effect/eff_blocks.h"
#include "prog/object/etc/etc_create.h"
#include "world/world_fixtures.h"

namespace etctest {

using Bytes = std::vector<uint8_t>;

struct NamedEntry {
  std::string name;
  Bytes data;
};

// A named package: the count, then each entry with its size, name and data.
inline Bytes NamedPack(const std::vector<NamedEntry>& entries) {
  worldtest::Bytes p;
  p.U32(0, static_cast<uint32_t>(entries.size()));
  uint32_t at = 32;
  p.Fit(at);
  for (const NamedEntry& e : entries) {
    const uint32_t size = 64 + static_cast<uint32_t>(e.data.size());
    p.U32(at, size);
    p.Fit(at + size);
    std::memcpy(&p.b[at + 32], e.name.data(), std::min<size_t>(e.name.size(), 31));
    if (!e.data.empty()) std::memcpy(&p.b[at + 64], e.data.data(), e.data.size());
    at += size;
  }
  return p.b;
}

struct Placement {
  uint16_t type;
  uint16_t instance;
  Vec4 position{0, 0, 0, 1};
  Vec4 rotation{};
};

// An "ETS" block: the count (count: the records written, unless given), then the 64-byte records.
inline Bytes Ets(const std::vector<Placement>& records, int count = -1) {
  worldtest::Bytes b;
  b.U16(0, static_cast<uint16_t>(count < 0 ? records.size() : static_cast<size_t>(count)));
  b.Fit(16);
  uint32_t at = 16;
  for (const Placement& r : records) {
    b.Fit(at + 64);
    b.F32(at + 16, r.rotation.x), b.F32(at + 20, r.rotation.y), b.F32(at + 24, r.rotation.z);
    b.F32(at + 32, r.position.x), b.F32(at + 36, r.position.y), b.F32(at + 40, r.position.z);
    b.U16(at + 48, r.type), b.U16(at + 50, r.instance);
    at += 64;
  }
  return b.b;
}

// The entries a type's set-up looks up: model data (one joint), texture data, an empty effect block.
inline std::vector<NamedEntry> TypeEntries(uint32_t type) {
  const EtcNames n = EtcTypeNames(type);
  return {{n.model, worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}})},
          {n.texture, worldtest::TexturePack()},
          {n.effect, efftest::EffBlock(efftest::Block{})}};
}

}  // namespace etctest
