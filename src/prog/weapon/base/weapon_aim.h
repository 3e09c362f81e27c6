// The held weapon's aim: the muzzle offset of each weapon number, the aim segment from the muzzle (or
// the event camera's line for the weapons aimed through a sight), the aim ray with its line-of-fire
// test, beam and aim dot, and the laser-sight line of one enemy.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class WeaponBase;

enum : uint32_t { WEP_MUZZLE_ROWS = 49 };  // weapon numbers 0 to 48
// The muzzle offset of a weapon number in the frame of the part it fires from; a number past the
// table (a saved byte) takes (500, 0, 0).
Vec4 WeaponMuzzleTable(uint32_t weaponNumber);
// The aim segment of the player's held weapon by the current weapon number and variant.
void WepAimSegment(WeaponBase* weapon, Vec4* start, Vec4* end);
// The ray (the weapon's AimRay): the segment tested against the characters and the walls (unless
// skipTest, which carries the last segment on), the hold-fire mark (status flag 64) for a marked unit
// or a hold-fire surface within 20000, the beam and the aim dot; aimPoint the segment's end. A ray
// ending within 500 of the muzzle draws nothing and leaves aimPoint.
void WepAimRayOf(WeaponBase* weapon, int drawBeam, int skipTest, int strong);
// The aim dot at a point: element 0 of effect (0, 80), larger with its distance from the camera.
void WepAimDot(const Vec4* point);
// The size factor of the aim dot at that distance (the near-range formula in the two beam rooms or
// under status flag 102).
float WepAimDotFactor(float distance, bool nearRange);
// The enemy laser sight's line, registered for the draw (which draws nothing here).
void WepLaserLineRegister(const Vec4* start, const Vec4* end, uint32_t a, uint32_t b);

// Status flags of the aim.
enum : uint32_t { WEP_STAT_HOLD_FIRE = 64, WEP_STAT_DOT_PLAIN = 63, WEP_STAT_DOT_NEAR = 102 };
