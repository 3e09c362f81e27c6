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
// Whether a vault panel is broken, and a panel broken further away from a point (a carrying enemy).
bool EmVaultPanelBroken(const EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from);
bool EmTopplerInZone(const EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);

// The hit intake at the top of every Move but the set-up's. Least: a pending hit costs the damage of
// the family's rule; kinds 23, 42, 46 and 47 go to their hit handlers; at 0 hit points the death.
void EmCommonTakeHit(EmCommon* unit);
// The steps of Move's step 12. Least: nothing.
void EmHeadAim(EmCommon* unit);
void EmSpineAim(EmCommon* unit);
void EmBodySizeStep(EmCommon* unit);
void EmDeathSquashStep(EmCommon* unit);
// Lets go of the held object (slot 10). Least: nothing.
void EmCommonDropHeld(EmCommon* unit);
// The stand and walk motions (looping). Least: motion word 0 (stand) or 1 (walk) of the variant.
void EmStartStandMotion(EmCommon* unit, uint32_t blend);
void EmStartWalkMotion(EmCommon* unit, uint32_t blend);

// The least routines of the move, damage and death tables: a move sub-state stands (its motion runs;
// at 0 hit points the death routine follows), a waiting one runs the alert test, a walking one (16,
// 17) walks toward the move target trying the attacks, any other ends after 30 frames in the idle
// chooser (the turn, 21, turning toward the move target meanwhile), and the merchant offers its prompt; a damage sub-state offers the finishing prompts (0, 1
// and 13) and returns to move sub-state 0 or dies; a death sub-state records the kill, counts it and
// drops the item once, then lies as a corpse.
void EmMoveStandStill(EnemyBase* unit);
void EmDamageReturn(EnemyBase* unit);
void EmDieCorpse(EnemyBase* unit);

// ---- Shared helpers, decision checks and victim routines of the family that the perception,
// decisions, movement checks, melee and finishers call (least bodies until they are built) ----------
class ModelObject;
// Backs off while the room's back-off counter or the attack cooldown runs; least 0.
int EmCommonBackOff(EmCommon* unit);
// A voice of the member (sound of the enemy category), and one in slot 6 of a category; least nothing.
void EmCommonVoice(EmCommon* unit, int sound);
void EmCommonVoiceEx(EmCommon* unit, int sound, int category);
// Sound n (0 to 18) of the member's sound set; least: the set of the fourth row.
int EmCommonSoundOf(const EmCommon* unit, int n);
// 1 when a chase point was set; least 0.
int EmCommonPickChasePoint(EmCommon* unit);
// Puts the held object in the hand by its kind; least nothing.
void EmCommonHeldGrip(EmCommon* unit);
// The sound and effect records of a new held object; least nothing.
void EmCommonHeldSounds(int kind, ModelObject* object, EmCommon* unit);
// The roaming target (1 when the move target was set toward it); least 0.
int EmCommonUpdateRoamTarget(EmCommon* unit);
// The decision checks: 1 when they switched the routine (or, for the grab and carry tests and the
// held strike, when they hold); least 0.
int EmCommonCheckMountAttack(EmCommon* unit);
int EmCommonCheckSpecialClose(EmCommon* unit);
int EmCommonCheckSpecialRange(EmCommon* unit);
int EmCommonCheckGrabPartner(EmCommon* unit);
int EmCommonCheckGrabPlayer(EmCommon* unit);
int EmCommonCheckCarryPartner(EmCommon* unit);
int EmCommonHeldStrike(EmCommon* unit);
int EmCommonPlayerRunsAt(EmCommon* unit);
int EmCommonCheckDrop(EmCommon* unit);
int EmCommonCheckClimb(EmCommon* unit);
// The victim routines run on the player; least: the player is let go at once.
void PlRoutineMeleeA(EnemyBase* player);
void PlRoutineMeleeB(EnemyBase* player);
void PlRoutineHeldFront(EnemyBase* player);
void PlRoutineSevered(EnemyBase* player);
void PlRoutineHeldBite(EnemyBase* player);
void PlRoutineStrangled(EnemyBase* player);
void PlRoutineKick(EnemyBase* player);
void PlRoutineKickB(EnemyBase* player);
void PlRoutineCombo(EnemyBase* player);
void PlRoutineKnee(EnemyBase* player);
void PlRoutineKneeB(EnemyBase* player);
void PlRoutineSuplex(EnemyBase* player);
