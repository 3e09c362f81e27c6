// What each kind of trigger area does when it fires (the rows of AreaDispatch), the layout of the kind
// data, and the per-kind routines outside the check pass: the locked-door and fixed-message tasks, the
// partner-point sequence, the switchable walls, the jump-point queries, the traversal sequence and the
// camera's look target. Item areas (kind 3) are in area_items.h.
#pragma once

#include <cstdint>

#include "prog/runtime/states/ps2scheduler.h"

struct Vec4;
struct AreaRecord;
class ModelObject;
struct MotionData;

// Kind data (entry offsets).
enum : uint32_t {
  AREA_DOOR_POSITION = 0x60,
  AREA_DOOR_YAW = 0x6C,
  AREA_DOOR_STAGE = 0x70,
  AREA_DOOR_ROOM = 0x71,
  AREA_DOOR_LOCK_KIND = 0x72,
  AREA_DOOR_LOCK_FLAG = 0x73,
  AREA_DOOR_OPTION = 0x78,
  AREA_DOOR_LOCK_SOUND = 0x79,
  AREA_DOOR_MUSIC = 0x7A,
  AREA_DOOR_FADE = 0x7B,
  AREA_DOOR_HOOK_ARG = 0x7C,
  AREA_FLAG_TARGET = 0x60,
  AREA_FLAG_OPERATION = 0x61,
  AREA_FLAG_NUMBER = 0x62,
  AREA_MESSAGE_QUESTION = 0x60,
  AREA_MESSAGE_NUMBER = 0x62,
  AREA_MESSAGE_CAMERA = 0x64,
  AREA_MESSAGE_BANK = 0x65,
  AREA_MESSAGE_SOUND = 0x66,
  AREA_MESSAGE_OPTIONS = 0x68,
  AREA_SAVE_OPTIONS = 0x60,
  AREA_DAMAGE_LIFETIME = 0x60,
  AREA_DAMAGE_KIND = 0x64,
  AREA_DAMAGE_OPTIONS = 0x65,
  AREA_DAMAGE_VALUE = 0x68,
  AREA_DAMAGE_DIRECTION = 0x6C,
  AREA_WALL_MAIN_FLAGS = 0x6C,
  AREA_WALL_ENEMY_FLAGS = 0x70,
  AREA_WALL_OPTIONS = 0x74,
  AREA_WALL_MESH = 0x78,
  AREA_LOOK_POINT = 0x60,
  AREA_LOOK_YAW = 0x70,
  AREA_LOOK_MODE = 0x75,
  AREA_LOOK_RADIUS = 0x78,
  AREA_LOOK_EXTRA = 0x7C,
  AREA_STATUS_WORD = 0x60,
  AREA_ITEM_USE_BIT = 0x60,
  AREA_JUMP_POINT = 0x60,
  AREA_JUMP_YAW = 0x70,
  AREA_JUMP_KIND = 0x74,
  AREA_JUMP_CAMERAS = 0x77,  // three bytes
  AREA_PARTNER_PLACE = 0x60,
  AREA_PARTNER_MODE = 0x70,
  AREA_PARTNER_STEP = 0x73,
  AREA_PARTNER_CAMERA = 0x98,
  AREA_WARP_POINT = 0x60,
  AREA_WARP_YAW = 0x70,
  AREA_TRAVERSAL_START = 0x60,
  AREA_TRAVERSAL_END = 0x70,
  AREA_TRAVERSAL_YAW = 0x90,
  AREA_TRAVERSAL_ROW = 0x94,
  AREA_ZONE_DATA = 0x60,
};
// Message options (AREA_MESSAGE_OPTIONS).
enum : uint8_t { AREA_MESSAGE_KEEP_CAMERA = 0x4 };  // the camera stays after the message
// The partner's hiding states: going to hide, hidden, coming out.
enum : uint32_t { AREA_PARTNER_HIDING = 0x4000000u | 0x8000000u | 0x10000000u };

// Door lock kinds, flag targets and wall options.
enum : uint8_t { AREA_DOOR_OPEN = 0, AREA_DOOR_LOCKED = 1, AREA_DOOR_LOCKED_MESSAGE = 2 };
enum : uint8_t { AREA_FLAG_GLOBAL = 0, AREA_FLAG_ROOM = 1, AREA_FLAG_PROGRESS = 2 };
enum : uint32_t { AREA_WALL_NO_ENEMY = 0x1, AREA_WALL_NO_MAIN = 0x2, AREA_WALL_NO_FLAG40 = 0x4 };
enum : uint32_t { AREA_TRAVERSE_ROWS = 12, AREA_TRAVERSE_MOTIONS = 8 };

// The message steps of a message area (and of SceMessageEx): question, message number (negative:
// none), camera setting + 1, bank selector, sound + 1, options (bit 2 keeps the camera).
struct AreaMessageRecord {
  uint16_t question = 0;
  int16_t message = -1;
  uint8_t camera = 0;
  uint8_t bankSelector = 0;
  uint16_t sound = 0;
  uint8_t options = 0;
};
void AreaMessageRun(const AreaMessageRecord& record);

// Checks the numbers of an entry's kind data against the arrays they index; false with the fault.
bool AreaKindDataCheck(const AreaRecord* area, char* fault, uint32_t size);
// Forgets what the handlers keep for a room (the jump camera task, the traversal task's area).
void AreaHandlersRoomReset();
// A room-start default of an entry (the prompts by kind, walls of enabled wall areas).
void AreaPromptDefaults(AreaRecord* area);

// Doors.
int AreaDoorUse(AreaRecord* area, ModelObject* unit);
void AreaSetDoorHook(int id, TaskEntry function, uint32_t argument);
int AreaCanLeaveRoom();
int AreaPartnerNear();
int AreaPartnerBusy();
void AreaSetPartnerHook(int id, TaskEntry function);
// The partner-point sequence, stepped by the area pass.
void AreaPartnerStep();

// Walls.
void AreaWallsAdd(AreaRecord* area);
void AreaWallsRemove(AreaRecord* area);
void AreaWallsFollow(AreaRecord* area);

// Jump points, zones and status areas.
int AreaFindJump(const ModelObject* unit, Vec4* point, float* yaw, int* kind);
int AreaFindNearestJump(const ModelObject* unit, Vec4* point, float* yaw, int* kind);
int AreaGetZoneData(uint32_t out[3], const Vec4* point);
uint8_t* AreaGetStatusData(const Vec4* point);
// The jump camera task of the latest jump (the event lock stops it); null when none.
void AreaJumpCameraStop();

// The traversal table.
void AreaSetTraverseSet(int row, const MotionData* const motions[AREA_TRAVERSE_MOTIONS]);
void AreaResetTraverseSets();
void AreaSetTraverseModel(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength);

// The look target, chosen each frame after the item step.
void AreaLookTargetStep();
const uint8_t* AreaLookTarget();
