// EffWork: the one work record of the effect system, built at every room load in the room's memory
// area (EffSystemInit) and dropped at every soft reset (EffSoftReset); null in between, and every
// reader tests g_EffWork. It holds the registry's per-bank tables, the texture sets with their picture
// pool, the debris-model slots, the particle pool's fields, the group-number map and the room hooks.
// It is a record of this program's memory only (never stored), so it is laid out by the compiler.
#pragma once

#include <cstdint>

#include "prog/effect/light/light_select.h"
#include "prog/runtime/memory/vecmath.h"

class EffParticle;

enum : uint32_t {
  EFF_BANKS = 215,
  EFF_BANK_EMPTY = 214,  // the owner bank of an empty slot
  EFF_BANK_CORE = 0,
  EFF_BANK_ROOM = 1,
  EFF_BANK_AREA = 212,
  EFF_BANK_CORE2 = 213,
  EFF_TEX_SETS = 256,
  EFF_TEX_PICTURES = 256,
  EFF_MODEL_SLOTS = 256,
  EFF_MODEL_NAMES = 208,
  EFF_PICTURE_POOL = 500,
  EFF_USES_MAX = 200,
  EFF_GROUPS = 256,
  EFF_GROUPS_RESERVED = 95,  // 0 to 94 are never handed out
  EFF_ROOM_HOOKS = 8,
  EFF_AREA_GROUPS = 32,
  EFF_PREWARM_MAX = 1024,
  EFF_PREWARM_AFTER_BUILD = 200,
};

// Effect mode bits: while 0x3 is set the room frame runs the mode hooks.
enum : uint8_t { EFF_MODE_HOOKS = 0x3 };

struct EffTexSet {
  const uint8_t** pictures = nullptr;  // the set's run in the picture pool
  uint16_t count = 0;
  uint8_t* pack = nullptr;             // assigned; runs to the end of its block
  uint32_t packLength = 0;
  const uint8_t* descriptor = nullptr;  // 12 bytes at least
  uint32_t owner = EFF_BANK_EMPTY;
};

// A debris-model slot; each block runs to the end of the data block it came from.
struct EffModelSlot {
  uint8_t* model = nullptr;
  uint32_t modelLength = 0;
  uint8_t* textures = nullptr;
  uint32_t textureLength = 0;
  const uint8_t* motions = nullptr;  // {u32 count; count u32 offsets}, checked, or null
  uint32_t motionsLength = 0;
  const uint8_t* second = nullptr;   // the same form; nothing reads it
  uint32_t secondLength = 0;
  uint32_t owner = EFF_BANK_EMPTY;
};

// A bank's slot of the definition, area-list or curve table: the offset table and the index table
// of a checked block, and the block's end (what a curve or definition may use).
struct EffBankSlot {
  const uint8_t* table = nullptr;
  const uint8_t* index = nullptr;
  const uint8_t* end = nullptr;
  uint32_t bank = EFF_BANK_EMPTY;
};

using EffRoomHook = void (*)();
// A room's hook that the position-call particles call with their point (EffSetHook).
using EffPointHook = void (*)(const Vec4* position);

struct EffWork {
  EffTexSet texSets[EFF_TEX_SETS];
  EffModelSlot models[EFF_MODEL_SLOTS];
  EffBankSlot definitions[EFF_BANKS];
  EffBankSlot areaLists[EFF_BANKS];
  EffBankSlot curves[EFF_BANKS];
  const uint8_t* areaList = nullptr;  // the room's effect-area list
  uint32_t areaCount = 0;             // its areas that its block holds
  const uint8_t* picturePool[EFF_PICTURE_POOL] = {};
  uint8_t useCounts[EFF_BANKS] = {};
  uint8_t picturePoolMap[(EFF_PICTURE_POOL + 7) / 8] = {};
  // The particle pool.
  uint32_t liveCount = 0;
  uint8_t* pool = nullptr;
  uint32_t capacity = 0;
  EffParticle* dummy = nullptr;
  uint8_t modeBits = 0;
  uint8_t darkRoom = 0;
  uint32_t areaGroupsOn = 0;
  LightCollectList lights{};  // the lights of the particle mask, taken at the draw
  uint32_t noTint = 1;
  uint8_t tint[4] = {255, 255, 255, 255};
  float cameraYaw = 0.0f, cameraPitch = 0.0f;  // degrees
  uint32_t areaGroupsEnabled = 0;
  uint32_t areaGroupsForced = 0;
  uint8_t weatherFollow = 0;  // 1: the weather effect follows the camera (EffWeatherFollowSet)
  uint8_t groupMap[EFF_GROUPS / 8] = {};
  Vec4 cameraForward{0.0f, 0.0f, 1.0f, 0.0f};
  const char* modelNames[EFF_MODEL_SLOTS] = {};
  EffRoomHook modeHooks[EFF_ROOM_HOOKS] = {};
  EffRoomHook normalHooks[EFF_ROOM_HOOKS] = {};
};

// Null from a soft reset until the next build.
extern EffWork* g_EffWork;
