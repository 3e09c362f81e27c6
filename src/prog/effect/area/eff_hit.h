// Impact effects: the effect and sound of a shot hitting scenery, chosen by the surface row of the
// hit triangle (HitAttrRowIndex: rows 0 to 7 of the shots' collision system) and the shot's hit kind.
#pragma once

#include <cstdint>

struct Vec4;

enum : int { EFF_HIT_EFFECT = 0x1, EFF_HIT_SOUND = 0x2 };
enum : int {
  EFF_HIT_SOUND_CATEGORY = 2, EFF_HIT_SOUND_WATER = 12, EFF_HIT_SOUND_ROW = 11,
  EFF_HIT_WATER_NUMBER = 17, EFF_HIT_DUST_NUMBER = 31, EFF_HIT_DUST2_NUMBER = 32,
};

// What was done: EFF_HIT_EFFECT when an effect was spawned, EFF_HIT_SOUND when a sound was asked for.
int EffHitSurface(const Vec4* position, const Vec4* normal, int row, int hitKind);
