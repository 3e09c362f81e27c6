// Room 0x332's data file for the game loop (its suite's and the whole-game walk's), and list 7.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_game_files.h"
#include "room/st3/r332_files.h"

namespace room_test::stage3_332 {

constexpr int kEntryA = 168, kEntryB = 169, kItemFlag = 40;

constexpr float kPanelX = 0.0f, kPanelZ = -20000.0f, kDeviceAreaX = 20000.0f, kDeviceAreaZ = -20000.0f;

// Room 0x332's file: panel 0's flag area (global flag 64) at (0, -20000), device 0's area 1 at (20000,
// -20000), panel 1's far off, the lift, device 1's, the panels' and the scene areas far off, item area 133 out of reach, its set objects (with two
// records of no object: the set-object pool holds the file's records and ten more, and the room makes
// twelve objects of its own) and blocks.
inline Bytes R332GameFile() {
  const auto flagArea = [](int id, uint16_t flag, float x, float z) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, id, x, z, 3000.0f);
    a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
              {AREA_FLAG_NUMBER, scene_test::U16(flag)}};
    return a;
  };
  std::vector<scene_test::AreaDef> areas = {flagArea(40, 64, kPanelX, kPanelZ), flagArea(41, 65, 60000.0f, -60000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 0, 60000.0f, 60000.0f, 500.0f)};
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 1, kDeviceAreaX, kDeviceAreaZ, 1000.0f));
  areas.back().trigger = AREA_TRIGGER_TOUCH;
  float z = 50000.0f;
  for (int id : {2, 5, 6, 9}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, z -= 5000.0f, 500.0f));
  scene_test::AreaDef item = AreaAt(AREA_KIND_ITEM, 133 - AREA_ITEM_ID_BIAS, -60000.0f, 60000.0f, 500.0f);
  item.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(kItemFlag)}};
  return room_test::GameRoomFile(areas, {item}, {7, 10, 15, 16, 17, 18, 32, 33, 36, SET_OBJ_NOT_CREATED, SET_OBJ_NOT_CREATED}, 60, room_test::R332Blocks());
}

// List 7 (rooms 0x315 to 0x333): the two actors, made only by the room's script.
inline Bytes List7() {
  return room_test::PlacementList(0x332, {ListRow{kEntryA, -30000.0f, 30000.0f, false, 100, 0x332},
                                          ListRow{kEntryB, -33000.0f, 30000.0f, false, 100, 0x332}});
}

}  // namespace room_test::stage3_332
