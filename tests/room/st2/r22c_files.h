// Room 0x22c's data file for its tests, the fuzz target and the bench: the falling object's model and
// textures (blocks 27, 28); the points read-out layout (block 29) when a test gives one.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R22cBlocks(const Bytes& popupLayout = {}) {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  if (!popupLayout.empty()) blocks[29] = popupLayout;
  return blocks;
}
inline Bytes R22cFile(const Bytes& popupLayout = {}, const std::vector<int>& absent = {}) {
  return BlocksFile(31, R22cBlocks(popupLayout), absent);
}

}  // namespace room_test
