// Rooms 0x504 to 0x50b's data files for the game loop (their suite's and the whole-game walk's) and
// list 14.
#pragma once

#include "room/room_game_files.h"
#include "room/st5/st5_game.h"
#include "room/st5/st5mid_files.h"

namespace room_test::stage5_504 {

using scenario_test::Bytes;

// Item areas of the ids given far off, each of item 30 and a flag of its own.
inline std::vector<scene_test::AreaDef> Items(std::initializer_list<int> ids) {
  std::vector<scene_test::AreaDef> out;
  float z = -50000.0f;
  for (int id : ids) {
    // The step is added before z is used, so the first area stands at z -47000, the second at
    // -44000. With a size of 500, areas 3000 apart do not overlap.
    scene_test::AreaDef a = AreaAt(AREA_KIND_ITEM, id - AREA_ITEM_ID_BIAS, -60000.0f, z += 3000.0f, 500.0f);
    // The flag is the id less 100, so id 138 gets flag 38. An id below 100 would wrap in the
    // 16-bit cast.
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 100))},
              {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
    out.push_back(a);
  }
  return out;
}

inline Bytes R504GameFile() {
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 28}, {AREA_KIND_SCRIPT, 29}}), {}, {}, 48,
                                 room_test::SquareBlocks());
}
inline Bytes R505GameFile() {
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 10}, {AREA_KIND_PRESENCE, 6}, {AREA_KIND_PRESENCE, 3}}),
                                 Items({138, 158}), {82, 83, 87, 88}, 48, room_test::SquareBlocks());
}
inline Bytes R506GameFile() {
  // Order matters here: the suite touches areas by their place in the row, 0 to raise the bridge
  // and 1 for the scene r506s10.
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 12}, {AREA_KIND_SCRIPT, 33}, {AREA_KIND_PRESENCE, 17},
                                      {AREA_KIND_PRESENCE, 9}}),
                                 Items({141, 155}), {48, 49}, 48, room_test::SquareBlocks());
}
inline Bytes R507GameFile() {
  std::vector<scene_test::AreaDef> areas = AreaRow({{AREA_KIND_SCRIPT, 20}});
  // Set at x 0 on the row's line, where a row's first area stands, so one player position reaches
  // both this and script area 20.
  areas.push_back(FlagAreaAt(65, 0.0f, kAreaRowZ));
  return room_test::GameRoomFile(areas, {}, {41, 42, 43, 44}, 37, room_test::R507Blocks());
}
inline Bytes R508GameFile() {
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 7}, {AREA_KIND_PRESENCE, 9}}), {}, {9, 10, 24}, 51,
                                 room_test::R508Blocks());
}
inline Bytes R50aGameFile() {
  // The suite looks up set object 4 after re-entry to see that a broken wall stays open, so it
  // must stay in this list.
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 2}}), {}, {4, 5, 6, 7, 14, 15, 16, 17, 18, 19}, 34,
                                 room_test::R50aBlocks());
}
inline Bytes R50bGameFile() {
  return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 25}, {AREA_KIND_SCRIPT, 26}}), Items({128}), {}, 34,
                                 room_test::R50bBlocks());
}
inline Bytes R509GameFile() { return room_test::GameRoomFile(AreaRow({{AREA_KIND_SCRIPT, 13}}), {}, {52}, 48, {}); }

// List 14 (rooms 0x504 to 0x50b): every entry the rooms bring in, made only by their scripts, far south.
inline Bytes List14() {
  std::vector<ListRow> rows;
  float x = -60000.0f;
  auto add = [&](uint16_t room, std::initializer_list<int> entries) {
    // x is shared by all the rooms and steps before use: room 0x504's 26 entries run from -58500
    // to -21000, and room 0x505's first stands at -19500. No entry number repeats between rooms,
    // as the suite finds characters by that number alone.
    for (int n : entries) rows.push_back({n, x += 1500.0f, -60000.0f, false, 100, room});
  };
  add(0x504, {20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 34, 35, 36, 40, 41, 42, 43, 52, 54, 67, 68, 74, 76, 77, 79});
  add(0x505, {86, 95, 96, 97, 99, 122, 123});
  add(0x506, {89, 94, 101, 102, 104, 105, 107, 108, 109, 110, 114, 133});
  add(0x507, {132, 134, 135, 136, 137, 139, 145, 146, 148, 149, 150, 151, 152});
  add(0x50a, {18, 19});
  add(0x50b, {160, 161, 162, 163, 164, 165, 166, 167, 168});
  return room_test::PlacementList(0x504, rows);
}

}  // namespace room_test::stage5_504
