// Room 0x332's steps that its tests drive one at a time: the devices' aim and hit rules and the player's
// two routines on the floor panels (the room installs them with PlSetExtRoutine).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;

// The aim's turn this frame in degrees for device d at a yaw (degrees) with the held pad word: +2.5 for
// left (ON bit 0x8) while the yaw is below the device's top, -2.5 for right (0x4) while above its bottom
// (device 0: -15 to 35; device 1: 165 to -145 through 180).
float R332AimTurn(int d, float yaw, uint64_t on);
// Whether a throw from the device's part 0 (`root`, its head's reach the flat distance to part 4 `end`)
// hits a target at `target` with `hp` hit points: nearer than the reach + 8944.27 and hp 1 or more.
bool R332DeviceHits(const Vec4& root, const Vec4& end, const Vec4& target, int hp);
// The hang on a panel's edge (by the side the room stored) with its mash, and the fall.
void R332HangRoutine(EnemyBase* player);
void R332FallRoutine(EnemyBase* player);
