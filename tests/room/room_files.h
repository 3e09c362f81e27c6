// The rooms' data files built by code, free of the test framework (the tests and the fuzz target's
// seeds share them).
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "scenario/tag_file.h"
#include "world/world_fixtures.h"

namespace room_test {

using scenario_test::Bytes;

// Room 0x100's file: the models and textures of its set objects and actor models, motions of 30
// frames where it takes them, fillers elsewhere, and the blocks named absent refused.
inline Bytes R100File(const std::vector<int>& absent = {}) {
  std::vector<scenario_test::Block> blocks;
  const Bytes motion = worldtest::Motion(30, {});
  for (int n = 0; n < 49; ++n) {
    Bytes bytes = {1, 2, 3, 4};
    if (n == 23 || n == 25 || n == 30 || n == 32 || n == 33 || n == 35 || n == 43)
      bytes = worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}});
    if (n == 24 || n == 26 || n == 31 || n == 34 || n == 36 || n == 44) bytes = worldtest::TexturePack();
    if (n == 37 || n == 38 || n == 47 || n == 48) bytes = motion;
    blocks.push_back({"BLK", bytes});
  }
  Bytes file = scenario_test::TagFile(blocks);
  // An absent block's offset points past the file.
  for (int n : absent) scenario_test::PutLE32(file, 16 + 4 * n, static_cast<uint32_t>(file.size() + 16));
  return file;
}

// ---- Stage 2: rooms r200 to r204 ---------------------------------------------------------------------

// A room file of `count` blocks: the given ones at their indices, a small filler elsewhere, and the
// blocks named absent refused (their offsets past the file's end).
inline Bytes BlocksFile(uint32_t count, const std::map<int, Bytes>& given, const std::vector<int>& absent = {}) {
  std::vector<scenario_test::Block> blocks;
  for (uint32_t n = 0; n < count; ++n) {
    const auto it = given.find(static_cast<int>(n));
    blocks.push_back({"BLK", it == given.end() ? Bytes{1, 2, 3, 4} : it->second});
  }
  Bytes file = scenario_test::TagFile(blocks);
  for (int n : absent) scenario_test::PutLE32(file, 16 + 4 * n, static_cast<uint32_t>(file.size() + 16));
  return file;
}

// The same with tagged blocks after the room's own (the limits, areas or scenery the room load finds by
// their tags): the room's blocks keep their indices 0 to count - 1.
inline Bytes TaggedBlocksFile(const std::vector<scenario_test::Block>& tagged, uint32_t count,
                              const std::map<int, Bytes>& given) {
  std::vector<scenario_test::Block> blocks;
  for (uint32_t n = 0; n < count; ++n) {
    const auto it = given.find(static_cast<int>(n));
    blocks.push_back({"BLK", it == given.end() ? Bytes{1, 2, 3, 4} : it->second});
  }
  blocks.insert(blocks.end(), tagged.begin(), tagged.end());
  return scenario_test::TagFile(blocks);
}

// A collision mesh of one wall across x = x from z0 to z1, `height` high from y, facing -x.
inline Bytes WallMesh(float x, float z0, float z1, float y, float height) {
  worldtest::MeshShape s;
  s.vertices = {{x, y, z0, 1}, {x, y, z1, 1}, {x, y + height, z1, 1}, {x, y + height, z0, 1}};
  s.triangles = {{{0, 2, 1}}, {{0, 3, 2}}};
  s.leaves = {{x - 10.0f, std::min(z0, z1), 20.0f, std::max(z0, z1) - std::min(z0, z1), {{}, {}, {0, 1}}}};
  return worldtest::HitMesh(s);
}

// Room 0x109's file: the walls of its two mesh tables (blocks 27 and 28).
inline std::map<int, Bytes> R109Blocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{27, wall}, {28, wall}};
}
inline Bytes R109File(const std::vector<int>& absent = {}) { return BlocksFile(30, R109Blocks(), absent); }

// Room 0x200's file: blocks 1 and 14, the walls the ambush adds.
inline Bytes R200File(const std::vector<int>& absent = {}) {
  const Bytes wall = WallMesh(12000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return BlocksFile(16, {{1, wall}, {14, wall}}, absent);
}

// A model of n joints in a chain, each 30 further along z than its parent.
inline Bytes ChainModel(int n) {
  std::vector<worldtest::Joint> joints;
  for (int i = 0; i < n; ++i) joints.push_back({static_cast<uint8_t>(i ? i - 1 : 255), 0.0f, 0.0f, i ? 30.0f : 0.0f});
  return worldtest::ModelBin(joints);
}

// Room 0x201's file: entry 86's event motions (blocks 28 and 29) and the hanging objects' model and
// textures (30 and 31).
inline std::map<int, Bytes> R201Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  return {{28, motion}, {29, motion}, {30, ChainModel(3)}, {31, worldtest::TexturePack()}};
}
inline Bytes R201File(const std::vector<int>& absent = {}) { return BlocksFile(32, R201Blocks(), absent); }

// A key table of n frames (frame k plays time k).
inline Bytes KeyTable(uint16_t n) {
  std::vector<std::pair<uint8_t, uint16_t>> keys;
  for (uint16_t k = 0; k < n; ++k) keys.push_back({0, k});
  return worldtest::FrameTable(keys);
}

// Room 0x202's file: the lift's wall (14), the carried prop (27, 28), the player's and the jack's
// motions (29, 40) with their eight speeds' key tables (30 to 37 and 41 to 48: 120 frames at speed 0,
// 15 fewer at each faster one), the jack's model (38, 39) and the loader's motion (49).
inline std::map<int, Bytes> R202Blocks() {
  const Bytes motion = worldtest::Motion(120, {});
  std::map<int, Bytes> blocks{{14, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)},
                              {27, ChainModel(2)},
                              {28, worldtest::TexturePack()},
                              {29, motion},
                              {38, ChainModel(2)},
                              {39, worldtest::TexturePack()},
                              {40, motion},
                              {49, worldtest::Motion(30, {})}};
  for (int k = 0; k < 8; ++k) {
    blocks[30 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
    blocks[41 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
  }
  return blocks;
}
inline Bytes R202File(const std::vector<int>& absent = {}) { return BlocksFile(50, R202Blocks(), absent); }

// Room 0x204's file: the swings' model and textures (27, 28), their motions (29 to 32) and the
// player's on them (33, 34, 35, 37), the units' poses (39 for entry 81, 40 for the others) and entry
// 81's carried model (41, 42).
inline std::map<int, Bytes> R204Blocks() {
  const Bytes motion = worldtest::Motion(60, {});
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {39, motion}, {40, motion},
                              {41, ChainModel(2)}, {42, worldtest::TexturePack()}};
  for (int n : {29, 30, 31, 32, 33, 34, 35, 37}) blocks[n] = motion;
  return blocks;
}
inline Bytes R204File(const std::vector<int>& absent = {}) { return BlocksFile(43, R204Blocks(), absent); }

// ---- Stage 1: rooms r101 to r10f ----------------------------------------------------------------------

// Room 0x101's file: door 11's bar (26, 27), the barrage's thrown part (31, 32) and the entrance's
// camera move (33).
inline std::map<int, Bytes> R101Blocks() {
  return {{26, ChainModel(2)}, {27, worldtest::TexturePack()}, {31, ChainModel(1)}, {32, worldtest::TexturePack()},
          {33, worldtest::Motion(30, {})}};
}
inline Bytes R101File(const std::vector<int>& absent = {}) { return BlocksFile(35, R101Blocks(), absent); }

// Room 0x106's file: the carried prop's model (28) and chase motions (29 to 45, key tables 30 and 32
// to 39), the door bar (46, 47), the machine (48, 49), the animated prop (50, 51) and its motions (52
// to 54).
inline std::map<int, Bytes> R106Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{28, ChainModel(2)}, {46, ChainModel(2)}, {47, worldtest::TexturePack()},
                              {48, ChainModel(3)}, {49, worldtest::TexturePack()}, {50, ChainModel(2)},
                              {51, worldtest::TexturePack()}};
  for (int n : {29, 31, 40, 43, 44, 45, 52, 53, 54}) blocks[n] = motion;
  for (int n : {30, 32, 33, 34, 35, 36, 37, 38, 39}) blocks[n] = KeyTable(30);
  return blocks;
}
inline Bytes R106File(const std::vector<int>& absent = {}) { return BlocksFile(56, R106Blocks(), absent); }

// Room 0x10a's file: the carried prop's model (27) and its chase blocks as room 0x106 has them.
inline std::map<int, Bytes> R10aBlocks() {
  std::map<int, Bytes> blocks = R106Blocks();
  blocks[27] = ChainModel(2);
  return blocks;
}
inline Bytes R10aFile(const std::vector<int>& absent = {}) { return BlocksFile(56, R10aBlocks(), absent); }

// Room 0x11c's file: the siege props' model and textures (27, 28) and their motion (29).
inline std::map<int, Bytes> R11cBlocks() {
  return {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})}};
}
inline Bytes R11cFile(const std::vector<int>& absent = {}) { return BlocksFile(30, R11cBlocks(), absent); }

// Room 0x11f's file: the four event models (model, textures and motion at 27, 30, 33 and 36) and the
// animated prop's model, textures and motions (39 to 43).
inline std::map<int, Bytes> R11fBlocks() {
  std::map<int, Bytes> blocks;
  for (int n : {27, 30, 33, 36, 39}) blocks[n] = ChainModel(2), blocks[n + 1] = worldtest::TexturePack();
  for (int n : {29, 32, 35, 38, 41, 42, 43}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R11fFile(const std::vector<int>& absent = {}) { return BlocksFile(44, R11fBlocks(), absent); }

// A collision-mesh table (kind byte 0x80) of n entries, each the given mesh.
inline Bytes MeshTable(uint32_t n, const Bytes& mesh) {
  Bytes t(4 + 4 * n, 0);
  t[0] = 0x80;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t at = static_cast<uint32_t>(t.size());
    for (int b = 0; b < 4; ++b) t[4 + 4 * k + b] = static_cast<uint8_t>(at >> (8 * b));
    t.insert(t.end(), mesh.begin(), mesh.end());
  }
  return t;
}

// Room 0x10c's file: its collision meshes (the table of block 1, entries 0 to 7), the way between the
// floors' lift (27, 28) and motions (29 to 32) and the entrance character's (34).
inline std::map<int, Bytes> R10cBlocks() {
  std::map<int, Bytes> blocks{{1, MeshTable(8, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))},
                              {27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  for (int n : {29, 30, 31, 32, 34}) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R10cFile(const std::vector<int>& absent = {}) { return BlocksFile(35, R10cBlocks(), absent); }

// Room 0x10f's file: the cars' and the paired object's model (31, 32), the loop motions (33, 34) of
// 4500 frames, the boarding, leaving and paired motions (35 to 40) of 40, the held item (27, 28) and its
// use's motion (29), the seat motions (44, 45).
inline std::map<int, Bytes> R10fBlocks() {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {31, ChainModel(2)},
                              {32, worldtest::TexturePack()}};
  for (int n : {33, 34}) blocks[n] = worldtest::Motion(4500, {});
  for (int n : {29, 35, 36, 37, 38, 39, 40, 44, 45}) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R10fFile(const std::vector<int>& absent = {}) { return BlocksFile(46, R10fBlocks(), absent); }

// Room 0x10b's file: the creatures' model (30, 31) and their four motions (32 to 35).
inline std::map<int, Bytes> R10bBlocks() {
  std::map<int, Bytes> blocks{{30, ChainModel(2)}, {31, worldtest::TexturePack()}};
  for (int n : {32, 33, 34, 35}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R10bFile(const std::vector<int>& absent = {}) { return BlocksFile(36, R10bBlocks(), absent); }

// ---- Stage 3: room r300 -------------------------------------------------------------------------------

// Room 0x300's file: the player's event hooks (27, 28), the carried prop's model and textures (29, 30)
// and its seven motions (31 to 37), the floating object (38, 39) and the scenes' motions (44, 45, 47,
// 48: the figure's, the player's in the raid, the ambush enemy's two).
inline std::map<int, Bytes> R300Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{29, ChainModel(2)}, {30, worldtest::TexturePack()},
                              {38, worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}})}, {39, worldtest::TexturePack()}};
  for (int n : {27, 28, 31, 32, 33, 34, 35, 36, 37, 44, 45, 47, 48}) blocks[n] = motion;
  return blocks;
}
inline Bytes R300File(const std::vector<int>& absent = {}) { return BlocksFile(49, R300Blocks(), absent); }

// Room 0x305's file: the gate's and the trap's collision (block 1) and the gate's enemy wall (14).
inline Bytes R305File(const std::vector<int>& absent = {}) {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return BlocksFile(15, {{1, wall}, {14, wall}}, absent);
}

// ---- Stage 2: rooms r205 to r209 ---------------------------------------------------------------------

// Room 0x205's file: the blade death's two player motions (blocks 28 and 29).
inline std::map<int, Bytes> R205Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  return {{28, motion}, {29, motion}};
}
inline Bytes R205File(const std::vector<int>& absent = {}) { return BlocksFile(30, R205Blocks(), absent); }

// Room 0x206's file: the partner's motions (blocks 28 to 35, 42, 45 and 48), the carried object's model
// and textures (43, 44) and the placed object's (46, 47).
inline std::map<int, Bytes> R206Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{43, ChainModel(2)}, {44, worldtest::TexturePack()},
                              {46, ChainModel(2)}, {47, worldtest::TexturePack()}};
  for (int n : {28, 29, 30, 31, 32, 33, 34, 35, 42, 45, 48}) blocks[n] = motion;
  return blocks;
}
inline Bytes R206File(const std::vector<int>& absent = {}) { return BlocksFile(49, R206Blocks(), absent); }

// Room 0x208's file: the collision mesh (block 1, one wall for every entry), the player's and the
// crank's motions (27, 38) with their eight speeds' key tables (28 to 35, 39 to 46), the boost, crank,
// look and turn motions of the partner (48 to 50, 63, 64) and the partner's crank keys (51).
inline std::map<int, Bytes> R208Blocks() {
  const Bytes motion = worldtest::Motion(120, {});
  std::map<int, Bytes> blocks{{1, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)}, {51, KeyTable(120)}};
  for (int n : {27, 38, 48, 49, 50, 63, 64}) blocks[n] = motion;
  for (int k = 0; k < 8; ++k) {
    blocks[28 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
    blocks[39 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
  }
  return blocks;
}
inline Bytes R208File(const std::vector<int>& absent = {}) { return BlocksFile(65, R208Blocks(), absent); }

// Room 0x209's file: the main collision meshes (block 1) and the enemy-only walls (14), one wall for
// every entry, the runner's carried model (28, 29), the collider's model (32, 33) and the runner's
// carry motions (34 to 37).
inline Bytes R209File(const std::vector<int>& absent = {}) {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  std::map<int, Bytes> blocks{{1, wall}, {14, wall}, {28, ChainModel(2)}, {29, worldtest::TexturePack()},
                              {32, ChainModel(2)}, {33, worldtest::TexturePack()}};
  for (int n = 34; n <= 37; ++n) blocks[n] = worldtest::Motion(30, {});
  return BlocksFile(38, blocks, absent);
}

// ---- Stage 2: rooms r20a to r211 ---------------------------------------------------------------------

// Room 0x20a's file: the scene's motions of player and partner (27, 28) and the bar's model and
// textures (29, 30).
inline std::map<int, Bytes> R20aBlocks(int sceneFrames = 310) {
  const Bytes motion = worldtest::Motion(sceneFrames, {});
  return {{27, motion}, {28, motion}, {29, ChainModel(2)}, {30, worldtest::TexturePack()}};
}
inline Bytes R20aFile(const std::vector<int>& absent = {}) { return BlocksFile(31, R20aBlocks(), absent); }

// Room 0x20c's file: the platform's walls (1, 14), the bars' model and textures (27, 28) and the
// player's motion on the platform (29).
inline std::map<int, Bytes> R20cBlocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{1, wall}, {14, wall}, {27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})}};
}
inline Bytes R20cFile(const std::vector<int>& absent = {}) { return BlocksFile(30, R20cBlocks(), absent); }

// Room 0x20d's file: the props' named package with "et1000.bin" (10), the motions of the traversals
// (28, 29, 30, 61), the switch's model and motions (31 to 34), the crank's model (37, 38), its motion
// and the player's with their eight speeds' key tables (39 to 56) and the throw (57).
inline std::map<int, Bytes> R20dBlocks() {
  const Bytes motion = worldtest::Motion(120, {});
  std::map<int, Bytes> blocks{{31, ChainModel(2)}, {32, worldtest::TexturePack()}, {37, ChainModel(2)},
                              {38, worldtest::TexturePack()}};
  for (int n : {28, 29, 30, 61, 33, 34, 39, 48, 57}) blocks[n] = motion;
  for (int k = 0; k < 8; ++k) blocks[40 + k] = blocks[49 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
  // A named package: the count, then each entry (64 bytes of head, the name at 32) with its data.
  worldtest::Bytes pack;
  const Bytes part = ChainModel(1);
  pack.U32(0, 1);
  pack.Fit(32 + 64 + static_cast<uint32_t>(part.size()));
  pack.U32(32, 64 + static_cast<uint32_t>(part.size()));
  const char name[] = "et1000.bin";
  std::copy(name, name + sizeof name - 1, pack.b.begin() + 64);
  std::copy(part.begin(), part.end(), pack.b.begin() + 96);
  blocks[10] = pack.b;
  return blocks;
}
inline Bytes R20dFile(const std::vector<int>& absent = {}) { return BlocksFile(62, R20dBlocks(), absent); }

// Room 0x20f's file: the gate's main collision (1, entries 1 to 3: one mesh answers them all), its
// enemy-only walls (14) and the bar's model and textures (27, 28).
inline std::map<int, Bytes> R20fBlocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{1, wall}, {14, wall}, {27, ChainModel(2)}, {28, worldtest::TexturePack()}};
}
inline Bytes R20fFile(const std::vector<int>& absent = {}) { return BlocksFile(29, R20fBlocks(), absent); }

// Room 0x210's file: the lift's motions of player, partner and car at departure (27 to 29) and arrival
// (32 to 34), the car's model and textures (30, 31) and the partner's boarding motions (35, 36).
inline std::map<int, Bytes> R210Blocks() {
  const Bytes motion = worldtest::Motion(60, {});
  std::map<int, Bytes> blocks{{30, ChainModel(2)}, {31, worldtest::TexturePack()}};
  for (int n : {27, 28, 29, 32, 33, 34, 35, 36}) blocks[n] = motion;
  return blocks;
}
inline Bytes R210File(const std::vector<int>& absent = {}) { return BlocksFile(37, R210Blocks(), absent); }

// Room 0x211's file: the collision of set object 32 (1) and the sockets' item models and textures (27
// to 30).
inline std::map<int, Bytes> R211Blocks() {
  return {{1, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)}, {27, ChainModel(2)}, {28, worldtest::TexturePack()},
          {29, ChainModel(2)}, {30, worldtest::TexturePack()}};
}
inline Bytes R211File(const std::vector<int>& absent = {}) { return BlocksFile(31, R211Blocks(), absent); }

// Room 0x216's and 0x217's files: no block of their own.
inline Bytes R216File() { return BlocksFile(2, {}); }
inline Bytes R217File() { return BlocksFile(2, {}); }

// Room 0x218's file: the hanging objects' model and textures (28, 29).
inline std::map<int, Bytes> R218Blocks() { return {{28, ChainModel(3)}, {29, worldtest::TexturePack()}}; }
inline Bytes R218File(const std::vector<int>& absent = {}) { return BlocksFile(30, R218Blocks(), absent); }

// Room 0x219's file: the lift's motions of player, partner and car at departure (27 to 29) and arrival
// (32 to 34), the car's model and textures (30, 31).
inline std::map<int, Bytes> R219Blocks() {
  const Bytes motion = worldtest::Motion(60, {});
  std::map<int, Bytes> blocks{{30, ChainModel(2)}, {31, worldtest::TexturePack()}};
  for (int n : {27, 28, 29, 32, 33, 34}) blocks[n] = motion;
  return blocks;
}
inline Bytes R219File(const std::vector<int>& absent = {}) { return BlocksFile(35, R219Blocks(), absent); }

// ---- Stage 0 ------------------------------------------------------------------------------------------

// Room 0x004's blocks: the showcase's models (two-joint chains) and textures, the devices' motions (47
// to 66); the file's other blocks (the effect blocks among them) are fillers, and the blocks named
// absent refused.
inline std::map<int, Bytes> R004Blocks() {
  std::map<int, Bytes> given;
  for (int n : {17, 21, 24, 26, 29, 32, 35, 41, 44, 67, 70, 73, 75, 78}) given[n] = ChainModel(2);
  for (int n : {18, 22, 25, 27, 30, 33, 36, 42, 45, 68, 71, 79}) given[n] = worldtest::TexturePack();
  const Bytes motion = worldtest::Motion(30, {});
  for (int n = 47; n <= 66; ++n) given[n] = motion;
  return given;
}
inline Bytes R004File(const std::vector<int>& absent = {}) { return BlocksFile(80, R004Blocks(), absent); }

// Room 0x213's file: the main and wall collision tables (1, 14; entries 0 to 3) and the chains' model
// of 19 joints (0 to 18) and textures (27, 28).
inline std::map<int, Bytes> R213Blocks() {
  const Bytes table = MeshTable(4, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f));
  return {{1, table}, {14, table}, {27, ChainModel(19)}, {28, worldtest::TexturePack()}};
}
inline Bytes R213File(const std::vector<int>& absent = {}) { return BlocksFile(29, R213Blocks(), absent); }

// Room 0x214's file: the enemy walls' table (14, entries 0 to 2), the catapults' carried prop (27, 28)
// and the crews' loading motion (29).
inline std::map<int, Bytes> R214Blocks() {
  return {{14, MeshTable(3, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))}, {27, ChainModel(2)},
          {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})}};
}
inline Bytes R214File(const std::vector<int>& absent = {}) { return BlocksFile(30, R214Blocks(), absent); }

// ---- Stage 2: rooms r21a to r21d ---------------------------------------------------------------------

// Room 0x21a's file: the room takes no block by index (its trap props come from the core data).
inline Bytes R21aFile() { return BlocksFile(27, {}); }

// Room 0x21b's file: the collision-mesh table (block 1, entries 0 to 7: entry 7 the start wall), the
// ride's model of nine joints and textures (27, 28), its nine motions (29 to 37: the first leg of
// `leg1` frames, the second of `leg2`, the others of 30) and the player's four event blocks (38 to 41).
inline std::map<int, Bytes> R21bBlocks(int leg1 = 1900, int leg2 = 2200) {
  std::map<int, Bytes> blocks{{1, MeshTable(8, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))},
                              {27, ChainModel(9)}, {28, worldtest::TexturePack()},
                              {29, worldtest::Motion(leg1, {})}, {30, worldtest::Motion(leg2, {})}};
  for (int n = 31; n <= 41; ++n) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R21bFile(const std::vector<int>& absent = {}) { return BlocksFile(42, R21bBlocks(), absent); }

// Room 0x21d's file: the player's event blocks (27, 28, 31 to 34) and his crush motion (30).
inline std::map<int, Bytes> R21dBlocks() {
  std::map<int, Bytes> blocks;
  for (int n : {27, 28, 30, 31, 32, 33, 34}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R21dFile(const std::vector<int>& absent = {}) { return BlocksFile(35, R21dBlocks(), absent); }

}  // namespace room_test
