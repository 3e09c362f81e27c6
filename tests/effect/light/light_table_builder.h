// Light tables built by code: environments with their 100-byte headers and their light records.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "prog/effect/light/light_node.h"
#include "prog/effect/light/light_table.h"
#include "world/world_fixtures.h"

namespace lighttest {

// The defaults describe a steady white-mask-free point light that is on, has mask 0x1 and, with
// range 0, reaches everywhere. A test then sets just the fields it is about.
struct Rec {
  uint8_t flags = LIGHT_NODE_LIVE | LIGHT_NODE_ON | LIGHT_NODE_ENV;
  uint8_t type = ROOM_LIGHT_POINT;
  uint8_t routine = LIGHT_ROUTINE_STEADY;
  uint8_t mask = 0x1;
  float range = 0.0f;
  uint8_t colour[4] = {200, 100, 50, 128};
  float intensity = 1.0f;
  Vec4 position{0, 0, 0, 1};
  uint8_t attachKind = LIGHT_ATTACH_NONE, group = 0, options = 0, priority = 0;
  uint32_t attachId = 0;
  uint16_t clearance = 0;
  float shape[LIGHT_SHAPE_WORDS] = {};
  uint8_t params[LIGHT_PARAM_BYTES] = {};

  // The offset counts bytes within params, and at + 4 must not pass LIGHT_PARAM_BYTES. Copying the
  // bytes avoids any need for alignment.
  Rec& ParamF(uint32_t at, float v) {
    std::memcpy(params + at, &v, 4);
    return *this;
  }
};

// The header setters return the Env so that calls can be chained. A light count written into the
// header by hand is lost, because Table writes that field itself.
struct Env {
  worldtest::Bytes header;  // the 100 bytes (grown to them)
  std::vector<Rec> lights;
  std::optional<uint32_t> countOverride;  // a light count other than the records given
  Env() { header.Fit(LIGHT_ENV_HEADER); }
  Env& Fog(uint32_t mode, float nearZ, float farZ, const uint8_t rgba[4]) {
    header.U32(LIGHT_ENV_FOG_MODE, mode), header.F32(LIGHT_ENV_FOG_NEAR, nearZ), header.F32(LIGHT_ENV_FOG_FAR, farZ);
    for (int i = 0; i < 4; ++i) header.U8(LIGHT_ENV_FOG_COLOUR + i, rgba[i]);
    return *this;
  }
  Env& U8(uint32_t at, uint8_t v) { return header.U8(at, v), *this; }
  Env& U32(uint32_t at, uint32_t v) { return header.U32(at, v), *this; }
  Env& F32(uint32_t at, float v) { return header.F32(at, v), *this; }
};

inline void PutRecord(worldtest::Bytes& b, uint32_t at, const Rec& r) {
  b.U8(at + LIGHT_REC_FLAGS, r.flags), b.U8(at + LIGHT_REC_TYPE, r.type), b.U8(at + LIGHT_REC_ROUTINE, r.routine);
  b.U8(at + LIGHT_REC_MASK, r.mask), b.F32(at + LIGHT_REC_RANGE, r.range);
  for (int i = 0; i < 4; ++i) b.U8(at + LIGHT_REC_COLOUR + i, r.colour[i]);
  b.F32(at + LIGHT_REC_INTENSITY, r.intensity);
  b.F32(at + LIGHT_REC_POSITION, r.position.x), b.F32(at + LIGHT_REC_POSITION + 4, r.position.y);
  // The position is stored as three floats, so a w set in the Rec does not reach the table.
  b.F32(at + LIGHT_REC_POSITION + 8, r.position.z);
  b.U8(at + LIGHT_REC_ATTACH_KIND, r.attachKind), b.U8(at + LIGHT_REC_GROUP, r.group);
  b.U8(at + LIGHT_REC_OPTIONS, r.options), b.U8(at + LIGHT_REC_PRIORITY, r.priority);
  b.U32(at + LIGHT_REC_ATTACH_ID, r.attachId), b.U16(at + LIGHT_REC_CLEARANCE, r.clearance);
  for (uint32_t k = 0; k < LIGHT_SHAPE_WORDS; ++k) b.F32(at + LIGHT_REC_SHAPE + 4 * k, r.shape[k]);
  for (uint32_t k = 0; k < LIGHT_PARAM_BYTES; ++k) b.U8(at + LIGHT_REC_PARAMS + k, r.params[k]);
  // The record is grown to its full size even where no field was written, so that the next one
  // starts at the right stride.
  b.Fit(at + LIGHT_RECORD_SIZE);
}

// A table of the environments (nullopt: absent, offset 0) in order.
inline std::vector<uint8_t> Table(const std::vector<std::optional<Env>>& envs, uint8_t version = LIGHT_TABLE_VERSION) {
  worldtest::Bytes b;
  b.U16(LIGHT_TABLE_COUNT, static_cast<uint16_t>(envs.size()));
  b.U8(LIGHT_TABLE_VER, version);
  // Room for all offsets is made first, so that b.size() below is where the first environment
  // begins.
  b.Fit(LIGHT_TABLE_HEADER + 4 * static_cast<uint32_t>(envs.size()));
  for (size_t n = 0; n < envs.size(); ++n) {
    if (!envs[n]) continue;
    const Env& e = *envs[n];
    // Environments follow one another without gaps. With two of one light each, the first is at 4
    // + 8 = 12 and the second at 12 + 100 + 112 = 224.
    const uint32_t at = b.size();
    b.U32(LIGHT_TABLE_HEADER + 4 * static_cast<uint32_t>(n), at);
    for (uint32_t i = 0; i < LIGHT_ENV_HEADER; ++i) b.U8(at + i, e.header.b[i]);
    // This must follow the header copy, which would otherwise overwrite the count. An override
    // changes the number but not the records stored.
    b.U32(at + LIGHT_ENV_COUNT, e.countOverride.value_or(static_cast<uint32_t>(e.lights.size())));
    for (size_t i = 0; i < e.lights.size(); ++i)
      PutRecord(b, at + LIGHT_ENV_HEADER + LIGHT_RECORD_SIZE * static_cast<uint32_t>(i), e.lights[i]);
  }
  return b.b;
}

inline LightTableBlock Block(const std::vector<uint8_t>& t) {
  // The block borrows the vector's bytes, so the vector must outlive it and must not be resized
  // meanwhile.
  return LightTableBlock{t.empty() ? nullptr : t.data(), static_cast<uint32_t>(t.size())};
}

}  // namespace lighttest
