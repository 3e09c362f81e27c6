// What the enemy framework calls before its owner is built, with least bodies in pending.cpp: the lake
// creature's body and the mount's ready query. Declared here too: the head prop's ready query (defined
// in the enemy services) and, defined by the object enemies (prog/objem), the held object's records and
// throw and the object enemies the player meets.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EmCommon;
class EnemyBase;
class ModelObject;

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
// The lake creature's (id 0x2F) body test: nonzero with the contact when the point touches its body
// capsules within the radius. Least: no body is touched.
int EmCreatureBodyTest(EnemyBase* creature, const Vec4* point, float radius, Vec4* out);
// Every character the pool releases is told to the object enemies (its held objects are removed with
// it and leave the live list in their own step: the pool's passes keep the next unit across a release).
class BaseObject;
void ObjEnemyUnitReleased(const BaseObject* unit);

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

// The head prop's ready flag (the kind-22 enemy prop's flag A, em_services.cpp) and the mount's ready
// query (unit 0x25; least: ready).
bool EmHeadPropReady(ModelObject* prop);
bool EmMountReady(EnemyBase* mount);

