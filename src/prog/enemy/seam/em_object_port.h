// What the enemy code asks of the room objects: the door bars and enemy props it carries, the swinging
// objects, the rides that take a dropped item, the hanging cabin, the mounted turret, the climbable
// device, the vehicle deck, the body parts a blow throws and the mounted gun of the room's set objects.
// The room objects install their form at start-up (ObjEnemyPortInstall); tests bind their own. The
// least form answers as if no such object stood in the room.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"

struct EmAttackParam;
class BaseObject;
class EnemyBase;
class ModelObject;
struct MotionData;
struct MotFrameTable;

class EmObjectPort {
 public:
  virtual ~EmObjectPort() = default;
  // A kind-18 bar from the blocks at the local offset with the rotation; the object follows part `part`
  // of the unit (flag: without normalising its axes).
  virtual ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset,
                                        const Vec4* rotation) = 0;
  virtual void ObjSetFollow(ModelObject* object, ModelObject* unit, int part, int flag) = 0;
  // A carried prop thrown off with a velocity in one of its scatter modes.
  virtual void ObjScatter(ModelObject* prop, const Vec4* velocity, int mode) = 0;
  // A kind-22 prop carried by the owner on the holder's part, of the variant and the drawing-model
  // choice; its eleven motions; its flags A and B; its state set; let go toward the target; released at
  // once or falling on its own.
  virtual ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner,
                                          ModelObject* holder, int part, int variant, int modelChoice,
                                          const Vec4* position, const Vec4* rotation) = 0;
  virtual void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_ENEMY_PROP_MOTIONS]) = 0;
  // The prop's two link words (link A: a link data block of the owner's package).
  virtual void ObjEnemyPropSetLink(ModelObject* prop, uintptr_t linkA, uintptr_t linkB) = 0;
  virtual bool ObjEnemyPropFlagA(ModelObject* prop) = 0;
  virtual bool ObjEnemyPropFlagB(ModelObject* prop) = 0;
  virtual void ObjEnemyPropSetState(ModelObject* prop, int argument) = 0;
  virtual void ObjEnemyPropRelease(ModelObject* prop) = 0;
  virtual void ObjDetach(ModelObject* prop) = 0;
  virtual void ObjEnemyPropFall(ModelObject* prop) = 0;
  // Every drawing node of a live prop darkened (a burnt body's carried and joined props).
  virtual void ObjEnemyPropDarken(ModelObject* prop) = 0;
  // The scale a prop grows to; a motion played on any room object (10 blend frames, no key table) from
  // a start frame.
  virtual void ObjEnemyPropSetScale(ModelObject* prop, const Vec4* scale) = 0;
  virtual void ObjPlayMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, int start) = 0;
  // A projectile the owner throws (no model: the core package's invisible one) at the position and
  // rotation with its flag word and blow; its flight (velocity, gravity, sweep radius, lifetime), its
  // effects (the wall's, the floor's and the hit's bank and number, and whether they follow it) and
  // its hit sound.
  virtual ModelObject* ObjCreateDebris(EnemyBase* owner, const EmBlock& model, const EmBlock& texture,
                                       const Vec4* position, const Vec4* rotation, uint32_t flagWord,
                                       const EmAttackParam* attack) = 0;
  virtual void ObjDebrisSetMotion(ModelObject* debris, const Vec4* velocity, float gravity, float sweepRadius,
                                  int lifetime) = 0;
  virtual void ObjDebrisSetEffects(ModelObject* debris, int spare1, int spare2, int wallBank, int wallNumber,
                                   int floorBank, int floorNumber, int hitBank, int hitNumber, int attach) = 0;
  virtual void ObjDebrisSetPair(ModelObject* debris, int soundCategory, int soundIndex) = 0;
  // A kind-29 swinging object at the owner's place (null: the origin, unturned); hung from the chain
  // record owner's joint with its chain.
  virtual ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, ModelObject* owner) = 0;
  virtual void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold) = 0;
  // The first live room object of the kind (59 the ride cars, 62 the vehicle) that takes a dropped item
  // at the position, with the resting point in the frame of its part and that part as the slot.
  virtual ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot) = 0;
  // The hanging cabin: the moving one and its motion frame, its shake, its fall and the jolt motion;
  // whether a kind-53 cabin moves.
  virtual ModelObject* ObjCabinFindMoving() = 0;
  virtual float ObjCabinMotionFrame(ModelObject* cabin) = 0;
  virtual void ObjCabinShake(ModelObject* cabin) = 0;
  virtual void ObjCabinShakeFall(ModelObject* cabin) = 0;
  // The cabin lets the unit go: every place that holds it is cleared.
  virtual void ObjCabinDetachUnit(ModelObject* cabin, EnemyBase* unit) = 0;
  virtual void ObjCabinFallMotion(ModelObject* cabin) = 0;
  virtual bool ObjKind53Ready(ModelObject* cabin) = 0;
  // The kind-20 turret: its fire request set and cleared, spent, reloaded (40 shots) and wrecked.
  virtual void ObjKind20SetFlag(ModelObject* turret) = 0;
  virtual void ObjKind20ClearFlag(ModelObject* turret) = 0;
  virtual bool ObjKind20IsSpent(ModelObject* turret) = 0;
  virtual void ObjKind20Reload(ModelObject* turret) = 0;
  virtual bool ObjKind20IsWrecked(ModelObject* turret) = 0;
  // The climbable device (kind 19): state, sub-kind, rung count, set 1 or 2 played; whether an enemy may
  // take it from below (0) or the top (1), kept for the user, given back.
  virtual int ObjDeviceGetState(ModelObject* device) = 0;
  virtual int ObjDeviceGetVariant(ModelObject* device) = 0;
  virtual int ObjDeviceGetSteps(ModelObject* device) = 0;
  virtual void ObjDevicePlay(ModelObject* device, int set) = 0;
  virtual bool ObjLadderUsable(ModelObject* ladder, int fromTop) = 0;
  virtual void ObjLadderReserve(ModelObject* ladder, int fromTop, EnemyBase* user) = 0;
  virtual void ObjLadderRelease(ModelObject* ladder) = 0;
  // Whether the point lies on the vehicle's (kind 62) deck.
  virtual bool ObjRailingTest(ModelObject* railing, const Vec4* point) = 0;
  // A body part thrown from the blocks (gravity, size, lifetime, toss flags); its volume flags and
  // ending mode (-1 leaves one as it is).
  virtual ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                         const Vec4* rotation, const Vec4* velocity, const float parameters[4]) = 0;
  virtual void ObjBodyPartSetParams(ModelObject* part, int flags, int parameter3) = 0;
  // The mounted gun of kind 0, 1 or 2 assembled from the room's set objects (null when one is missing).
  virtual MountedGun* MountedGunCreate(int kind) = 0;
  // ---- The scenario's characters ----
  // A live room object released through the pool that holds it (anything else is left alone).
  virtual void ObjReleaseOwn(BaseObject* object) = 0;
  // ---- Type 0x2F ----
  // A floating prop (room-object kind 28) launched away from the point.
  virtual void ObjPropLaunch(ModelObject* prop, const Vec4* from) = 0;
  // ---- Type 0x2B ----
  // An invisible kind-32 body following a part of the owner (mode 0) with its offset, radius and
  // height; a kind-11 object of the blocks drawn by the drawing model on a joint of the owner (null
  // when the pool is full or the data are refused); the first live room object of a kind within the
  // range of a point; a kind-57 prop's stored motion started.
  virtual ModelObject* ObjCreateAttached(ModelObject* owner, int part, const Vec4* offset, float radius, float height,
                                         int mode) = 0;
  virtual ModelObject* ObjCreateHeld(const EmBlock& model, const EmBlock& texture, const char* drawingModel,
                                     ModelObject* owner, int joint) = 0;
  virtual ModelObject* ObjFindNear(uint8_t kind, const Vec4* point, float range) = 0;
  virtual void ObjMotionPropStart(ModelObject* prop) = 0;
  // ---- Type 0x35 ----
  // A static room model of the blocks at the place and rotation (null when none is free or the data are
  // refused), and the model pinned to a joint of the owner, which it then follows.
  virtual ModelObject* ObjCreateModel(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                      const Vec4* rotation) = 0;
  virtual void ObjSetOwner(ModelObject* object, ModelObject* owner, int joint) = 0;
  // ---- Type 0x32 ----
  // A static room model's motion started (no blend, frame 0) and kept, and its collision body of the
  // size (against the room, not pushing).
  virtual void ObjSetMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags,
                            const MotFrameTable* keys) = 0;
  virtual void ObjSetCollision(ModelObject* object, float size) = 0;
  // ---- Type 0x39 ----
  // A cartridge case from the blocks at a place, rotation and velocity (its gravity, size, lifetime, toss
  // flags and model choice; null when the pool is full or the data are refused), and its end effects.
  virtual ModelObject* ObjCreateCasing(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                       const Vec4* rotation, const Vec4* velocity, float gravity, float size,
                                       int32_t lifetime, uint32_t flags, int modelChoice) = 0;
  virtual void ObjCasingSetParams(ModelObject* casing, const int32_t values[9]) = 0;
  // ---- Types 0x3A and 0x3D: the carried missiles ----
  // A kind-56 missile (kind 0) or shootable charge (kind 1) from the blocks at a position and rotation
  // (null: the origin, unturned); null when the pool is full or the model is refused. Held on a joint of
  // its owner; launched at a target point (null: along its facing).
  virtual ModelObject* ObjMissileCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                        const Vec4* rotation, int kind) = 0;
  virtual void ObjMissileAttach(ModelObject* missile, EnemyBase* owner, int joint) = 0;
  virtual void ObjMissileLaunch(ModelObject* missile, const Vec4* target) = 0;
  // ---- Type 0x31: the kind-31 objects its rider throws ----
  // One made static from the blocks at a place and rotation (null when none is free or the data are
  // refused); the live one after `after` in the pool (null: the first); whether it stands idle (static);
  // sent sweeping off from a point with the evade motion and keys; started on its charge (start, travel,
  // ride, evade and its keys; an empty block: none); dropped (fall and landing).
  virtual ModelObject* ObjCreateSimpleModel(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                            const Vec4* rotation) = 0;
  virtual ModelObject* ObjKind31Next(ModelObject* after) = 0;
  virtual bool ObjKind31IsIdle(ModelObject* object) = 0;
  virtual void ObjKind31MoveTo(ModelObject* object, const Vec4* from, const EmBlock& evade, const EmBlock& evadeKeys) = 0;
  virtual void ObjKind31Start2(ModelObject* object, const EmBlock& start, const EmBlock& travel, const EmBlock& ride,
                               const EmBlock& evade, const EmBlock& evadeKeys) = 0;
  virtual void ObjKind31Attach(ModelObject* object, const EmBlock& fall, const EmBlock& landing) = 0;
  // ---- Type 0x3F: its two limbs (room objects of kind 65) ----
  // A limb of the form (0 on joint 36, 1 on the owner's frame; null when none is made), and its action
  // for the owner's state with the motion (null: none) and its trail flag. Without the room objects'
  // owner no limb is made.
  virtual ModelObject* ObjCreateLimb(EnemyBase*, int) { return nullptr; }
  virtual void ObjLimbStartAttack(ModelObject*, int, const MotionData*, int) {}
};

// No object is made or found, none moves, every query answers no. The mounted gun is the enemy code's
// own assembly of the room's set objects.
class EmObjectLeast : public EmObjectPort {
 public:
  ModelObject* ObjCreateDoorBar(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*) override { return nullptr; }
  void ObjSetFollow(ModelObject*, ModelObject*, int, int) override {}
  void ObjScatter(ModelObject*, const Vec4*, int) override {}
  ModelObject* ObjCreateEnemyProp(const EmBlock&, const EmBlock&, EnemyBase*, ModelObject*, int, int, int, const Vec4*,
                                  const Vec4*) override {
    return nullptr;
  }
  void ObjEnemyPropSetMotions(ModelObject*, const MotionData* const[OBJ_ENEMY_PROP_MOTIONS]) override {}
  void ObjEnemyPropSetLink(ModelObject*, uintptr_t, uintptr_t) override {}
  bool ObjEnemyPropFlagA(ModelObject*) override { return false; }
  bool ObjEnemyPropFlagB(ModelObject*) override { return false; }
  void ObjEnemyPropSetState(ModelObject*, int) override {}
  void ObjEnemyPropRelease(ModelObject*) override {}
  void ObjDetach(ModelObject*) override {}
  void ObjEnemyPropFall(ModelObject*) override {}
  void ObjEnemyPropDarken(ModelObject*) override {}
  void ObjEnemyPropSetScale(ModelObject*, const Vec4*) override {}
  void ObjPlayMotion(ModelObject*, const MotionData*, uint32_t, int) override {}
  ModelObject* ObjCreateDebris(EnemyBase*, const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, uint32_t,
                               const EmAttackParam*) override {
    return nullptr;
  }
  void ObjDebrisSetMotion(ModelObject*, const Vec4*, float, float, int) override {}
  void ObjDebrisSetEffects(ModelObject*, int, int, int, int, int, int, int, int, int) override {}
  void ObjDebrisSetPair(ModelObject*, int, int) override {}
  ModelObject* ObjCreateSwing(const EmBlock&, const EmBlock&, ModelObject*) override { return nullptr; }
  void ObjSwingSetMotion(ModelObject*, ObjSwingChain*, int, const Vec4*, int) override {}
  ModelObject* ObjTakesDrop(uint8_t, const Vec4*, Vec4*, int*) override { return nullptr; }
  ModelObject* ObjCabinFindMoving() override { return nullptr; }
  float ObjCabinMotionFrame(ModelObject*) override { return 0.0f; }
  void ObjCabinShake(ModelObject*) override {}
  void ObjCabinShakeFall(ModelObject*) override {}
  void ObjCabinDetachUnit(ModelObject*, EnemyBase*) override {}
  void ObjCabinFallMotion(ModelObject*) override {}
  bool ObjKind53Ready(ModelObject*) override { return false; }
  void ObjKind20SetFlag(ModelObject*) override {}
  void ObjKind20ClearFlag(ModelObject*) override {}
  bool ObjKind20IsSpent(ModelObject*) override { return false; }
  void ObjKind20Reload(ModelObject*) override {}
  bool ObjKind20IsWrecked(ModelObject*) override { return false; }
  int ObjDeviceGetState(ModelObject*) override { return 0; }
  int ObjDeviceGetVariant(ModelObject*) override { return 0; }
  int ObjDeviceGetSteps(ModelObject*) override { return 0; }
  void ObjDevicePlay(ModelObject*, int) override {}
  bool ObjLadderUsable(ModelObject*, int) override { return false; }
  void ObjLadderReserve(ModelObject*, int, EnemyBase*) override {}
  void ObjLadderRelease(ModelObject*) override {}
  bool ObjRailingTest(ModelObject*, const Vec4*) override { return false; }
  ModelObject* ObjCreateBodyPart(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*,
                                 const float[4]) override {
    return nullptr;
  }
  void ObjBodyPartSetParams(ModelObject*, int, int) override {}
  MountedGun* MountedGunCreate(int kind) override;
  // ---- The scenario's characters ----
  // Without the room-object pools: there is no room object to release.
  void ObjReleaseOwn(BaseObject*) override {}
  // ---- Type 0x2F ----
  // Without the room-object pools: no prop is launched.
  void ObjPropLaunch(ModelObject*, const Vec4*) override {}
  // ---- Type 0x2B ----
  ModelObject* ObjCreateAttached(ModelObject*, int, const Vec4*, float, float, int) override { return nullptr; }
  ModelObject* ObjCreateHeld(const EmBlock&, const EmBlock&, const char*, ModelObject*, int) override { return nullptr; }
  ModelObject* ObjFindNear(uint8_t, const Vec4*, float) override { return nullptr; }
  void ObjMotionPropStart(ModelObject*) override {}
  // ---- Type 0x35 ----
  // Without the room-object pools: no model is made.
  ModelObject* ObjCreateModel(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*) override { return nullptr; }
  void ObjSetOwner(ModelObject*, ModelObject*, int) override {}
  void ObjSetMotion(ModelObject*, const MotionData*, uint32_t, const MotFrameTable*) override {}
  void ObjSetCollision(ModelObject*, float) override {}
  // ---- Type 0x39 ----
  ModelObject* ObjCreateCasing(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*, float, float,
                               int32_t, uint32_t, int) override {
    return nullptr;
  }
  void ObjCasingSetParams(ModelObject*, const int32_t[9]) override {}
  // ---- Types 0x3A and 0x3D ----
  ModelObject* ObjMissileCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int) override {
    return nullptr;
  }
  void ObjMissileAttach(ModelObject*, EnemyBase*, int) override {}
  void ObjMissileLaunch(ModelObject*, const Vec4*) override {}
  // ---- Type 0x31 ----
  // Without the room-object pools: no object is made, found or moved.
  ModelObject* ObjCreateSimpleModel(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*) override {
    return nullptr;
  }
  ModelObject* ObjKind31Next(ModelObject*) override { return nullptr; }
  bool ObjKind31IsIdle(ModelObject*) override { return false; }
  void ObjKind31MoveTo(ModelObject*, const Vec4*, const EmBlock&, const EmBlock&) override {}
  void ObjKind31Start2(ModelObject*, const EmBlock&, const EmBlock&, const EmBlock&, const EmBlock&,
                       const EmBlock&) override {}
  void ObjKind31Attach(ModelObject*, const EmBlock&, const EmBlock&) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmObjectPort& EmObjectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmObjectPort& EmObjectPortInstalled();
void EmObjectPortInstall(EmObjectPort* owner);
// A test's form; null: the installed one again.
void EmObjectPortBind(EmObjectPort* port);
