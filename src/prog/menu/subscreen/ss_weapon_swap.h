// The background task of a pause-menu visit that swaps the weapon figure shown with the character
// figures: a request slot is filled when the equipped weapon changes, and the task fades the figures
// out, loads the new weapon's data, rebuilds the figures and fades them in again. Two request slots are
// filled alternately; the close node waits until both are idle.
#pragma once

#include <cstdint>

enum : int { SS_SWAP_TASK_LEVEL = 4, SS_SWAP_OUT_FRAMES = 8, SS_SWAP_IN_FRAMES = 8 };
enum : uint8_t {
  SS_SWAP_IDLE = 0,
  SS_SWAP_FADE_OUT = 1,
  SS_SWAP_STOP_SOUNDS = 2,
  SS_SWAP_REQUEST = 3,
  SS_SWAP_WAIT = 4,
  SS_SWAP_REBUILD = 5,
  SS_SWAP_FADE_IN = 6,
};

struct SsSwapSlot {
  uint32_t pending = 0;
  uint16_t weapon = 0;  // the item id of the weapon to show
  uint16_t value = 0;
};

struct SsWeaponSwap {
  SsSwapSlot slots[2];
  uint8_t state = SS_SWAP_IDLE;
  uint8_t nextFill = 0;
  uint8_t nextRead = 0;
  int32_t counter = 0;
  SsSwapSlot* current = nullptr;
  int32_t request = 0;
};
extern SsWeaponSwap g_SsWeaponSwap;

void SsWeaponSwapReset();
// In scenario kinds 0 and 2 to 5 fills the next request slot; nothing in kind 1.
void SsWeaponSwapPost(uint16_t weapon, uint16_t value);
bool SsWeaponSwapPending();
// One step of the swap (the task runs one a frame).
void SsWeaponSwapStep();
[[noreturn]] void SsWeaponSwapTask(uint32_t argument);
