// Rooms 0x518 to 0x51d's data files for the game loop (their suite's and the whole-game walk's) and
// list 17.
#pragma once

#include "em/game/em_room_entry.h"
#include "prog/enemy/lib/em_set.h"
#include "room/room_game_files.h"
#include "room/st5/st5_game.h"
#include "prog/scenario/data/tag_block.h"
#include "room/st5/duel_files.h"

namespace room_test::stage5_518 {

using scenario_test::Bytes;

// A room file of areas along the row, set objects and blocks.
inline Bytes RoomFile(std::initializer_list<std::pair<uint8_t, int>> areas, const std::vector<uint8_t>& setObjects,
                      uint32_t count, const std::map<int, Bytes>& blocks) {
  return room_test::GameRoomFile(room_test::AreaRow(areas), {}, setObjects, count, blocks);
}
// The blocks of a room file at the indices given.
inline std::map<int, Bytes> BlocksOf(const Bytes& file, std::initializer_list<int> indices) {
  std::map<int, Bytes> out;
  for (int n : indices) {
    uint32_t length = 0;
    Bytes copy = file;
    const uint8_t* b = TagBlockAt(copy.data(), static_cast<uint32_t>(copy.size()), n, &length);
    if (b) out[n] = Bytes(b, b + length);
  }
  return out;
}

inline constexpr uint8_t S = AREA_KIND_SCRIPT, P = AREA_KIND_PRESENCE;

// List 17 (rooms 0x518 to 0x51e): the duel's foe (entry 0, type 0x3f), the pursuer's three stages
// (1 to 3, type 0x39, its late form in the scripted pose), both made by the rooms, the common enemies
// the rooms make by script
// far off, and the watched one of room 0x51b (183), placed at its load.
inline Bytes List17() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  auto put = [&](uint8_t n, em_test::RoomEntry r, bool placed) {
    em_test::WriteRoomEntry(list, n, r);
    if (!placed) list[EM_SET_ENTRY_SIZE * n + EM_SET_ENTRY_STATE] = 0;
  };
  put(0, {.id = 0x3F, .hp = 500, .x = 0, .z = -6000, .room = 0x51d}, false);
  for (uint8_t n = 1; n <= 3; ++n)
    put(n, {.id = 0x39, .variant = 3, .startKind = 5, .hp = 400, .x = 3000, .z = -8000, .room = 0x51c}, false);
  float x = -60000.0f;
  auto common = [&](uint16_t room, std::initializer_list<int> entries) {
    for (int n : entries) put(static_cast<uint8_t>(n), {.id = 0x10, .hp = 100, .x = x += 1500.0f, .z = -60000, .room = room}, false);
  };
  common(0x51c, {7, 9, 10, 11, 12, 13, 14, 15});
  common(0x518, {40, 41, 43, 45, 46, 47, 51, 54, 58, 59, 63, 64, 65, 66, 67, 70, 71, 72, 74, 78, 80, 81, 84, 85, 86,
                 87, 88, 92, 93, 94, 96, 97, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133});
  common(0x519, {121, 122, 123});
  common(0x51b, {180, 181, 182});
  put(183, {.id = 0x10, .hp = 1, .x = -40000, .z = 50000, .room = 0x51b}, true);
  return list;
}

// The rooms' files: their areas along the row, set objects and blocks.
inline Bytes R518GameFile() {
  return RoomFile({{S, 27}, {S, 10}, {S, 8}, {S, 5}, {P, 31}}, {18, 42, 43, 46, 47, 48, 50, 51, 54}, 46,
                  room_test::R518Blocks());
}
inline Bytes R519GameFile() { return RoomFile({{S, 5}}, {15}, 30, BlocksOf(room_test::R519File(), {27, 28, 29})); }
inline Bytes R51aGameFile() { return RoomFile({{S, 3}, {P, 4}}, {}, 4, {}); }
inline Bytes R51bGameFile() {
  return RoomFile({{S, 5}, {P, 6}, {S, 10}}, {48, 49, 50}, 33, BlocksOf(room_test::R51bFile(), {27, 28, 29, 31, 32}));
}
inline Bytes R51cGameFile() {
  return RoomFile({{S, 31}, {S, 33}}, {}, 35, BlocksOf(room_test::R51cFile(), {27, 28, 29, 30, 31, 32, 33, 34}));
}
inline Bytes R51dGameFile() { return RoomFile({{P, 6}}, {}, 28, BlocksOf(room_test::R51dFile(), {27})); }

}  // namespace room_test::stage5_518
