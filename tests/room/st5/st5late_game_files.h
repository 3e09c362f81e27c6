// Rooms 0x50c to 0x512's data files for the game loop (their suite's and the whole-game walk's) and
// lists 15 and 16.
#pragma once

#include "room/room_game_files.h"
#include "room/st5/st5_game.h"
#include "room/st5/st5late_files.h"

namespace room_test::stage5_50c {

using scenario_test::Bytes;

// Order matters in these area lists: the suite's Touch(n) goes to x = 6000 n, so script area 12,
// listed first, is the one Touch(0) enters to start the exit scenes. The block count 29 matches
// R50cFile, one past the motion at index 28.
inline Bytes R50cGameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_SCRIPT, 12}, {AREA_KIND_PRESENCE, 10}, {AREA_KIND_PRESENCE, 11}}), {},
                                 {}, 29, room_test::R50cBlocks());
}
// Touch(0) enters area 20 for the wave and Touch(1) area 21, whose regroup enables area 20 again.
inline Bytes R50dGameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_SCRIPT, 20}, {AREA_KIND_SCRIPT, 21}, {AREA_KIND_PRESENCE, 5}}), {},
                                 {33, 35, 38, 39, 42}, 32, room_test::R50dBlocks());
}
// Area 30 at x = 0 starts the first ambush and area 32 at x = 6000 leads to the checkpoint save.
inline Bytes R50eGameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_SCRIPT, 30}, {AREA_KIND_SCRIPT, 32}, {AREA_KIND_PRESENCE, 149},
                                      {AREA_KIND_PRESENCE, 28}}),
                                 {}, {81, 82, 83, 143, 161, 166}, 4, {});
}
// Area 3 comes first because the lift case stands the player at x = 0; area 12 at x = 6000 works
// the lever.
inline Bytes R50fGameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_SCRIPT, 3}, {AREA_KIND_SCRIPT, 12}, {AREA_KIND_PRESENCE, 11},
                                      {AREA_KIND_PRESENCE, 2}}),
                                 {}, {6, 7, 9, 17, 21, 22, 23}, 30, room_test::R50fBlocks());
}
inline Bytes R510GameFile() {
  std::vector<scene_test::AreaDef> areas = room_test::AreaRow({{AREA_KIND_SCRIPT, 3}});
  // The flag areas skip the 6000 slot, so their larger extent of 3000 stays clear of area 3 and of
  // each other; the case places the player at exactly these x values.
  areas.push_back(room_test::FlagAreaAt(64, 12000.0f, room_test::kRowZ));
  areas.push_back(room_test::FlagAreaAt(65, 24000.0f, room_test::kRowZ));
  return room_test::GameRoomFile(areas, {}, {24, 25}, 29, room_test::R510Blocks());
}
inline Bytes R511GameFile() { return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_PRESENCE, 1}}), {}, {}, 4, {}); }
// Script area 11 + n stands at index n, so Touch(4) enters area 15 at x = 24000.
inline Bytes R512GameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{AREA_KIND_SCRIPT, 11}, {AREA_KIND_SCRIPT, 12}, {AREA_KIND_SCRIPT, 13},
                                      {AREA_KIND_SCRIPT, 14}, {AREA_KIND_SCRIPT, 15}, {AREA_KIND_SCRIPT, 16},
                                      {AREA_KIND_PRESENCE, 158}}),
                                 {}, {}, 31, room_test::R512Blocks());
}

// The entries the rooms bring in, made only by their scripts, far south: list 15 (rooms 0x50c to 0x510)
// and list 16 (0x511 to 0x517).
inline Bytes List(uint16_t first, const std::vector<std::pair<uint16_t, std::vector<int>>>& rooms) {
  std::vector<room_test::ListRow> rows;
  // x runs on across rooms, so no two rows share a spot: the first lands at -58500 and the 46th of
  // list 15 at 9000.
  float x = -60000.0f;
  for (const auto& [room, entries] : rooms)
    for (int n : entries) rows.push_back({n, x += 1500.0f, -60000.0f, false, 100, room});
  return room_test::PlacementList(first, rows);
}
// Room 0x50c is the list's first room yet has no rows. Set numbers do not repeat between rooms, as
// the cases look characters up by number alone.
inline Bytes List15() {
  return List(0x50c, {{0x50d, {15, 20, 21, 22, 23}},
                      {0x50e, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}},
                      {0x50f, {203, 204, 209, 210, 213, 214, 215, 216, 217, 218, 223, 224, 227, 228, 238, 239}},
                      {0x510, {220, 221, 222, 225, 229, 230, 233, 234, 237, 245, 246}}});
}
inline Bytes List16() {
  std::vector<int> entries;
  for (int n = 1; n <= 22; ++n) entries.push_back(n);
  return List(0x511, {{0x512, entries}});
}

}  // namespace room_test::stage5_50c
