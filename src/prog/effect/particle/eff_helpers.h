// Effect helpers for game code: particles taken straight from one element of a common effect and then
// given game values (bullet trails, aiming rays), footstep effects by ground, the water test of a
// footstep, the landing sound of falling particles, render-texture cloaking, and the player's draw pass
// in water rooms.
#pragma once

#include <cstdint>

struct Vec4;
class ModelObject;

// The common effects the helpers take their particles from.
enum : int {
  EFF_TRAIL_BANK = 0, EFF_TRAIL_NUMBER = 3,
  EFF_RAY_BANK = 0, EFF_RAY_NUMBER = 82,
  EFF_CLOAK_BANK = 37, EFF_CLOAK_NUMBER = 31,
};
enum : int { EFF_DROP_SOUND_CATEGORY = 6, EFF_DROP_SOUND_SPLASH = 47, EFF_DROP_SOUND_TAP = 13 };

// Non-zero when the trail was made: the particle of element 0 of (0, 3) from start to end.
int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor);
void EffSpawnRay(const Vec4* origin, const Vec4* direction);
// A tracer (the turret's): the particle of element 0 of (bank, number) at `from`, flying toward `to` at
// the speed per frame; flag 1 lets it run during the world pause. EffTracerSpawn.
int EffTracerSpawn(int bank, int number, const Vec4* from, const Vec4* to, float speed, int flag);
// Footstep effects by step kind (0 or 1) and the ground's surface number (1 to 4).
int EffFootstepSpawn(int stepKind, int surface, const Vec4* position);
// 1 when a water surface lies more than 90 above the position.
int EffFootInWater(int foot, const Vec4* position);
// 1 when a landing sound was asked for (kind 1 or 2, and no pre-run going on).
int EffDropSound(int kind, const Vec4* position);
// 0 when no render-texture slot could be had.
int EffCloakAttach(ModelObject* model);
// The player's draw class by water: the under-water pass while his joint 3 lies below a water surface
// at his position, else the above-water pass (the water rooms' per-frame check).
void EffPlayerInWater();

// A particle of one element of an effect at a point with its two size values scaled (its blend plain
// with `plain`), and one laid from start along end - start with its colour scaled by rgba / 255,
// drawn as a ray from its first frame (1 when made).
int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain);
int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end, const uint8_t rgba[4]);
