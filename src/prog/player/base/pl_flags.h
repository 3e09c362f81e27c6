// The pad bits, status flags, system flags and rooms the player's code tests, by name. Pad bit n is
// bit n of the 64-bit pad words ON (held) and TRG (newly pressed); status flags are numbered from the
// top bit of the first status word as StatFlagTest numbers them.
#pragma once

#include <cstdint>

// ---- Pad bits --------------------------------------------------------------------------------------
constexpr uint64_t PlPadBit(int n) { return uint64_t{1} << n; }
enum : uint64_t {
  PL_PAD_FORWARD = PlPadBit(0),
  PL_PAD_BACK = PlPadBit(1),
  PL_PAD_TURN_DOWN = PlPadBit(2),  // turns with decreasing yaw
  PL_PAD_TURN_UP = PlPadBit(3),    // turns with increasing yaw
  PL_PAD_READY = PlPadBit(4),
  PL_PAD_LOCK_SWITCH = PlPadBit(5),
  PL_PAD_RUN = PlPadBit(6),
  PL_PAD_FIRE = PlPadBit(7),
  PL_PAD_QUICK_TURN = PlPadBit(8),   // never set by the pad: PlQuickTurnInput sets it in TRG
  PL_PAD_AREA_ACTION = PlPadBit(9),  // the area action, the partner call and kind 4's attack
  PL_PAD_ACTION = PlPadBit(10),
  PL_PAD_KNIFE = PlPadBit(11),
  PL_PAD_CROUCH_LEAVE = PlPadBit(18),
  PL_PAD_RELOAD = PlPadBit(30),  // also the cancel
  PL_PAD_BIT31 = PlPadBit(31),
  PL_PAD_ACTION_PRESS = PlPadBit(40),
  PL_PAD_QUICK_TURN_PRESS = PlPadBit(41),
  PL_PAD_MOVES = PL_PAD_FORWARD | PL_PAD_BACK | PL_PAD_TURN_DOWN | PL_PAD_TURN_UP | PL_PAD_QUICK_TURN,
  PL_PAD_TURNS = PL_PAD_TURN_DOWN | PL_PAD_TURN_UP,
  // The button-mash groups.
  PL_PAD_MASH_DIRECTIONS = 0xF,
  PL_PAD_MASH_FACE = PlPadBit(30) | PlPadBit(31),
  PL_PAD_MASH_SHOULDERS = 0xC000000,
};

// ---- Status flags (StatFlagTest numbers) -----------------------------------------------------------
enum : uint32_t {
  PL_STAT_ACTION_PRESSED = 1,
  PL_STAT_ACTION_HELD = 2,
  PL_STAT_FREE_CONTROL = 6,
  PL_STAT_NOISE = 8,          // a shot or a noise this frame
  PL_STAT_FIRE_BLOCKED = 10,  // the first word's 0x200000
  PL_STAT_NO_RELIGHT = 13,
  PL_STAT_ACTION_PRESS = 17,  // pad bit 40; also the first word's 0x4000, the blocked-fire notice
  PL_STAT_FADE_OUT = 18,
  PL_STAT_NO_LOOK_POSE = 19,
  PL_STAT_AREA_BUSY = 21,     // the first word's 0x400
  PL_STAT_STILL_BREATH = 26,  // the first word's 0x20
  PL_STAT_NO_FENCE = 28,
  PL_STAT_FOOTSTEP = 32,
  PL_STAT_WORLD_PAUSE = 35,
  PL_STAT_LIGHT_VIEW = 37,
  PL_STAT_NO_WATER = 42,  // the second word's 0x200000 (also the ring chain's inertia)
  PL_STAT_LADDER = 45,
  PL_STAT_ESCORT_NEAR = 61,      // the second word's 0x4: the escorted partner is present this frame
  PL_STAT_FLOOR_MARK = 64,       // the third word's bit 31: fire blocked on a marked floor
  PL_STAT_PARTNER_NO_CALL = 66,  // the third word's 0x20000000
  PL_STAT_NO_REACH_LINE = 72,    // the third word's 0x800000
  PL_STAT_SLOW_MOTION = 100,
  PL_STAT_NO_LEDGE = 68,
  PL_STAT_KIND4_ATTACK = 104,
};
// The per-frame status flags Move clears first.
inline constexpr uint32_t kPlFrameFlags[] = {8, 33, 40, 41, 42, 44, 45, 48, 50, 61, 64, 65, 71, 82};

// ---- System flags (the first system word) ----------------------------------------------------------
enum : uint32_t {
  PL_SYS_NO_PARTNER = 0x1000,     // the no-partner rule (system flag 19)
  PL_SYS_LONG_LIFE = 0x40000000,  // kind 0 starts with 1860
  PL_SYS_NO_SPECIAL_ITEM = 0x20,
};

// ---- The option word -------------------------------------------------------------------------------
enum : uint32_t {
  PL_OPTION_INVERT_PITCH = 0x80000000u,  // the aim's vertical steering inverted
  PL_OPTION_LOCK_ON = 0x20000000,
  PL_OPTION_SECOND_CONTROLS = 0x4000000,
};

// ---- Rooms -----------------------------------------------------------------------------------------
enum : uint16_t {
  PL_ROOM_FLOOR_MARKS = 0x100,
  PL_ROOM_FIRE_FLAG = 0x11C,
  PL_ROOM_CARRIED = 0x20E,
  PL_ROOM_FENCE_ALWAYS = 0x226,
};

// ---- Player kinds ----------------------------------------------------------------------------------
enum : uint8_t {
  PL_KIND_MAIN = 0,
  PL_KIND_PARTNER = 1,
  PL_KIND_2 = 2,
  PL_KIND_3 = 3,
  PL_KIND_4 = 4,
  PL_KIND_5 = 5,
};
enum : uint8_t { PL_COSTUME_SETTING_ARMOURED = 2 };
