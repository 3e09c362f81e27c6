// Pad words: once per frame PadRead turns the console pad layer's four PadStatus records into a
// 32-bit button word per channel (stick directions folded in) and, for channel 0, the five 64-bit pad
// words ON (held), TRG (newly pressed), REL (released), REP and REP2 (repeating at two speeds) with
// six analog bytes. Game code tests bits of these directly. PadSetMask and PadLock cut input off;
// vibration requests go into ten slots stepped at the end of every PadRead.
#pragma once

#include <cstdint>

#include "console/libpad2.h"

// Channel button word: the PadStatus buttons (bits 0 to 15) and the derived stick bits.
enum : uint32_t {
  PAD_LEFT = 0x0001,
  PAD_RIGHT = 0x0002,
  PAD_DOWN = 0x0004,
  PAD_UP = 0x0008,
  PAD_SELECT = 0x0010,
  PAD_R1 = 0x0020,
  PAD_L1 = 0x0040,
  PAD_L2 = 0x0080,
  PAD_CIRCLE = 0x0100,
  PAD_CROSS = 0x0200,
  PAD_TRIANGLE = 0x0400,
  PAD_SQUARE = 0x0800,
  PAD_START = 0x1000,
  PAD_L3 = 0x2000,
  PAD_R3 = 0x4000,
  PAD_R2 = 0x8000,
  PAD_STICK_LEFT = 0x00010000,
  PAD_STICK_RIGHT = 0x00020000,
  PAD_STICK_DOWN = 0x00040000,
  PAD_STICK_UP = 0x00080000,
  PAD_SUB_LEFT = 0x00100000,
  PAD_SUB_RIGHT = 0x00200000,
  PAD_SUB_DOWN = 0x00400000,
  PAD_SUB_UP = 0x00800000,
};

// Main stick deflections up to this radius set no direction; second-stick values within -10 ... 10
// set nothing and read 0.
enum : int { PAD_STICK_RADIUS = 30, PAD_SUB_DEAD_BAND = 10 };

// Repeat counters: a held bit repeats after the first delay, then every period (in display fields,
// counted down by the frame step).
enum : int8_t { PAD_REP_DELAY = 24, PAD_REP_PERIOD = 6, PAD_REP2_DELAY = 18, PAD_REP2_PERIOD = 3 };

enum : int { PAD_VIBRATION_SLOTS = 10 };

struct PadVibrationSlot {
  uint16_t flags;      // bits 0 to 3: ports; 0x8000: random jitter
  uint16_t delay;      // frames before the slot starts
  uint16_t remaining;  // frames left; 0 = free
  uint32_t level;      // 32640 = the motor on in every frame
  int32_t step;        // added to the level once per running frame
};

enum : uint16_t { PAD_VIBRATE_JITTER = 0x8000 };
enum : uint32_t { PAD_VIBRATION_FULL = 32640 };
enum : uint8_t { PAD_MOTOR_OFF = 0, PAD_MOTOR_ON = 1, PAD_MOTOR_RESET = 2 };

struct PadChannel {
  int8_t STICK_X, STICK_Y, SUB_STICK_X, SUB_STICK_Y;  // second-stick bytes zeroed in their dead band
  uint8_t TRIGGER_LEFT, TRIGGER_RIGHT, analogA, analogB;
  int8_t status;
  uint32_t previousButton;
  uint32_t button;
  uint32_t TRG, REL, REP, REP2;
  int8_t repCounter[32];
  int8_t rep2Counter[32];
  uint8_t motor;                                   // channel 0 only
  PadVibrationSlot slots[PAD_VIBRATION_SLOTS];     // channel 0 only
};

struct PadWork {
  int8_t STICK_X, STICK_Y, SUB_STICK_X, SUB_STICK_Y;
  uint8_t TRIGGER_LEFT, TRIGGER_RIGHT;
  uint8_t reserved[2];  // 0 every frame
  uint64_t previousON;
  uint64_t ON, TRG, REL, REP, REP2;
  int8_t repCounter[64];
  int8_t rep2Counter[64];
};

extern PadStatus g_PadStatus[4];
extern PadChannel g_PadChannels[4];
extern PadWork g_PadWork;

// Bits of the pad words that the menus and screens test (bits 24 to 31 of ON, TRG, REP...), and the
// start and select bits of the field words.
enum : uint32_t {
  PADW_MAP_LEGEND = 0x200u,    // bit 9: the map screen's legend
  PADW_START = 0x1000u,        // bit 12: start
  PADW_SELECT = 0x2000u,       // bit 13: select; the options button
  PADW_SUB_UP = 0x4000u,       // bit 14: second stick up
  PADW_SUB_DOWN = 0x8000u,     // bit 15: second stick down
  PADW_RESULTS_SKIP = 0x10000u,  // bit 16: skips the results' count
  PADW_CAP_TUNE = 0x20000u,    // bit 17: plays a cap's tune
  PADW_MENU_CLOSE = 0x100000u, // bit 20: closes a menu
  PADW_MAP_BUTTON = 0x200000u, // bit 21: the map button
  PADW_TAB_PREVIOUS = 0x400000u,  // bit 22: the case and item tabs; the map camera down
  PADW_TAB_NEXT = 0x800000u,   // bit 23: the case and item tabs; the map camera up
  PADW_TAB_SWITCH = PADW_TAB_PREVIOUS | PADW_TAB_NEXT,
  PADW_MENU_UP = 0x1000000u,   // bit 24
  PADW_MENU_DOWN = 0x2000000u,
  PADW_MENU_RIGHT = 0x4000000u,
  PADW_MENU_LEFT = 0x8000000u,
  PADW_SKIP = 0x20000000u,     // bit 29: skips a cut-scene
  PADW_CANCEL = 0x40000000u,   // bit 30: cross
  PADW_CONFIRM = 0x80000000u,  // bit 31: square
};

// Bits 36 and 37: second stick right and left; bit 38: the case screen's lift button (circle).
constexpr uint64_t PADW_SUB_RIGHT = uint64_t{1} << 36;
constexpr uint64_t PADW_SUB_LEFT = uint64_t{1} << 37;
constexpr uint64_t PADW_LIFT = uint64_t{1} << 38;

// Bit k of ON is set when channel 0's button word has any bit of entry k.
extern const uint32_t PadWordMaskTable[64];

// At every soft reset: the pad layer restarts; the previous ON and the vibration accumulator are
// cleared, nothing else.
void PadInit();
// Once per frame (and in the disc reader's error wait).
void PadRead();
// Masks both halves of the five pad words; two zero masks take the remembered ones.
void PadSetMask(uint32_t low, uint32_t high);
// Raises the input-locked game flag, then PadSetMask: every PadRead re-applies the masks until game
// code clears the flag.
void PadLock(uint32_t low, uint32_t high);
void PadDebugPrint();
// The pad's per-frame counters (none are kept on this platform).
void PadFrameCountersReset();

// The remembered masks.
void PadRememberedMasks(uint32_t& low, uint32_t& high);
