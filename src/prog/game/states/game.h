// The game state machine: once the title has chosen a start room, the root task becomes GameTask,
// a frame loop over the state byte of SystemWork. A room change is the cycle leave room, enter room,
// load room, room; the whole room is torn down and built again from its data file every time, in a
// fixed order that the rooms, characters, effects, sound and sub-screens rely on.
#pragma once

#include <cstdint>

#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/states/game_state.h"

// The root task's body after the title; never returns (the soft reset kills it).
[[noreturn]] void GameTask(uint32_t argument);

// The state routines, called by GameTask through a table indexed by the state byte.
void GameStateStart();
void GameStateEnterRoom();
void GameStateLoadRoom();
void GameStateRoom();
void GameStateLeaveRoom();
void GameStateEnding();
void GameStateOptions();

// The memory step of a room load (also used by the ending).
void GameRoomMemorySetup();
// Starts the game over when the partner or the player has no hit points left.
void GameCheckDeath();
// The room work block of SystemWork: forget it, or free it (the title uses both).
void GameRoomWorkClear();
void GameRoomWorkFree();

// ---- Room limits --------------------------------------------------------------------------------

// The room's "CNS" block: a u32 count n, n / 32 + 1 presence words (value i present when bit i mod 32,
// from the least significant bit, of word i / 32 is set), then n u32 values.
enum : uint32_t {
  ROOM_LIMIT_CHARACTERS = 0,
  ROOM_LIMIT_ROOM_OBJECTS = 1,
  ROOM_LIMIT_PARTICLES = 2,
  ROOM_LIMIT_EFFECTS = 3,
  ROOM_LIMIT_SUPPORT = 4,
  ROOM_LIMIT_LIGHTS = 5,
  ROOM_LIMIT_MODEL_NODES2 = 6,
  ROOM_LIMIT_MODEL_NODES1 = 7,
  ROOM_LIMIT_WORK_SIZE = 8,
  ROOM_LIMIT_UNUSED9 = 9,
  ROOM_LIMIT_HIT_MAIN = 10,
  ROOM_LIMIT_HIT_SECOND = 11,
  ROOM_LIMITS = 12,
};
extern const uint32_t kRoomLimitDefaults[ROOM_LIMITS];
// Registers the block (null: none). A block whose count or presence words run past its length is
// refused with a message and the defaults apply. Returns 1.
int RoomLimitsSet(const uint8_t* block, uint32_t length);
// Value `index` of the registered block when present, else the default (0 past the table). A value
// is held to its most (0xFFFF for counts, 16 MB for the work size) unless `held` is false; a block
// asking more is reported when registered.
uint32_t RoomLimitGet(uint32_t index, bool held = true);

// ---- Helpers shared by the title, the game over and the bonus modes -----------------------------

// Slots of the language's option data package (SystemWork's option data). The continue menu lies past
// the options menu's slots (7 to 15, its textures first), which it would otherwise share.
enum : uint32_t {
  OPTION_DATA_TEXTURES = 3,
  OPTION_DATA_LOADING = 4,
  OPTION_DATA_PLAYER_DEATH = 5,
  OPTION_DATA_PARTNER_DEATH = 6,
  OPTION_DATA_CONTINUE_MENU = 16,
};
const uint8_t* OptionDataSlot(uint32_t slot);
// The option data package's textures as set `tag`.
int IdTexLoadOptionPack(int tag);
// The option data package's layout in a slot, whole, into a set.
int LayoutLoadOptionSlot(uint32_t slot, int set, int bucket, int priority);

// ---- Tests ----------------------------------------------------------------------------------------

// A hook that sees every step of the state machine by name, in order (null: none).
using GameTraceHook = void (*)(const char* step);
void GameTraceSet(GameTraceHook hook);
void GameTrace(const char* step);
// The free physical memory query of the room load (null restores the system's).
void GameFreeMemoryQuerySet(uint64_t (*query)());
