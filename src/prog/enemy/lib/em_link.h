// Grabs and linked movement: a grab turns enemy and victim to face each other, slides them into a
// fixed relative placement and hands the victim to a routine of the enemy; while they are joined, each
// frame moves a unit along with the unit it is linked to. And the two fixed routines the routine
// tables share.
#pragma once

#include "prog/enemy/base/enemy_base.h"

// Slide modes of a grab: the victim slides the whole way, both meet halfway, or (any other) the enemy.
enum : int { EM_CATCH_VICTIM_SLIDES = 1, EM_CATCH_BOTH_SLIDE = 2 };

// Starts a grab of the player: offset (x, y, z) is where the enemy is to stand in the player's final
// frame.
void EmCatchPlayer(EnemyBase* enemy, float angleOffset, int mode, float x, float y, float z, EmRoutine routine);
// Starts a grab of the partner: the offset is where the partner is to stand in the enemy's final frame.
void PartnerCatch(EnemyBase* enemy, EnemyBase* partner, float angleOffset, int mode, float x, float y, float z,
                  EmRoutine routine);
// One frame of linked movement; the motion step's result.
uint16_t EmMoveWithLinked(EnemyBase* unit, float turnRate, float slideRate);
// Main routine 4 of the enemy tables: the motion only.
void EmRoutineMotionOnly(EnemyBase* unit);
// Main routine 3 of the player's table: the unit's own routine when it has one.
void EmRunOwnRoutine(EnemyBase* unit);
