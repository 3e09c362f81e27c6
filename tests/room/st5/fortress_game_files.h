// The fortress rooms' (0x513 to 0x517) data files for the game loop (their suite's and the whole-game
// walk's) and list 16.
#pragma once

#include "prog/em/em4e.h"
#include "prog/enemy/lib/em_set.h"
#include "room/room_game_files.h"
#include "room/st5/st5_game.h"
#include "room/st5/fortress_files.h"

namespace room_test::stage5_513 {

using scenario_test::Bytes;

inline constexpr uint8_t kScript = AREA_KIND_SCRIPT, kPresence = AREA_KIND_PRESENCE;

// Room 0x513's areas in this order: 18 and 19 (the turret sequences), 21 and 22 (the platforms), 20
// (the escape), 9 and 10 (waves), 0 (a landing).
inline constexpr int kR513Areas[] = {18, 19, 21, 22, 20, 9, 10, 0};
inline int R513At(int area) {
  for (int i = 0; i < 8; ++i)
    if (kR513Areas[i] == area) return i;
  return -1;
}
inline Bytes R513GameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{kScript, 18}, {kScript, 19}, {kScript, 21}, {kScript, 22},
                                                     {kScript, 20}, {kScript, 9}, {kScript, 10}, {kScript, 0}}), {}, {64, 65, 66, 159, 160, 161, 162, 163, 165, 166, 167, 168, 174, 175},
                                 82, room_test::R513Blocks());
}
inline Bytes R514GameFile() {
  return room_test::GameRoomFile(
      room_test::AreaRow({{kScript, 5}, {kScript, 6}, {kScript, 7}, {kScript, 8}, {kScript, 10}}), {}, {}, 31,
      room_test::R514Blocks());
}
inline Bytes R515GameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{kScript, 2}, {kScript, 3}, {kScript, 4}}), {}, {20, 31, 34}, 27, {});
}
inline Bytes R516GameFile() {
  return room_test::GameRoomFile(room_test::AreaRow({{kPresence, 6}, {kScript, 8}, {kScript, 9}, {kScript, 10},
                                                     {kScript, 11}, {kScript, 7}}),
                                 {}, {63}, 27, {});
}
inline Bytes R517GameFile() { return room_test::GameRoomFile(room_test::AreaRow({{kScript, 10}}), {}, {42}, 27, {}); }

// List 16 (rooms 0x511 to 0x517): the common family the rooms bring in, far south, and the eight
// emplacements of room 0x513 (entries 23 and 25 to 31; 60 and 65 the cannons), made by the room.
inline Bytes List16() {
  std::vector<ListRow> rows;
  float x = -60000.0f;
  auto add = [&](uint16_t room, std::initializer_list<int> entries) {
    for (int n : entries) rows.push_back({n, x += 1500.0f, -60000.0f, false, 100, room});
  };
  add(0x513, {32, 93, 94, 96, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 109, 113, 114, 121, 122, 129, 130, 132,
              135, 136, 137, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151});
  add(0x514, {40, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 55});
  add(0x516, {160, 165, 170, 171});
  Bytes list = room_test::PlacementList(0x513, rows);
  constexpr int kTurrets[8] = {23, 25, 26, 27, 28, 29, 30, 31};
  for (int i = 0; i < 8; ++i) {
    uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * kTurrets[i];
    e[EM_SET_ENTRY_STATE] = 0;
    e[EM_SET_ENTRY_ID] = Em4e::kType;
    e[EM_SET_ENTRY_VARIANT] = kTurrets[i] == 25 || kTurrets[i] == 30 ? EM4E_CANNON : EM4E_GUN;
    DwrStoreLE16(e + EM_SET_ENTRY_HP, 300);
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION, static_cast<uint16_t>(static_cast<int16_t>(-5000 + 1000 * i)));
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 4, static_cast<uint16_t>(static_cast<int16_t>(5000)));
    DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x513);
  }
  return list;
}

}  // namespace room_test::stage5_513
