// The timed mode's arenas' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x400 to 0x404 and lists 11 and 12.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st4/arena_files.h"

namespace room_test::stage4_arenas {

constexpr float kWavesX = 0.0f, kWavesZ = 20000.0f;

// A flag area raising global flag n while the player stands at the waves' spot (area id n - 24).
inline scene_test::AreaDef WaveArea(uint32_t n) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, static_cast<int>(n - 24), kWavesX, kWavesZ);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(static_cast<uint16_t>(n))}};
  return a;
}

inline std::vector<scene_test::AreaDef> Waves(std::vector<uint32_t> flags, std::vector<scene_test::AreaDef> others = {}) {
  for (uint32_t n : flags) others.push_back(WaveArea(n));
  return others;
}

inline Bytes R400GameFile() {
  return room_test::GameRoomFile(Waves({64, 65, 66, 67, 68, 69, 70}), {}, {30}, room_test::ArenaBlockCount(0x400),
                                 room_test::ArenaBlocks(0x400));
}

inline Bytes R402GameFile() {
  const auto areas = Waves({69, 64}, {AreaAt(AREA_KIND_SCRIPT, 15, 20000.0f, 20000.0f),
                                      AreaAt(AREA_KIND_SCRIPT, 16, -20000.0f, 20000.0f)});
  return room_test::GameRoomFile(areas, {}, {60, 61, 62, 64, 65, 66, 67, 68, 69}, room_test::ArenaBlockCount(0x402),
                                 room_test::ArenaBlocks(0x402));
}

inline Bytes R403GameFile() {
  return room_test::GameRoomFile(Waves({64}), {}, {}, room_test::ArenaBlockCount(0x403), room_test::ArenaBlocks(0x403));
}

inline Bytes R404GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 9, kWavesX, kWavesZ)};
  return room_test::GameRoomFile(areas, {}, {}, room_test::ArenaBlockCount(0x404), room_test::ArenaBlocks(0x404));
}

inline void Rows(std::vector<ListRow>* rows, uint16_t room, std::initializer_list<int> entries) {
  for (int n : entries)
    rows->push_back({n, -40000.0f + 500.0f * static_cast<float>(n % 40), -30000.0f - 400.0f * static_cast<float>(n / 40),
                     false, 100, room});
}

// List 11: r400's wave 1 and revival points, r402's guards and the entries of its groups and switches.
inline Bytes List11() {
  std::vector<ListRow> rows;
  Rows(&rows, 0x400, {2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 64, 65, 66, 67, 68, 97, 98, 117, 118, 119});
  Rows(&rows, 0x402, {120, 121, 122, 123, 140, 141, 142, 160, 161, 162, 163, 164, 165, 166, 167, 169, 170, 171, 172,
                      180, 181, 206, 207, 210, 211, 213, 214, 218, 228, 229, 230, 240, 241, 242, 243, 244, 245, 246});
  return room_test::PlacementList(0x400, rows);
}

// List 12: r403's wave 64, guards and revivals; r404's counted kind, group A and guards.
inline Bytes List12() {
  std::vector<ListRow> rows;
  Rows(&rows, 0x403, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 23, 137, 138, 141, 142, 143, 145, 146, 147, 148, 149, 151,
                      152, 153, 154, 155, 156, 157, 158});
  Rows(&rows, 0x404, {160, 161, 162, 163, 165, 166, 167, 168, 172, 173, 174, 184, 187, 191, 195, 198, 200, 202, 203,
                      205, 206, 207, 208, 209, 230, 231, 240, 241, 242, 245, 251});
  return room_test::PlacementList(0x403, rows);
}

}  // namespace room_test::stage4_arenas
