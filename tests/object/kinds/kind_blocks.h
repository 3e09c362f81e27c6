// Builders of the blocks the room-object kinds read, shared by their tests and fuzz targets: chain
// models, motions, mesh tables and a room data file with every block the rides read by their place.
#pragma once

#include <cstdint>
#include <vector>

#include "scenario/scenario_fixtures.h"
#include "prog/world/motion/motion_data.h"
#include "world/world_fixtures.h"

namespace kindblocks {

using Bytes = std::vector<uint8_t>;

inline constexpr Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// n joints in a chain, each `step` further along z than its parent.
inline Bytes ChainModel(int n, float step = 100.0f) {
  std::vector<worldtest::Joint> joints;
  for (int i = 0; i < n; ++i)
    joints.push_back({static_cast<uint8_t>(i == 0 ? 255 : i - 1), 0.0f, 0.0f, i ? step : 0.0f});
  return worldtest::ModelBin(joints);
}
inline Bytes NoTextures() { return worldtest::TexturePack(); }

// A floor with a wall box (worldtest::FloorAndWallBox), and a mesh table: the first byte 0x80, the u32
// offsets of the meshes from byte 4.
inline Bytes FloorMesh() { return worldtest::HitMesh(worldtest::FloorAndWallBox()); }
inline Bytes MeshTable(const std::vector<Bytes>& meshes) {
  worldtest::Bytes t;
  t.U8(0, 0x80);
  uint32_t at = 4 + 4 * static_cast<uint32_t>(meshes.size());
  at = (at + 15) & ~15u;
  for (size_t i = 0; i < meshes.size(); ++i) {
    t.U32(4 + 4 * static_cast<uint32_t>(i), at);
    for (size_t k = 0; k < meshes[i].size(); ++k) t.U8(at + static_cast<uint32_t>(k), meshes[i][k]);
    at += (static_cast<uint32_t>(meshes[i].size()) + 15) & ~15u;
  }
  t.Fit(at);
  return t.b;
}

// A motion of `frames` frames with no tracks, or one that moves joint `joint` by dz a frame along z
// (a key every frame).
inline Bytes StillMotion(uint16_t frames) { return worldtest::Motion(frames, {}); }
inline Bytes SlideMotion(uint16_t frames, uint8_t joint, float dz) {
  worldtest::Track t{MOT_TARGET_TRANSLATION, joint, {}};
  t.channels[0] = {{0, 0.0f}, {frames, 0.0f}};
  t.channels[1] = {{0, 0.0f}, {frames, 0.0f}};
  for (uint16_t f = 0; f <= frames; ++f) t.channels[2].push_back({f, dz * f});
  return worldtest::Motion(frames, {t});
}

// A room data file whose offset table holds the given blocks at their places ("NON" elsewhere).
inline Bytes RoomFile(const std::vector<std::pair<int, Bytes>>& blocks) {
  int n = 0;
  for (const auto& b : blocks) n = b.first + 1 > n ? b.first + 1 : n;
  std::vector<scenario_test::Block> list(static_cast<size_t>(n), scenario_test::Block{"NON", Bytes(4, 0)});
  for (const auto& b : blocks) list[static_cast<size_t>(b.first)] = scenario_test::Block{"BLK", b.second};
  return scenario_test::TagFile(list);
}

// Every block the rides read: the mesh tables of blocks 1, 14 and 38, the motions and key tables of
// the room vehicle, the platforms' route (32), the partner's riding motions and the turret's (49 to 54).
inline Bytes RidesRoomFile() {
  const Bytes keys = worldtest::FrameTable({{0x1, 0}, {0x2, 64}, {0x4, 128}, {0x8, 192}});
  std::vector<std::pair<int, Bytes>> blocks = {
      {1, MeshTable(std::vector<Bytes>(9, FloorMesh()))},  {14, MeshTable(std::vector<Bytes>(14, FloorMesh()))},
      {38, MeshTable(std::vector<Bytes>(6, FloorMesh()))}, {32, SlideMotion(30, 1, 10.0f)}};
  for (int b : {19, 20, 21, 22, 30, 33, 35, 36, 49, 50, 51, 52, 53, 54, 56, 62, 88, 93, 94, 95})
    blocks.push_back({b, StillMotion(12)});
  for (int b : {34, 65, 97, 98, 99}) blocks.push_back({b, keys});
  return RoomFile(blocks);
}

}  // namespace kindblocks
