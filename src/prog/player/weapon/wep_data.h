// The weapon data package of the current weapon (SystemWork's weapon data, which the weapon module
// slot loaded with its size): slots are read only through the checked DataPack access, and the motions
// the action families play from it are bound once per slot and package. A slot the package lacks
// plays nothing.
#pragma once

#include <cstdint>

#include "prog/player/base/pl_motion.h"

enum : uint32_t { WEP_PACKAGE_SLOTS = 128 };

// The motion slots of the package that the action families play (the weapon's own model, texture and
// effect slots lie below 16). A pose set is three slots: level, up and down.
enum : uint32_t {
  WEP_SLOT_REST_SET = 8,   // the weapon's hand-pose set at rest (hold kind 9)
  WEP_SLOT_HOLD_SET = 9,   // ... while aiming (hold kind 10)
  WEP_SLOT_AIM_IN_KEYS = 16,
  WEP_SLOT_AIM_IN = 17,   // every pose of the aim-in
  WEP_SLOT_HOLD = 18,     // hold: 18, 22, 24
  WEP_SLOT_FIRE = 19,     // fire: 19, 23, 25
  WEP_SLOT_LOWER = 20,
  WEP_SLOT_RELOAD = 21,   // reload level 0; levels 1 and 2 in 26 and 27
  WEP_SLOT_RELOAD_1 = 26,
  WEP_SLOT_RELOAD_2 = 27,
  WEP_SLOT_HAND_OVER = 31,  // the launcher's (its gun binds 25 to 27 and 32 to 45 and plays 28 to 30)
  WEP_SLOT_REST = 44,       // the weapon's own rest
  WEP_SLOT_SIDE_STEP_A = 46,  // the common side steps: pad ON 0x4 (and 47 for ON 0x8)
  WEP_SLOT_SIDE_STEP_B = 47,
  WEP_SLOT_FIRE_CYCLE = 48,   // fire and cycle: 48, 49, 50
  WEP_SLOT_THROW = 51,        // 51, 52, 53
  WEP_SLOT_LAST_THROW = 54,   // 54, 55, 56
  WEP_SLOT_CHARGE = 57,       // 57, 58, 59
  WEP_SLOT_CHARGED_FIRE = 60, // 60, 61, 62
  // The scope family's, above the rifles' layout (kWepSlotsRifle): the rifles bind 40 to 43.
  WEP_SLOT_SCOPE = 75,       // the scope's zoom-in
  WEP_SLOT_SCOPE_FIRE = 76,  // every pose of a scoped shot
  WEP_SLOT_BOLT = 77,
  WEP_SLOT_LOWER_2 = 78,  // the other lowering (the scope family's after a reload cut short)
};

// A pose set: the level, up and down slots.
struct WepPoseSet {
  uint32_t level, up, down;
};
constexpr WepPoseSet kWepHold{WEP_SLOT_HOLD, 22, 24};
constexpr WepPoseSet kWepFire{WEP_SLOT_FIRE, 23, 25};
constexpr WepPoseSet kWepAimIn{WEP_SLOT_AIM_IN, WEP_SLOT_AIM_IN, WEP_SLOT_AIM_IN};
constexpr WepPoseSet kWepFireCycle{WEP_SLOT_FIRE_CYCLE, 49, 50};
constexpr WepPoseSet kWepThrow{WEP_SLOT_THROW, 52, 53};
constexpr WepPoseSet kWepLastThrow{WEP_SLOT_LAST_THROW, 55, 56};
constexpr WepPoseSet kWepCharge{WEP_SLOT_CHARGE, 58, 59};
constexpr WepPoseSet kWepChargedFire{WEP_SLOT_CHARGED_FIRE, 61, 62};
constexpr WepPoseSet kWepScopeFire{WEP_SLOT_SCOPE_FIRE, WEP_SLOT_SCOPE_FIRE, WEP_SLOT_SCOPE_FIRE};

// Where a family finds its aim-in (with its key table), hold and fire poses, lower, reloads (by
// reload level) and the hold's side steps (turning down, then up) in its weapons' packages.
struct WepFamilySlots {
  uint32_t aimInKeys, aimIn;
  WepPoseSet hold, fire;
  uint32_t lower;
  uint32_t reload[3];
  uint32_t sideStep[2];
};
// The aim-in as a pose set (the families that play it without its key table).
constexpr WepPoseSet WepAimInSet(const WepFamilySlots& s) { return {s.aimIn, s.aimIn, s.aimIn}; }
// The slots above (the throw family's: its weapons bind 7 to 13 and 25 to 38, of these only the fire's
// down pose and the reload levels 1 and 2, which it never plays; they leave the side steps free).
constexpr WepFamilySlots kWepSlotsCommon{WEP_SLOT_AIM_IN_KEYS, WEP_SLOT_AIM_IN, kWepHold, kWepFire, WEP_SLOT_LOWER,
                                         {WEP_SLOT_RELOAD, WEP_SLOT_RELOAD_1, WEP_SLOT_RELOAD_2},
                                         {WEP_SLOT_SIDE_STEP_A, WEP_SLOT_SIDE_STEP_B}};
// The handguns' packages: the gun binds their slots 10 to 31 (the player's walks, run, turns and head
// looks) and 47 and 48 into the motion table and keeps its own motions from 49 on, so the single-shot
// family's poses take 32 to 43 and its side steps (which the family has none of) 44 and 45.
constexpr WepFamilySlots kWepSlotsHandgun{32, 33, {34, 35, 36}, {37, 38, 39}, 40, {41, 42, 43}, {44, 45}};
// Every other family whose guns bind some of the common slots reads a layout of its own, the lowest
// run of twelve slots its weapons' packages leave free (neither bound into the motion table nor played
// or set by the weapon) and the family reads for nothing else; its side steps are the next two such
// slots above them.
// The shotguns (spread family: weapons 7, 8, 33 and 48): they bind 9 to 22, 27, 28, 35 to 40, 50, 51,
// 63 and 64 and play or set 6, 42, 44, 46 to 49 and 52. The side steps take 77 and 78, the scope
// family's bolt and second lowering, which this family never plays.
constexpr WepFamilySlots kWepSlotsShotgun{65, 66, {67, 68, 69}, {70, 71, 72}, 73, {74, 75, 76}, {77, 78}};
// The machine guns (rapid family: weapons 11 and 12, wep27, wep39, wep49): they bind 12 to 24, 36, 37,
// 40 and 51 to 56 and play or set 11, 38 to 50, 57 and 58.
constexpr WepFamilySlots kWepSlotsMachineGun{59, 60, {61, 62, 63}, {64, 65, 66}, 67, {68, 69, 70}, {71, 72}};
// The rifles (scope family: weapons 9 and 10, wep40, wep47): they bind 13 to 18, 23, 30, 31, 38 to 44
// and 55 to 60 and play or set 12, 32 to 34, 36, 37, 61 and 62. The side steps take 79 and 80, above
// the scope's slots.
constexpr WepFamilySlots kWepSlotsRifle{63, 64, {65, 66, 67}, {68, 69, 70}, 71, {72, 73, 74}, {79, 80}};
// The single-shot launcher (launcher family: wep13, wep46): it binds 7 to 13, 25 to 27 and 32 to 45
// and plays or sets 6 and 28 to 30.
constexpr WepFamilySlots kWepSlotsLauncher{48, 49, {50, 51, 52}, {53, 54, 55}, 56, {57, 58, 59}, {60, 61}};
// The hand-loaded launcher (hand-reload family: wep28): it binds 9 to 27 and plays or sets 6 and 42
// to 46.
constexpr WepFamilySlots kWepSlotsHandReload{28, 29, {30, 31, 32}, {33, 34, 35}, 36, {37, 38, 39}, {40, 41}};
// The bolt-action launcher (bolt-action family: wep50): it binds 9 to 15 and 17 to 24 and plays or sets
// 6, 37 to 41, 44 and 45.
constexpr WepFamilySlots kWepSlotsBoltAction{25, 26, {27, 28, 29}, {30, 31, 32}, 33, {34, 35, 36}, {42, 43}};
// The charge gun (charge family: wep51): it binds 10 to 16 and 22 to 32 and plays or sets 8, 33, 35 to
// 37, 47 and 48; the family's charge poses take 57 to 62.
constexpr WepFamilySlots kWepSlotsChargeGun{63, 64, {65, 66, 67}, {68, 69, 70}, 71, {72, 73, 74}, {75, 76}};

// The slot's bytes to the package's end (null when absent, or when no package is loaded).
const uint8_t* WepDataSlot(uint32_t slot, uint32_t* length);
// The slot as a block.
PlBlock WepDataBlock(uint32_t slot);
// The slot as a motion (no key table), and as a motion with the key table of another slot.
PlPair WepDataPair(uint32_t slot);
PlPair WepDataPairKeyed(uint32_t slot, uint32_t tableSlot);
// Reads another package in place of SystemWork's (tests and the fuzz target); null goes back.
void WepDataUse(const uint8_t* package, uint32_t size);
// Forgets the bound motions (a new package).
void WepDataReset();

// Slot n of the loaded weapon data package, checked against its size (null when absent), with the
// bytes from it to the package's end.
const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length = nullptr);
