// What the enemy code asks of the object enemies (doors, topplers, vault panels, the held object and
// the levers) and of the enemy types that ride or guard a unit (Em60, the lake creature; the
// operations of types 0x25 and 0x3B are the enemy types' port, em_type_port.h).
// The object enemies install their form at start-up (ObjemEnemyPortInstall); tests bind their own.
// The least form is a room without them: nothing moves, every query answers no.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"

class BaseObject;
class EnemyBase;
class ModelObject;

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
  // scale), shown or hidden, launched with a velocity for a number of frames, hung on a swinging chain
  // (gravity, damping, length), its hold flags, a repeating effect and a repeating sound (category,
  // index, the owner's id as sub-bank, the interval); removed; an effect on it now, and the effect it
  // shows when it tumbles.
  virtual ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position,
                                          const Vec4* rotation, int variant, int kind) = 0;
  virtual void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale) = 0;
  virtual void EmHeldObjectShow(ModelObject* object, int show) = 0;
  virtual void EmHeldObjectLaunch(ModelObject* object, const Vec4* velocity, int frames) = 0;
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
  // Its missile flights: lobbed with a velocity, an attack row of the family's blow table and a fall
  // step; launched straight with the velocity and the row; launched as a self-propelled shot of its
  // owner; its trail (bank, number, joint, offset, count).
  virtual void EmHeldObjectLob(ModelObject* object, const Vec4* velocity, int attackRow, float fallStep) = 0;
  virtual void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, int attackRow) = 0;
  virtual void EmHeldObjectShootFrom(ModelObject* object, EnemyBase* owner, const Vec4* velocity, int attackRow) = 0;
  virtual void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset,
                                    int count) = 0;
  // Every character the pool releases (its held objects are removed with it and leave the live list in
  // their own step: the pool's passes keep the next unit across a release).
  virtual void ObjEnemyUnitReleased(const BaseObject* unit) = 0;
  // ---- The levers ----
  // The lever chain an order unit holds, let go and reset.
  virtual void EmLeverReleaseChain(ModelObject* unit) = 0;
  virtual void EmLeverResetChain(ModelObject* unit) = 0;
  // ---- The riding and guarding enemy types ----
  // The mount's ready query.
  virtual bool EmMountReady(EnemyBase* mount) = 0;
  // The guard object (Em60) held at the holder's joint; scattered with a direction (null none) and a speed.
  virtual void Em60Attach(ModelObject* object, ModelObject* holder, int joint) = 0;
  virtual void Em60Scatter(EnemyBase* object, const Vec4* direction, float speed) = 0;
  // The lake creature's (id 0x2F) body test: nonzero with the contact when the point touches its body
  // capsules within the radius.
  virtual int EmCreatureBodyTest(EnemyBase* creature, const Vec4* point, float radius, Vec4* out) = 0;
};

// A room without object enemies or riding enemy types: nothing is made, moves or is attached, every
// query answers no (a point is clear of topplers, a door free, a mount ready).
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
  void EmHeldObjectLaunch(ModelObject*, const Vec4*, int) override {}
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
  // Wait for the held object's missile states (the object-enemy work): nothing flies.
  void EmHeldObjectLob(ModelObject*, const Vec4*, int, float) override {}
  void EmHeldObjectLaunchStraight(ModelObject*, const Vec4*, int) override {}
  void EmHeldObjectShootFrom(ModelObject*, EnemyBase*, const Vec4*, int) override {}
  void EmHeldObjectSetTrail(ModelObject*, int, int, int, const Vec4&, int) override {}
  // Wait for the levers (the object-enemy work): nothing is let go.
  void EmLeverReleaseChain(ModelObject*) override {}
  void EmLeverResetChain(ModelObject*) override {}
  // Waits for the mount's enemy type: the mount is ready.
  bool EmMountReady(EnemyBase*) override { return true; }
  // Wait for the guard object Em60 (the object-enemy work): it is neither attached nor scattered.
  void Em60Attach(ModelObject*, ModelObject*, int) override {}
  void Em60Scatter(EnemyBase*, const Vec4*, float) override {}
  // Waits for the lake creature's enemy type (0x2F): no body is touched.
  int EmCreatureBodyTest(EnemyBase*, const Vec4*, float, Vec4*) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmObjemPort& EmObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmObjemPort& EmObjemPortInstalled();
void EmObjemPortInstall(EmObjemPort* owner);
// A test's form; null: the installed one again.
void EmObjemPortBind(EmObjemPort* port);
