// Stage 1's first chapters' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x101 to 0x10c and 0x10f, and list 0.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "room/room_game_files.h"

namespace room_test {

// Room 0x101's file: the entrance's area 7 at (0, 20000), area 8 and the barrage's far off, its blocks;
// far off its topplers 13, 15 and 17 (their effect model in slot 0), vault panels 0 and 19 and door 2.
inline Bytes R101GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f)};
  for (uint8_t id : {8, 15, 19, 32}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {21, 23, 24, 26}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  std::vector<etctest::Placement> placed = PlacementsFarOff(kEtsToppler, {13, 15, 17});
  for (const auto& more : {PlacementsFarOff(kEtsVaultPanel, {0, 19}, -40000.0f), PlacementsFarOff(kEtsDoor, {2}, -30000.0f)})
    placed.insert(placed.end(), more.begin(), more.end());
  return GameRoomFile(areas, {}, {30}, 35, room_test::R101Blocks(), placed, {}, {}, EffectModels({0}));
}

// Room 0x102's file: area 3 at (0, 20000), area 4 and 5 far off, set object 37.
inline Bytes R102GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_PRESENCE, 4, 60000.0f, 0.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 5, 60000.0f, 30000.0f)};
  return GameRoomFile(areas, {}, {2, 6, 37}, 4, {});
}

// Room 0x103's file: the turn area 10 at (0, 20000), the hit and lowered areas far off, the platform's
// item areas, the target, platform and door set objects.
inline Bytes R103GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 10, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_PRESENCE, 3, 60000.0f, 0.0f),
                                                  AreaAt(AREA_KIND_PRESENCE, 6, 60000.0f, 10000.0f)};
  std::vector<scene_test::AreaDef> items;
  for (int id : {138, 158}) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_ITEM, id - AREA_ITEM_ID_BIAS, -60000.0f, id * 100.0f);
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(id == 138 ? 7 : 8)}};
    items.push_back(a);
  }
  return GameRoomFile(areas, items, {8, 82, 83, 87, 88, 89, 90, 91, 92}, 4, {}, PlacementsFarOff(kEtsBreakProp, {19}));
}

// Rooms 0x104, 0x105, 0x106, 0x108, 0x109 and 0x10a: their set objects and blocks (the carried props' of
// 0x106 and 0x10a with their debris model and their route).
inline Bytes R104GameFile() { return GameRoomFile({}, {}, {41, 42, 43, 54, 56}, 4, {}); }

inline Bytes R105GameFile() { return GameRoomFile({}, {}, {32, 33, 34, 35, 48, 49, 50}, 4, {}); }

inline Bytes R106GameFile() {
  std::map<int, Bytes> blocks = room_test::R106Blocks();
  blocks[42] = CarriedPropEffects();
  return GameRoomFile({}, {}, {41, 42, 43, 44}, 56, blocks, {}, {}, {}, {}, {CarriedPropRoute()});
}

inline Bytes R108GameFile() { return GameRoomFile({}, {}, {49, 50, 51}, 4, {}); }

inline Bytes R109GameFile() { return GameRoomFile({}, {}, {33, 34, 44}, 30, room_test::R109Blocks()); }

inline Bytes R10aGameFile() {
  std::map<int, Bytes> blocks = room_test::R10aBlocks();
  blocks[41] = CarriedPropEffects();
  return GameRoomFile({}, {}, {}, 56, blocks, {}, {}, {}, {}, {CarriedPropRoute()});
}

// Room 0x10c's file: the drain's area 5 at (0, 20000), the way down (3) and the entrance (1) far off,
// the basin's areas and set objects, its collision meshes and the lift's blocks.
inline Bytes R10cGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, -60000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 3, 60000.0f, -40000.0f)};
  for (uint8_t id : {12, 13, 14, 15}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  std::vector<uint8_t> objects{0, 4, 6, 8, 10, 12, 14, 51, 53, 92, 109, 113, 114};
  for (uint8_t n = 85; n <= 99; ++n) objects.push_back(n);
  for (uint8_t n = 106; n <= 108; ++n) objects.push_back(n);
  return GameRoomFile(areas, {}, objects, 35, room_test::R10cBlocks());
}

// Room 0x10b's file: r10bs00's area 4 at (0, 20000), the fight's trigger at (0, -20000) (a flag area
// holding global flag 66 while the player stands in it), set object 88 and the creatures' blocks.
inline Bytes R10bGameFile() {
  scene_test::AreaDef trigger = AreaAt(AREA_KIND_FLAG, 5, 0.0f, -20000.0f);
  trigger.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                  {AREA_FLAG_NUMBER, scene_test::U16(66)}};
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f), trigger}, {}, {88}, 36, room_test::R10bBlocks());
}

// Room 0x10f's file: the boarding area 7 at (0, 20000), the far end's area 9 at (0, -20000), the
// cars' blocks.
inline Bytes R10fGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 9, 0.0f, -20000.0f)};
  return GameRoomFile(areas, {}, {53, 54, 56, 94}, 46, room_test::R10fBlocks());
}

// List 0: fifteen of the common family placed round (0, -20000), near the player's place.
inline Bytes ChaptersList() {
  std::vector<ListRow> rows;
  for (int k = 0; k < 15; ++k) rows.push_back({k, -7000.0f + 1000.0f * static_cast<float>(k), -20000.0f});
  // Room 0x10b's boss (161) and escort (162, then 163), made only by the room.
  for (int k : {161, 162, 163}) rows.push_back({k, 50000.0f, 1000.0f * static_cast<float>(k - 161), false, 100, 0x10b});
  return room_test::PlacementList(0x101, rows);
}

}  // namespace room_test
