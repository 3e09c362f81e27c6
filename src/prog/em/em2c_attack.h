// Type 0x2C's attacks: the bite, the lunge bite, the snap, the tail sweep and the second form's bite,
// the attack test that turns a landed attack into damage, a grab, a throw or the kill, the prompts it
// offers during an attack, and the routines it hands the player (held, thrown, the dodge, the
// counter-kick, the evade, the two struggles and the death).
#pragma once

#include "prog/em/em2c.h"
#include "prog/enemy/lib/em_damage.h"

// The attack kinds and their records.
enum : int {
  EM2C_ATTACK_BITE = 0, EM2C_ATTACK_LUNGE = 1, EM2C_ATTACK_SNAP = 2, EM2C_ATTACK_SURFACE_BITE = 3,
  EM2C_ATTACK_DROP = 4, EM2C_ATTACK_TAIL = 5, EM2C_ATTACK_FORM_BITE = 6, EM2C_ATTACK_PARTNER_DROP = 7,
  EM2C_ATTACKS = 8,
};
extern const EmAttackParam EM2C_ATTACK_RECORDS[EM2C_ATTACKS];
// The prompt labels.
enum : int { EM2C_PROMPT_COUNTER = 7, EM2C_PROMPT_DODGE = 19, EM2C_PROMPT_EVADE = 37 };

// 1 when the attack of kind k from joint j hit the player or the partner (once an attack: a landed
// attack tests no more).
int Em2cAttackTest(Em2c* unit, int kind, int joint);
void Em2cKillPlayer(Em2c* unit);
// A prompt of this frame (label, callback) with its two values (the user value, the button kind).
void Em2cOffer(Em2c* unit, int label, void (*callback)(void*, int32_t), int user, int kind);

// The routines it hands the player (his routine 4).
void Em2cPlHeld(EnemyBase* player);
void Em2cPlThrown(EnemyBase* player);
void Em2cPlDodge(EnemyBase* player);
void Em2cPlCounter(EnemyBase* player);
void Em2cPlEvade(EnemyBase* player);
void Em2cPlStruggle(EnemyBase* player);
void Em2cPlStruggleB(EnemyBase* player);
void Em2cPlDeath(EnemyBase* player);
// The prompts' callbacks (the target the unit).
void Em2cOnDodgePrompt(void* unit, int32_t user);
void Em2cOnEvadePrompt(void* unit, int32_t user);
void Em2cOnCounterPrompt(void* unit, int32_t user);
void Em2cOnStrugglePrompt(void* unit, int32_t user);
void Em2cOnStruggleBPrompt(void* unit, int32_t user);
void Em2cEvadeCamera(Em2c* unit);

void Em2cBite(Em2c* unit);
void Em2cLungeBite(Em2c* unit);
void Em2cSnap(Em2c* unit);
void Em2cTailSweep(Em2c* unit);
void Em2cFormBite(Em2c* unit);
