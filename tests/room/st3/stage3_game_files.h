// Stage 3's first rooms' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x300 to 0x309 and list 6.
#pragma once

#include "room/room_game_files.h"
#include "menu/menu_fixtures.h"

namespace room_test::stage3_300 {

// Room 0x300's file: the beam switch's area 11 at (0, 20000), the other script areas far off, its set
// objects and its own blocks.
inline Bytes R300GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 11, 0.0f, 20000.0f)};
  for (uint8_t id : {1, 6, 7, 9, 10, 12, 13, 14, 15, 16})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  areas.push_back(AreaAt(AREA_KIND_PRESENCE, 8, -60000.0f, 0.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {0, 19, 21, 22, 26, 54, 55, 60, 61, 66}, 49, room_test::R300Blocks());
}

// Rooms 0x301, 0x303, 0x304, 0x306, 0x308 and 0x309: their set objects and block counts (room 0x301's
// effect data in block 29).
inline Bytes R301GameFile() { return room_test::GameRoomFile({}, {}, {1, 45, 46, 60}, 34, {{29, efftest::EffBlock({})}}); }

inline Bytes R303GameFile() { return room_test::GameRoomFile({}, {}, {11, 23, 25, 27}, 4, {}); }

inline Bytes R304GameFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

// Room 0x305's file: the trap's area 3 at (0, 20000) and the spot under the gate, area 2, beside it;
// the gate (set object 2) and its collision in blocks 1 and 14.
inline Bytes R305GameFile(const Bytes& wall) {
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f), AreaAt(AREA_KIND_PRESENCE, 2, 10000.0f, 20000.0f)},
                                 {}, {2}, 15, {{1, wall}, {14, wall}});
}

inline Bytes R306GameFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

// Room 0x307's file: the console's area 5 at (0, 20000); its messages: 0 the console's question (yes or
// no), 1 the list of the four buttons and leaving.
inline Bytes R307GameFile() {
  using menutest::Cat;
  using menutest::Text;
  std::vector<uint16_t> list = Text("Panel");
  for (const char* item : {"A", "B", "C", "D"}) list = Cat(Cat(list, {menutest::kMesCodeLine, menutest::kMesCodeItem}), Text(item));
  list = Cat(Cat(Cat(list, {menutest::kMesCodeItem}), Text("Leave")), {menutest::kMesCodeChoice});
  const Bytes messages = menutest::LanguageBank({menutest::Message(menutest::Question("Console")), menutest::Message(list)});
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f)}, {}, {6}, 4, {}, {}, messages);
}

inline Bytes R308GameFile() { return room_test::GameRoomFile({}, {}, {10, 11, 20, 21, 22}, 4, {}); }

inline Bytes R309GameFile() { return room_test::GameRoomFile({}, {}, {48}, 4, {}); }

// List 6: room 0x305's pair (42, 44), its wave (43, 70, 199) and entry 188, made only by the room, far
// from the trap.
inline Bytes Stage3List() {
  std::vector<room_test::ListRow> rows;
  for (int entry : {42, 44, 43, 70, 199, 188})
    rows.push_back({entry, -40000.0f + 1000.0f * static_cast<float>(entry % 10), 40000.0f, false, 100, 0x305});
  return room_test::PlacementList(0x305, rows);
}

}  // namespace room_test::stage3_300
