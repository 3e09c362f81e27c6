// The side story's rooms' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x405 to 0x40d, 0x40f to 0x411 and list 10.
#pragma once

#include "menu/menu_fixtures.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "room/room_game_files.h"
#include "room/st4/side_files.h"

namespace room_test::stage4_side {

// A flag area raising global flag n while the player stands in it, at (x, z).
inline scene_test::AreaDef FlagAreaAt(uint16_t n, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_PRESENCE, 40 + (n % 40), x, z);
  a.kind = AREA_KIND_FLAG;
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(n)}};
  return a;
}

// A room's messages, each a statement (or the listed ones questions of yes and no).
inline Bytes Messages(int count, std::initializer_list<int> questions = {}) {
  std::vector<std::vector<uint16_t>> texts;
  for (int n = 0; n < count; ++n) {
    const bool question = std::find(questions.begin(), questions.end(), n) != questions.end();
    texts.push_back(menutest::Message(question ? menutest::Question("Switch") : menutest::Statement("Note")));
  }
  return menutest::LanguageBank(texts);
}

// Room 0x405: the ambush (area 6), the group (9), the restart point (10) and the opening enemies' end
// (11) along z = 20000 and -20000, the flag area of global flag 66 at (0, -40000); the shutter.
inline Bytes R405GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 9, 20000.0f, 20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 10, -20000.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 11, 20000.0f, -20000.0f),
      FlagAreaAt(66, 0.0f, -40000.0f)};
  return room_test::GameRoomFile(areas, {}, {66}, 35, room_test::R405Blocks(), {}, Messages(1));
}

// An item area of a room at (x, z), taken once global item flag `flag` is set (the pickup sets it).
inline scene_test::AreaDef ItemAt(int id, uint16_t flag, float x, float z) {
  scene_test::AreaDef item = AreaAt(AREA_KIND_ITEM, id - AREA_ITEM_ID_BIAS, x, z);
  item.data = {{AREA_ITEM_POSITION, scene_test::F32s({x, room_test::kFloor, z, 1.0f})},
               {AREA_ITEM_FLAG, scene_test::U16(flag)}};
  item.base = -500.0f;
  return item;
}

// A one-time door's area: its prompt (the action button) at (x, z).
inline scene_test::AreaDef DoorAreaAt(int id, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_SCRIPT, id, x, z);
  a.trigger = 0;
  return a;
}

constexpr uint16_t kEtcDoor = 13, kEtcGate = 15;

// Room 0x406: area 2 (entry 46 to area 4) and area 14 (the first wave's end) on z = 20000, the flag
// area of global flag 0 (the reinforcements) at (0, -40000), the way of area 5 and the door's prompt
// far off; set objects 1 (the fire), 45 (the blast's wall), 46 (the door) and 60 (the lift).
inline Bytes R406GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 14, 20000.0f, 20000.0f),
      AreaAt(AREA_KIND_PRESENCE, 4, 40000.0f, 40000.0f), AreaAt(AREA_KIND_PRESENCE, 5, 60000.0f, -60000.0f, 500.0f),
      DoorAreaAt(6, -60000.0f, 60000.0f), FlagAreaAt(0, 0.0f, -40000.0f)};
  return room_test::GameRoomFile(areas, {}, {1, 45, 46, 60}, 43, room_test::R406Blocks());
}

// Room 0x40a: area 5 (the group by the shop flags) at (0, 20000), the single door's prompt (area 8) at
// (20000, 20000); set objects 23 and 25 to 28.
inline Bytes R40aGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f),
                                                  DoorAreaAt(8, 20000.0f, 20000.0f), DoorAreaAt(9, 60000.0f, 60000.0f),
                                                  DoorAreaAt(10, 60000.0f, -60000.0f)};
  return room_test::GameRoomFile(areas, {}, {23, 25, 26, 27, 28}, 30, room_test::R40aBlocks());
}

// Room 0x40b: area 1 (the pickup under camera 6) at (0, 20000) with item area 129 beside it, area 2
// (the group) at (20000, 20000); set object 6.
inline Bytes R40bGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_PRESENCE, 2, 20000.0f, 20000.0f)};
  return room_test::GameRoomFile(areas, {ItemAt(129, 71, 3000.0f, 20000.0f)}, {6}, 4, {});
}

// Room 0x40c: the hinged door's prompt (area 1) at (0, 20000); set objects 20 and 21.
inline Bytes R40cGameFile() { return room_test::GameRoomFile({DoorAreaAt(1, 0.0f, 20000.0f)}, {}, {20, 21}, 4, {}); }

// Room 0x40d: the pickup's area 7 at (0, 20000) with item area 129 beside it, the switch (area 2) at
// (20000, 20000), area 5 at (-20000, 20000), areas 3 and 4 and the door of area 1 far off; the gates of
// instances 0 and 1; messages 0 (the switch's question) to 2.
inline Bytes R40dGameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 20000.0f),
      AreaAt(AREA_KIND_PRESENCE, 5, -20000.0f, 20000.0f), AreaAt(AREA_KIND_PRESENCE, 3, 60000.0f, 60000.0f, 500.0f),
      AreaAt(AREA_KIND_PRESENCE, 4, 60000.0f, 50000.0f, 500.0f), AreaAt(AREA_KIND_SCRIPT, 1, -60000.0f, 60000.0f, 500.0f),
      DoorAreaAt(8, -60000.0f, -60000.0f)};
  std::vector<etctest::Placement> gates;
  for (uint16_t n : {0, 1}) gates.push_back({kEtcGate, n, {-50000.0f, 0.0f, 5000.0f * (n + 1), 1.0f}, {}});
  return room_test::GameRoomFile(areas, {ItemAt(129, 72, 3000.0f, 20000.0f)}, {48}, 4, {}, gates, Messages(3, {0}));
}

// Room 0x40f: area 9 (the barrier raised) at (0, 20000), the control (area 8) at (20000, 20000), area
// 14 (the patrols) at (-20000, 20000), area 13 and the door's area 1 far off; set object 21; messages 0
// to 10, 5 the control's question.
inline Bytes R40fGameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 9, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 8, 20000.0f, 20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 14, -20000.0f, 20000.0f), AreaAt(AREA_KIND_PRESENCE, 13, 60000.0f, 60000.0f, 500.0f),
      AreaAt(AREA_KIND_PRESENCE, 1, 60000.0f, 50000.0f, 500.0f)};
  return room_test::GameRoomFile(areas, {}, {21}, 4, {}, {}, Messages(11, {5}));
}

// Room 0x410: the two doors' prompts (areas 2 and 3) at (0, 20000) and (20000, 20000); set objects 15,
// 16 and 20.
inline Bytes R410GameFile() {
  return room_test::GameRoomFile({DoorAreaAt(2, 0.0f, 20000.0f), DoorAreaAt(3, 20000.0f, 20000.0f)}, {}, {15, 16, 20},
                                 4, {});
}

// Room 0x411: the ambush (area 15) at (0, 20000), area 2 at (20000, 20000), the ambush's places (areas
// 10 to 14) to the north; the door of instance 1 far off; message 0.
inline Bytes R411GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 15, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 20000.0f)};
  for (int id = 10; id <= 14; ++id) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -40000.0f + 5000.0f * id, 50000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {}, 4, {}, {{kEtcDoor, 1, {-50000.0f, 0.0f, 0.0f, 1.0f}, {}}}, Messages(1));
}

// List 10 (the bonus scenario's): room 0x405's opening five (placed at its load, far to the east), the
// ambush (12 to 14), the pairs (16, 17; 19, 20; 37, 38) and the group (34 to 36), made by the room.
inline Bytes List10() {
  std::vector<room_test::ListRow> rows;
  for (int n = 0; n < 5; ++n) rows.push_back({n, 60000.0f, 3000.0f * n, true, 100, 0x405});
  for (int n : {12, 13, 14, 16, 17, 19, 20, 34, 35, 36, 37, 38})
    rows.push_back({n, -60000.0f + 2000.0f * (n % 10), 60000.0f, false, 100, 0x405});
  // Room 0x406: its first wave (40 to 42) placed, the rest made by the room.
  for (int n : {40, 41, 42}) rows.push_back({n, 60000.0f, 3000.0f * (n - 40), true, 100, 0x406});
  for (int n : {46, 47, 48, 52, 53, 54, 55, 56, 57, 58, 59})
    rows.push_back({n, -60000.0f + 2000.0f * (n % 10), 60000.0f, false, 100, 0x406});
  // Rooms 0x40a, 0x40b, 0x40d, 0x40f and 0x411: the entries they make.
  for (int n = 108; n <= 113; ++n) rows.push_back({n, -60000.0f + 2000.0f * (n - 108), 60000.0f, false, 100, 0x40a});
  for (int n : {122, 123, 124}) rows.push_back({n, -60000.0f + 2000.0f * (n - 122), 60000.0f, false, 100, 0x40b});
  for (int n = 144; n <= 156; ++n) rows.push_back({n, -60000.0f + 2000.0f * (n - 144), 60000.0f, false, 100, 0x40d});
  // Room 0x40f's walker stands near its goal, (6630, 3660).
  rows.push_back({164, 6000.0f, 3000.0f, false, 100, 0x40f});
  for (int n : {168, 169, 170, 171, 172, 174, 175})
    rows.push_back({n, -60000.0f + 2000.0f * (n - 164), 60000.0f, false, 100, 0x40f});
  for (int n : {205, 214, 215, 217, 218, 225, 226, 227, 228, 229})
    rows.push_back({n, -60000.0f + 2000.0f * (n - 205), 60000.0f, false, 100, 0x411});
  return room_test::PlacementList(0x405, rows);
}

}  // namespace room_test::stage4_side
