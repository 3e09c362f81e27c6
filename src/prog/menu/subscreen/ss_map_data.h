// The data side of the map screen: which of the 25 area maps belongs to the current room and chapter,
// the map-object file of a map, the tables compiled into the program (room lists, room state records,
// door records, layers, cameras, bounds, objective and treasure flags, map items), and the display
// state of every room from the game's flags. A map index outside 0 to 25 reads as map 0 (no map).
#pragma once

#include <cstdint>

struct SsContext;

enum : int { SS_MAPS = 26, SS_MAP_ROOMS_MAX = 48, SS_MAP_LAYERS = 5, SS_MAP_NAME = 16 };
enum : int { SS_ROOM_CURRENT = 0, SS_ROOM_VISITED = 1, SS_ROOM_KNOWN = 2, SS_ROOM_DONE = 3, SS_ROOM_HIDDEN = 4 };
enum : uint8_t { SS_DOOR_OPEN = 0, SS_DOOR_PROGRESS = 1, SS_DOOR_FLAG_WORD = 2 };
enum : uint8_t { SS_DOOR_NO_KEY = 255 };

struct SsMapRoomName {
  uint16_t room;
  char name[SS_MAP_NAME];
  float yaw;  // degrees
};
struct SsMapRoomFlags {
  int16_t room;
  uint32_t hide, known, done;  // progress flags; 0 none (hide and done)
};
struct SsMapDoor {
  int8_t joint;  // -1: the door-locator model itself
  uint8_t yaw;   // degrees
  uint8_t lock;  // SS_DOOR_*
  uint8_t flag;
  uint8_t key;   // item id, 255 none
};
static_assert(sizeof(SsMapDoor) == 5);
struct SsMapView {
  float eyeX, eyeHeight, eyeZ, zero0, targetX, zero1, targetZ, zero2, zero3, fov;
};
struct SsMapBounds {
  float minX, minZ, maxX, maxZ;
};

// The room list of a map made when the map opens.
struct SsMapRoom {
  uint16_t room;
  const uint8_t* block;  // the room's block in the map-object file
  uint32_t blockSize;
  float yaw;
  const char* name;
};

int SsMapChapter();
// The map of a room in the current chapter (0 none); the context's request, mode and player height
// decide rooms 772 and 774.
int SsMapIndex(const SsContext* context, uint16_t room);
// "SS/cmn/map_obj..." (with "esy" for the easy mode's files); false when the buffer is too small.
bool SsMapObjectFileName(int map, char* buffer, uint32_t size);
int SsMapRoomState(const SsContext* context, uint16_t room);
// The rows of a map's tables (null and 0 outside 0 to 25).
const SsMapRoomName* SsMapRoomNames(int map, int* count);
const SsMapRoomFlags* SsMapRoomFlagRows(int map, int* count);
const SsMapDoor* SsMapDoors(int map, int* count);
const uint8_t* SsMapLayerFlags(int map);
const SsMapView* SsMapViewOf(int map);
const SsMapBounds* SsMapBoundsOf(int map);  // null for map 0
const uint16_t* SsMapObjectiveFlags(int map, int* count);
const uint8_t* SsMapTreasureFlags(int map, int* count);
// The map item of the area (0 none) and whether the character carries it.
uint16_t SsMapItem(int map);
bool SsMapHasMapItem(int map);
bool SsMapLayerAvailable(int map, int layer);

// Fills the room list of the map from the map-object pack (a DataPack: slot 10 on, one block per room
// of the list, each a DataPack itself). Blocks outside the pack, rooms past 48 records and a pack
// holding fewer room slots are left out. Returns the count; the pieces (count - 2 of each block) and
// the list index of the player's room (255 when absent) through the outputs.
int SsMapBuildRoomList(int map, const uint8_t* pack, uint32_t packSize, uint16_t playerRoom, SsMapRoom* rooms,
                       int* pieces, uint8_t* playerIndex);
