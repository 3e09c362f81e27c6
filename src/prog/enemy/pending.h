// Enemy framework services of parts not built yet, with least bodies in pending.cpp: the common
// family's shared routines (the hit intake, the target tracking, the aim and body steps Move runs,
// the motion starters, the held-object choice and the routines of the move, damage and death
// tables), the attachment records and the object enemies the player meets.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EmCommon;
class EnemyBase;

// The unit attached to a character through its attachment record (the player's, or that of the unit
// attached to the player), or null.
EnemyBase* EmAttachedUnit(const EnemyBase* unit);

// The object enemies the player meets (their classes are not built): the vault panel (id 0x56) a
// segment reaches and lets the unit through, with its point, normal, width, side kind and record bits;
// the panel's own action as an event task (its argument the panel's pool ticket); the toppling prop's
// (id 0x55) zone test for a side, and its toppled mark.
struct EmVaultPanelInfo {
  Vec4 point{};
  Vec4 normal{};
  float width = 0.0f;
  int sideKind = 0;
  uint32_t record = 0;
};
EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out);
void EmVaultPanelActionTask(uint32_t ticket);
bool EmTopplerInZone(const EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);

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
