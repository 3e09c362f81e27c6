// Rooms 0x227 and 0x228's data files for the game loop (their suite's and the whole-game walk's), and list
// 5.
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r22x_p_files.h"

namespace room_test::stage2_227 {

constexpr uint16_t kEtcToppler = 4, kEtcLever = 14;

// Room 0x227's file: the question's area 3 at (0, 20000), the load area 14 beside it, the ambush, short
// lift and climb areas far off; the statues (instances 5 and 9) off the lift and the lever (4) far off;
// its set objects and blocks.
inline Bytes R227GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)};
  scene_test::AreaDef load = AreaAt(AREA_KIND_PRESENCE, 14, 6000.0f, 20000.0f, 2000.0f);
  load.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS | AREA_CHECK_PARTNER;
  areas.push_back(load);
  for (uint8_t id : {4, 5, 6, 9, 17, 18})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {10, 11, 12, 13, 15, 16, 19, 20})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const std::vector<etctest::Placement> scenery = {
      {kEtcToppler, 5, {-30000.0f, 0.0f, 0.0f, 1.0f}, {}},      {kEtcToppler, 9, {-30000.0f, 0.0f, 6000.0f, 1.0f}, {}},
      {kEtcLever, 4, {-40000.0f, 0.0f, -40000.0f, 1.0f}, {}}};
  return room_test::GameRoomFile(areas, {}, {154, 161, 162, 188, 214, 227}, 34, room_test::R227Blocks(), scenery);
}

// Room 0x228's file: the introduction's area 7 at (0, 20000), areas 2 and 8 far off; its set objects
// and blocks.
inline Bytes R228GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f)};
  for (uint8_t id : {2, 8}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {1, 2, 3, 50, 118, 119, 120, 121}, 16, room_test::R228Blocks());
}

// List 5: room 0x228's boss (44), its four beside it (40 to 43) and the five around (46 to 50), made
// only by the scripts, far to the south.
inline Bytes R227List5() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {40, 41, 42, 43, 44, 46, 47, 48, 49, 50}) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x228});
  return room_test::PlacementList(0x228, rows);
}

}  // namespace room_test::stage2_227
