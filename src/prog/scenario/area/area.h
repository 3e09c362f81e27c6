// Trigger areas: the regions of a room that react to the player, the partner and the other characters
// (doors, item pickups, script triggers, messages, save points, flag switches, damage zones, switchable
// walls, jump and traversal points). A room's "AEV" and "ITA" blocks hold their entries; AreaBuild
// checks both against their lengths and links every accepted entry, in place, into one list of sixteen
// priority buckets. Room scripts add areas at run time, switch them by id, attach callbacks and attach
// areas to moving units. Once a frame AreaUpdate tests the player, the partner and every eligible
// character against every enabled area and dispatches each hit by its kind (area_handlers.h; item
// areas area_items.h).
//
// The entries keep their file layout; what the system writes into them is plain data (state bits,
// trigger bits, shapes, counters). The run-time words of an entry (its list link, its callback, the
// door's exit hook, the partner point's hook, the attached unit, the wall objects, the pickup unit) are
// never read from or written into the bytes: each entry has a side record that holds them, and the id
// bias of "ITA" entries (128) lives there too.
#pragma once

#include <cstdint>

#include "prog/runtime/states/ps2scheduler.h"

struct Vec4;
class ModelObject;
struct AreaRecord;

// Entry layout (offsets into an entry; kind data from AREA_DATA).
enum : uint32_t {
  AREA_ENTRY_SIZE = 160,       // "AEV" entries and run-time areas
  AREA_ITEM_ENTRY_SIZE = 176,  // "ITA" entries and run-time item areas
  AREA_BLOCK_HEADER = 16,
  AREA_SHAPE = 0x04,
  AREA_STATE = 0x34,
  AREA_KIND = 0x35,
  AREA_ID = 0x36,
  AREA_OPTIONS = 0x37,
  AREA_TRIGGER = 0x38,
  AREA_CHECKER = 0x39,
  AREA_TASK_LEVEL = 0x3A,
  AREA_SAVED_TRIGGER = 0x3B,
  AREA_CALLBACK_ARG = 0x3C,
  AREA_PRIORITY = 0x44,
  AREA_TASK_ATTR = 0x45,
  AREA_WAIT_KIND = 0x46,
  AREA_WAIT_NUMBER = 0x47,
  AREA_FACING = 0x48,
  AREA_FACING_HALF = 0x49,
  AREA_LABEL = 0x4A,
  AREA_PART = 0x50,
  AREA_PLACEMENT = 0x52,
  AREA_PROMPT_STYLE = 0x53,
  AREA_DATA = 0x60,
};

// State bits (AREA_STATE).
enum : uint8_t {
  AREA_ENABLED = 0x01,
  AREA_MADE_AT_RUN_TIME = 0x02,
  AREA_FREED_ON_REMOVE = 0x04,
  AREA_TRANSLATION_ONLY = 0x08,  // an attached area follows only its unit's translation
};
// Options (AREA_OPTIONS).
enum : uint8_t { AREA_OPTION_LOOK_AHEAD = 0x01, AREA_OPTION_FACING = 0x02 };
// Trigger bits (AREA_TRIGGER).
enum : uint8_t {
  AREA_TRIGGER_TOUCH = 0x01,
  AREA_TRIGGER_ACTION = 0x02,
  AREA_TRIGGER_ACTION2 = 0x04,
  AREA_TRIGGER_PROMPT = 0x08,
  AREA_TRIGGER_ONCE = 0x80,
};
// Checker mask (AREA_CHECKER).
enum : uint8_t { AREA_CHECK_PLAYER = 0x01, AREA_CHECK_OTHERS = 0x02, AREA_CHECK_PARTNER = 0x08 };
// Wait kinds (AREA_WAIT_KIND).
enum : uint8_t { AREA_WAIT_NONE = 0, AREA_WAIT_ENEMY = 1, AREA_WAIT_OBJECT = 2 };

// Kinds (the AreaDispatch rows).
enum : uint8_t {
  AREA_KIND_PRESENCE = 0,
  AREA_KIND_DOOR = 1,
  AREA_KIND_SCRIPT = 2,
  AREA_KIND_ITEM = 3,
  AREA_KIND_FLAG = 4,
  AREA_KIND_MESSAGE = 5,
  AREA_KIND_PRESENCE_6 = 6,
  AREA_KIND_ZONE = 7,
  AREA_KIND_SAVE = 8,
  AREA_KIND_NOTHING = 9,
  AREA_KIND_DAMAGE = 10,
  AREA_KIND_WALL = 11,
  AREA_KIND_LOOK = 12,
  AREA_KIND_STATUS = 13,
  AREA_KIND_PLAYER_ACTION = 14,
  AREA_KIND_FIXED_MESSAGE = 15,
  AREA_KIND_JUMP = 16,
  AREA_KIND_ITEM_USE = 17,
  AREA_KIND_PARTNER = 18,
  AREA_KIND_WARP = 19,
  AREA_KIND_CARRIER = 20,
  AREA_KIND_TRAVERSAL = 21,
};
enum : uint32_t { AREA_KINDS = 22, AREA_PRIORITIES = 16, AREA_ITEM_ID_BIAS = 128, AREA_IDS = 256 };

// The system flag numbers (global flag array, words 2 and 3) cleared every frame.
enum : uint32_t { AREA_FRAME_FLAG_FIRST = 64, AREA_FRAME_FLAG_WORDS = 2 };

// ---- Room load and frame ----------------------------------------------------------------------------

// Resets the system and links both blocks' accepted entries (either may be null). A block whose magic
// or version differs is skipped silently; one whose entries do not fit its length is refused, and an
// entry with a priority above 15 or a kind above 21 is left out, each with a line naming the block.
void AreaBuild(uint8_t* aev, uint32_t aevLength, uint8_t* ita, uint32_t itaLength);
// Room-entry defaults (prompts by kind, walls, item settling, placement masks).
void AreaRoomStart();
// The per-frame pass of the room state.
void AreaUpdate();
// The walls of enabled wall areas with an attached unit follow their unit (each frame the room's
// scripts run).
void AreaUnitPass();

// ---- Queries and control by id -------------------------------------------------------------------
AreaRecord* AreaFind(int id);
AreaRecord* AreaFirst();
AreaRecord* AreaNext(const AreaRecord* area);
// The entry's bytes (160 or 176) and the area's id.
uint8_t* AreaBytes(const AreaRecord* area);
int AreaId(const AreaRecord* area);
void AreaEnable(int id, int on);
int AreaIsEnabled(int id);
int AreaIsTouched(int id);
int AreaIsTriggered(int id);
void AreaMarkTriggered(int id);
int AreaTrigger(int id);
void AreaSetCallback(int id, int level, uint8_t triggerBits, TaskEntry function, uint32_t argument,
                     uint8_t attributes);
void AreaClearCallback(int id);
void AreaSetPromptStyle(int id, uint8_t style);
void AreaSetPromptLabel(int id, uint8_t label);
// Area id made a script area (its callback runs when it triggers); and the flag number of a flag area
// (an area of another kind is left alone: its kind data is not a flag number).
void AreaSetScriptKind(int id);
void AreaSetFlagNumber(int id, uint16_t flag);
int AreaHasObject(int id, const ModelObject* unit);
int AreaGetCentre(Vec4* out, int id);
int AreaContainsPoint(const Vec4* point, int id);
int AreaAttach(int id, ModelObject* unit, uint8_t stateBits);
int AreaRemove(int id);
void AreaWaitEnemy(int id, int setNumber, int mode);
void AreaWaitObject(int id, int objectNumber, int mode);
void AreaLatchSet();
int AreaFindNearestDoor(Vec4* out, const Vec4* point);
// Bit 0 of a character's area-contact word (set by unit-status areas, cleared by its check pass).
uint32_t AreaUnitContact(const ModelObject* unit);

// ---- Areas made at run time (the new id, or -1) ----------------------------------------------------
int AreaAddOnUnit(ModelObject* unit, const Vec4 corners[4], float height, uint8_t options, uint8_t triggerBits,
                  uint8_t checker, uint8_t priority, float facing, float facingHalf, uint8_t label, int level,
                  TaskEntry function, uint32_t argument, uint8_t attributes);
int AreaAddStatusOnUnit(ModelObject* unit, const Vec4 corners[4], float height, uint8_t options, uint8_t triggerBits,
                        uint8_t checker, uint8_t priority, float facing, float facingHalf, uint8_t label,
                        uint32_t statusWord, uint8_t** kindData);

// ---- Units as 32-bit handles (task user words and prompt values) ---------------------------------
// A live unit's slot serial, 0 for none; a handle answers its unit only while the unit is live and
// still carries that serial.
uint32_t AreaUnitHandle(const ModelObject* unit);
ModelObject* AreaUnitFromHandle(uint32_t handle);

// The per-frame check pass of one unit; 1 when a handler took over the frame.
int AreaCheckAll(ModelObject* unit, uint8_t mask);

// The ladder a trigger area marks at a point, as the partner's action check reads it: its height
// change (positive up) and its rung count.
struct Vec4;
bool AreaLadderAt(const Vec4* point, float* heightChange, int* rungs);
