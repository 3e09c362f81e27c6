// The card screens: loading a game (mode 0), saving one (mode 1) and the boot check (mode 2) that reads
// the system file at start-up and creates it when the card has none. One level-1 task runs them as a
// chain of phases, one step a frame, over the card service; it draws the slot list, asks the
// questions, reports every failure with its numbered message and leaves the result in SystemWork.
#pragma once

#include <cstdint>

#include "console/libmc.h"
#include "prog/runtime/card/card_manager.h"
#include "prog/runtime/card/card_service.h"
#include "prog/runtime/card/save_slot.h"

enum : uint32_t { CARD_MODE_LOAD = 0, CARD_MODE_SAVE = 1, CARD_MODE_BOOT = 2 };

// Error codes of the card screens.
enum : int32_t {
  CARD_ERR_NO_CARD = -3,
  CARD_ERR_UNUSABLE = -2,        // also -5, -6, -128, -512
  CARD_ERR_NO_SPACE = -513,      // for a new save
  CARD_ERR_DAMAGED = -514,
  CARD_ERR_SAVE_FAILED = -515,
  CARD_ERR_LOAD_FAILED = -516,
  CARD_ERR_SYSTEM_FAILED = -517, // the system file could not be written
  CARD_ERR_SYSTEM_DAMAGED = -518,
  CARD_ERR_519 = -519,
  CARD_ERR_NO_SPACE_OVERWRITE = -522,
  CARD_ERR_NO_SPACE_SYSTEM = -523,
  CARD_ERR_NO_SPACE_BOOT = -524,
};

// Phases.
enum : uint8_t {
  CARD_PHASE_RESET = 0,
  CARD_PHASE_LIST = 1,
  CARD_PHASE_SELECT = 2,
  CARD_PHASE_ACCESS = 3,
  CARD_PHASE_END = 4,
  CARD_PHASE_ERROR = 5,
  CARD_PHASE_DAMAGED = 6,
  CARD_PHASE_SYSTEM = 8,
  CARD_PHASE_WAIT_CHECK = 9,
};

// The card-access bit of status word 4 while the task runs, and the two system flags of an access.
enum : uint32_t { STATUS4_CARD_SCREEN = 0x800, CARD_FLAG_ACCESS = 22, CARD_FLAG_SLOTS_EXIST = 29 };
// The layout sets of the screen's panel and of its slot list.
enum : int { CARD_LAYOUT_SET_BACK = 60, CARD_LAYOUT_SET_LIST = 61 };

// What the slot list knows of one slot.
struct CardSlotInfo {
  uint8_t state;  // SLOT_* bits
  uint8_t header[SAVE_SLOT_HEADER_SIZE];
};

struct CardScreenWork {
  uint8_t mode;
  uint8_t phase;
  uint8_t step;
  uint8_t sub1, sub2;
  uint8_t retry;        // 0 ... 3
  int8_t port;          // always 0
  bool done;
  int32_t error;
  int32_t selected;     // 0 ... 19
  int32_t frames;       // timed messages
  int32_t existing;     // count of existing slots
  bool swapped;         // the card changed during the access
  bool noSystemFile;
  bool listValid;
  uint8_t listSlot;     // the list build's slot
  uint8_t afterError;   // the phase an error message returns to
  uint8_t* system;      // 60 bytes
  SaveSlot* slot;       // null in the boot check and the timed mode
  CardSlotInfo* info;   // 20 rows
  uint32_t cardWord1;   // word 1 of the card's system file when the save began
  uint32_t savedStopFlags;
  uint32_t savedGameFlags;
  int32_t request;      // the screen package
  uint8_t* package;
  uint32_t packageSize;
  bool layouts;
};

void CardScreenTask(uint32_t mode);
// Load mode from the title: runs the screen to its end; true when a game was loaded, its music then
// faded out over two seconds.
int CardScreenStart();
// Sets game-mode bits from option bits (2 -> 0x8, 4 -> 0x10, 8 -> 0x20, 0x10 -> 0x40, 0x20 -> 0x98)
// and starts the task in that mode.
void CardScreenStartOpt(uint32_t mode, uint32_t optionBits);
// A save at the end of a chapter or of the timed mode.
void CardScreenStartEx();
// The boot step's level-1 task: the boot check unless it has been done.
void CardBootTask(uint32_t argument);
// True while a card screen runs; its work (null when none).
bool CardScreenRunning();
const CardScreenWork* CardScreenCurrent();
bool CardSaveWorkAlloc(CardScreenWork* work);
void CardSaveWorkFree(CardScreenWork* work);
// Orders slots a and b (0 ... 19) by their save times, the most significant field first.
int CardSlotCompare(int a, int b);
// The slot list kept between runs.
const CardSlotInfo* CardSlotList();
// Sees the number of every card message the screens open (tests); null for none.
using CardMessageHook = void (*)(int message);
void CardMessageHookSet(CardMessageHook hook);
// The soft reset's card step: the temporary blocks it frees are forgotten.
void CardPlaceholder();
