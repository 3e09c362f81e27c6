// The light manager: the default (core), room and second room light tables, the applied environment
// (a copy of its 100-byte header whose fog fades toward the last applied environment's), the node
// pool, the 256 light groups, the light curve pack of the curve-fade routine and the three colour
// sets. Rooms select environments when they load and when the camera area or an event asks; every
// room frame LightUpdate fades the fog and runs the nodes.
#pragma once

#include <cstdint>

#include "prog/effect/light/light_node.h"
#include "prog/effect/light/light_pool.h"
#include "prog/effect/light/light_table.h"

// Status flags (StatFlagTest's numbering) the lights read and set.
enum : uint32_t {
  LIGHT_STAT_WORLD_PAUSE = 35,
  LIGHT_STAT_SPECIAL = 37,    // no fog, no environment change, every enable-mask bit
  LIGHT_STAT_ALL_NODES = 39,  // every enable-mask bit
  LIGHT_STAT_UPDATED = 54,    // set by every light frame
  LIGHT_STAT_ENV_LOCK = 73,   // LightSetEnv applies the remembered environment
  LIGHT_STAT_EVENT = 76,      // an event plays: LightSetEnv runs no light frame
};

enum : uint32_t {
  LIGHT_GROUPS = 256,
  LIGHT_GROUP_ROOM_INDEPENDENT = 127,
  LIGHT_ENV_ROOM_INDEPENDENT = 10,
  LIGHT_ENV_SPECIAL = 11,
  LIGHT_FADE_OWN_FRAMES = 0x80,  // fade flag: the environment's own fade frames
  LIGHT_SUBSCREEN_NODES = 10,
  LIGHT_COLOUR_SETS = 3,
};
enum : uint16_t { LIGHT_ROOM_MODE_14 = 0x20E };  // the room whose render mode is always 14
enum : int { LIGHT_RENDER_MODE_ROOM = 14 };
// Table kinds of LightAdd.
enum : int { LIGHT_TABLE_DEFAULT = 0, LIGHT_TABLE_ROOM = 1, LIGHT_TABLE_ROOM2 = 2 };
// Light indexes of LightAdd below 0.
enum : int { LIGHT_ADD_ALL = -1, LIGHT_ADD_HEADER = -2, LIGHT_ADD_ALL_AND_HEADER = -3 };
// The renderer's fixed texture detail distance (the detail constant is for console texture registers).
constexpr float kLightDetailDistance = 1000.0f;

struct LightFogState {
  uint32_t mode;
  float nearZ, farZ;
  uint8_t colour[4];
};

struct LightManager {
  const LightRoutineTable* routines = nullptr;
  LightPool pool;
  LightTableBlock tables[3] = {};  // default, room table 1, room table 2 (checked, upgraded copies)
  MemOwnedBlock copies[2];         // the upgrade copies of the first two
  LightTableBlock current{};
  uint8_t applied[LIGHT_ENV_HEADER] = {};  // the applied environment header
  uint32_t groups[LIGHT_GROUPS / 32] = {};
  uint32_t groupsSaved[LIGHT_GROUPS / 32] = {};
  const uint8_t* curvePack = nullptr;
  uint32_t curvePackLength = 0;
  int32_t remembered = 0;
  uint8_t fadeCount = 0;
  LightFogState fadeTarget{};
  float level = 1.0f;           // handed to the fog filter as its light level
  uint8_t colourSets[LIGHT_COLOUR_SETS][4] = {};
  uint8_t detail[3] = {};       // the texture detail settings
  float detailConstant = 0.0f;
  // What a sub-screen keeps of the room's pool while it runs.
  uint32_t savedLimit = 0;
  LightNode* savedHead = nullptr;
};
extern LightManager g_LightManager;

// Tables and environments.
void LightApplyEnv(const uint8_t* env, int fadeFlags);
void LightApplyFog();
// An event's own table current (null: room table 1 again); whether room table 1 is current.
void LightUseTable(LightTableBlock table);
bool LightTableIsRoom();
void LightSetEnvSpecial();
// Lights of an environment of table kind 1 (room), 2 (second room) or else the default table:
// light >= 0 that light (flags (flags & 255) | 0x3), LIGHT_ADD_ALL every light, LIGHT_ADD_HEADER the
// header with its own fade frames, LIGHT_ADD_ALL_AND_HEADER both; the node (the first one), or null.
LightNode* LightAdd(int tableKind, int env, int light, uint32_t flags);
LightNode* LightAddBack(int tableKind, int env, int light, uint32_t flags);
LightNode* LightAddFromTable(LightTableBlock table, int env, int light, uint32_t flags);
LightNode* LightAddForUnit(ModelObject* unit, LightTableBlock table, int env, int light, uint32_t flags);
LightNode* LightAddBackForUnit(ModelObject* unit, LightTableBlock table, int env, int light, uint32_t flags);
void LightReleaseEnvLights();
void LightListRelease(LightNode* node);
void LightReleaseModeSet(uint8_t mode);
void LightSubScreenEnter();
// mode 1: the current camera area's environment; 2: the special environment (status flag 37 set
// first); else environment 0; without fade.
void LightSubScreenLeave(int mode);

// Groups and queries.
void LightGroupEnable(uint32_t g);
void LightGroupDisable(uint32_t g);
bool LightGroupIsEnabled(uint32_t g);
void LightGroupSave();
void LightGroupRestore();
void LightEnableGroup127();
void LightDisableGroup127();
void LightFogNearSet(float v);
void LightFogFarSet(float v);
LightNode* LightFindByGroup(uint32_t g);
void LightMaskClear(uint8_t bits);
// Colour set 0 (A) to 2 (C): the environment's when its flags say so, else the defaults.
const uint8_t* LightColourSet(int n);
// Node i of the pool (rooms address some by number), null past the pool.
LightNode* LightPoolNode(uint32_t i);

// The light manager's routine table, and its reset: with the table when a new game starts, null at a
// soft reset.
const LightRoutineTable* LightRoutinesGet();
void LightManagerReset(const LightRoutineTable* routines);

// The applied light environment header (100 bytes; ambient floor colours at offsets 0, 92 and 96).
const uint8_t* LightGetEnv();

// The applied environment's shading byte for model light class 0 or 1 (0 to 5; the diffuse scale's choice).
int LightEnvClassByte(int lightClass);

// The light manager: its fade curves when a new game starts, then at every room load the default
// (core), room ("LIT" 0) and second room ("LIT" 1) tables with the size of its pool, the environment
// and the room-independent light; one light frame a room frame.
void LightCurvePackSet(const uint8_t* pack, uint32_t length);
void LightManagerSetTables(LightTableBlock core, LightTableBlock room, LightTableBlock room2, uint32_t poolCount);

// Applies environment n of the current table (fade flags: 0x80 the environment's own fade frames,
// else the low byte); 1 when an environment was applied.
int LightSetEnv(int environment, int fadeFlags);
void LightAddRoomIndependent();
int LightUpdate();
