// Enemy framework services of parts not built yet, with least bodies in pending.cpp: the common
// family's routines of later issues (the hit intake, the stand and walk motions and the routines of
// the move, damage and death tables), the ready queries of the head prop and the mount and the
// attachment records. Declared here too, defined by the object enemies (prog/objem): the held
// object's records and throw, and the object enemies the player meets.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EmCommon;
class EnemyBase;
class ModelObject;

// The unit attached to a character through its attachment record (the player's, or that of the unit
// attached to the player), or null.
EnemyBase* EmAttachedUnit(const EnemyBase* unit);

// The object enemies the player meets (defined by the object enemies, prog/objem): the vault panel
// (id 0x56) a segment reaches and lets the unit through, with its point, normal, width, side kind and
// record bits; the panel's vault as an event task (its argument the panel's pool ticket); whether a
// panel is broken, and broken away from a point; the toppler's (id 0x55) zone limit on a side (true
// when it was put back on the zone's edge), and whether it has fallen or broken.
struct EmVaultPanelInfo {
  Vec4 point{};
  Vec4 normal{};
  float width = 0.0f;
  int sideKind = 0;
  uint32_t record = 0;
};
EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out);
void EmVaultPanelActionTask(uint32_t ticket);
bool EmVaultPanelBroken(const EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from);
bool EmTopplerInZone(EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);
// The two supply scores the armed ally compares to choose what it throws: from the player's counts of
// items 4, 24, 32 and 114, and of items 5, 6 and 18 to 22. Least: the sums of the counts.
int DropScoreFirst();
int DropScoreSecond();
// The lake creature's (id 0x2F) body test: nonzero with the contact when the point touches its body
// capsules within the radius. Least: no body is touched.
int EmCreatureBodyTest(EnemyBase* creature, const Vec4* point, float radius, Vec4* out);
// Every character the pool releases is told to the object enemies (its held objects are removed with
// it and leave the live list in their own step: the pool's passes keep the next unit across a release).
class BaseObject;
void ObjEnemyUnitReleased(const BaseObject* unit);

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

// The held object's sound and effect records (category, index, sub-bank; bank, number; 255 none):
// shot, tumbling to the floor, a missile meeting the background, its flight (repeated every
// `interval` frames), and its throw as a tumble (shape 0 to 3, a velocity or null, the gravity).
// Defined by the object enemies (prog/objem/held).
void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetTumbleSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetLandSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetFlightSound(ModelObject* object, int category, int sound, int subBank, int interval);
void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetTumbleEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetSplashEffect(ModelObject* object, int bank, int number);
void EmHeldObjectThrow(ModelObject* object, int shape, const Vec4* velocity, float gravity);

// The head prop's ready flag (room objects) and the mount's ready query (unit 0x25). Least: ready.
bool EmHeadPropReady(ModelObject* prop);
bool EmMountReady(EnemyBase* mount);

// Room scripts' queries and commands of a common-family character: whether it is alert (1: a member
// that hunts, its slot 11) and a script motion from a room data block with three parameters (least:
// ignored).
int EmCommonIsAlert(EnemyBase* unit);
void EmCommonSetScriptMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length, int a, int b, int c);
