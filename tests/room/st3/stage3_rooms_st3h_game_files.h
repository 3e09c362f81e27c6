// Rooms 0x312, 0x315 and 0x316's data files for the game loop (their suite's and the whole-game walk's),
// and list 7.
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3h_files.h"

namespace room_test::stage3_312 {

constexpr float kAwayX = -60000.0f, kAwayZ = 60000.0f;

// Script areas far from the room's entry point, one a row along x = 60000.
inline std::vector<scene_test::AreaDef> FarAreas(uint8_t kind, const std::vector<int>& ids) {
  std::vector<scene_test::AreaDef> out;
  for (int id : ids) out.push_back(AreaAt(kind, id, 60000.0f, 4000.0f * static_cast<float>(id) - 40000.0f, 800.0f));
  return out;
}

inline Bytes R312GameFile() { return room_test::GameRoomFile(FarAreas(AREA_KIND_SCRIPT, {6}), {}, {56}, 4, {}); }

inline Bytes R315GameFile() {
  return room_test::GameRoomFile(FarAreas(AREA_KIND_SCRIPT, {2, 3, 4}), {}, {20, 31, 34}, 30, room_test::R315Blocks());
}

inline Bytes R316GameFile() {
  std::vector<scene_test::AreaDef> areas = FarAreas(AREA_KIND_SCRIPT, {1, 2, 7});
  for (const scene_test::AreaDef& a : FarAreas(AREA_KIND_PRESENCE, {3, 4, 5, 6})) areas.push_back(a);
  return room_test::GameRoomFile(areas, {}, {61, 62, 63}, 4, {});
}

// List 7: room 0x316's fight, entries 4, 6 and 7, made only by the room, far to the south; entry 12,
// placed at the load, brings the family's data into the room.
inline Bytes List7() {
  return room_test::PlacementList(0x316, {ListRow{12, -30000.0f, -60000.0f, true, 100, 0x316},
                                          ListRow{4, -20000.0f, -50000.0f, false, 100, 0x316},
                                          ListRow{6, -15000.0f, -50000.0f, false, 100, 0x316},
                                          ListRow{7, -10000.0f, -50000.0f, false, 100, 0x316}});
}

}  // namespace room_test::stage3_312
