// Builders of the player's test data, for the tests, the fuzz target and the benchmark: motions that
// carry their root and their key tables, a room mesh of floors and walls, and a player package whose
// body slots hold a model or a texture pack, the key slots of the hurt motions their key tables and
// every other slot a motion as many frames long as its slot number (so that a trace tells which one
// plays). The weapon's half of the motion table is made of motions of 40 + e frames for entry e and
// the key tables of the free movement's pairs; walks and runs travel.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "prog/player/base/pl_motion.h"
#include "prog/player/normal/pl_normal.h"
#include "world/world_fixtures.h"

namespace pltest {

using Bytes = std::vector<uint8_t>;

// ---- Motions ---------------------------------------------------------------------------------------

// A motion of `frames` frames whose root travels (x, z) over a cycle and turns by `turn`.
inline Bytes MotionBlock(uint16_t frames, float travelZ = 0.0f, float turn = 0.0f, float travelX = 0.0f) {
  using worldtest::Key;
  worldtest::Track root{MOT_TARGET_ROOT_TRANSLATION, 0, {}};
  const float t = frames;
  root.channels[0] = {Key{0, 0.0f, travelX, travelX}, Key{frames, travelX, travelX, travelX}};
  root.channels[1] = {Key{0, 0.0f}};
  root.channels[2] = {Key{0, 0.0f, travelZ, travelZ}, Key{frames, travelZ, travelZ, travelZ}};
  std::vector<worldtest::Track> tracks{root};
  if (turn != 0.0f) {
    worldtest::Track spin{MOT_TARGET_ROOT_ROTATION, 0, {}};
    spin.channels[0] = {Key{0, 0.0f}};
    spin.channels[1] = {Key{0, 0.0f, turn, turn}, Key{frames, turn, turn, turn}};
    spin.channels[2] = {Key{0, 0.0f}};
    tracks.push_back(spin);
  }
  (void)t;
  return worldtest::Motion(frames, tracks);
}

// The key table of a looping motion of `frames` frames: an entry a frame, its time the frame, no
// events. A cycle then plays every frame once and wraps from the last to the first, so a root that
// travels evenly steps evenly (an entry for the end frame would stand still once a cycle).
inline Bytes KeyTable(uint16_t frames) {
  std::vector<std::pair<uint8_t, uint16_t>> entries;
  for (uint32_t f = 0; f < frames; ++f) entries.push_back({0, static_cast<uint16_t>(f * 64)});
  return worldtest::FrameTable(entries);
}

// ---- The room ---------------------------------------------------------------------------------------

// A wall across z at z (from x0 to x1) facing -z; with axis 1 a wall across x at x = z (from z = x0 to
// x1) facing -x, with axis 2 the same facing +x.
struct Wall {
  float x0, x1, z, y0, y1;
  uint32_t attributes;
  int axis = 0;
};

// A band of floor from z0 to z1 at a height, with its attribute bits.
struct Floor {
  float z0, z1, y;
  uint32_t attributes = 0;
};

// Floors (one at height 0 over the whole room when none is given) and walls across z that face -z
// (toward a player coming from below), all in one leaf; floors in the floor group, walls in the wall
// group.
inline Bytes RoomMesh(const std::vector<Wall>& walls, const std::vector<Floor>& floors = {}) {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{-8000, -8000, 16000, 16000, {}};
  const auto floor = [&](float x0, float x1, float z0, float z1, float y, uint32_t attributes) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), {{x0, y, z0, 1}, {x0, y, z1, 1}, {x1, y, z1, 1}, {x1, y, z0, 1}});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, attributes});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}, attributes});
  };
  if (floors.empty()) floor(-8000, 8000, -8000, 8000, 0.0f, 0);
  for (const Floor& f : floors) floor(-8000, 8000, f.z0, f.z1, f.y, f.attributes);
  for (const Wall& w : walls) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    if (w.axis == 0)
      s.vertices.insert(s.vertices.end(),
                        {{w.x1, w.y0, w.z, 1}, {w.x0, w.y0, w.z, 1}, {w.x0, w.y1, w.z, 1}, {w.x1, w.y1, w.z, 1}});
    else if (w.axis == 1)
      s.vertices.insert(s.vertices.end(),
                        {{w.z, w.y0, w.x0, 1}, {w.z, w.y0, w.x1, 1}, {w.z, w.y1, w.x1, 1}, {w.z, w.y1, w.x0, 1}});
    else
      s.vertices.insert(s.vertices.end(),
                        {{w.z, w.y0, w.x1, 1}, {w.z, w.y0, w.x0, 1}, {w.z, w.y1, w.x0, 1}, {w.z, w.y1, w.x1, 1}});
    leaf.groups[2].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, w.attributes});
    leaf.groups[2].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}, w.attributes});
  }
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

// ---- The package ------------------------------------------------------------------------------------

enum : uint32_t { kPackageSlots = 169 };

// A package of offset slots (an empty slot is absent: offset 0).
inline Bytes Package(const std::vector<Bytes>& slots) {
  worldtest::Bytes pack;
  const uint32_t n = static_cast<uint32_t>(slots.size());
  pack.U32(0, n);
  pack.Fit(4 + 4 * n);
  for (uint32_t k = 0; k < n; ++k) {
    if (slots[k].empty()) continue;
    pack.U32(4 + 4 * k, pack.size());
    pack.b.insert(pack.b.end(), slots[k].begin(), slots[k].end());
  }
  return pack.b;
}

// The texture slots of each kind (every other body slot below 31 holds a model).
inline std::set<uint32_t> TextureSlots(uint8_t kind) {
  switch (kind) {
    case 1: return {4, 10, 166, 168};
    case 2: return {4, 6, 9, 15};
    case 4: return {4, 6, 8, 14, 15, 16};
    default: return {4, 6, 14, 16};
  }
}

// A model of 32 joints: the root 1000 up, the others 100 apart under it.
inline Bytes BodyModel() {
  std::vector<worldtest::Joint> joints{{255, 0.0f, 1000.0f, 0.0f}};
  for (int i = 1; i < 32; ++i) joints.push_back({static_cast<uint8_t>(i < 4 ? i - 1 : 0), 0.0f, 100.0f, 0.0f});
  return worldtest::ModelBin(joints);
}

// Travel of the hurt walk, walk back and run of the kind's 14 (package slots 51, 53, 55).
inline float PackageTravel(uint32_t slot) {
  switch (slot) {
    case 51: return 510.0f;
    case 53: return -265.0f;
    case 55: return 1650.0f;
    case 88: return 880.0f;  // the pushed prop goes 10 a frame
    case 94: return 940.0f;  // the vault goes 10 a frame
    default: return 0.0f;
  }
}

// The kind's 14 (slots 49 to 62) are seven pairs: each motion's key table in the slot after it.
inline bool PackageKeySlot(uint32_t slot) {
  return slot > PL_KIND_PACKAGE_FIRST && slot < PL_KIND_PACKAGE_FIRST + PL_KIND_ENTRIES &&
         (slot - PL_KIND_PACKAGE_FIRST) % 2 == 1;
}

inline std::vector<Bytes> PackageSlots(uint8_t kind) {
  std::vector<Bytes> slots(kPackageSlots);
  const std::set<uint32_t> textures = TextureSlots(kind);
  for (uint32_t n = 3; n < kPackageSlots; ++n) {
    if (textures.count(n))
      slots[n] = worldtest::TexturePack();
    else if (n < 25 || n == 150 || n == 167)
      slots[n] = BodyModel();
    else if (n == 25)
      slots[n] = Bytes{'E', 'F', 'F', 0};
    else if (PackageKeySlot(n))
      slots[n] = KeyTable(static_cast<uint16_t>(n - 1));
    else
      slots[n] = MotionBlock(static_cast<uint16_t>(n), PackageTravel(n));
  }
  return slots;
}

// The weapon half of the table: entry e of 40 + e frames; walks and runs travel.
inline float TableTravel(uint32_t e) {
  switch (e) {
    case PL_MT_WALK: return 420.0f;  // 10 a frame over 42
    case PL_MT_RUN: return 1380.0f;  // 30 a frame over 46
    case PL_MT_WALK_BACK: return -240.0f;
    default: return 0.0f;
  }
}

// Entry e of the weapon half: the key table of the motion before it for the pairs the free movement
// plays (idle, walk, run, walk back, quick turn, the two turns, the head looks), else the motion of
// 40 + e frames.
inline Bytes TableEntry(uint32_t e) {
  switch (e) {
    case PL_MT_IDLE + 1: case PL_MT_WALK + 1: case PL_MT_RUN + 1: case PL_MT_WALK_BACK + 1:
    case PL_MT_QUICK_TURN + 1: case PL_MT_TURN_A + 1: case PL_MT_TURN_B + 1:
    case PL_MT_LOOK_WALK + 1: case PL_MT_LOOK_IDLE + 1: case PL_MT_LOOK_RUN + 1:
      return KeyTable(static_cast<uint16_t>(40 + e - 1));
    default: return MotionBlock(static_cast<uint16_t>(40 + e), TableTravel(e));
  }
}

// The weapon half of the table for a game whose data folder lacks the weapon's module: its walks and
// runs travel. Installed as the weapon's creation hook (WepCreateHook), it fills the player's table.
inline std::vector<Bytes>& WeaponTable() {
  static std::vector<Bytes> table = [] {
    std::vector<Bytes> t;
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e) t.push_back(TableEntry(e));
    return t;
  }();
  return table;
}
inline void FillWeaponTable(PlayerBase* p) {
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    PlEntrySet(&p->motionTable->entries[e], WeaponTable()[e].data(), static_cast<uint32_t>(WeaponTable()[e].size()));
}

}  // namespace pltest
