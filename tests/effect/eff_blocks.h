// Builders of effect data blocks, written from the format: the header of eleven offset words, index
// and offset tables, definitions of 300-byte elements, texture sets, curves and debris models.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "prog/effect/data/eff_element.h"
#include "render/idtex/tex_pack_builder.h"
#include "world/world_fixtures.h"

namespace efftest {

using worldtest::Bytes;

// One 300-byte element with named setters for the fields the tests use.
struct Element {
  Bytes b;
  Element() { b.Fit(EFF_ELEMENT_SIZE); }
  Element& U8(uint32_t at, uint8_t v) { return b.U8(at, v), *this; }
  Element& U16(uint32_t at, uint16_t v) { return b.U16(at, v), *this; }
  Element& U32(uint32_t at, uint32_t v) { return b.U32(at, v), *this; }
  Element& F32(uint32_t at, float v) { return b.F32(at, v), *this; }
  Element& V3(uint32_t at, float x, float y, float z) { return F32(at, x).F32(at + 4, y).F32(at + 8, z); }
  Element& Kind(uint8_t k) { return U8(EL_KIND, k); }
  Element& Texture(uint8_t t) { return U8(EL_TEXTURE, t); }
  Element& Joint(uint8_t j) { return U8(EL_JOINT, j); }
  Element& Flags(uint32_t f) { return U32(EL_FLAGS, f); }
  Element& Start(uint16_t frame) { return U16(EL_START, frame); }
  Element& Size(float w, float h) { return F32(EL_WIDTH, w).F32(EL_HEIGHT, h); }
  Element& Colour(uint8_t r, uint8_t g, uint8_t bl, uint8_t a) {
    return U8(EL_COLOUR, r).U8(EL_COLOUR + 1, g).U8(EL_COLOUR + 2, bl).U8(EL_COLOUR + 3, a);
  }
  Element& Decay(float f) { return F32(EL_DECAY, f).F32(EL_DECAY + 4, f).F32(EL_DECAY + 8, f).F32(EL_DECAY + 12, f); }
  // fade-in, fade-out delay, move delay, scale delay, life, start age
  Element& Timer(int n, uint16_t v) { return U16(EL_TIMERS + 2 * n, v); }
  Element& Instance(uint8_t type) { return U8(EL_ELEMENT_KIND, EFF_ELEMENT_INSTANCE).U8(EL_INSTANCE_TYPE, type); }
};

// A plain camera-facing particle of type 0 on texture set `set`, in world space.
inline Element Billboard(uint8_t set, float w = 40.0f) {
  return Element().Kind(0).Texture(set).Joint(EFF_JOINT_WORLD).Size(w, w).Colour(255, 255, 255, 255).Decay(1.0f);
}

struct Definition {
  uint8_t number = 0;
  uint32_t flags = 0;
  uint8_t defaultJoint = EFF_JOINT_WORLD;
  Vec4 offset{0, 0, 0, 1};
  Vec4 rotation{0, 0, 0, 0};  // degrees
  std::vector<Element> elements;
  uint16_t countOverride = 0;  // a count that lies about the elements (0: the true one)
  uint16_t areaGroup = 0;      // area-list rows: the area group id beside the key
};

inline std::vector<uint8_t> DefinitionBytes(const Definition& d) {
  Bytes b;
  b.Fit(EFF_DEF_HEADER);
  b.U16(0, d.countOverride ? d.countOverride : static_cast<uint16_t>(d.elements.size()));
  b.U32(8, d.flags);
  b.U8(10, d.defaultJoint);
  b.F32(12, d.offset.x), b.F32(16, d.offset.y), b.F32(20, d.offset.z);
  b.F32(24, d.rotation.x), b.F32(28, d.rotation.y), b.F32(32, d.rotation.z);
  for (const Element& e : d.elements) b.b.insert(b.b.end(), e.b.b.begin(), e.b.b.end());
  return b.b;
}

struct TexSet {
  uint8_t id = 0;
  std::vector<uint8_t> pack;
  uint16_t width = 16, height = 16;
  int16_t anchorX = 0, anchorY = 0;
  uint16_t frames = 1;
  uint8_t loop = 1;
};

struct Curve {
  uint8_t number = 0;
  std::vector<uint8_t> bytes;
};

struct Debris {
  uint8_t slot = 0;
  std::vector<uint8_t> model, textures;
  std::vector<std::vector<uint8_t>> motions;
};

struct Block {
  std::vector<TexSet> sets;
  std::vector<Definition> definitions;
  std::vector<Definition> areas;
  std::vector<Curve> curves;
  std::vector<Debris> models;
};

// A pack of n square 32-bit pictures of one colour (console order: red in the low byte, 0x80 opaque).
inline std::vector<uint8_t> SolidPack(uint32_t n, uint16_t side, uint32_t consoleColour) {
  std::vector<texpack::Picture> pictures;
  for (uint32_t i = 0; i < n; ++i) {
    texpack::Picture p{side, side, 0, 0, {}, {}};
    p.pixels = texpack::Words(std::vector<uint32_t>(size_t{side} * side, consoleColour));
    pictures.push_back(std::move(p));
  }
  return texpack::Build(pictures);
}

// A soft round spot, brighter in the middle, of a console colour (red in the low byte).
inline std::vector<uint8_t> SpotPack(uint16_t side, uint32_t rgb) {
  texpack::Picture p{side, side, 0, 0, {}, {}};
  std::vector<uint32_t> words;
  const float c = (side - 1) / 2.0f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
      const uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>((1.0f - d) * 128.0f);
      words.push_back(a << 24 | rgb);
    }
  p.pixels = texpack::Words(words);
  return texpack::Build({p});
}

namespace detail {
// An index table of the keys and an offset table to the entries after it; returns the index table's
// offset and writes the offset table's into *table.
inline uint32_t Tables(Bytes& out, const std::vector<uint16_t>& keys, const std::vector<std::vector<uint8_t>>& entries,
                       uint32_t* table) {
  out.Align(16);
  const uint32_t index = out.size();
  out.U32(index, static_cast<uint32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) out.U16(index + 4 + 8 * static_cast<uint32_t>(i), keys[i]);
  out.Fit(index + 4 + 8 * static_cast<uint32_t>(keys.size()));
  out.Align(16);
  *table = out.size();
  out.Fit(*table + 4 + 4 * static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    out.Align(16);
    out.U32(*table + 4 + 4 * static_cast<uint32_t>(i), out.size() - *table);
    out.b.insert(out.b.end(), entries[i].begin(), entries[i].end());
  }
  return index;
}
// A second offset table for the same rows.
inline uint32_t MoreEntries(Bytes& out, const std::vector<std::vector<uint8_t>>& entries) {
  out.Align(16);
  const uint32_t table = out.size();
  out.Fit(table + 4 + 4 * static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    out.Align(16);
    out.U32(table + 4 + 4 * static_cast<uint32_t>(i), out.size() - table);
    out.b.insert(out.b.end(), entries[i].begin(), entries[i].end());
  }
  return table;
}
}  // namespace detail

inline std::vector<uint8_t> EffBlock(const Block& k) {
  Bytes out;
  out.Fit(48);
  out.U32(0, 11);
  uint32_t table = 0;
  if (!k.sets.empty()) {
    std::vector<uint16_t> keys;
    std::vector<std::vector<uint8_t>> packs, descs;
    for (const TexSet& s : k.sets) {
      keys.push_back(s.id);
      packs.push_back(s.pack);
      Bytes d;
      d.U16(0, s.width), d.U16(2, s.height), d.U16(4, static_cast<uint16_t>(s.anchorX));
      d.U16(6, static_cast<uint16_t>(s.anchorY)), d.U16(8, s.frames), d.U8(11, s.loop);
      descs.push_back(d.b);
    }
    out.U32(4, detail::Tables(out, keys, packs, &table));
    out.U32(24, table);
    out.U32(28, detail::MoreEntries(out, descs));
  }
  auto definitions = [&](const std::vector<Definition>& list, uint32_t indexWord, uint32_t tableWord) {
    if (list.empty()) return;
    std::vector<uint16_t> keys;
    std::vector<std::vector<uint8_t>> entries;
    for (const Definition& d : list) keys.push_back(d.number), entries.push_back(DefinitionBytes(d));
    const uint32_t index = detail::Tables(out, keys, entries, &table);
    for (size_t i = 0; i < list.size(); ++i) out.U16(index + 4 + 8 * static_cast<uint32_t>(i) + 2, list[i].areaGroup);
    out.U32(indexWord, index);
    out.U32(tableWord, table);
  };
  definitions(k.definitions, 8, 32);
  definitions(k.areas, 12, 36);
  if (!k.curves.empty()) {
    std::vector<uint16_t> keys;
    std::vector<std::vector<uint8_t>> entries;
    for (const Curve& c : k.curves) keys.push_back(c.number), entries.push_back(c.bytes);
    out.U32(16, detail::Tables(out, keys, entries, &table));
    out.U32(40, table);
  }
  if (!k.models.empty()) {
    std::vector<uint16_t> keys;
    std::vector<std::vector<uint8_t>> entries;
    for (const Debris& m : k.models) {
      Bytes r;
      r.Fit(32);
      r.U32(4, r.size());
      r.b.insert(r.b.end(), m.model.begin(), m.model.end());
      r.Align(16);
      r.U32(8, r.size());
      r.b.insert(r.b.end(), m.textures.begin(), m.textures.end());
      if (!m.motions.empty()) {
        r.Align(16);
        const uint32_t t = r.size();
        r.U32(12, t);
        r.U32(t, static_cast<uint32_t>(m.motions.size()));
        r.Fit(t + 4 + 4 * static_cast<uint32_t>(m.motions.size()));
        for (size_t i = 0; i < m.motions.size(); ++i) {
          r.Align(4);
          r.U32(t + 4 + 4 * static_cast<uint32_t>(i), r.size() - t);
          r.b.insert(r.b.end(), m.motions[i].begin(), m.motions[i].end());
        }
      }
      keys.push_back(m.slot), entries.push_back(r.b);
    }
    out.U32(20, detail::Tables(out, keys, entries, &table));
    out.U32(44, table);
  }
  out.Align(16);
  return out.b;
}

// A keyed curve of two keys: (0, 0, 0) at time 0 to (x, 0, 0) at the end time.
inline std::vector<uint8_t> LineCurve(float x, float endTime) {
  Bytes c;
  c.U16(0, 2);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t at = 4 + 40 * k;
    c.F32(at, k ? x : 0.0f), c.F32(at + 16, 1.0f), c.F32(at + 24, k ? endTime : 0.0f);
  }
  c.Fit(84);
  return c.b;
}

// One area of an "EAR" list: its area group id, flags and an upright quad from (x0, z0) to (x1, z1)
// between base and base + height.
struct Area {
  uint8_t group = 0;
  uint8_t flags = 0;
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  float base = -1000, height = 5000;
};

// The "EAR" block: a count (claimed, or the areas') and the 152-byte areas.
inline std::vector<uint8_t> AreaList(const std::vector<Area>& areas, uint32_t claimed = 0) {
  Bytes b;
  b.U32(0, claimed ? claimed : static_cast<uint32_t>(areas.size()));
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    const uint32_t at = 4 + 152 * static_cast<uint32_t>(i);
    b.U8(at + 14, a.group);
    b.U8(at + 16, 1), b.U8(at + 17, 1);  // built, a quad
    b.F32(at + 20, a.base), b.F32(at + 24, a.height);
    const float corners[8] = {a.x0, a.z0, a.x1, a.z0, a.x1, a.z1, a.x0, a.z1};
    for (int k = 0; k < 8; ++k) b.F32(at + 32 + 4 * k, corners[k]);
    b.U8(at + 64, a.flags);
    b.Fit(at + 152);
  }
  if (areas.empty()) b.Fit(4);
  return b.b;
}

}  // namespace efftest
