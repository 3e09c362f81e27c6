// Room 0x327's data for its tests, the fuzz target and the benchmarks: the room takes no block of its
// own by index; its lock's model is room item 116's ("ITM").
#pragma once

#include "room/room_files.h"
#include "scenario/scene_builders.h"
#include "world/world_fixtures.h"

namespace room_test {

inline Bytes R327File() { return BlocksFile(4, {}); }
// The "ITM" block with item 116's model and textures.
inline Bytes R327Items() { return scene_test::ItmBlock({{116, ChainModel(2), worldtest::TexturePack()}}); }

}  // namespace room_test
