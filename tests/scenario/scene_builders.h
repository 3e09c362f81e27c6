// Builders of the scenario engine's room blocks and event files, written from their formats: area
// entries and "AEV"/"ITA" blocks, "SMD" blocks, event files with their commands. Free of the test
// framework, so the fuzz targets and benchmarks build their inputs with them too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/world/areas/area_shape.h"

namespace scene_test {

using Bytes = std::vector<uint8_t>;

inline void PutLE16(Bytes& b, size_t at, uint16_t v) { DwrStoreLE16(b.data() + at, v); }
inline void PutLE32(Bytes& b, size_t at, uint32_t v) { DwrStoreLE32(b.data() + at, v); }
inline void PutF32(Bytes& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  PutLE32(b, at, v);
}

// ---- Area entries and blocks --------------------------------------------------------------------------

inline void Put8(Bytes& b, size_t at, uint8_t v) { b[at] = v; }

struct AreaDef {
  uint8_t kind = AREA_KIND_PRESENCE;
  uint8_t id = 0;
  uint8_t priority = 0;
  uint8_t trigger = AREA_TRIGGER_TOUCH;
  uint8_t checker = AREA_CHECK_PLAYER;
  uint8_t options = 0;
  uint8_t state = AREA_ENABLED;
  uint8_t shape = AREA_SHAPE_CYLINDER;
  float x = 0.0f, z = 0.0f, base = 0.0f, height = 1000.0f, radius = 500.0f;  // a quad: a square of side 2r
  std::vector<std::pair<uint32_t, Bytes>> data;  // bytes written at entry offsets
};

inline Bytes AreaEntry(const AreaDef& s, uint32_t size) {
  Bytes e(size, 0);
  Put8(e, AREA_SHAPE, 1);
  Put8(e, AREA_SHAPE + 1, s.shape);
  PutF32(e, AREA_SHAPE + 4, s.base);
  PutF32(e, AREA_SHAPE + 8, s.height);
  PutF32(e, AREA_SHAPE + 12, s.radius);
  if (s.shape == AREA_SHAPE_QUAD) {
    const float c[8] = {s.x - s.radius, s.z - s.radius, s.x + s.radius, s.z - s.radius,
                        s.x + s.radius, s.z + s.radius, s.x - s.radius, s.z + s.radius};
    for (int i = 0; i < 8; ++i) PutF32(e, AREA_SHAPE + 16 + 4 * i, c[i]);
  } else {
    PutF32(e, AREA_SHAPE + 16, s.x);
    PutF32(e, AREA_SHAPE + 20, s.z);
  }
  Put8(e, AREA_STATE, s.state);
  Put8(e, AREA_KIND, s.kind);
  Put8(e, AREA_ID, s.id);
  Put8(e, AREA_OPTIONS, s.options);
  Put8(e, AREA_TRIGGER, s.trigger);
  Put8(e, AREA_CHECKER, s.checker);
  Put8(e, AREA_PRIORITY, s.priority);
  PutLE16(e, AREA_PART, 0xFFFF);
  for (const auto& [at, bytes] : s.data) std::memcpy(e.data() + at, bytes.data(), bytes.size());
  return e;
}

inline Bytes U8(uint8_t v) { return Bytes{v}; }
inline Bytes U16(uint16_t v) { return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes U32(uint32_t v) {
  Bytes b(4);
  PutLE32(b, 0, v);
  return b;
}
inline Bytes F32s(std::initializer_list<float> values) {
  Bytes b;
  for (float f : values) {
    Bytes one(4);
    PutF32(one, 0, f);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

// "AEV" (version 0x104, 160-byte entries) or "ITA" (0x105, 176).
inline Bytes AreaBlock(bool items, const std::vector<AreaDef>& defs, int count = -1) {
  const uint32_t size = items ? AREA_ITEM_ENTRY_SIZE : AREA_ENTRY_SIZE;
  Bytes b(AREA_BLOCK_HEADER, 0);
  std::memcpy(b.data(), items ? "ITA" : "AEV", 4);
  PutLE16(b, 4, items ? 0x105 : 0x104);
  PutLE16(b, 6, static_cast<uint16_t>(count < 0 ? defs.size() : static_cast<size_t>(count)));
  for (const AreaDef& s : defs) {
    const Bytes e = AreaEntry(s, size);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// ---- Set-object blocks ------------------------------------------------------------------------------

struct SetRecord {
  uint8_t index = 0;
  uint8_t options = 0;
  uint8_t model = 0, texture = 0, motion = 255;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float rx = 0.0f, ry = 0.0f, rz = 0.0f;  // radians
};

// An "SMD" block: records from 0x10, then the model, texture and motion tables (u32 offsets from each
// table's start), each followed by its blocks.
inline Bytes SmdBlock(const std::vector<SetRecord>& records, const std::vector<Bytes>& models,
                      const std::vector<Bytes>& textures, const std::vector<Bytes>& motions = {}) {
  Bytes b(0x10 + 64 * records.size(), 0);
  b[0] = 32;
  PutLE16(b, 2, static_cast<uint16_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const SetRecord& r = records[i];
    const size_t at = 0x10 + 64 * i;
    PutF32(b, at, r.x), PutF32(b, at + 4, r.y), PutF32(b, at + 8, r.z);
    PutF32(b, at + 0x10, r.rx), PutF32(b, at + 0x14, r.ry), PutF32(b, at + 0x18, r.rz);
    for (int k = 0; k < 3; ++k) PutF32(b, at + 0x20 + 4 * k, 1.0f);
    b[at + 0x30] = r.model, b[at + 0x31] = r.texture, b[at + 0x32] = r.motion, b[at + 0x33] = r.index;
    b[at + 0x34] = r.options;
  }
  const std::vector<Bytes>* tables[3] = {&models, &textures, &motions};
  for (int t = 0; t < 3; ++t) {
    while (b.size() % 16) b.push_back(0);
    const uint32_t table = static_cast<uint32_t>(b.size());
    PutLE32(b, 4 + 4 * t, table);
    const size_t n = tables[t]->size();
    b.resize(b.size() + 4 * n, 0);
    for (size_t i = 0; i < n; ++i) {
      while (b.size() % 16) b.push_back(0);
      PutLE32(b, table + 4 * i, static_cast<uint32_t>(b.size() - table));
      b.insert(b.end(), (*tables[t])[i].begin(), (*tables[t])[i].end());
    }
  }
  return b;
}

// An "SMX" block: the entry count in byte 1, then a 144-byte entry per set object: its table index, hit
// kind, state and motion mode bytes, and from byte 16 its parameter words.
struct SetExtraDef {
  uint8_t index = 0, hitKind = 0, state = 0, mode = 0;
  std::vector<float> params;  // at most 30
};
inline Bytes SmxBlock(const std::vector<SetExtraDef>& entries) {
  Bytes b(0x10 + 144 * entries.size(), 0);
  b[1] = static_cast<uint8_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const SetExtraDef& e = entries[i];
    const size_t at = 0x10 + 144 * i;
    b[at] = e.index, b[at + 1] = e.hitKind, b[at + 2] = e.state, b[at + 3] = e.mode;
    for (size_t k = 0; k < e.params.size() && k < 30; ++k) PutF32(b, at + 16 + 4 * k, e.params[k]);
  }
  return b;
}

// ---- Room item models ----------------------------------------------------------------------------------

// An "ITM" block: the id list (u32 count, 8-byte records with the id at 4) and the model and texture
// tables (a word, then one u32 offset from the table's start per id), each block on a 16-byte boundary.
struct ItmDef {
  uint16_t id;
  Bytes model, texture;
};
inline Bytes ItmBlock(const std::vector<ItmDef>& items) {
  const uint32_t n = static_cast<uint32_t>(items.size());
  const uint32_t ids = 16, tableA = ids + 4 + 8 * n, tableB = tableA + 4 + 4 * n;
  Bytes b(tableB + 4 + 4 * n, 0);
  PutLE32(b, 4, ids), PutLE32(b, 8, tableA), PutLE32(b, 12, tableB);
  PutLE32(b, ids, n);
  auto append = [&b](const Bytes& block) {
    while (b.size() % 16) b.push_back(0);
    const uint32_t at = static_cast<uint32_t>(b.size());
    b.insert(b.end(), block.begin(), block.end());
    return at;
  };
  for (uint32_t i = 0; i < n; ++i) {
    PutLE16(b, ids + 4 + 8 * i + 4, items[i].id);
    const uint32_t model = append(items[i].model), texture = append(items[i].texture);
    PutLE32(b, tableA + 4 + 4 * i, model - tableA);
    PutLE32(b, tableB + 4 + 4 * i, texture - tableB);
  }
  return b;
}

// ---- Event files -----------------------------------------------------------------------------------

struct EvtCmd {
  uint32_t opcode;
  int16_t cut, frame;
  Bytes args = {};
  uint32_t options = 0;
  int16_t size = -1;  // the record's size word (-1: 16 + the arguments)
};
struct EvtBlock {
  std::string name;
  Bytes bytes;
};

// An event file named `name` (room and scene names from it): header, block table, blocks, stream.
inline Bytes EventFile(const std::string& name, const std::vector<EvtCmd>& commands,
                       const std::vector<EvtBlock>& blocks = {}, int32_t sound = -1) {
  Bytes f(0x50, 0);
  std::memcpy(f.data(), name.data(), std::min<size_t>(name.size(), 31));
  const size_t slash = name.rfind('/');
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  std::memcpy(f.data() + 0x20, base.data(), std::min<size_t>(4, base.size()));
  if (base.size() > 4) std::memcpy(f.data() + 0x28, base.data() + 4, std::min<size_t>(3, base.size() - 4));
  PutLE32(f, 0x34, static_cast<uint32_t>(sound));
  PutLE32(f, 0x48, static_cast<uint32_t>(blocks.size()));
  PutLE32(f, 0x4C, 0x50);
  f.resize(0x50 + 64 * blocks.size(), 0);
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::memcpy(f.data() + 0x50 + 64 * i, blocks[i].name.data(), std::min<size_t>(blocks[i].name.size(), 47));
    PutLE32(f, 0x50 + 64 * i + 0x30, static_cast<uint32_t>(f.size()));
    f.insert(f.end(), blocks[i].bytes.begin(), blocks[i].bytes.end());
  }
  while (f.size() % 4) f.push_back(0);
  const uint32_t stream = static_cast<uint32_t>(f.size());
  for (const EvtCmd& c : commands) {
    Bytes r(16, 0);
    PutLE32(r, 0, c.opcode);
    PutLE32(r, 4, c.options);
    PutLE16(r, 8, static_cast<uint16_t>(c.cut));
    PutLE16(r, 10, static_cast<uint16_t>(c.frame));
    PutLE16(r, 12, static_cast<uint16_t>(c.size >= 0 ? c.size : 16 + static_cast<int>(c.args.size())));
    r.insert(r.end(), c.args.begin(), c.args.end());
    f.insert(f.end(), r.begin(), r.end());
  }
  PutLE32(f, 0x40, stream);
  PutLE32(f, 0x44, static_cast<uint32_t>(f.size()) - stream);
  return f;
}
// An explicit cut of n frames, and a call of entry n of the event's function table.
inline EvtCmd Cut(int16_t cut, uint32_t frames) { return EvtCmd{EVT_OP_CUT, cut, 0, U32(frames)}; }
inline EvtCmd Call(int16_t cut, int16_t frame, uint32_t entry, uint32_t argument = 0) {
  Bytes args = U32(entry);
  const Bytes a = U32(argument);
  args.insert(args.end(), a.begin(), a.end());
  return EvtCmd{18, cut, frame, args};
}

}  // namespace scene_test
