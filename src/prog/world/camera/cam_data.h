// The room camera data (CameraData): camera areas laid over the floor, the camera setting each area
// selects and the links that blend one area's camera into another's. It arrives as the "CAM" block of
// the room data file and as slot 11 of the core data package.
//
// Layout (little-endian, offsets from the block start): a 16-byte header (magic "B400" to "B404" or
// "EMPT", setting count, entry count, link count), then without gaps the entries (16 bytes: area
// offset at +8, setting offset at +12, 0 none), the areas (48 bytes each, one per entry), the settings
// (52 bytes each) and the links (16 bytes each); the points and keys they name lie anywhere behind.
//
// CamDataCheck takes the block with its length and checks every count and offset it will ever read
// against it; a bad block is refused with a message naming it ("CAM block: ..."). Offsets stay
// offsets and are resolved at every access. Only the area state and flags bytes are written: once at
// install for the older versions (marked in the header's reserved bytes, so a block installed twice is
// converted once) and at run time by the area operations.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint32_t { CAM_HEADER_SIZE = 16, CAM_ENTRY_SIZE = 16, CAM_AREA_SIZE = 48, CAM_SETTING_SIZE = 52,
                  CAM_LINK_SIZE = 16, CAM_POINT_SIZE = 12 };

// Area state byte.
enum : uint8_t { CAM_AREA_ENABLED = 0x01 };
// Area flags byte.
enum : uint8_t {
  CAM_AREA_CALM = 0x01,      // member of the calm set
  CAM_AREA_ALERT = 0x02,     // member of the alert set
  CAM_AREA_NEVER = 0x04,
  CAM_AREA_ONE_SHOT = 0x08,  // all one-shot areas are disabled once one of them has been left
  CAM_AREA_ONE_TIME = 0x10,  // disabled when left
  CAM_AREA_PRIORITY = 0x20,  // tested before the current area every frame
  CAM_AREA_FACING = 0x40,    // the player's yaw must lie within 3 pi / 4 of the area's yaw
  CAM_AREA_KEEP_LIGHT = 0x80,
};
// Setting flags byte.
enum : uint8_t {
  CAM_SET_LOOK_GIVEN = 0x01,      // the look offset is given (else (0, 1000, 0))
  CAM_SET_RAIL_HOLD_ENDS = 0x04,  // rail-free: hold the camera at the rail ends
  CAM_SET_RAIL_KEEP_SIDE = 0x08,  // rail-free: keep the side chosen at the first frame
  CAM_SET_FOLLOW_AIM = 0x10,      // follow: the keys fill the custom aim preset
  CAM_SET_FOLLOW_AIM_ONLY = 0x20, // follow: the aim preset only (not the walk preset)
};
// Setting types.
enum : uint8_t {
  CAM_TYPE_FIXED = 0,
  CAM_TYPE_TRACK = 1,
  CAM_TYPE_RAIL = 2,
  CAM_TYPE_RAIL_LOOK = 3,
  CAM_TYPE_RAIL_FREE = 4,
  CAM_TYPE_ORBIT = 5,
  CAM_TYPE_MOTION = 6,
  CAM_TYPE_MOTION_HELD = 7,
  CAM_TYPE_FOLLOW = 8,
};
enum : uint8_t { CAM_LINK_BLEND = 1 };

// Keys a rail setting may carry (the spline's capacity), a motion setting (the build buffer's), and
// what a follow setting with keys must carry: 12 rows, their pivots as eye keys 12 to 23.
enum : int32_t { CAM_SPLINE_MAX_KEYS = 26, CAM_MOTION_MAX_KEYS = 64, CAM_FOLLOW_ROWS = 12 };

// A checked camera block.
struct CamData {
  uint8_t* base = nullptr;
  uint32_t length = 0;
  int version = -1;
  uint8_t settingCount = 0;
  uint8_t entryCount = 0;
  uint8_t linkCount = 0;
};

struct CamArea {
  uint32_t at = 0;  // offset of the record
  uint8_t state = 0, group = 0, id = 0, flags = 0;
  float yaw = 0.0f;
  uint8_t modeMask = 0;
  float height = 0.0f, bottom = 0.0f;
  int32_t pointCount = 0;
  uint32_t points = 0;
};

struct CamSetting {
  uint32_t at = 0;
  uint8_t id = 0, type = 0, flags = 0;
  Vec4 look{};  // w 0
  uint32_t keyTimes = 0;  // 0: keys 30 frames apart
  float value = 0.0f;
  float targetOffset[2] = {};  // y, z
  int32_t keyCount = 0;
  uint32_t eyeKeys = 0, targetKeys = 0, rollKeys = 0, fovKeys = 0;
};

struct CamLink {
  uint8_t kind = 0, fromGroup = 0, fromId = 0, toGroup = 0, toId = 0;
  int32_t frames = 0;
};

// 4 to 0 for "B404" to "B400" by the first four bytes; -1 for anything else ("EMPT" included).
int CamDataVersion(const uint8_t* block, uint32_t length);
// ROOM_BLOCK_TAKEN with out filled, or ROOM_BLOCK_REFUSED (named in RoomBlockLastError) with out
// cleared. "EMPT", "B400" and "B401" are taken and never read further; another magic is refused.
int CamDataCheck(CamData* out, uint8_t* block, uint32_t length);
// The one-time conversion of the older versions' area bytes (mode mask 1 below version 4, flags 0x03
// in version 2, one-shot areas also priority areas); a converted block is marked and left alone.
void CamDataRelocate(CamData* data);

// The room's block: checked, converted, stored in SystemWork and as the controller's data. A refused
// block puts the room on the follow camera, as an "EMPT" block does; null means no camera data.
void CamDataInstall(uint8_t* block, uint32_t length);
// The second block (core data slot 11): stored in SystemWork only; nothing reads it.
void CamDataInstall2(uint8_t* block);
// The room's checked data, or null when the room has none.
CamData* CamRoomData();

// Records by offset; reads past the block answer zeros (the check keeps them inside).
uint32_t CamEntryAt(const CamData* d, uint32_t i);        // offset of entry i
uint32_t CamEntryArea(const CamData* d, uint32_t entry);
uint32_t CamEntrySetting(const CamData* d, uint32_t entry);  // 0: none
CamArea CamAreaRead(const CamData* d, uint32_t at);
Vec4 CamAreaPoint(const CamData* d, const CamArea& area, int32_t i);  // w 1
// The state, flags and mode-mask bytes alone: the quick part of the area decision.
struct CamAreaBits {
  uint8_t state, flags, modeMask;
};
CamAreaBits CamAreaBitsRead(const CamData* d, uint32_t at);
void CamAreaWriteState(CamData* d, uint32_t at, uint8_t state);
void CamAreaWriteFlags(CamData* d, uint32_t at, uint8_t flags);
CamSetting CamSettingRead(const CamData* d, uint32_t at);
Vec4 CamKeyEye(const CamData* d, const CamSetting& s, int32_t k);
Vec4 CamKeyTarget(const CamData* d, const CamSetting& s, int32_t k);
float CamKeyRoll(const CamData* d, const CamSetting& s, int32_t k);
float CamKeyFov(const CamData* d, const CamSetting& s, int32_t k);
uint16_t CamKeyTime(const CamData* d, const CamSetting& s, int32_t k);
CamLink CamLinkRead(const CamData* d, uint32_t i);
// The first link whose four key bytes match; false when none.
bool CamFindLink(const CamData* d, uint8_t fromGroup, uint8_t fromId, uint8_t toGroup, uint8_t toId, CamLink* out);

// The room camera from the room's "CAM" block and the core data's camera block (null: none).
void CamRoomDataSet(const uint8_t* block, uint32_t length);
void CamCoreDataSet(const uint8_t* block);
