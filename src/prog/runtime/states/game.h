// The game state machine: once the title has chosen a start room, the root task becomes GameTask,
// a frame loop over the state byte of SystemWork. A room change is the cycle leave room, enter room,
// load room, room; the whole room is torn down and built again from its data file every time, in a
// fixed order that the rooms, characters, effects, sound and sub-screens rely on.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint8_t {
  GAME_STATE_START = 0,
  GAME_STATE_ENTER_ROOM = 1,
  GAME_STATE_LOAD_ROOM = 2,
  GAME_STATE_ROOM = 3,
  GAME_STATE_LEAVE_ROOM = 4,
  GAME_STATE_ENDING = 5,
  GAME_STATE_OPTIONS = 6,
  GAME_STATES = 7,
};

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

// Switches the state and clears the three step bytes.
void GameStateSet(uint8_t state);
// The four state bytes as one word (state in the low byte), as the option screen saves them.
uint32_t GameStateWordGet();
void GameStateWordSet(uint32_t word);

// The memory step of a room load (also used by the ending).
void GameRoomMemorySetup();
// Starts the game over when the partner or the player has no hit points left.
void GameCheckDeath();
// The room work block of SystemWork: forget it, or free it (the title uses both).
void GameRoomWorkClear();
void GameRoomWorkFree();

enum : uint8_t { GAME_PLAYER_KIND_NONE = 0xFF };

// Values of the state machine kept across rooms and soft resets.
struct GameStatics {
  uint32_t savedStateWord;      // the state bytes when the option screen opened
  uint32_t savedGameFlags;      // the game flags when the option screen opened
  uint8_t loadedDataPlayerKind; // player kind of the loaded sub-screen common data, or none
  uint32_t lastChapter;         // chapter byte at the previous room load
  uint32_t slowDivisor;         // slow motion: the gated groups run every slowDivisor-th frame
  float slowScale;              // the player's time scale under slow motion
  uint32_t slowActive;
  void* extraWeaponData;        // 0x70000 bytes in the timed combat mode and for player kind 4
};
extern GameStatics g_GameStatics;
enum : uint32_t { GAME_EXTRA_WEAPON_DATA_SIZE = 0x70000 };

// The pad masks that lock input while a room is left or the game over runs.
enum : uint32_t { GAME_PAD_LOCK_LOW = 0xEFCF1000u, GAME_PAD_LOCK_HIGH = 0x540u };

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

// A slot of a DataPack (u32 count, then count u32 offsets from its start, 0 meaning absent) of `size`
// bytes: null when the pack is null or shorter than its count word, the slot is absent or past the
// count, or the count's table or the slot's offset lies outside the pack. *length (when given) gets
// the bytes from the slot to the pack's end.
const uint8_t* DataPackSlotSized(const void* pack, uint32_t size, uint32_t slot, uint32_t* length);
const uint8_t* DataPackSlot(const void* pack, uint32_t size, uint32_t slot);
// Slots of the language's option data package (SystemWork's option data).
enum : uint32_t {
  OPTION_DATA_TEXTURES = 3,
  OPTION_DATA_LOADING = 4,
  OPTION_DATA_PLAYER_DEATH = 5,
  OPTION_DATA_PARTNER_DEATH = 6,
  OPTION_DATA_CONTINUE_MENU = 7,
};
const uint8_t* OptionDataSlot(uint32_t slot);
// Registers a DataPack slot as texture set `tag`, checked against the bytes up to the pack's end: 1 when
// registered, 0 when the slot is absent or the pack refused.
int IdTexLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int tag);
// The option data package's textures as set `tag`.
int IdTexLoadOptionPack(int tag);
// Loads a DataPack slot as a layout block into a set, checked against the bytes up to the pack's end;
// the records handled (0 for an absent slot).
int LayoutLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int filter, int set, int bucket, int priority);
// The option data package's layout in a slot, whole, into a set.
int LayoutLoadOptionSlot(uint32_t slot, int set, int bucket, int priority);
// The language folder of a language byte: "jpn", "eng", "ger", "fra", "esp" or "ita".
const char* GameLanguageFolder(uint8_t language);
// Copies a path, writing the current language's folder over the "___" of a path that begins
// "SS/___/". Returns false when the result does not fit.
bool GameLanguagePath(char* out, size_t size, const char* pattern);
// Reads a package of the current language whole, at once, from inside a task (sleeping while the
// reader works); its size bounds every slot lookup. Null and size 0 when it failed or is shorter than
// a package's count word.
uint8_t* GameLoadPackageNow(const char* pattern, uint32_t* size);
// True while fade slot n runs.
bool GameFadeRunning(int slot);

// ---- Tests ----------------------------------------------------------------------------------------

// A hook that sees every step of the state machine by name, in order (null: none).
using GameTraceHook = void (*)(const char* step);
void GameTraceSet(GameTraceHook hook);
void GameTrace(const char* step);
// The free physical memory query of the room load (null restores the system's).
void GameFreeMemoryQuerySet(uint64_t (*query)());
