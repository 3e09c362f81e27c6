/*
 * Answers the map screen's questions about its 26 maps from constant tables: which map a room
 * belongs to, how the player knows that room, and which doors, layers, views, flags and items go
 * with a map. The room, door, view and treasure tables are expanded once, on first use, and later
 * callers get pointers into them. A query usually starts with the chapter, read from the saved
 * game and progress flags, which together with the room number gives a map index; that index then
 * selects a row in each table. Index 0 stands for no map and has harmless rows of its own. The
 * room list builder joins the name table to a loaded data pack by position, so table order is part
 * of the file format.
 */
#include "prog/menu/subscreen/ss_map_data.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/runtime/memory/option_lang.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/room/roomdata.h"

namespace {

// Flag number 0 means "no flag" and reads as unset, so a row with 0 in hide, known or done does
// not react to that condition.
bool Flag(uint32_t n) { return n && GameProgressFlagTest(n); }
bool ValidMap(int map) { return map >= 0 && map < SS_MAPS; }

// ---- Room lists -----------------------------------------------------------------------------------

struct RoomSpan {
  // Both ends are inclusive and the yaw applies to each room of the span. Without a name of its
  // own, room 256 becomes "r100".
  uint16_t first, last;  // names "r%03x" of the room number
  const char* name;      // a name of its own (a single room)
  float yaw;
};

using Span = RoomSpan;
// Row order is the order of room blocks in the data pack, not numeric order: map 8 has 781 after
// 785, and map 9 has 797 before 796. Sorting or inserting a room shifts the slot of those after
// it. A room drawn as two models stands in two adjacent rows.
const std::vector<RoomSpan> kLists[SS_MAPS] = {
    {},
    {{256, 268, nullptr, 0}, {269, 269, nullptr, -40}, {270, 271, nullptr, 0}, {279, 279, nullptr, -70},
     {284, 287, nullptr, 0}, {512, 512, "r200st1", 0}},
    {{512, 537, nullptr, 0}, {546, 546, nullptr, -90}, {2068, 2068, "r214a", 0}},
    {{541, 541, nullptr, 0}, {544, 545, nullptr, 0}, {547, 549, nullptr, 0}, {550, 552, nullptr, -90},
     {553, 553, nullptr, 0}, {554, 554, nullptr, -90}},
    {{538, 539, nullptr, -90}},
    {{768, 768, nullptr, 0}},
    {{769, 769, nullptr, 0}, {771, 774, nullptr, 0}},
    {{774, 774, "r306a", 0}, {775, 780, nullptr, 0}, {782, 782, nullptr, 0}},
    {{784, 785, nullptr, 0}, {781, 781, nullptr, 0}, {783, 783, nullptr, 0}, {786, 786, nullptr, 0},
     {820, 820, nullptr, 0}},
    {{789, 792, nullptr, 0}, {794, 795, nullptr, 0}, {797, 797, nullptr, 0}, {796, 796, nullptr, 0},
     {800, 801, nullptr, 0}, {805, 807, nullptr, 0}},
    {{809, 809, nullptr, 0}, {816, 819, nullptr, 0}},
    {{1024, 1024, nullptr, 0}},
    {{1026, 1026, nullptr, 0}},
    {{1027, 1027, nullptr, 0}},
    {{1028, 1028, nullptr, 0}},
    {{1029, 1029, nullptr, 0}},
    {{1030, 1030, nullptr, 0}},
    {{1034, 1041, nullptr, 0}},
    {{1280, 1282, nullptr, 0}, {1283, 1283, nullptr, -70}},
    {{1284, 1291, nullptr, 0}, {1312, 1312, "r107", 0}, {1312, 1312, "r104", 0}},
    {{1292, 1296, nullptr, 0}},
    {{1298, 1298, nullptr, 0}, {1300, 1300, nullptr, 0}},
    {{1299, 1299, nullptr, 0}},
    {{1301, 1303, nullptr, 0}},
    {{1304, 1308, nullptr, 0}},
    {{1309, 1310, nullptr, 0}, {1311, 1311, "r330", 0}, {1311, 1311, "r331", 0}},
};

// The known flag of a map's rooms.
uint32_t KnownFlag(int map) {
  // The groups follow the chapters: map 1, maps 2 to 4, maps 5 to 10, then the rest. Flags 29, 40
  // and 47 are also the ones SsMapChapter tests, so reaching such a chapter makes its rooms known
  // unless a row overrides the flag.
  if (map <= 1) return 29;
  if (map <= 4) return 40;
  if (map <= 10) return 47;
  return 89;
}

// Names and flags are parallel per map but not per row: map 19 has ten names and nine flag rows
// because room 1312 is doubled. Match them by room number, not by index.
struct Tables {
  std::vector<SsMapRoomName> names[SS_MAPS];
  std::vector<SsMapRoomFlags> flags[SS_MAPS];
  Tables() {
    for (int map = 1; map < SS_MAPS; ++map) {
      for (const RoomSpan& s : kLists[map])
        for (uint32_t room = s.first; room <= s.last; ++room) {
          SsMapRoomName row{static_cast<uint16_t>(room), {}, s.yaw};
          std::snprintf(row.name, sizeof row.name, "%s", s.name ? s.name : "");
          if (!s.name) std::snprintf(row.name, sizeof row.name, "r%03x", room);
          names[map].push_back(row);
          uint32_t done = 0;
          // Only these map 1 rooms can reach the done state; for the others the flag stays 0.
          if (room == 256 || (room >= 260 && room <= 263)) done = 28;
          if (room >= 265 && room <= 270) done = 11;
          SsMapRoomFlags f{static_cast<int16_t>(room), 0, KnownFlag(map), done};
          // Flag 33 swaps two rooms: once it is set, 532 disappears and 2068 becomes known in its
          // place.
          if (room == 532) f.hide = 33;
          if (room == 2068) f.known = 33;
          // Compares with the last row only, so the two entries of a doubled room must stay
          // adjacent for this to drop the second.
          if (!flags[map].empty() && flags[map].back().room == f.room) continue;  // a room twice: one state
          flags[map].push_back(f);
        }
    }
    // Map 0 borrows map 1's rooms, so a caller without a valid map index still gets a filled list.
    // This has to follow the loop that fills map 1.
    names[0] = names[1];
    flags[0] = flags[1];
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

// ---- Doors ----------------------------------------------------------------------------------------

constexpr int kDoorCounts[SS_MAPS] = {0, 31, 52, 13, 5, 2, 7, 11, 6, 29, 7, 0, 0, 0, 0, 0, 0, 11, 8, 18, 14, 5, 3, 4, 10, 7};
// Map 1's rows as far as they differ from an always-open door on the joint before its row.
struct DoorRow {
  // Index into the map's door rows, which must lie below that map's door count because the
  // override is written unchecked.
  int row;
  SsMapDoor door;
};
constexpr DoorRow kMap1Doors[] = {{1, {0, 0, 2, 24, 255}}, {4, {3, 90, 2, 15, 255}},  {5, {4, 64, 2, 2, 59}},
                                  {8, {7, 110, 2, 3, 60}}, {26, {25, 139, 1, 39, 255}}};

// Row 0 has joint -1, meaning none, and row k uses joint k - 1. Map 1's exceptions overwrite
// finished rows, so they must be applied after the fill.
struct Doors {
  std::vector<SsMapDoor> rows[SS_MAPS];
  Doors() {
    for (int map = 0; map < SS_MAPS; ++map) {
      for (int k = 0; k < kDoorCounts[map]; ++k)
        rows[map].push_back(k == 0 ? SsMapDoor{-1, 0, 0, 0, 255}
                                   : SsMapDoor{static_cast<int8_t>(k - 1), 0, SS_DOOR_OPEN, 0, SS_DOOR_NO_KEY});
    }
    for (const DoorRow& d : kMap1Doors) rows[1][d.row] = d.door;
  }
};

const Doors& D() {
  static const Doors doors;
  return doors;
}

// ---- Layers, views, bounds, objectives, treasures -------------------------------------------------

constexpr uint8_t SsMapLayers[SS_MAPS][SS_MAP_LAYERS] = {
    {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 0}, {1, 0, 0, 0, 0},
    {1, 1, 1, 1, 1}, {1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 0, 0, 1}, {0, 0, 1, 0, 0},
    {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0},
    {1, 1, 1, 0, 1}, {1, 1, 1, 0, 1}, {1, 1, 1, 0, 1}, {1, 1, 1, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 1, 0, 1},
    {1, 1, 1, 0, 1}, {1, 0, 0, 0, 0},
};

constexpr float kOverview[SS_MAPS][3] = {
    {0, 100000, 0},       {27650, 602550, 6990}, {-425, 671040, -6590}, {-425, 226620, -270}, {3725, 468300, -395},
    {-7765, 78390, 600},  {-5040, 98010, -2050}, {-890, 79380, -470},   {-610, 187440, -2680}, {-8030, 308370, 105},
    {565, 93810, -8300},  {-280, 57870, 605},    {0, 53460, -4065},     {5550, 62160, 1180},   {0, 53460, -4065},
    {-7765, 78390, 600},  {-6505, 63780, -3770}, {-55, 80430, -540},    {6500, 180000, 3500},  {2500, 400000, -4500},
    {-2800, 170000, -12500}, {0, 125000, -4300}, {-1000, 82000, -1200}, {-24000, 82000, 12000}, {7500, 160000, -8300},
    {1700, 115000, -8500},
};

// Each view puts x and z in both halves and the height only in the first, which places the eye
// straight above its target: map 1 looks from (27650, 602550, 6990) down to (27650, 0, 6990).
struct Views {
  SsMapView rows[SS_MAPS];
  Views() {
    for (int m = 0; m < SS_MAPS; ++m)
      rows[m] = SsMapView{kOverview[m][0], kOverview[m][1], kOverview[m][2], 0, kOverview[m][0], 0, kOverview[m][2], 0, 0, 10.0f};
  }
};

// Each row holds the lower corner, then the upper one; map 1 runs from -30000 to 72000 on the
// first axis, a width of 102000.
constexpr SsMapBounds kBounds[SS_MAPS] = {
    {0, 0, 0, 0},
    {-30000, -24000, 72000, 36000}, {-12000, -42000, 12000, 28000}, {-22000, -10000, 24000, 10000},
    {-12000, -24000, 12000, 24000}, {-12000, -4000, -2000, 6000},   {-10000, -8000, 0, 4000},
    {-6000, -4000, 6000, 4000},     {-8000, -14000, 12000, 8000},   {-30000, -16000, 16000, 16000},
    {-6000, -14000, 6000, -2000},   {-4000, -4000, 4000, 4000},     {-2000, -8000, 4000, 0},
    {2000, -4000, 10000, 6000},     {-4000, -8000, 4000, 0},        {-12000, -4000, -2000, 6000},
    {-10000, -8000, -4000, 0},      {-6000, -4000, 6000, 4000},     {-6000, -4000, 18000, 12000},
    {-26000, -24000, 34000, 16000}, {-10000, -20000, 6000, -4000},  {-8000, -10000, 8000, 2000},
    {-8000, -4000, 6000, 2000},     {-30000, 8000, -18000, 16000},  {2000, -16000, 14000, 0},
    {-2000, -14000, 6000, -2000},
};

// Rows keep their order when handed out, and it is not numeric (map 1 ends 168, 23, 11, 46), so
// sorting would change what a caller finds at an index.
const std::vector<uint16_t> SsMapObjective[SS_MAPS] = {
    {}, {0, 17, 18, 19, 20, 21, 44, 167, 168, 23, 11, 46}, {40, 15, 45, 68, 35, 69}, {70, 71, 72}, {}, {0, 73},
    {0, 74, 75}, {0, 76, 77, 78}, {}, {0, 184, 79, 80, 81, 82, 83}, {0, 84, 85}, {}, {}, {}, {}, {}, {}, {},
    {0, 187, 188, 189}, {0, 193, 190, 191, 194, 192}, {0, 199, 200, 201}, {}, {0, 195, 196, 197, 198}, {}, {}, {},
};

// Inclusive at both ends: Range(37, 48) yields 12 values. Numbers above 255 would be cut to a
// byte.
std::vector<uint8_t> Range(int first, int last) {
  std::vector<uint8_t> v;
  for (int k = first; k <= last; ++k) v.push_back(static_cast<uint8_t>(k));
  return v;
}

// Maps not assigned here keep an empty row. A number may belong to several maps, as 53 to 55 do in
// maps 3 and 6, so it does not identify a map.
struct SsMapTreasure {
  std::vector<uint8_t> rows[SS_MAPS];
  SsMapTreasure() {
    rows[1] = {14, 6, 7, 5, 1, 13, 16, 4, 8, 15, 21, 22, 23, 24};
    rows[2] = Range(37, 48);
    rows[2].push_back(95);
    rows[3] = {49, 50, 51, 0, 53, 54, 55};
    rows[4] = {52};
    rows[6] = {53, 54, 55};
    rows[9] = {56, 57, 58, 59, 123, 124, 125, 126, 60, 61, 62, 63, 64};
    rows[11] = Range(60, 64);
    rows[12] = Range(65, 70);
    rows[13] = Range(71, 82);
    rows[14] = Range(83, 94);
    rows[17] = {29, 28, 33, 35, 27};
    rows[18] = Range(123, 126);
    rows[19] = {128, 129, 130, 131, 132, 123, 150};
    rows[20] = {133, 135, 134};
    rows[21] = {138, 139};
    rows[23] = {140, 141};
    rows[24] = Range(143, 146);
  }
};

const SsMapTreasure& Tr() {
  static const SsMapTreasure t;
  return t;
}

// Which scenario's part the saved game is in (4 and 5 are map chapters of their own), and its mode
// byte (0 the easy mode's map files).
uint8_t PartByte() { return g_SystemWork->game.scenarioByte; }
uint8_t ModeByte() { return g_SystemWork->game.normalDifficulty; }

bool In(uint16_t room, uint16_t first, uint16_t last) { return room >= first && room <= last; }

// The map of a room by chapter, as far as the tables say it without the context.
int IndexByChapter(int chapter, uint16_t room) {
  // The chapter is decided first because it limits which maps are possible. Chapter 1 accepts any
  // room as map 1, and chapter 4 sends unlisted rooms to map 17; the others return 0 for a room
  // they don't know.
  switch (chapter) {
    case 1: return 1;
    case 2:
      if (In(room, 512, 537) || room == 546 || room == 2068) return 2;
      if (In(room, 538, 539)) return 4;
      if (room == 541 || room == 544 || room == 545 || In(room, 547, 554)) return 3;
      return 0;
    case 3:
      if (room == 768) return 5;
      // Stops at 773 because room 774 spans maps 6 and 7 and is settled by SsMapIndex before this
      // is reached.
      if (room == 769 || In(room, 771, 773)) return 6;
      if (In(room, 775, 780) || room == 782) return 7;
      if (room == 781 || In(room, 783, 786) || room == 820) return 8;
      if (In(room, 789, 792) || In(room, 794, 797) || room == 800 || room == 801 || In(room, 805, 807)) return 9;
      if (room == 809 || In(room, 816, 819)) return 10;
      return 0;
    case 4:
      switch (room) {
        case 1024: return 11;
        case 1026: return 12;
        case 1027: return 13;
        case 1028: return 14;
        case 1029: return 15;
        case 1030: return 16;
        default: return 17;
      }
    case 5:
      if (In(room, 1280, 1283)) return 18;
      if (In(room, 1284, 1291) || room == 1312) return 19;
      if (In(room, 1292, 1296)) return 20;
      if (room == 1298 || room == 1300) return 21;
      if (room == 1299) return 22;
      if (In(room, 1301, 1303)) return 23;
      if (In(room, 1304, 1308)) return 24;
      if (In(room, 1309, 1311)) return 25;
      return 0;
    default: return 0;
  }
}

// Returns the first row for the room, or null when the map does not contain it.
const SsMapRoomFlags* FindFlags(int map, uint16_t room) {
  int count = 0;
  const SsMapRoomFlags* rows = SsMapRoomFlagRows(map, &count);
  for (int k = 0; k < count; ++k)
    if (rows[k].room == static_cast<int16_t>(room)) return &rows[k];
  return nullptr;
}

}  // namespace

// A part byte of 4 or 5 decides alone. Otherwise the latest flag is tested first, since earlier
// ones may still be set: with 29, 40 and 47 all set the answer is 3.
int SsMapChapter() {
  const uint8_t part = PartByte();
  if (part == 4 || part == 5) return part;
  if (GameProgressFlagTest(47)) return 3;
  if (GameProgressFlagTest(40)) return 2;
  if (GameProgressFlagTest(29)) return 1;
  return 0;
}

int SsMapIndex(const SsContext* c, uint16_t room) {
  const int chapter = SsMapChapter();
  // Room 772 normally lies on map 6; a map request with a nonzero mode shows it on map 7 instead.
  if (chapter == 3 && room == 772 && c && c->request == SS_REQUEST_MAP && c->requestMode) return 7;
  // Room 774 is split by the player's height: 2000 and above is map 7, lower is map 6. Without a
  // context there is no height, and map 6 is used.
  if (chapter == 3 && room == 774) return c && c->playerMatrix.at(3, 1) >= 2000.0f ? 7 : 6;
  return IndexByChapter(chapter, room);
}

bool SsMapObjectFileName(int map, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  // An invalid map falls back to 0, which shares map 1's file. Later groups count letters from
  // their first map, so map 7 gives 'a' + 2 and "map_obj3c.dat".
  if (!ValidMap(map)) map = 0;
  int written;
  if (map <= 1)
    written = std::snprintf(buffer, size, "SS/cmn/map_obj1.dat");
  else if (map <= 4)
    written = std::snprintf(buffer, size, "SS/cmn/map_obj2%c.dat", 'a' + map - 2);
  else if (map <= 10)
    written = std::snprintf(buffer, size, "SS/cmn/map_obj3%c.dat", 'a' + map - 5);
  else if (map <= 17)
    written = std::snprintf(buffer, size, "SS/cmn/map_obj4%c.dat", 'a' + map - 11);
  else
    written = std::snprintf(buffer, size, "SS/cmn/map_obj5%c.dat", 'a' + map - 18);
  // A name that does not fit is refused, though the buffer then already holds the cut text.
  if (written < 0 || static_cast<uint32_t>(written) >= size) return false;
  // Offset 3 skips "SS/", so the variant call receives the path from "cmn" on. It applies only in
  // mode 0 with none of the three flags set.
  if (ModeByte() == 0 && !(g_SystemWork->sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_SIDE_STORY)))
    OptionVariantFolder(buffer + 3);
  return true;
}

// The tests run from special to general and the first match wins, so their order is the rule. The
// room pairs come before the flag tests because they depend on where the player stands.
int SsMapRoomState(const SsContext* c, uint16_t room) {
  const int map = SsMapIndex(c, room);
  const SsMapRoomFlags* f = FindFlags(map, room);
  if (!f) return SS_ROOM_HIDDEN;
  const uint16_t here = g_SystemWork->game.currentRoom;
  const auto visited = [](uint16_t r) { return RoomTestBit(r, 0) != 0; };
  // Shown only while the player is inside; a past visit does not keep it on the map.
  if (room == 535) return here == 535 ? SS_ROOM_CURRENT : SS_ROOM_HIDDEN;
  // These two exclude each other: standing in one hides the other.
  if ((room == 551 && here == 552) || (room == 552 && here == 551)) return SS_ROOM_HIDDEN;
  // Both rooms light up as current when the player is in either.
  if ((room == 783 && here == 820) || (room == 820 && here == 783)) return SS_ROOM_CURRENT;
  // Seen from 1287, this room is at least known, whatever its flags say.
  if (room == 1289 && here == 1287) {
    if (c && c->room1289Flag == 1) return SS_ROOM_CURRENT;
    return visited(room) ? SS_ROOM_VISITED : SS_ROOM_KNOWN;
  }
  // Comes before the current-room test, so a hidden room stays hidden even with the player in it.
  // With flag 33 set and the player in 532, room 532 ends here and the test below marks 2068 as
  // current.
  if (Flag(f->hide)) return SS_ROOM_HIDDEN;
  if (room == here) return SS_ROOM_CURRENT;
  if (here == 532 && ((room == 532 && !Flag(33)) || (room == 2068 && Flag(33)))) return SS_ROOM_CURRENT;
  // After the swap 2068 takes over 532's visited bit, so a visit made before it still counts.
  const uint16_t looked = room == 2068 && Flag(33) ? 532 : room;
  const bool been = visited(looked);
  // Done outranks visited, but counts only for a room that is known or visited.
  if (Flag(f->known) || been) return Flag(f->done) ? SS_ROOM_DONE : been ? SS_ROOM_VISITED : SS_ROOM_KNOWN;
  return SS_ROOM_HIDDEN;
}

const SsMapRoomName* SsMapRoomNames(int map, int* count) {
  if (!ValidMap(map)) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<int>(T().names[map].size());
  return T().names[map].data();
}

const SsMapRoomFlags* SsMapRoomFlagRows(int map, int* count) {
  if (!ValidMap(map)) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<int>(T().flags[map].size());
  return T().flags[map].data();
}

// Go by the count, not the pointer: a valid map such as 11 has no doors, and its empty row may
// give a null pointer.
const SsMapDoor* SsMapDoors(int map, int* count) {
  if (!ValidMap(map)) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<int>(D().rows[map].size());
  return D().rows[map].data();
}

const uint8_t* SsMapLayerFlags(int map) { return SsMapLayers[ValidMap(map) ? map : 0]; }

// An invalid map gets map 0's view, so the result can be used without a null test.
const SsMapView* SsMapViewOf(int map) {
  static const Views views;
  return &views.rows[ValidMap(map) ? map : 0];
}

// Unlike the view, map 0 gives null here, so callers must test the result.
const SsMapBounds* SsMapBoundsOf(int map) { return ValidMap(map) && map > 0 ? &kBounds[map] : nullptr; }

const uint16_t* SsMapObjectiveFlags(int map, int* count) {
  if (!ValidMap(map)) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<int>(SsMapObjective[map].size());
  return SsMapObjective[map].data();
}

const uint8_t* SsMapTreasureFlags(int map, int* count) {
  if (!ValidMap(map)) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<int>(Tr().rows[map].size());
  return Tr().rows[map].data();
}

// Several maps share one item, for example 84 for maps 2 to 4. Zero means no item exists, as for
// maps 11 to 17.
uint16_t SsMapItem(int map) {
  if (map == 1) return 169;
  if (map >= 2 && map <= 4) return 84;
  if (map >= 5 && map <= 10) return 85;
  if (map == 18) return 267;
  if (map == 19) return 268;
  if (map == 20) return 269;
  if (map >= 21 && map <= 23) return 270;
  if (map == 24 || map == 25) return 271;
  return 0;
}

bool SsMapHasMapItem(int map) {
  const uint16_t item = SsMapItem(map);
  if (!item) return false;
  // Up to map 10 the item must belong to the main owner; later maps search without naming an
  // owner.
  if (map <= 10) return ItemFindOwned(item, ITEM_OWNER_MAIN) != nullptr;
  return ItemFind(item) != nullptr;
}

// An invalid map reads row 0, whose flags are all zero, so it has no layers.
bool SsMapLayerAvailable(int map, int layer) {
  if (layer < 0 || layer >= SS_MAP_LAYERS) return false;
  return SsMapLayerFlags(map)[layer] != 0;
}

// Fills rooms with those whose block is in the pack and returns their number. The entries keep
// pointers into the pack, which must outlive them.
int SsMapBuildRoomList(int map, const uint8_t* pack, uint32_t packSize, uint16_t playerRoom, SsMapRoom* rooms,
                       int* pieces, uint8_t* playerIndex) {
  enum : uint32_t { FIRST_ROOM_SLOT = 10 };
  int names = 0;
  const SsMapRoomName* list = SsMapRoomNames(map, &names);
  int count = 0, total = 0;
  if (playerIndex) *playerIndex = 255;
  // Room 1312 of map 19 and 1311 of map 25 stand twice and share their block.
  uint32_t slot = FIRST_ROOM_SLOT;
  for (int k = 0; k < names && count < SS_MAP_ROOMS_MAX; ++k) {
    const bool again = k > 0 && list[k].room == list[k - 1].room;
    // Steps back to the slot just used. On map 19 rooms 1284 to 1291 take slots 10 to 17, the
    // first 1312 takes 18, and the second reads 18 again.
    if (again) --slot;
    uint32_t size = 0;
    // The slot advances even when no block is found, so a missing room does not shift the later
    // ones.
    const uint8_t* block = DataPackSlotSized(pack, packSize, slot++, &size);
    if (!block) continue;
    const uint32_t blockCount = size >= 4 ? KbnLoadU32(block) : 0;
    rooms[count] = SsMapRoom{list[k].room, block, size, list[k].yaw, list[k].name};
    // The count exceeds the pieces by two. Testing for at least 2 keeps the unsigned subtraction
    // from wrapping, and the size test requires four bytes per piece after the count: 24 bytes
    // allow up to 5 pieces. A room failing this stays listed but adds none.
    if (blockCount >= 2 && blockCount - 2 <= (size - 4) / 4) total += static_cast<int>(blockCount - 2);
    // Stores the index in the output list, which differs from the table row once a room was
    // skipped. The first match is kept for a doubled room, and 255 means the player's room was not
    // found.
    if (playerIndex && *playerIndex == 255 && list[k].room == playerRoom) *playerIndex = static_cast<uint8_t>(count);
    ++count;
  }
  if (pieces) *pieces = total;
  return count;
}
