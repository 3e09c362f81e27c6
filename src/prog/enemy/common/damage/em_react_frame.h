// What the damage, death and hold routines of the common family share: the data-package motion of a
// state (the family's motion slots, a missing motion counting as ended), the key events of the frame,
// the lying flags, the ground effect, the voices by voice-set entry, the drop kit, the side a hit came
// from, the floor under a point and the common step 0 of every damage routine.
#pragma once

#include <cstdint>

#include "prog/enemy/common/em_common.h"

// Key events of the current motion frame the routines read.
enum : uint8_t {
  EM_KEY_GROUND = 0x1,     // a foot or the body strikes the ground
  EM_KEY_SECOND = 0x2,
  EM_KEY_LEDGE = 0x4,      // the ledge check, or the end of a flinch
  EM_KEY_TURNING = 0x8,    // the turn of sub-state 15 runs
  EM_KEY_LANDS = 0x10,     // the body lands
  EM_KEY_LYING = 0x80,     // the lying pose is reached
};
// Play flags of the states: once, mirrored, looping.
enum : uint32_t { EM_PLAY_ONCE = 0x1, EM_PLAY_MIRROR = 0x41, EM_PLAY_LOOP = 0x5 };
// Voice-set entries the routines say.
enum : uint8_t {
  EM_VOICE_DEATH = 0, EM_VOICE_PAIN = 1, EM_VOICE_HURT = 2, EM_VOICE_FLINCH = 3, EM_VOICE_GRUNT = 8,
  EM_VOICE_FALL = 10, EM_VOICE_TURN = 11, EM_VOICE_GRAB = 13, EM_VOICE_FLY = 14,
};
// The move sub-states the routines end in.
enum : uint8_t { EM_MOVE_LYING = 30, EM_MOVE_GET_UP = 31 };

// Starts the family's motion `motion` (with the key table `keys`, 0 none) on the enemy; a motion the
// package lacks leaves no motion, which counts as ended at once.
void EmReactPlay(EmCommon* unit, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
// One motion step; true when the motion has ended (or there is none).
bool EmReactStep(EmCommon* unit);
bool EmReactEnded(const EmCommon* unit);
uint8_t EmReactKeys(const EmCommon* unit);
// Play flags: by the placement mirror, with the current mirror inverted, by a random bit.
uint32_t EmPlacementMirror(const EmCommon* unit);
uint32_t EmOppositeMirror(const EmCommon* unit);
uint32_t EmRandomMirror();
// aiFlags lying bits and state bit 3.
void EmLyingFlags(EmCommon* unit);
// The ground effect at the enemy (bank 16: 50 exposed to the weather, else 26).
void EmGroundEffect(EmCommon* unit);
// The voices of voice-set entries: hurt (alive) or death voice; said at once.
void EmVoiceHurtOrDie(EmCommon* unit, uint8_t hurtEntry, uint8_t deathEntry);
void EmVoiceSay(EmCommon* unit, uint8_t entry);
// Joints 27 to 33 back to rest while alive with the head on.
void EmResetHeadTurn(EmCommon* unit);
// The held object dropped; the guard object scattered and let go.
void EmDropKit(EmCommon* unit);
// True when the point lies within pi/2 of the enemy's facing.
bool EmHitFromFront(const EmCommon* unit, const Vec4& point);
// The floor under the point probed from its height (600 up, 100000 down); kHitNoFloor when none.
float EmFloorUnder(const Vec4& point);
// The common step 0 of every damage routine (head turn, engine sound, joined props) and step 1.
void EmReactStart(EmCommon* unit);
// Ends a damage state: alive, move sub-state 30 (argument 0); dead, death sub-state 0 with `dieArg`.
void EmReactEnd(EmCommon* unit, uint8_t dieArg = 1);
// The main carried props thrown off (kinds 3 and 4 given back), each only while it is live.
void EmThrowCarriedProp(EmCommon* unit);
void EmThrowSecondProp(EmCommon* unit);
