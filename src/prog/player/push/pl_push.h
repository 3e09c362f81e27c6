// Pushing the room's toppling props (object enemies of id 0x55) from one of their four sides: the
// push finder offers a prop in front of the player to the normal state, keeps the player aligned
// with the chosen side while the push runs, and steps the prop on its pushed motion until a wall,
// another character or the prop's topple zone stops it.
#pragma once

#include <cstdint>

#include "prog/player/base/pl_unit_ref.h"

class EnemyBase;
class PlayerBase;

enum : uint8_t { PL_PROP_ID = 0x55, PL_PROP_VARIANT_FIXED = 4 };
// Sides by where the player stands in the prop's frame.
enum : int32_t { PL_SIDE_FRONT = 0, PL_SIDE_LEFT = 1, PL_SIDE_BACK = 2, PL_SIDE_RIGHT = 3, PL_SIDE_NONE = 4 };
enum : uint32_t { PL_PROP_TOPPLED = 0x20 };  // the prop's state bit
enum : uint32_t { PL_PUSH_MOTION_SLOT = 88 };

struct PlPushFinder {
  PlayerBase* owner = nullptr;
  PlUnitRef pushProp;
  uint8_t pushState = 0;
  uint8_t pushMode = 0;  // bit 0: the mirrored side mapping
  int32_t pushSide = PL_SIDE_NONE;
};

struct PlPushExtents {
  float halfWidth = 0.0f;
  float halfDepth = 0.0f;
  float facing = 0.0f;
  bool valid = false;  // false for side 4: only the facing is given
};

void PlPushInit(PlPushFinder* finder, PlayerBase* owner);
bool PlPushFind(PlPushFinder* finder);
// The side the offset (x, z) in the prop's frame stands at for radius r and push radius p.
int32_t PlPushSideOf(float x, float z, float r, float p);
void PlPushStart(PlPushFinder* finder, uint8_t mode);
void PlPushStop(PlPushFinder* finder);
PlPushExtents PlPushSideExtents(const PlPushFinder* finder);
// The sideways limit L of a side's half-width.
float PlPushLateralLimit(float halfWidth);
bool PlPushAlign(PlPushFinder* finder);
// true: stop pushing.
bool PlPushStep(PlPushFinder* finder);
EnemyBase* PlPushProp(const PlPushFinder* finder);
