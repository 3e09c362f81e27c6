// The victim routines: what the player or the partner runs while an enemy of the common family holds,
// carries, strikes down or finishes them, installed as the victim's external routine (main routine 4)
// with linkedUnit the enemy. Each borrows the enemy's data block for the frame (motion numbers are the
// family's motions of the enemy's package unless a routine names the victim's own block), keeps step
// with the enemy's state machine while the enemy stays in its pairing state, and ends with the release
// call, which gives the victim its own routines back.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"

// The holds and carries (the enemy's sub-states 46 and 52 to 56, 58 and 86; the melee hits).
void PlRoutineHeldA(EnemyBase* victim);
void PartnerRoutineHeld(EnemyBase* victim);
void PlRoutineHeldThrow(EnemyBase* victim);
void PlRoutineHeldUnarmed(EnemyBase* victim);
void PlRoutineHeldFatal(EnemyBase* victim);
void PartnerRoutineCarried(EnemyBase* victim);
void VictimRoutineScripted(EnemyBase* victim);
void PartnerRoutineScripted(EnemyBase* victim);
void PlRoutineMeleeA(EnemyBase* victim);
void PlRoutineMeleeB(EnemyBase* victim);
// The holds of the melee attacks (sub-states 48, 50 and 52) and the grab zones.
void PlRoutineHeldFront(EnemyBase* victim);
void PlRoutineSevered(EnemyBase* victim);
void PlRoutineHeldBite(EnemyBase* victim);
void PlRoutineStrangled(EnemyBase* victim);
// The finishing moves of the player kinds.
void PlRoutineKick(EnemyBase* victim);
void PlRoutineKickB(EnemyBase* victim);
void PlRoutineCombo(EnemyBase* victim);
void PlRoutineKnee(EnemyBase* victim);
void PlRoutineKneeB(EnemyBase* victim);
void PlRoutineSuplex(EnemyBase* victim);

// The enemy's pairing sub-states.
enum : uint8_t {
  EM_PAIR_HELD_A = 46, EM_PAIR_HELD_FRONT = 48, EM_PAIR_SEVERED = 50, EM_PAIR_BITE = 52, EM_PAIR_PARTNER_HELD = 53,
  EM_PAIR_THROW = 54, EM_PAIR_UNARMED = 55, EM_PAIR_FATAL = 56, EM_PAIR_CARRY = 58, EM_PAIR_SCRIPTED = 86,
};
// Status flags the victim routines set every frame.
enum : uint32_t { EM_STAT_PARTNER_HELD = 47, EM_STAT_PLAYER_HELD = 48, EM_STAT_WEAPONS_HIDDEN = 50,
                  EM_STAT_FINISHER = 65, EM_STAT_PARTNER_HELD_B = 66 };
// The release's untouchable period.
enum : int { EM_VICTIM_RELEASE_TIMER = 30 };
