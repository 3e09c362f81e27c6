// What the enemy code asks of the object enemies (doors, topplers, vault panels, the held object and its
// missiles, the board, the carried prop, the levers and the pole) and of the enemy types that ride or
// guard a unit (the operations of types 0x25 and 0x3B are the enemy types' port, em_type_port.h).
// The object enemies install their form at start-up (ObjemEnemyPortInstall); tests bind their own.
// The least form is a room without them: nothing moves, every query answers no.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"

class BaseObject;
class EnemyBase;
class ModelObject;
struct EmAttackParam;
struct MotionData;
struct MotFrameTable;

// The vault panel (id 0x56) a segment reaches: its point, normal, width, side kind and record bits.
struct EmVaultPanelInfo {
  Vec4 point{};
  Vec4 normal{};
  float width = 0.0f;
  int sideKind = 0;
  uint32_t record = 0;
};

class EmObjemPort {
 public:
  virtual ~EmObjemPort() = default;
  // ---- Doors (id 0x51) ----
  // The state (in this order: destroyed 1, held 3, in use 1, barricaded 3, blocked by a toppler 2,
  // locked 3, else free 0); the frame (the middle of the closed leaf, the closed yaw, the half-width);
  // opened with a bash from a point, struck with a blow from it and broken from it.
  virtual int EmDoorGetState(EnemyBase* door) = 0;
  virtual void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth) = 0;
  virtual void EmDoorOpenFrom(EnemyBase* door, const Vec4* from) = 0;
  virtual void EmDoorStrike(EnemyBase* door, const Vec4* from) = 0;
  virtual void EmDoorBreak(EnemyBase* door, const Vec4* from) = 0;
  // A usable door within the unit's reach (null: none), and the partner's use of it.
  virtual EnemyBase* EmDoorFindNear(const EnemyBase* unit) = 0;
  virtual void EmDoorPartnerUse(EnemyBase* door) = 0;
  // ---- Topplers (id 0x55) ----
  // Pushed from a point (a kind-1 toppler pushed from behind topples, any other push breaks it),
  // shaken; whether no standing toppler's footprint reaches the point; the player's push: the zone
  // limit on a side (true when it was put back on the zone's edge), whether it has fallen or broken.
  virtual void EmTopplerPushFrom(EnemyBase* toppler, const Vec4* from) = 0;
  virtual void EmTopplerShake(EnemyBase* toppler) = 0;
  virtual bool EmPointClearOfTopplers(const Vec4* point) = 0;
  virtual bool EmTopplerInZone(EnemyBase* toppler, int side) = 0;
  virtual bool EmTopplerToppled(const EnemyBase* toppler) = 0;
  // A charging creature's collapse of a standing toppler, and its break of a gate (id 0x5E) from a
  // point.
  virtual void EmTopplerCollapse(EnemyBase* toppler) = 0;
  virtual void EmGateBreak(EnemyBase* gate, const Vec4* from) = 0;
  // ---- Vault panels (id 0x56) ----
  // A blow that shakes the panel without breaking it; the panel a segment reaches that lets the unit
  // through (null none); whether a panel is broken; broken away from a point.
  virtual void EmVaultPanelStrike(EnemyBase* panel) = 0;
  virtual EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to,
                                       EmVaultPanelInfo* out) = 0;
  virtual bool EmVaultPanelBroken(const EnemyBase* panel) = 0;
  virtual void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from) = 0;
  // The player's vault over a panel, as one step of its event task (the argument the panel's pool
  // ticket).
  virtual void EmVaultPanelAction(uint32_t ticket) = 0;
  // ---- The held object (id 0x52) ----
  // Made from a model and its textures at a position and rotation with a variant and a kind (null when
  // the pool is full or the model is refused), attached to a joint of its holder (keeping the joint's
  // scale), shown or hidden, hung on a swinging chain (gravity, damping, length), its hold flags, a
  // repeating effect and a repeating sound (category, index, the owner's id as sub-bank, the interval);
  // removed; an effect on it now, and the effect it shows when it tumbles.
  virtual ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position,
                                          const Vec4* rotation, int variant, int kind) = 0;
  virtual void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale) = 0;
  virtual void EmHeldObjectShow(ModelObject* object, int show) = 0;
  virtual void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float gravity, float damping, int length) = 0;
  virtual void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags) = 0;
  virtual void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number) = 0;
  virtual void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner,
                                       int interval) = 0;
  virtual void EmHeldObjectRemove(ModelObject* object) = 0;
  virtual void EmHeldObjectEffect(ModelObject* object, int bank, int number) = 0;
  virtual void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number) = 0;
  // Its sound and effect records (category, index, sub-bank; bank, number; 255 none): shot, tumbling to
  // the floor, a missile meeting the background, its flight (repeated every `interval` frames), and its
  // throw as a tumble (shape 0 to 3, a velocity or null, the gravity).
  virtual void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank) = 0;
  virtual void EmHeldObjectSetTumbleSound(ModelObject* object, int category, int sound, int subBank) = 0;
  virtual void EmHeldObjectSetLandSound(ModelObject* object, int category, int sound, int subBank) = 0;
  virtual void EmHeldObjectSetFlightSound(ModelObject* object, int category, int sound, int subBank, int interval) = 0;
  virtual void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number) = 0;
  virtual void EmHeldObjectSetTumbleEffect(ModelObject* object, int bank, int number) = 0;
  virtual void EmHeldObjectSetSplashEffect(ModelObject* object, int bank, int number) = 0;
  virtual void EmHeldObjectThrow(ModelObject* object, int shape, const Vec4* velocity, float gravity) = 0;
  // Its capsule (radius, length, offset or null; 1 hit point) and the item area bound to it.
  virtual void EmHeldObjectSetHitShape(ModelObject* object, float radius, float length, const Vec4* offset) = 0;
  virtual void EmHeldObjectSetArea(ModelObject* object, int area) = 0;
  // Its missile flights, each from where it is with a velocity (null: (20, 75, 350) +-10 turned by the
  // holder's matrix) and an attack record (null: the default one): an arc falling by the gravity, a
  // straight missile that sticks, a sticky bomb, a rocket of its thrower, a bouncing fuse bomb going off
  // after the fuse's frames, a spinning blade, a bouncing flash charge, a stick of dynamite the player
  // may dodge with the three motions (back with its key table, front, side). Its trail: the effect
  // repeated every `interval` frames at the offset point of a joint.
  virtual void EmHeldObjectLaunchArc(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack,
                                     float gravity) = 0;
  virtual void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) = 0;
  virtual void EmHeldObjectLaunchSticky(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) = 0;
  virtual void EmHeldObjectLaunchRocket(ModelObject* object, EnemyBase* thrower, const Vec4* velocity,
                                        const EmAttackParam* attack) = 0;
  virtual void EmHeldObjectLaunchFuseBomb(ModelObject* object, const Vec4* velocity, int fuse) = 0;
  virtual void EmHeldObjectLaunchBlade(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) = 0;
  virtual void EmHeldObjectLaunchFlash(ModelObject* object, const Vec4* velocity, int fuse) = 0;
  virtual void EmHeldObjectLaunchDynamite(ModelObject* object, const Vec4* velocity, int fuse, const MotionData* back,
                                          const MotFrameTable* backTable, const MotionData* front,
                                          const MotionData* side) = 0;
  virtual void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset,
                                    int interval) = 0;
  // Every character the pool releases (its held objects are removed with it and leave the live list in
  // their own step: the pool's passes keep the next unit across a release).
  virtual void ObjEnemyUnitReleased(const BaseObject* unit) = 0;
  // ---- The levers ----
  // The lever chain an order unit holds, let go and reset.
  virtual void EmLeverReleaseChain(ModelObject* unit) = 0;
  virtual void EmLeverResetChain(ModelObject* unit) = 0;
  // ---- The board (id 0x60) ----
  // Made from a model and its textures at a position and rotation (null when the pool is full or the
  // model is refused), carried at a joint of its carrier (keeping the joint's scale), let go with a
  // velocity (null: its three points scatter at random) to tumble under the gravity.
  virtual EnemyBase* Em60Create(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                const Vec4* rotation) = 0;
  virtual void Em60Attach(EnemyBase* board, ModelObject* carrier, int joint, int keepScale) = 0;
  virtual void Em60Launch(EnemyBase* board, const Vec4* velocity, float gravity) = 0;
  // ---- The carried prop (id 0x5A) ----
  // Made from a model and its textures at a position and rotation with a kind and a model index (null
  // when the pool is full or the model is refused); held at a joint of its holder (keeping the joint's
  // scale); dropped, thrown to bounce or thrown to burst at its first contact, each with an attack
  // record (null: the shared default one, 9999) and for the throws a velocity (null: (20, 75, 350)
  // +-10 in the holder's frame); broken; shown or hidden; an effect on it; its bounce, hit and flight
  // sounds (category, index, sub-bank; the flight's repeat interval), its landing and player-hit
  // effects (bank, number; 255 none); its scale and gravity; the thrower while it is thrown.
  virtual EnemyBase* EmCarriedPropCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                         const Vec4* rotation, int kind, int modelIndex) = 0;
  virtual int EmCarriedPropAttach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale) = 0;
  virtual void EmCarriedPropDrop(EnemyBase* prop, EmAttackParam* attack) = 0;
  virtual void EmCarriedPropThrow(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) = 0;
  virtual void EmCarriedPropThrowBurst(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) = 0;
  virtual void EmCarriedPropBreak(EnemyBase* prop) = 0;
  virtual void EmCarriedPropShow(EnemyBase* prop, int on) = 0;
  virtual void EmCarriedPropSpawnEffect(EnemyBase* prop, int bank, int number) = 0;
  virtual void EmCarriedPropSetBounceSound(EnemyBase* prop, int category, int index, int subBank) = 0;
  virtual void EmCarriedPropSetHitSound(EnemyBase* prop, int category, int index, int subBank) = 0;
  virtual void EmCarriedPropSetFlightSound(EnemyBase* prop, int category, int index, int subBank, int interval) = 0;
  virtual void EmCarriedPropSetLandingEffect(EnemyBase* prop, int bank, int number) = 0;
  virtual void EmCarriedPropSetHitEffect(EnemyBase* prop, int bank, int number) = 0;
  virtual void EmCarriedPropSetScale(EnemyBase* prop, float scale) = 0;
  virtual void EmCarriedPropSetGravity(EnemyBase* prop, float gravity) = 0;
  virtual EnemyBase* EmCarriedPropGetThrower(EnemyBase* prop) = 0;
  // ---- The pole (id 0x59), which the giant of type 0x2B uses ----
  // The pole: not yet taken, taken, hung on a joint of its holder (keeping the joint's scale), let go
  // where it stands, removed (hidden, gone after 30 frames).
  virtual bool Em59IsFree(EnemyBase* pole) = 0;
  virtual void Em59Take(EnemyBase* pole) = 0;
  virtual void Em59Attach(EnemyBase* pole, ModelObject* holder, int joint, int keepScale) = 0;
  virtual void Em59Place(EnemyBase* pole) = 0;
  virtual void Em59Remove(EnemyBase* pole) = 0;
};

// A room without object enemies or riding enemy types: nothing is made, moves or is attached, every
// query answers no (a point is clear of topplers, a door free).
class EmObjemLeast : public EmObjemPort {
 public:
  int EmDoorGetState(EnemyBase*) override { return EM_DOOR_FREE; }
  void EmDoorGetFrame(EnemyBase*, Vec4*, float*, float*) override {}
  void EmDoorOpenFrom(EnemyBase*, const Vec4*) override {}
  void EmDoorStrike(EnemyBase*, const Vec4*) override {}
  void EmDoorBreak(EnemyBase*, const Vec4*) override {}
  EnemyBase* EmDoorFindNear(const EnemyBase*) override { return nullptr; }
  void EmDoorPartnerUse(EnemyBase*) override {}
  void EmTopplerPushFrom(EnemyBase*, const Vec4*) override {}
  void EmTopplerShake(EnemyBase*) override {}
  bool EmPointClearOfTopplers(const Vec4*) override { return true; }
  bool EmTopplerInZone(EnemyBase*, int) override { return false; }
  bool EmTopplerToppled(const EnemyBase*) override { return false; }
  void EmTopplerCollapse(EnemyBase*) override {}
  void EmGateBreak(EnemyBase*, const Vec4*) override {}
  void EmVaultPanelStrike(EnemyBase*) override {}
  EnemyBase* EmVaultPanelAhead(const EnemyBase*, const Vec4*, const Vec4*, EmVaultPanelInfo*) override {
    return nullptr;
  }
  bool EmVaultPanelBroken(const EnemyBase*) override { return false; }
  void EmVaultPanelBreakFrom(EnemyBase*, const Vec4*) override {}
  void EmVaultPanelAction(uint32_t) override {}
  ModelObject* EmHeldObjectCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int, int) override {
    return nullptr;
  }
  void EmHeldObjectAttach(ModelObject*, ModelObject*, int, int) override {}
  void EmHeldObjectShow(ModelObject*, int) override {}
  void EmHeldObjectChain(ModelObject*, ModelObject*, float, float, int) override {}
  void EmHeldObjectSetFlags(ModelObject*, uint32_t) override {}
  void EmHeldObjectEffectLoop(ModelObject*, int, int) override {}
  void EmHeldObjectSoundRecord(ModelObject*, int, int, ModelObject*, int) override {}
  void EmHeldObjectRemove(ModelObject*) override {}
  void EmHeldObjectEffect(ModelObject*, int, int) override {}
  void EmHeldObjectSetStateEffect(ModelObject*, int, int) override {}
  void EmHeldObjectSetHitSound(ModelObject*, int, int, int) override {}
  void EmHeldObjectSetTumbleSound(ModelObject*, int, int, int) override {}
  void EmHeldObjectSetLandSound(ModelObject*, int, int, int) override {}
  void EmHeldObjectSetFlightSound(ModelObject*, int, int, int, int) override {}
  void EmHeldObjectSetHitEffect(ModelObject*, int, int) override {}
  void EmHeldObjectSetTumbleEffect(ModelObject*, int, int) override {}
  void EmHeldObjectSetSplashEffect(ModelObject*, int, int) override {}
  void EmHeldObjectThrow(ModelObject*, int, const Vec4*, float) override {}
  void EmHeldObjectSetHitShape(ModelObject*, float, float, const Vec4*) override {}
  void EmHeldObjectSetArea(ModelObject*, int) override {}
  void ObjEnemyUnitReleased(const BaseObject*) override {}
  // A room without held objects: nothing flies.
  void EmHeldObjectLaunchArc(ModelObject*, const Vec4*, const EmAttackParam*, float) override {}
  void EmHeldObjectLaunchStraight(ModelObject*, const Vec4*, const EmAttackParam*) override {}
  void EmHeldObjectLaunchSticky(ModelObject*, const Vec4*, const EmAttackParam*) override {}
  void EmHeldObjectLaunchRocket(ModelObject*, EnemyBase*, const Vec4*, const EmAttackParam*) override {}
  void EmHeldObjectLaunchFuseBomb(ModelObject*, const Vec4*, int) override {}
  void EmHeldObjectLaunchBlade(ModelObject*, const Vec4*, const EmAttackParam*) override {}
  void EmHeldObjectLaunchFlash(ModelObject*, const Vec4*, int) override {}
  void EmHeldObjectLaunchDynamite(ModelObject*, const Vec4*, int, const MotionData*, const MotFrameTable*,
                                  const MotionData*, const MotionData*) override {}
  void EmHeldObjectSetTrail(ModelObject*, int, int, int, const Vec4&, int) override {}
  // Without the levers (the object-enemy work): nothing is let go.
  void EmLeverReleaseChain(ModelObject*) override {}
  void EmLeverResetChain(ModelObject*) override {}
  // A room without the board: none is made.
  EnemyBase* Em60Create(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*) override { return nullptr; }
  void Em60Attach(EnemyBase*, ModelObject*, int, int) override {}
  void Em60Launch(EnemyBase*, const Vec4*, float) override {}
  // A room without the carried prop: none is made, nothing is thrown.
  EnemyBase* EmCarriedPropCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int, int) override {
    return nullptr;
  }
  int EmCarriedPropAttach(EnemyBase*, ModelObject*, int, int) override { return 0; }
  void EmCarriedPropDrop(EnemyBase*, EmAttackParam*) override {}
  void EmCarriedPropThrow(EnemyBase*, const Vec4*, EmAttackParam*) override {}
  void EmCarriedPropThrowBurst(EnemyBase*, const Vec4*, EmAttackParam*) override {}
  void EmCarriedPropBreak(EnemyBase*) override {}
  void EmCarriedPropShow(EnemyBase*, int) override {}
  void EmCarriedPropSpawnEffect(EnemyBase*, int, int) override {}
  void EmCarriedPropSetBounceSound(EnemyBase*, int, int, int) override {}
  void EmCarriedPropSetHitSound(EnemyBase*, int, int, int) override {}
  void EmCarriedPropSetFlightSound(EnemyBase*, int, int, int, int) override {}
  void EmCarriedPropSetLandingEffect(EnemyBase*, int, int) override {}
  void EmCarriedPropSetHitEffect(EnemyBase*, int, int) override {}
  void EmCarriedPropSetScale(EnemyBase*, float) override {}
  void EmCarriedPropSetGravity(EnemyBase*, float) override {}
  EnemyBase* EmCarriedPropGetThrower(EnemyBase*) override { return nullptr; }
  // A room without the pole: none is free, taken, hung, let go or removed.
  bool Em59IsFree(EnemyBase*) override { return false; }
  void Em59Take(EnemyBase*) override {}
  void Em59Attach(EnemyBase*, ModelObject*, int, int) override {}
  void Em59Place(EnemyBase*) override {}
  void Em59Remove(EnemyBase*) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmObjemPort& EmObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmObjemPort& EmObjemPortInstalled();
void EmObjemPortInstall(EmObjemPort* owner);
// A test's form; null: the installed one again.
void EmObjemPortBind(EmObjemPort* port);
