// Area effects: the room's "EAR" list divides the room into areas with area group ids 0 to 31; while
// the reference point (the player lifted by 100, or the camera's eye under status flag 79) stands in
// an area, the effects of its id's rows in the area lists of bank 1 run in effect group id + 12, and
// they are killed when it leaves. Rooms switch whole effect-area groups (the rows' keys) on and off
// and force area groups on; sheltered areas keep the weather out. The room-wide rows (area group
// 0xFFFF) are started at the room load with a pre-run.
#pragma once

#include <cstdint>

struct Vec4;

enum : uint32_t {
  EFF_AREA_SIZE = 152,
  EFF_AREA_HEADER = 4,
  EFF_AREA_GROUP = 14,   // byte: the area group id
  EFF_AREA_SHAPE = 16,   // the 48-byte area shape
  EFF_AREA_FLAGS = 64,   // byte
  EFF_AREA_GROUP_BASE = 12,  // an area group's effects run in effect group id + 12
  EFF_AREA_EFFECT_ID = 0x4001,
  EFF_AREA_ROOM_WIDE = 0xFFFF,
  EFF_AREA_PRERUN = 200,
};
enum : uint8_t { EFF_AREA_SHELTERED = 0x1 };

// The room's list of `length` bytes: at most the areas that the length holds (a short block keeps what
// fits, with one line naming "EAR" and the fault); 0 without storing when a list is already set or
// there is no effect work.
int EffAreaListSet(const uint8_t* list, uint32_t length);
uint32_t EffAreaCount();

// Every row of area-list bank `bank` whose effect-area group lies in low..high (below 32, enabled) and
// whose area group id equals areaGroup's low 16 bits spawns its definition (no owner, effect id
// 0x4001, the group, bank 212); with prerun the effects are pre-run 200 frames. The number spawned.
int EffAreaSpawnGroup(int bank, uint32_t areaGroup, uint32_t group, int low, int high, int prerun);
// Once a room frame: status flag 38 from 52 (and set in a sheltered area), then every area group
// switched by whether an area of it holds the reference point or it is forced.
void EffAreaUpdate();
void EffAreaGroupSwitch(uint32_t areaGroup, int on);
int EffAreaGroupIsOn(uint32_t areaGroup);
// Enables (on 1) or disables effect-area group g (below 32); enabling a disabled group spawns its rows
// for the areas that hold the player. Disabling kills nothing.
void EffAreaGroupSet(uint32_t g, int on);
void EffAreaForceGroups(uint32_t mask);
// Whether the weather effect follows the camera (a switch of the effects' work, set by rooms).
void EffWeatherFollowSet(int on);
// 1 when the room has weather (status flag 53) and the position lies in no sheltered area.
int EffWeatherExposed(const Vec4* position);
// Whether the position lies in a sheltered area, and in an area of the area group.
int EffAreaSheltered(const Vec4* position);
int EffAreaGroupContains(const Vec4* position, uint32_t areaGroup);
// 1 for a floor (normal y above 0.9) whose floor-sound area of kind 0 is water.
int EffFloorIsWater(const Vec4* position, const Vec4* normal);
