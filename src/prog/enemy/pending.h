// The common family's shared routines that are not built yet, with least bodies in pending.cpp: the
// hit intake, the target tracking, the aim and body steps Move runs, the motion starters, the
// held-object choice and the routines of the move, damage and death tables.
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

// The hit intake at the top of every Move but the set-up's. Least: a pending hit costs the damage of
// EmComputeHitDamage; at 0 hit points the death routine.
void EmCommonTakeHit(EmCommon* unit);
// The damage of the pending hit. Least: EmGetDamage by kind and nearness (100 for kinds above 48).
int EmComputeHitDamage(EmCommon* unit);
// The target tracking (sight bits, target point, distances). Least: the partner's squared ground
// distance (1e16 without one) and the player's position as the move target.
void EmCommonUpdateTarget(EmCommon* unit);
// The steps of Move's step 12 and the per-variant steps. Least: nothing.
void EmHeadAim(EmCommon* unit);
void EmSpineAim(EmCommon* unit);
void EmBodySizeStep(EmCommon* unit);
void EmDeathSquashStep(EmCommon* unit);
void EmHeadlessSwingStep(EmCommon* unit);
void EmMovingPartStep(EmCommon* unit);
void EmHeldKind8PartStep(EmCommon* unit);
void EmMotionEventStep(EmCommon* unit);
void EmSpinSoundStep(EmCommon* unit);
void EmChainWorkInit(EmCommon* unit);
void EmChainWorkStep(EmCommon* unit);
// The revival's completion (Move's step 20). Least: placement flag 0x80 cleared, 0x20 set.
void EmCreateBodyProp(EmCommon* unit);
// The held-object choice of the set-up. Least: nothing held.
void EmChooseHeldObject(EmCommon* unit);
// Lets go of the held object (slot 10). Least: nothing.
void EmCommonDropHeld(EmCommon* unit);
// The stand and walk motions (looping). Least: motion word 0 (stand) or 1 (walk) of the variant.
void EmStartStandMotion(EmCommon* unit, uint32_t blend);
void EmStartWalkMotion(EmCommon* unit, uint32_t blend);

// The least routines of the move, damage and death tables: a move sub-state stands still (its
// motion runs; at 0 hit points the death routine follows); a damage sub-state returns to move
// sub-state 0 or dies; a death sub-state records the kill, counts it and drops the item once, then
// lies as a corpse.
void EmMoveStandStill(EnemyBase* unit);
void EmDamageReturn(EnemyBase* unit);
void EmDieCorpse(EnemyBase* unit);
