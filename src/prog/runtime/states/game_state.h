// The game state the subsystems share with the state machine: the state byte of SystemWork and its
// values, the values kept across rooms and soft resets, and the pad masks of a locked game.
#pragma once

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

// Switches the state and clears the three step bytes.
void GameStateSet(uint8_t state);
// The four state bytes as one word (state in the low byte), as the option screen saves them.
uint32_t GameStateWordGet();
void GameStateWordSet(uint32_t word);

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

// True while fade slot n runs.
bool GameFadeRunning(int slot);
