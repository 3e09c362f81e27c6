// Enemy framework services of parts not built yet, with least bodies in pending.cpp: the common
// family's shared routines (the hit intake, the target tracking, the aim and body steps Move runs,
// the motion starters, the held-object choice and the routines of the move, damage and death
// tables), the attachment records and the object enemies the player meets.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EmCommon;
class EnemyBase;
class ModelObject;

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
// A usable door (id 0x51) within the unit's reach, or null; and its opening away from a point.
EnemyBase* EmDoorFindNear(const EnemyBase* unit);
void EmDoorOpenFrom(EnemyBase* door, const Vec4* from);
// The two supply scores the armed ally compares to choose what it throws: from the player's counts of
// items 4, 24, 32 and 114, and of items 5, 6 and 18 to 22. Least: the sums of the counts.
int DropScoreFirst();
int DropScoreSecond();
// The lake creature's (id 0x2F) body test: nonzero with the contact when the point touches its body
// capsules within the radius. Least: no body is touched.
int EmCreatureBodyTest(EnemyBase* creature, const Vec4* point, float radius, Vec4* out);

// The hit intake at the top of every Move but the set-up's. Least: a pending hit costs the damage of
// EmComputeHitDamage; at 0 hit points the death routine.
void EmCommonTakeHit(EmCommon* unit);
// The damage of the pending hit. Least: EmGetDamage by kind and nearness (100 for kinds above 48).
int EmComputeHitDamage(EmCommon* unit);
// The target tracking (sight bits, target point, distances). Least: the partner's squared ground
// distance (1e16 without one) and the player's position as the move target.
void EmCommonUpdateTarget(EmCommon* unit);
// The posture steps of Move's step 12 (family/dispatch_posture): the head aim, the body twist, the
// slope posture and the death squash.
void EmHeadAim(EmCommon* unit);
void EmSpineAim(EmCommon* unit);
void EmBodySizeStep(EmCommon* unit);
void EmDeathSquashStep(EmCommon* unit);
// The per-variant steps. Least: nothing.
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
// Lets go of the held object (slot 10; family/script).
void EmCommonDropHeld(EmCommon* unit);
// The stand and walk motions (looping). Least: the family's idle and walk choosers, else motion word 0
// (stand) or 1 (walk) of the variant.
void EmStartStandMotion(EmCommon* unit, uint32_t blend);
void EmStartWalkMotion(EmCommon* unit, uint32_t blend);

// The least routines of the move, damage and death tables: a move sub-state stands still (its
// motion runs; at 0 hit points the death routine follows); a damage sub-state returns to move
// sub-state 0 or dies; a death sub-state records the kill, counts it and drops the item once, then
// lies as a corpse.
void EmMoveStandStill(EnemyBase* unit);
void EmDamageReturn(EnemyBase* unit);
void EmDieCorpse(EnemyBase* unit);

// The checks of the move table's pairs that later issues build (least: nothing): the movement checks
// of sub-states 10, 11, 16 to 19 and 109 and the hold checks of sub-states 45, 47, 49, 51 and 57.
void EmCommonCheckPath(EnemyBase* unit);
void EmCommonCheckPathB(EnemyBase* unit);
void EmCommonCheckWander(EnemyBase* unit);
void EmCommonCheckWanderB(EnemyBase* unit);
void EmCommonCheckGoal(EnemyBase* unit);
void EmCommonCheckTurn(EnemyBase* unit);
void EmCommonCheckWanderC(EnemyBase* unit);
void EmCommonCheckSweep(EnemyBase* unit);
void EmCommonCheckHoldFront(EnemyBase* unit);
void EmCommonCheckHoldSide(EnemyBase* unit);
void EmCommonCheckSeize(EnemyBase* unit);
void EmCommonCheckSeizeB(EnemyBase* unit);
// The damage factor of a member's blows by variant (least: 1.0).
float EmCommonStrengthFactor(const EmCommon* unit);

// The held object's operations (the object enemies' EmHeldObject): attach at a part with a local
// offset and rotation; the sound and effect records it plays at its own events; the throw (no target:
// straight on). Least: the attach places it, the records are kept nowhere, the throw lets it fall.
void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int part, const Vec4* offset, const Vec4* rotation);
void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundA(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundB(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundC(ModelObject* object, int category, int sound, int subBank, int parameter);
void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetEffectB(ModelObject* object, int bank, int number);
void EmHeldObjectSetEffectC(ModelObject* object, int bank, int number);
void EmHeldObjectThrow(ModelObject* object, ModelObject* target, const Vec4* path, float speed);

// The room's enemy marker points (the "EMI" block) as the family reads them. Least: none.
struct EmiPointView {
  Vec4 position{};
  float yaw = 0.0f;
  uint8_t kind = 0, subKind = 0, parameterA = 0, parameterB = 0;
};
uint32_t EmiPointCount();
bool EmiPointAt(uint32_t index, EmiPointView* out);
// The head prop's ready flag (room objects) and the mount's ready query (unit 0x25). Least: ready.
bool EmHeadPropReady(ModelObject* prop);
bool EmMountReady(EnemyBase* mount);
// Whether the equipped weapon has rounds loaded (items). Least: yes.
bool PlWeaponRoundsLoaded();
