// Builders of the world core's data blocks, written from their formats: console model blocks, texture
// packs, motion blocks and frame tables, and collision meshes with a rectangle tree.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/vecmath.h"

namespace worldtest {

// A little-endian byte block that grows as it is written.
struct Bytes {
  std::vector<uint8_t> b;

  uint32_t size() const { return static_cast<uint32_t>(b.size()); }
  void Fit(uint32_t end) {
    if (b.size() < end) b.resize(end, 0);
  }
  void U8(uint32_t at, uint8_t v) { Fit(at + 1), b[at] = v; }
  void U16(uint32_t at, uint16_t v) { Fit(at + 2), DwrStoreLE16(&b[at], v); }
  void U32(uint32_t at, uint32_t v) { Fit(at + 4), DwrStoreLE32(&b[at], v); }
  void F32(uint32_t at, float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    U32(at, w);
  }
  void Align(uint32_t n) { Fit((size() + n - 1) / n * n); }
};

// ---- Console model blocks -----------------------------------------------------------------------

struct Joint {
  uint8_t parent;  // 255: the model
  float x, y, z;   // rest position relative to the parent
};

struct ModelOptions {
  bool newer = false;
  std::vector<int16_t> mirror;           // one per joint when given
  std::vector<uint16_t> inBetween;       // groups of four: target, b, c, weight
  uint16_t records = 2;
};

inline std::vector<uint8_t> ModelBin(const std::vector<Joint>& joints, const ModelOptions& o = {}) {
  Bytes m;
  m.Fit(0x30);
  m.U8(0x09, static_cast<uint8_t>(joints.size()));
  m.U32(0x18, o.newer ? 0x20030818u : 0x20020101u);
  uint32_t at = 0x30;
  m.U32(0x04, at);
  for (const Joint& j : joints) {
    m.U8(at + 1, j.parent);
    m.F32(at + 4, j.x), m.F32(at + 8, j.y), m.F32(at + 12, j.z);
    at += 16;
  }
  m.U16(0x0A, o.records);
  m.U32(0x0C, at);
  at += 16u * o.records;
  m.Fit(at);
  m.U32(0x28, at);  // bounds: (1, 2, 3) and (4, 5, 6)
  for (int i = 0; i < 7; ++i) m.F32(at + 4 * i, i < 3 ? i + 1.0f : static_cast<float>(i));
  at += 28;
  if (!o.inBetween.empty()) {
    m.U32(0x1C, at);
    m.U32(at, static_cast<uint32_t>(o.inBetween.size() / 4));
    at += 4;
    for (uint16_t v : o.inBetween) m.U16(at, v), at += 2;
  }
  if (!o.mirror.empty()) {
    m.U32(0x2C, at - 4);  // the word names the table less 4
    at += 4;              // the table's header
    for (int16_t v : o.mirror) m.U16(at, static_cast<uint16_t>(v)), at += 2;
  }
  m.Fit(at);
  return m.b;
}

// A texture pack with no pictures.
inline std::vector<uint8_t> TexturePack() {
  Bytes t;
  t.U32(4, 0);
  t.U32(8, 16);
  t.Fit(16);
  return t.b;
}

// ---- Motion blocks ------------------------------------------------------------------------------

struct Key {
  uint16_t time;
  float value, in = 0.0f, out = 0.0f;
};
struct Track {
  uint8_t target;
  uint8_t joint;
  std::vector<Key> channels[3];
  uint8_t kind = 0;  // the key kind (WriteKey)
  uint8_t code = 0;
};

// Writes a key in the track's kind: floats, or integers x 1/10000 in 16 or 8 bits.
inline void WriteKey(Bytes& m, uint32_t& at, uint8_t kind, const Key& k) {
  auto f32 = [&](float v) { m.F32(at, v), at += 4; };
  auto s16 = [&](float v) { m.U16(at, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 10000.0f)))), at += 2; };
  auto s8 = [&](float v) { m.U8(at, static_cast<uint8_t>(static_cast<int8_t>(std::lround(v * 10000.0f)))), at += 1; };
  switch (kind) {
    case 0: f32(k.value), f32(k.in), f32(k.out); break;
    case 1: f32(k.value), s16(k.in), s16(k.out); break;
    case 2: f32(k.value), s8(k.in), s8(k.out); break;
    case 4: s16(k.value), f32(k.in), f32(k.out); break;
    case 5: s16(k.value), s16(k.in), s16(k.out); break;
    case 6: s16(k.value), s8(k.in), s8(k.out); break;
    case 8: s8(k.value), f32(k.in), f32(k.out); break;
    case 9: s8(k.value), s16(k.in), s16(k.out); break;
    case 10: s8(k.value), s8(k.in), s8(k.out); break;
    case 15: f32(k.value); break;
    default: break;
  }
}

inline std::vector<uint8_t> Motion(uint16_t frameWord, const std::vector<Track>& tracks) {
  Bytes m;
  const uint32_t n = static_cast<uint32_t>(tracks.size());
  m.U16(0, frameWord);
  m.U8(2, static_cast<uint8_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    m.U8(3 + 2 * i, tracks[i].target);
    m.U8(3 + 2 * i + 1, static_cast<uint8_t>(tracks[i].kind << 4 | tracks[i].code));
    m.U8(3 + 2 * n + i, tracks[i].joint);
  }
  const uint32_t table = ((3 + 3 * n + 3) & ~3u) + 4;
  uint32_t at = table + 4 * n;
  m.Fit(at);
  for (uint32_t i = 0; i < n; ++i) {
    m.U32(table + 4 * i, at);
    for (const std::vector<Key>& c : tracks[i].channels) {
      m.U16(at, static_cast<uint16_t>(c.size())), at += 2;
      for (const Key& k : c) m.U16(at, k.time), at += 2;
      for (const Key& k : c) WriteKey(m, at, tracks[i].kind, k);
    }
  }
  m.Fit(at);
  return m.b;
}

// A frame table: per frame the event bits and the time word.
inline std::vector<uint8_t> FrameTable(const std::vector<std::pair<uint8_t, uint16_t>>& entries, uint8_t flags = 0) {
  Bytes t;
  t.U16(0, static_cast<uint16_t>(entries.size()));
  t.U8(2, flags);
  uint32_t at = 4;
  for (const auto& e : entries) t.U8(at, e.first), t.U16(at + 2, e.second), at += 4;
  t.Fit(at);
  return t.b;
}

// ---- Collision meshes ----------------------------------------------------------------------------

struct MeshTri {
  uint16_t i[3];
  uint32_t attributes = 0;
};
struct MeshLeaf {
  float x0, z0, w, d;
  std::vector<uint16_t> groups[3];
};
struct MeshShape {
  std::vector<Vec4> vertices;
  std::vector<MeshTri> triangles;  // one face normal and three edges each
  std::vector<MeshLeaf> leaves;    // under an inner root when there is more than one
};

inline Vec4 Cross3(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

inline std::vector<uint8_t> HitMesh(const MeshShape& shape) {
  Bytes m;
  const uint32_t v = shape.vertices.size(), t = shape.triangles.size();
  m.U8(0, 0xFF);
  m.U16(2, static_cast<uint16_t>(v));
  m.U16(4, static_cast<uint16_t>(t));
  m.U16(6, static_cast<uint16_t>(3 * t));
  m.U16(10, static_cast<uint16_t>(t));
  m.U16(18, static_cast<uint16_t>(shape.leaves.size() + (shape.leaves.size() > 1)));
  uint32_t at = 20;
  auto vec = [&](const Vec4& p) { m.F32(at, p.x), m.F32(at + 4, p.y), m.F32(at + 8, p.z), at += 12; };
  for (const Vec4& p : shape.vertices) vec(p);
  auto sub = [](const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; };
  for (const MeshTri& tri : shape.triangles) {
    const Vec4 &a = shape.vertices[tri.i[0]], &b = shape.vertices[tri.i[1]], &c = shape.vertices[tri.i[2]];
    Vec4 n = Cross3(sub(b, a), sub(c, a));
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = Vec4{n.x / len, n.y / len, n.z / len, 0};
    vec(n);
  }
  for (const MeshTri& tri : shape.triangles) {
    const Vec4 &a = shape.vertices[tri.i[0]], &b = shape.vertices[tri.i[1]], &c = shape.vertices[tri.i[2]];
    vec(sub(b, a)), vec(sub(c, b)), vec(sub(a, c));
  }
  for (uint32_t k = 0; k < t; ++k) {
    const MeshTri& tri = shape.triangles[k];
    for (int j = 0; j < 3; ++j) m.U16(at + 2 * j, tri.i[j]), m.U16(at + 8 + 2 * j, static_cast<uint16_t>(3 * k + j));
    m.U16(at + 6, static_cast<uint16_t>(k));
    m.U32(at + 16, tri.attributes);
    at += 20;
  }
  auto node = [&](uint32_t n, float x0, float z0, float w, float d) {
    m.F32(n, x0), m.F32(n + 8, z0), m.F32(n + 12, w), m.F32(n + 20, d);
  };
  const bool inner = shape.leaves.size() > 1;
  if (inner) {
    float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f;
    for (const MeshLeaf& l : shape.leaves)
      x0 = std::fmin(x0, l.x0), z0 = std::fmin(z0, l.z0), x1 = std::fmax(x1, l.x0 + l.w), z1 = std::fmax(z1, l.z0 + l.d);
    node(at, x0, z0, x1 - x0, z1 - z0);
    m.U8(at + 30, 1);
    at += 36;
  }
  for (size_t k = 0; k < shape.leaves.size(); ++k) {
    const MeshLeaf& l = shape.leaves[k];
    const uint32_t start = at;
    node(start, l.x0, l.z0, l.w, l.d);
    for (int g = 0; g < 3; ++g) m.U16(start + 24 + 2 * g, static_cast<uint16_t>(l.groups[g].size()));
    at += 36;
    for (int g = 0; g < 3; ++g)
      for (uint16_t i : l.groups[g]) m.U16(at, i), at += 2;
    if (k + 1 < shape.leaves.size()) m.U32(start + 32, at - start);
  }
  m.Fit(at);
  return m.b;
}

// A room: a floor quad of two triangles over [-1000, 1000] in x and z at y 0 (group 1), and a wall box
// around x 200 to 400, z -100 to 100, 500 high (four faces outward, group 3), in two leaves; the
// wall's front face is listed in both leaves.
inline MeshShape FloorAndWallBox() {
  MeshShape s;
  s.vertices = {{-1000, 0, -1000, 1}, {-1000, 0, 1000, 1}, {1000, 0, 1000, 1}, {1000, 0, -1000, 1},
                {200, 0, -100, 1},    {200, 0, 100, 1},    {400, 0, 100, 1},   {400, 0, -100, 1},
                {200, 500, -100, 1},  {200, 500, 100, 1},  {400, 500, 100, 1}, {400, 500, -100, 1}};
  // Floor: normals up. Walls: x = 200 facing -x, x = 400 facing +x, z = -100 facing -z, z = 100 facing +z.
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}},                     // floor
                 {{4, 5, 9}}, {{4, 9, 8}},                     // x = 200
                 {{6, 7, 11}}, {{6, 11, 10}},                  // x = 400
                 {{7, 4, 8}}, {{7, 8, 11}},                    // z = -100
                 {{5, 6, 10}}, {{5, 10, 9}}};                  // z = 100
  s.leaves = {{-1000, -1000, 2000, 2000, {{0, 1}, {}, {2, 3}}}, {150, -150, 300, 300, {{}, {}, {2, 3, 4, 5, 6, 7, 8, 9}}}};
  return s;
}

// A floor at height 0 over [-half, half] in x and z (group 1), in one leaf.
inline std::vector<uint8_t> FlatFloor(float half) {
  MeshShape s;
  s.vertices = {{-half, 0, -half, 1}, {-half, 0, half, 1}, {half, 0, half, 1}, {half, 0, -half, 1}};
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  s.leaves = {{-half - 1, -half - 1, 2 * half + 2, 2 * half + 2, {{0, 1}, {}, {}}}};
  return HitMesh(s);
}

}  // namespace worldtest
