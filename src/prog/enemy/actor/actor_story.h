// The script operations of the story characters by their number in the character type's interface:
// type 0x31's slots 9 to 18, which its walker and its rider answer (room 0x332 holds the pair). A room
// reaches them through its ActorHandle; a handle that is not live, a unit of another type or a number
// outside 9 to 18 answers 0 and does nothing.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct ActorHandle;

enum : int {
  ACTOR_OP_WAS_EYE_HIT = 9,          // an eye, weak-point or stagger hit since the last stun began
  ACTOR_OP_STAGGER = 10,             // the stun
  ACTOR_OP_STAGGER_AFTER_CUT = 11,   // the stun after a cut (its rider stunned at step 2)
  ACTOR_OP_RECOIL = 12,              // the recoil from `point`
  ACTOR_OP_DIE = 13,                 // the death from its start
  ACTOR_OP_DIE_AT_STEP2 = 14,        // the death half-way
  ACTOR_OP_DIE_AT_STEP4 = 15,        // the death's last part
  ACTOR_OP_RESTART = 16,
  ACTOR_OP_RIDER_BELOW_HALF = 17,    // the rider's hit points above 0 and at most half
  ACTOR_OP_PLACE_AT_ENTRY = 18,      // the walker put at entry point `value` (0 or 1)
};

// Operation `op` of the handle's character with its point or value; what the operation answers.
int ActorCallOp(const ActorHandle* handle, int op, const Vec4* point = nullptr, int value = 0);
