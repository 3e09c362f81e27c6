// The room objects' answers to the enemy code's room-object port, installed at start-up: the door bars,
// enemy props and swinging objects it carries, the rides that take a dropped item, the hanging cabin,
// the turret the enemy code calls "kind 20" (the mounted gun, kind 21), the ladder (the climbable
// device, kind 19), the railing test (the vehicle's deck, kind 62), the ready cabin (the moving hanging
// cabin, kind 53) and the body part (a flying model, kind 1, of the player's part model).
#include "prog/object/enemy/obj_enemy_port.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/debris/obj_debris.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/enemy/obj_enemy_missile.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/pool/room_object.h"
#include "prog/object/props/obj_attached_body.h"
#include "prog/object/props/obj_enemy_prop.h"
#include "prog/object/props/obj_limb.h"
#include "prog/object/props/obj_mounted_gun.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/props/obj_swing.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/object/rides/obj_motion_prop.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/rides/ride_drops.h"
#include "prog/world/maths/game_math.h"

namespace {

// The static_cast relies on ObjOfKind having tested the object against OBJ_KIND_DEVICE first. The
// device and ladder methods below reach ObjDevice through this helper, so a handle of another kind
// is not reinterpreted as a device without that test.
ObjDevice* Device(ModelObject* o) { return static_cast<ObjDevice*>(ObjOfKind(o, OBJ_KIND_DEVICE)); }

// Holds no data: every override passes its arguments on to a free function or walks the live pool.
// Where a method shares its name with the free function, the leading :: is required, because an
// unqualified name inside the class finds the member first and the call would not reach the free
// function.
class ObjectPort final : public EmObjectLeast {
 public:
  ModelObject* ObjCreateDoorBar(const EmBlock& m, const EmBlock& t, const Vec4* o, const Vec4* r) override {
    return ::ObjCreateDoorBar(m, t, o, r);
  }
  // Object, followed object, part and flag go through unchanged and in the same order; any check
  // on them belongs to the free function.
  void ObjSetFollow(ModelObject* o, ModelObject* u, int part, int flag) override { ::ObjSetFollow(o, u, part, flag); }
  void ObjScatter(ModelObject* p, const Vec4* v, int mode) override { ::ObjScatter(p, v, mode); }
  ModelObject* ObjCreateEnemyProp(const EmBlock& m, const EmBlock& t, EnemyBase* owner, ModelObject* holder, int part,
                                  int variant, int choice, const Vec4* p, const Vec4* r) override {
    return ::ObjCreateEnemyProp(m, t, owner, holder, part, variant, choice, p, r);
  }
  // An array parameter is really a pointer, so OBJ_ENEMY_PROP_MOTIONS states how many entries the
  // caller must supply but nothing checks it at run time.
  void ObjEnemyPropSetMotions(ModelObject* p, const MotionData* const m[OBJ_ENEMY_PROP_MOTIONS]) override {
    ::ObjEnemyPropSetMotions(p, m);
  }
  void ObjEnemyPropSetLink(ModelObject* p, uintptr_t a, uintptr_t b) override { ::ObjEnemyPropSetLink(p, a, b); }
  bool ObjEnemyPropFlagA(ModelObject* p) override { return ::ObjEnemyPropFlagA(p); }
  bool ObjEnemyPropFlagB(ModelObject* p) override { return ::ObjEnemyPropFlagB(p); }
  void ObjEnemyPropSetState(ModelObject* p, int a) override { ::ObjEnemyPropSetState(p, a); }
  void ObjEnemyPropRelease(ModelObject* p) override { ::ObjEnemyPropRelease(p); }
  void ObjDetach(ModelObject* p) override { ::ObjDetach(p); }
  void ObjEnemyPropFall(ModelObject* p) override { ::ObjEnemyPropFall(p); }
  void ObjEnemyPropDarken(ModelObject* p) override { ::ObjEnemyPropDarken(p); }
  void ObjEnemyPropSetScale(ModelObject* p, const Vec4* s) override { ::ObjEnemyPropSetScale(p, s); }
  void ObjPlayMotion(ModelObject* o, const MotionData* m, uint32_t flags, int start) override {
    ::ObjPlayMotion(o, m, flags, start);
  }
  ModelObject* ObjCreateDebris(EnemyBase* owner, const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r,
                               uint32_t flagWord, const EmAttackParam* attack) override {
    // The two EmBlock values are split into pointer and length pairs here, model first and texture
    // second. The bytes are not copied in this method.
    return ::ObjCreateDebris(owner, m.data, m.length, t.data, t.length, p, r, flagWord, attack);
  }
  void ObjDebrisSetMotion(ModelObject* d, const Vec4* v, float gravity, float sweep, int lifetime) override {
    ::ObjDebrisSetMotion(d, v, gravity, sweep, lifetime);
  }
  // The three parameters ending in n are signed in the port and unsigned in the room-object code.
  // The casts keep the bit pattern, so a negative value arrives as a very large one: -1 becomes
  // 4294967295.
  void ObjDebrisSetEffects(ModelObject* d, int a, int b, int wb, int wn, int fb, int fn, int hb, int hn, int at) override {
    ::ObjDebrisSetEffects(d, a, b, wb, static_cast<uint32_t>(wn), fb, static_cast<uint32_t>(fn), hb,
                          static_cast<uint32_t>(hn), at);
  }
  // Both numbers are cut to 16 bits on the way through. Values from 0 to 65535 survive, while
  // 65536 would arrive as 0.
  void ObjDebrisSetPair(ModelObject* d, int category, int index) override {
    ::ObjDebrisSetPair(d, static_cast<uint16_t>(category), static_cast<uint16_t>(index));
  }
  ModelObject* ObjCreateSwing(const EmBlock& m, const EmBlock& t, ModelObject* owner) override {
    // With an owner, the swing is given pointers to the owner's own position and rotation fields,
    // not to copies. Without one, both pointers are null, which avoids taking the address of a
    // field through a null owner.
    return ::ObjCreateSwing(m, t, owner ? &owner->position : nullptr, owner ? &owner->rotation : nullptr);
  }
  void ObjSwingSetMotion(ModelObject* o, ObjSwingChain* c, int joint, const Vec4* offset, int hold) override {
    ::ObjSwingSetMotion(o, c, joint, offset, hold);
  }
  // The answer comes back in three places: the returned object, and whatever the free function
  // writes through rest and slot. This method touches neither pointer itself.
  ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* p, Vec4* rest, int* slot) override {
    return ::ObjTakesDrop(kind, p, rest, slot);
  }
  ModelObject* ObjCabinFindMoving() override { return ::ObjCabinFindMoving(); }
  float ObjCabinMotionFrame(ModelObject* c) override { return ::ObjCabinMotionFrame(c); }
  void ObjCabinShake(ModelObject* c) override { ::ObjCabinShake(c); }
  void ObjCabinShakeFall(ModelObject* c) override { ::ObjCabinShakeFall(c); }
  void ObjCabinDetachUnit(ModelObject* c, EnemyBase* unit) override { ::ObjCabinDetachUnit(c, unit); }
  void ObjCabinFallMotion(ModelObject* c) override { ::ObjCabinFallMotion(c); }
  // Readiness has no state of its own: it is the same moving test the cabin code applies, asked
  // for one given cabin.
  bool ObjKind53Ready(ModelObject* c) override { return ObjCabinIsMoving(c); }
  // From here to ObjKind20IsWrecked the port's words map to the gun's: setting the flag requests
  // fire, clearing it clears the gun's spare, spent means empty and wrecked means broken.
  void ObjKind20SetFlag(ModelObject* t) override { ObjGunRequestFire(t); }
  void ObjKind20ClearFlag(ModelObject* t) override { ObjGunClearSpare(t); }
  bool ObjKind20IsSpent(ModelObject* t) override { return ObjGunIsEmpty(t); }
  void ObjKind20Reload(ModelObject* t) override { ObjGunReload(t); }
  bool ObjKind20IsWrecked(ModelObject* t) override { return ObjGunIsBroken(t); }
  int ObjDeviceGetState(ModelObject* d) override { return ::ObjDeviceGetState(Device(d)); }
  // The port's variant is the device's sub-kind, the value EtcCreate's device set-up takes from
  // the type row and hands to ObjDeviceSetSteps along with the steps.
  int ObjDeviceGetVariant(ModelObject* d) override { return ObjDeviceGetSubKind(Device(d)); }
  int ObjDeviceGetSteps(ModelObject* d) override { return ::ObjDeviceGetSteps(Device(d)); }
  void ObjDevicePlay(ModelObject* d, int set) override { ::ObjDevicePlay(Device(d), set); }
  // The same fromTop value goes to this test and to ObjLadderReserve, so a caller should ask and
  // reserve for the same end. Asking does not go through the reserve call, so a true answer alone
  // holds nothing for the enemy.
  bool ObjLadderUsable(ModelObject* d, int fromTop) override { return ObjDeviceUsableByEnemy(Device(d), fromTop); }
  void ObjLadderReserve(ModelObject* d, int fromTop, EnemyBase* user) override {
    ObjDeviceReserve(Device(d), fromTop, user);
  }
  // Takes neither the end nor the user, unlike the reserve call: the device alone identifies the
  // reservation to be ended.
  void ObjLadderRelease(ModelObject* d) override { ObjDeviceRelease(Device(d)); }
  bool ObjRailingTest(ModelObject* v, const Vec4* point) override {
    // The two null arguments leave just the yes or no result, since the port has no way to return
    // anything more than whether the point passes the deck test.
    return ObjVehicleDeckLocal(v, point, nullptr, nullptr);
  }
  ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                 const Vec4* rotation, const Vec4* velocity, const float p[4]) override {
    // The four floats in p carry two real numbers and two integers. p[2] and p[3] lose their
    // fraction towards zero, so 30.9 becomes 30, and p[3] must not be negative because converting
    // a negative float of -1 or below to unsigned is undefined. OBJ_FLYING_PLAYER_PART is fixed
    // here, so the caller cannot choose another sort of flying model.
    return ObjCreateFlyingModel(model.data, model.length, texture.data, texture.length, position, rotation,
                                velocity, p[0], p[1], static_cast<int32_t>(p[2]), static_cast<uint32_t>(p[3]),
                                OBJ_FLYING_PLAYER_PART);
  }
  void ObjBodyPartSetParams(ModelObject* part, int volumeFlags, int mode) override {
    ObjFlyingModelSetModeFlags(part, volumeFlags, mode);
  }
  // ---- The scenario's characters ----
  void ObjReleaseOwn(BaseObject* object) override { ::ObjReleaseOwn(object); }
  // ---- Type 0x2F ----
  void ObjPropLaunch(ModelObject* prop, const Vec4* from) override { ObjRoamerShove(prop, from); }
  // ---- Type 0x2B ----
  ModelObject* ObjCreateAttached(ModelObject* owner, int part, const Vec4* offset, float radius, float height,
                                 int mode) override {
    return ::ObjCreateAttached(owner, part, offset, radius, height, mode);
  }
  ModelObject* ObjCreateHeld(const EmBlock& m, const EmBlock& t, const char* drawingModel, ModelObject* owner,
                             int joint) override {
    return ::ObjCreateHeld(m.data, m.length, t.data, t.length, drawingModel, owner, joint);
  }
  // Returns the first match in live-list order, which need not be the nearest one. With two
  // objects of the kind in range, the one earlier in the list wins even if the other is closer.
  ModelObject* ObjFindNear(uint8_t kind, const Vec4* point, float range) override {
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next) {
      RoomObject* r = ObjLiveOfKind(o, kind);
      // Comparing squares avoids a square root: a range of 500 accepts squared distances below
      // 250000. The comparison is strict, so an object exactly at the range is rejected and a
      // range of 0 matches nothing. The kind test comes first because it yields the pointer whose
      // position is read.
      if (r && MathDistSq(&r->position, point) < range * range) return r;
    }
    return nullptr;
  }
  void ObjMotionPropStart(ModelObject* prop) override { ::ObjMotionPropStart(prop); }
  // ---- Type 0x35 ----
  ModelObject* ObjCreateModel(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                              const Vec4* rotation) override {
    return ::ObjCreateModel(model.data, model.length, texture.data, texture.length, position, rotation);
  }
  void ObjSetOwner(ModelObject* object, ModelObject* owner, int joint) override { ::ObjSetOwner(object, owner, joint); }
  // ---- Type 0x32 ----
  void ObjSetMotion(ModelObject* o, const MotionData* m, uint32_t flags, const MotFrameTable* keys) override {
    ::ObjSetMotion(o, m, flags, keys);
  }
  void ObjSetCollision(ModelObject* o, float size) override { ObjStaticSetCollision(o, size); }
  // ---- Type 0x39 ----
  ModelObject* ObjCreateCasing(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r, const Vec4* v,
                               float gravity, float size, int32_t lifetime, uint32_t flags, int choice) override {
    return ::ObjCreateCasing(m.data, m.length, t.data, t.length, p, r, v, gravity, size, lifetime, flags, choice);
  }
  // The nine values are spread over nine separate parameters in index order. The array size in the
  // signature is not enforced, so the caller must supply all nine.
  void ObjCasingSetParams(ModelObject* c, const int32_t v[9]) override {
    ::ObjCasingSetParams(c, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  }
  // ---- Types 0x3A and 0x3D: the kind-56 missiles ----
  ModelObject* ObjMissileCreate(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r, int kind) override {
    // The braces fill PlacementData by position: model, model length, texture, texture length. The
    // temporary lasts until the call returns, and it carries pointers to the caller's blocks.
    return ObjCreateEnemyMissile(PlacementData{m.data, m.length, t.data, t.length}, p, r, kind);
  }
  void ObjMissileAttach(ModelObject* missile, EnemyBase* owner, int joint) override {
    // The port has no parameter for the last argument, so a missile attached through it is held
    // with 0 there.
    ObjEnemyMissileHold(missile, owner, joint, 0);
  }
  void ObjMissileLaunch(ModelObject* missile, const Vec4* target) override { ObjEnemyMissileThrow(missile, target); }
  // ---- Type 0x3F: the limbs ----
  ModelObject* ObjCreateLimb(EnemyBase* owner, int form) override { return ::ObjCreateLimb(owner, form); }
  void ObjLimbStartAttack(ModelObject* limb, int kind, const MotionData* motion, int trail) override {
    ::ObjLimbStartAttack(limb, kind, motion, trail);
  }
  // ---- Type 0x31: the kind-31 hazards ----
  ModelObject* ObjCreateSimpleModel(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r) override {
    return ::ObjCreateSimpleModel(PlacementData{m.data, m.length, t.data, t.length}, p, r);
  }
  // Call with null to get the first hazard, then pass each result back to get the next, until null
  // marks the end of the list.
  ModelObject* ObjKind31Next(ModelObject* after) override {
    // The previous object is checked again before its next pointer is followed. If it is no longer
    // a live hazard, the walk restarts at the head, so a caller that removes objects between calls
    // can be given a hazard it has already seen.
    BaseObject* o = after && ObjLiveOfKind(after, ObjEnemyHazard::kKind) ? after->next : g_ObjPool.LiveHead();
    for (; o; o = o->next)
      if (RoomObject* r = ObjLiveOfKind(o, ObjEnemyHazard::kKind)) return r;
    return nullptr;
  }
  bool ObjKind31IsIdle(ModelObject* o) override {
    const ObjEnemyHazard* h = ObjAs<ObjEnemyHazard>(o);
    // A null h, which is what the test guards against, counts as not idle; otherwise the answer is
    // the HAZARD_STATIC_BIT of the hazard's control word.
    return h && (h->control & HAZARD_STATIC_BIT);
  }
  void ObjKind31MoveTo(ModelObject* o, const Vec4* from, const EmBlock& evade, const EmBlock& keys) override {
    // The block order matters, since both are the same type and the compiler would accept them
    // swapped: evade comes before keys, here and in the charge below.
    ObjHazardSweep(o, from, Block(evade), Block(keys));
  }
  void ObjKind31Start2(ModelObject* o, const EmBlock& start, const EmBlock& travel, const EmBlock& ride,
                       const EmBlock& evade, const EmBlock& keys) override {
    // Five blocks of one type go through in the order start, travel, ride, evade, keys; a swap
    // would compile without complaint.
    ObjHazardCharge(o, Block(start), Block(travel), Block(ride), Block(evade), Block(keys));
  }
  void ObjKind31Attach(ModelObject* o, const EmBlock& fall, const EmBlock& landing) override {
    ObjHazardDrop(o, Block(fall), Block(landing));
  }

 private:
  // Repacks pointer and length into the room-object code's own block type. Just the view is made
  // anew, and the data stays where the caller has it.
  static ObjBlock Block(const EmBlock& b) { return ObjBlock{b.data, b.length}; }
};

}  // namespace

void ObjEnemyPortInstall() {
  // The port is handed out by address, so it must outlive this call. A function static is built on
  // the first call and lasts until the program ends, and a repeated call installs the same object
  // again.
  static ObjectPort port;
  EmObjectPortInstall(&port);
}
