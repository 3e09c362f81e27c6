// The files of rooms 0x51f and 0x530 to 0x534 for their tests, the game-loop suite, the fuzz target and
// the benchmarks: the event viewer's screen file "SS/___/id51f.dat" (a header whose words at 0x10 and
// 0x14 lead to a texture pack and to a layout of the viewer's 48 elements) and the lift hall's blocks.
#pragma once

#include <map>
#include <vector>

#include "menu/menu_fixtures.h"
#include "render/idtex/tex_pack_builder.h"
#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// The viewer's layout: elements 0 to 47, each its own link. The two panels run a colour track of 10
// frames; the cells stand in three rows of three (x -100, 0, 100; y 80, 20, -40); the scroll bar's ends
// at y 100 and -170; the normal and highlighted colours; the chapters' texture sources on sets 10 to 15
// and the empty cells' on set 20.
inline Bytes ViewerLayout() {
  std::vector<menutest::Rec> records;
  for (int id = 0; id <= 47; ++id) {
    menutest::Rec r = menutest::Quad(static_cast<uint8_t>(id), 255, 0.0f, 0.0f, 16.0f, 16.0f);
    if (id == 0 || id == 1) r.colourTrack = {{0.0f, 0.0f}, {10.0f, 255.0f}};
    if (id >= 26 && id <= 34) {
      const int cell = id - 26;
      r.position[0] = -100.0f + 100.0f * static_cast<float>(cell % 3);
      r.position[1] = 80.0f - 60.0f * static_cast<float>(cell / 3);
    }
    if (id == 3) r.position[1] = 100.0f;
    if (id == 4) r.position[1] = -170.0f;
    if (id == 18) r.colour[0] = 10, r.colour[1] = 20, r.colour[2] = 30, r.colour[3] = 40;
    if (id == 19) r.colour[0] = 200, r.colour[1] = 210, r.colour[2] = 220, r.colour[3] = 230;
    if (id >= 41 && id <= 46) r.textureSet = static_cast<uint8_t>(10 + id - 41);
    if (id == 47) r.textureSet = 20;
    records.push_back(r);
  }
  return menutest::LayoutBlock(2, records);
}

// The texture pack: sets 10 to 15 with 26 pictures each, set 20 with one.
inline Bytes ViewerTextures() {
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sets;
  for (uint8_t s = 10; s <= 15; ++s) sets.push_back({s, menutest::SolidPack(4, 4, {0x80FF8040u}, 26)});
  sets.push_back({20, menutest::SolidPack(4, 4, {0x80404040u}, 1)});
  return texpack::Block11(sets);
}

// "SS/___/id51f.dat": a 0x20-byte header, the texture pack at 0x20, the layout after it (16-aligned).
inline Bytes ViewerFile() {
  const Bytes textures = ViewerTextures(), layout = ViewerLayout();
  Bytes file(0x20, 0);
  file.insert(file.end(), textures.begin(), textures.end());
  while (file.size() % 16) file.push_back(0);
  const uint32_t layoutAt = static_cast<uint32_t>(file.size());
  file.insert(file.end(), layout.begin(), layout.end());
  DwrStoreLE32(file.data() + 0x10, 0x20);
  DwrStoreLE32(file.data() + 0x14, layoutAt);
  return file;
}

// Room 0x532's blocks: the car's model and textures (27, 28), the cars' loop motion (32) of 1000 frames,
// the car's ride motions (29 to 31, 33 to 35) and the player's (36 to 41) of 40 frames, the traversal
// motions (42, 43), a jump block (44), and the cars' floors and shot walls (1, 14).
inline std::map<int, Bytes> R532Blocks() {
  const Bytes wall = WallMesh(-60000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  std::map<int, Bytes> blocks{{1, MeshTable(9, wall)},   {14, MeshTable(14, wall)}, {27, ChainModel(2)},
                              {28, worldtest::TexturePack()}, {32, worldtest::Motion(1000, {})}, {44, Bytes(64, 1)}};
  for (int n : {29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R532File(const std::vector<int>& absent = {}) { return BlocksFile(45, R532Blocks(), absent); }

}  // namespace room_test
