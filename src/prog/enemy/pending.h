// Enemy framework services of parts not built yet, with least bodies in pending.cpp: the common
// family's routines of later issues (the hit intake, the stand and walk motions and the routines of
// the move, damage and death tables), the held object's records and throw, the ready queries of the
// head prop and the mount, the attachment records and the object enemies the player meets.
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
// Whether a vault panel is broken; a panel broken away from a point (a carrying enemy), defined by the
// object enemies (prog/object).
bool EmVaultPanelBroken(const EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from);
bool EmTopplerInZone(const EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);

// The stand and walk motions (looping). Least: the family's idle and walk choosers, else motion word 0
// (stand) or 1 (walk) of the variant.
void EmStartStandMotion(EmCommon* unit, uint32_t blend);
void EmStartWalkMotion(EmCommon* unit, uint32_t blend);

// The cover and lookout markers of the waiting states: 1 when one switched the unit (to 23, 24 or 26).
// Least: none found.
int EmTryCoverPoint(EmCommon* unit);
int EmTryLookoutStart(EmCommon* unit, int argument);

// The least routine of the move sub-states not built yet: it stands (its motion runs; at 0 hit points
// the death routine follows), a waiting one runs the alert test, a walking one (16, 17) walks toward
// the move target trying the attacks, any other ends after 30 frames in the idle chooser (the turn,
// 21, turning toward the move target meanwhile; a hold, 46, 48 or 50, hands its victim the routine
// that pairs with it and moves with it), and the merchant offers its prompt.
void EmMoveStandStill(EnemyBase* unit);

// The held object's sound and effect records it plays at its own events (the object enemies'
// EmHeldObject) and its throw (no target: straight on). Least: kept nowhere; the throw does nothing.
void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundA(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundB(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetSoundC(ModelObject* object, int category, int sound, int subBank, int parameter);
void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetEffectB(ModelObject* object, int bank, int number);
void EmHeldObjectSetEffectC(ModelObject* object, int bank, int number);
void EmHeldObjectThrow(ModelObject* object, ModelObject* target, const Vec4* path, float speed);

// The head prop's ready flag (room objects) and the mount's ready query (unit 0x25). Least: ready.
bool EmHeadPropReady(ModelObject* prop);
bool EmMountReady(EnemyBase* mount);
// Whether the equipped weapon has rounds loaded (items). Least: yes.
bool PlWeaponRoundsLoaded();
