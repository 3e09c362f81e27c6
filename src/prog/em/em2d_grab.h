// Type 0x2D's attacks on the player: the attack test of its swipes and of the finishing strike, the
// spit, the biting and the button-mash grabs with their floating twins, the counter the player may
// answer a wind-up with, the grab cameras, and the routines the grabs run on the player (he plays the
// creature's motions from its package while they run). When the player dies to it, his head may be torn
// off.
#pragma once

#include <cstdint>

class Em2d;
class EnemyBase;

// What an attack test hit.
enum : int { EM2D_HIT_PLAYER = 0x1, EM2D_HIT_PARTNER = 0x2 };
// The counter's prompt: its caption, its place among the prompts, the action button's kind.
enum : int { EM2D_COUNTER_CAPTION = 7, EM2D_COUNTER_BUCKET = 11, EM2D_COUNTER_KIND = 1 };

// Attack record `record` at the joint (once an attack, `hitDone`); what it hit.
int Em2dAttackHit(Em2d* unit, int record, int joint);
// The spit's projectile, from the floor or from a surface.
void Em2dSpitShot(Em2d* unit, bool fromSurface);
// The player's death by this creature: its voice and effects, or the torn-off head; once a kill.
void Em2dKillEffects(Em2d* unit);
// The player's head-off model from the creature's package (not while the language copy byte is 0).
void Em2dGiveHeadless(Em2d* unit);
// The grab camera of a preset (the creature's camera record as this frame's override), eased from the
// current camera by `rate`; 0 when a wall between pulled the eye in (the caller changes side).
int Em2dGrabCamera(Em2d* unit, int type, float rate);
// The preset on the other side of the player (0 to 2, 1 to 3, 4 to 6, 5 to 7).
uint8_t Em2dOtherSide(uint8_t type);
// The camera while the player is being finished.
void Em2dKillCamera(Em2d* unit);
// The counter prompt while the finisher and the lunge wind up, and its callback.
void Em2dCounterPrompt(Em2d* unit);
void Em2dCounterTaken(void* unit, int32_t user);

// The move states.
void Em2dGrabMash(Em2d* unit);
void Em2dGrabBite(Em2d* unit);
void Em2dThrownOff(Em2d* unit);
void Em2dLatchBite(Em2d* unit);
void Em2dLatchMash(Em2d* unit);

// The routines the player runs (his external routine).
void Em2dPlayerCaught(EnemyBase* player);
void Em2dPlayerThrowOff(EnemyBase* player);
void Em2dPlayerKilled(EnemyBase* player);
void Em2dPlayerGrabbed(EnemyBase* player);
void Em2dPlayerLatched(EnemyBase* player);
