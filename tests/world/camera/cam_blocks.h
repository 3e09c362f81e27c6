// Builders of room camera blocks, written from their format: areas, settings with their keys,
// entries and links laid out as a room file holds them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "prog/runtime/memory/vecmath.h"
#include "world/world_fixtures.h"

namespace camtest {

struct Area {
  uint8_t group = 0, id = 0;
  uint8_t flags = 0x01;  // calm set
  std::vector<Vec4> points;
  float bottom = -1000.0f, height = 5000.0f;
  float yaw = 0.0f;
  uint8_t state = 0x01, modeMask = 0x01;
  int32_t pointCountOverride = -99;  // to write a count that differs from the points
};

struct Setting {
  uint8_t id = 0, type = 0, flags = 0;
  std::vector<Vec4> eyes, targets;
  std::vector<float> rolls, fovs;
  std::vector<uint16_t> times;
  Vec4 look{};
  float value = 0.0f;
  int32_t keyCountOverride = -99;
  int32_t eyeCountOverride = -1;  // write fewer eye keys than there are (the rest of the block is short)
};

struct Entry {
  Area area;
  int setting = -1;  // index into the settings, -1 none
};

struct Link {
  uint8_t kind = 1, fromGroup = 0, fromId = 0, toGroup = 0, toId = 0;
  int32_t frames = 0;
};

// Header, entries, areas, settings, links, then the points and keys.
inline std::vector<uint8_t> Block(const std::vector<Entry>& entries, const std::vector<Setting>& settings,
                                  const std::vector<Link>& links = {}, const char* magic = "B404") {
  worldtest::Bytes b;
  for (int i = 0; i < 4; ++i) b.U8(i, static_cast<uint8_t>(magic[i]));
  b.U8(4, static_cast<uint8_t>(settings.size()));
  b.U8(5, static_cast<uint8_t>(entries.size()));
  b.U8(6, static_cast<uint8_t>(links.size()));
  const uint32_t e = static_cast<uint32_t>(entries.size()), s = static_cast<uint32_t>(settings.size());
  const uint32_t areas = 16 + 16 * e, sets = 16 + 64 * e, linksAt = sets + 52 * s;
  uint32_t data = linksAt + 16 * static_cast<uint32_t>(links.size());
  b.Fit(data);
  auto vec4 = [&](const Vec4& v) {
    b.F32(data, v.x), b.F32(data + 4, v.y), b.F32(data + 8, v.z), b.F32(data + 12, v.w);
    data += 16;
  };
  for (uint32_t i = 0; i < e; ++i) {
    const Entry& en = entries[i];
    const uint32_t a = areas + 48 * i;
    b.U32(16 + 16 * i + 8, a);
    b.U32(16 + 16 * i + 12, en.setting >= 0 ? sets + 52 * static_cast<uint32_t>(en.setting) : 0);
    b.U8(a, en.area.state), b.U8(a + 1, en.area.group), b.U8(a + 2, en.area.id), b.U8(a + 3, en.area.flags);
    b.F32(a + 4, en.area.yaw);
    b.U8(a + 8, en.area.modeMask);
    b.F32(a + 32, en.area.height), b.F32(a + 36, en.area.bottom);
    const int32_t n = en.area.pointCountOverride != -99 ? en.area.pointCountOverride
                                                        : static_cast<int32_t>(en.area.points.size());
    b.U32(a + 40, static_cast<uint32_t>(n));
    b.U32(a + 44, data);
    for (const Vec4& p : en.area.points) b.F32(data, p.x), b.F32(data + 4, p.y), b.F32(data + 8, p.z), data += 12;
  }
  for (uint32_t i = 0; i < s; ++i) {
    const Setting& st = settings[i];
    const uint32_t a = sets + 52 * i;
    b.U8(a + 1, st.id), b.U8(a + 2, st.type), b.U8(a + 3, st.flags);
    b.F32(a + 4, st.look.x), b.F32(a + 8, st.look.y), b.F32(a + 12, st.look.z);
    b.F32(a + 20, st.value);
    const int32_t n = st.keyCountOverride != -99 ? st.keyCountOverride : static_cast<int32_t>(st.eyes.size());
    b.U32(a + 32, static_cast<uint32_t>(n));
    if (!st.times.empty()) {
      b.U32(a + 16, data);
      for (uint16_t t : st.times) b.U16(data, t), data += 2;
      data = (data + 3) & ~3u;
    }
    b.U32(a + 40, data);
    for (const Vec4& v : st.targets) vec4(v);
    b.U32(a + 44, data);
    for (float r : st.rolls) b.F32(data, r), data += 4;
    b.U32(a + 48, data);
    for (float f : st.fovs) b.F32(data, f), data += 4;
    b.U32(a + 36, data);  // the eyes last, so a short block can cut them
    const size_t eyes = st.eyeCountOverride >= 0 ? static_cast<size_t>(st.eyeCountOverride) : st.eyes.size();
    for (size_t k = 0; k < eyes; ++k) vec4(st.eyes[k]);
  }
  for (size_t i = 0; i < links.size(); ++i) {
    const uint32_t a = linksAt + 16 * static_cast<uint32_t>(i);
    const Link& l = links[i];
    b.U8(a, l.kind), b.U8(a + 1, l.fromGroup), b.U8(a + 2, l.fromId), b.U8(a + 3, l.toGroup), b.U8(a + 4, l.toId);
    b.U32(a + 8, static_cast<uint32_t>(l.frames));
  }
  b.Fit(data);
  return b.b;
}

inline Vec4 P(float x, float y, float z, float w = 1.0f) { return Vec4{x, y, z, w}; }

// A square in x-z from (x0, z0) to (x1, z1), its corners in the order the area test takes.
inline std::vector<Vec4> Square(float x0, float z0, float x1, float z1) {
  return {P(x0, 0, z0), P(x0, 0, z1), P(x1, 0, z1), P(x1, 0, z0)};
}

// A setting of n keys with eye i at eye + i * step and the target at target + i * step.
inline Setting Keyed(uint8_t id, uint8_t type, int n, Vec4 eye, Vec4 target, Vec4 step, float fov = 50.0f) {
  Setting s;
  s.id = id, s.type = type;
  for (int i = 0; i < n; ++i) {
    s.eyes.push_back(P(eye.x + i * step.x, eye.y + i * step.y, eye.z + i * step.z));
    s.targets.push_back(P(target.x + i * step.x, target.y + i * step.y, target.z + i * step.z));
    s.rolls.push_back(0.0f);
    s.fovs.push_back(fov);
  }
  return s;
}

// An entry of an area with its points and the index of its setting (-1 none).
inline Entry AreaOf(uint8_t group, uint8_t id, std::vector<Vec4> points, int setting, uint8_t flags = 0x01) {
  Entry e;
  e.area.group = group, e.area.id = id, e.area.flags = flags;
  e.area.points = std::move(points);
  e.setting = setting;
  return e;
}

}  // namespace camtest
