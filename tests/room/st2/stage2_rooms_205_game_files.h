// Rooms 0x205 to 0x209's data files for the game loop (their suite's and the whole-game walk's), and lists
// 2 and 3.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "room/room_game_files.h"

namespace room_test::stage2_205 {

// Room 0x205's file: the blades (set objects 5 to 8) with their kill areas 6, 10, 11 and 18 round
// (5000 + 1000 k, 30000), the sweeps 107 to 109, the question's area 8 at (0, -30000), the snapshot's
// 28 at (-30000, 0), the sightings and the rest far off, and the death's motions.
inline Bytes R205GameFile() {
  std::vector<scene_test::AreaDef> areas;
  const int blades[4] = {6, 10, 11, 18};
  for (int k = 0; k < 4; ++k) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_SCRIPT, blades[k], 1000.0f * static_cast<float>(5 + k), 30000.0f, 300.0f);
    a.trigger = AREA_TRIGGER_TOUCH;
    areas.push_back(a);
  }
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 8, 0.0f, -30000.0f));
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 28, -30000.0f, 0.0f));
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 27, -60000.0f, -60000.0f, 500.0f));
  for (uint8_t id : {7, 12, 13, 14, 15, 16, 17, 21, 22, 23, 33, 34})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {5, 6, 7, 8, 107, 108, 109, 139}, 30, room_test::R205Blocks());
}

// Room 0x206's file: the restraints (set objects 12 to 14), the door 9 and set object 8, its areas
// far off, its motions and models.
inline Bytes R206GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (uint8_t id : {0, 5, 6, 7, 8, 9, 11})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {8, 9, 12, 13, 14}, 49, room_test::R206Blocks());
}

// Room 0x207's file: the slots' areas (item-use area 9 of slot A round (0, 20000), the rest far off),
// the squad's presence areas 5 to 8, the pickups' item areas 128 and 135, the doors' leaves and set
// object 24 at z -12000.
inline Bytes R207GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 9, 0.0f, 20000.0f, 2000.0f)};
  for (uint8_t id : {2, 13, 14, 15, 3, 4})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {1, 5, 6, 7, 8, 10, 11, 12})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const std::vector<scene_test::AreaDef> items = {
      AreaAt(AREA_KIND_PRESENCE, 128 - AREA_ITEM_ID_BIAS, 40000.0f, -40000.0f),
      AreaAt(AREA_KIND_PRESENCE, 135 - AREA_ITEM_ID_BIAS, 40000.0f, -30000.0f)};
  return room_test::GameRoomFile(areas, items, {4, 5, 7, 8, 24}, 4, {});
}

// Room 0x208's file: two flag areas at (0, -20000) that raise game flags 64 and 65 (the bridges)
// while the player stands there, the rest far off, the machinery as set objects, its own blocks.
inline Bytes R208GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (uint16_t flag : {64, 65}) {
    scene_test::AreaDef zone = AreaAt(AREA_KIND_FLAG, 40 + flag - 64, 0.0f, -20000.0f, 3000.0f);
    zone.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                 {AREA_FLAG_NUMBER, scene_test::U16(flag)}};
    areas.push_back(zone);
  }
  for (uint8_t id : {2, 6, 7, 8, 9, 14, 16, 21, 22})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {3, 13, 27, 28, 29, 30})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 2000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {33, 78, 79, 80, 82, 87, 88, 89, 90}, 65, room_test::R208Blocks());
}

// Room 0x209's file: the street's areas and the courtyard's far off, the gates, shutters, statue and
// lift as set objects (gate 173 at z 800), its collision meshes and the runner's model.
inline Bytes R209GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (uint8_t id : {0, 2, 4, 5, 6, 7, 12, 13, 23, 33})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const std::vector<scene_test::AreaDef> items = {AreaAt(AREA_KIND_PRESENCE, 130 - AREA_ITEM_ID_BIAS, 40000.0f, -40000.0f)};
  return room_test::GameRoomFile(areas, items,
                                 {1, 2, 3, 129, 130, 131, 132, 161, 172, 173, 178, 179, 180, 181, 182, 183}, 38,
                                 {{1, room_test::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)},
                                  {14, room_test::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)},
                                  {28, room_test::ChainModel(2)},
                                  {29, worldtest::TexturePack()}});
}

// Lists 2 and 3 (rooms 0x205 to 0x209): room 0x205's guard 108 placed at its load, entries 104 and 88
// made only by its scripts; room 0x206's group 96 to 98, made by its sequence.
inline Bytes R205List() {
  Bytes list = room_test::PlacementList(0x205, {{108, 20000.0f, -20000.0f}, {104, 25000.0f, -25000.0f, false},
                                                {88, 25000.0f, 25000.0f, false}});
  const Bytes more = room_test::PlacementList(0x206, {{96, 20000.0f, -20000.0f, false},
                                                      {97, 22000.0f, -20000.0f, false},
                                                      {98, 24000.0f, -20000.0f, false}});
  for (int n : {96, 97, 98})
    std::copy_n(more.begin() + EM_SET_ENTRY_SIZE * n, EM_SET_ENTRY_SIZE, list.begin() + EM_SET_ENTRY_SIZE * n);
  std::vector<ListRow> ambush;
  for (int n : {1, 3, 5, 6, 7, 17}) ambush.push_back({n, 5000.0f * static_cast<float>(n % 6), -45000.0f, false});
  const Bytes arena = room_test::PlacementList(0x208, ambush);
  for (int n : {1, 3, 5, 6, 7, 17})
    std::copy_n(arena.begin() + EM_SET_ENTRY_SIZE * n, EM_SET_ENTRY_SIZE, list.begin() + EM_SET_ENTRY_SIZE * n);
  for (int n : {96, 97, 98})
    std::copy_n(more.begin() + EM_SET_ENTRY_SIZE * n, EM_SET_ENTRY_SIZE, list.begin() + EM_SET_ENTRY_SIZE * n);
  return list;
}

}  // namespace room_test::stage2_205
