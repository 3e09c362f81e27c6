// Rooms 0x213 and 0x215's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage2_212 {

// Room 0x213's file: the scene's area 2 at (0, 20000), the lever's area 4 far off, the item areas of
// the body's room, the gate, lever, body, weights and doors, and its meshes and chain model.
inline Bytes R213GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 4, 60000.0f, 60000.0f, 500.0f)};
  return GameRoomFile(areas, {}, {17, 18, 30, 59, 64, 65, 66, 68, 69}, 29, room_test::R213Blocks());
}

// Room 0x215's file: the scene's area 2 far off.
inline Bytes R215GameFile() { return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 2, 60000.0f, 60000.0f, 500.0f)}, {}, {}, 4, {}); }

// The core package with the targets' model and textures in slots 7 and 8.
inline std::vector<Bytes> CoreSlots() {
  std::vector<Bytes> slots(12);
  slots[7] = worldtest::ModelBin({{255, 0, 0, 0}});
  slots[8] = worldtest::TexturePack();
  return slots;
}

}  // namespace room_test::stage2_212
