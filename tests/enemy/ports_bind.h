// A test's form of every enemy port at once. Each operation answers as the owner's installed form does
// (the constructor installs the owners' forms, as the game does at start-up); a test overrides what it
// records or answers and binds the form to all the ports with EmPortsBindAll (null unbinds them).
#pragma once

#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/game/boot/game_boot.h"

// Passes calls on seven enemy ports to the forms their owners installed, so a derived test class
// overrides just the operations it wants to watch or answer. A call enters through a bound port,
// lands on the derived override or the method here, and from here goes on to that port's installed
// form with the same arguments and result. The class holds no data: state stays with the owners'
// forms, looked up afresh on each call. Construct the object, pass it to EmPortsBindAll, and bind
// null before destroying it, since no destructor here unbinds it.
class EmPortsBind : public EmPlayerPort,
                    public EmObjectPort,
                    public EmObjemPort,
                    public EmItemPort,
                    public EmShotPort,
                    public EmEffectPort,
                    public EmTypePort {
 public:
  // The base constructor runs before a derived test's members and constructor body, so the owners'
  // forms are already installed when that code first uses a port. The install is repeated for each
  // object built. It does not bind this object; that takes a separate call to EmPortsBindAll once
  // the derived object is complete.
  EmPortsBind() { GameOwnerPortsInstall(); }
  // ---- EmPlayerPort ----
  void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction) override { EmPlayerPortInstalled().PlDamage(player, kind, damage, unused, stagger, direction); }
  // The target is the installed form and not whichever form is bound. Once this object is bound,
  // forwarding to the bound form would lead straight back into this method and recurse without
  // end. The same holds for the other methods of the class.
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { EmPlayerPortInstalled().PlSetExtRoutine(unit, routine); }
  // Player and partner have separate operations, so a test that records routine changes for both
  // needs two overrides. The set calls name the unit, but the matching clear calls take no
  // argument; a recorder that must know which unit was cleared has to remember it from the set
  // call.
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { EmPlayerPortInstalled().PartnerSetExtRoutine(unit, routine); }
  void PlClearExtRoutine() override { EmPlayerPortInstalled().PlClearExtRoutine(); }
  void PartnerClearExtRoutine() override { EmPlayerPortInstalled().PartnerClearExtRoutine(); }
  // A test can answer a query like this with a constant and so pick the branch the tested code
  // takes, without preparing the owner's state. The override is seen by callers that come through
  // the port. The owner's form is a different object, so its own internal calls do not come back
  // to the override.
  bool PlHasDamageCutItem() override { return EmPlayerPortInstalled().PlHasDamageCutItem(); }
  uint32_t PlWeaponMode() override { return EmPlayerPortInstalled().PlWeaponMode(); }
  // The mode is a signed int here, while PlWeaponMode answers uint32_t. Small values pass between
  // the two unchanged, so 3 stays 3, but a negative one does not compare as expected: -1 converted
  // to uint32_t is 4294967295. A recorder that checks one against the other should settle on one
  // type first.
  void PlShowWeapon(int mode, int force) override { EmPlayerPortInstalled().PlShowWeapon(mode, force); }
  void PlKillOwnEffects() override { EmPlayerPortInstalled().PlKillOwnEffects(); }
  // An override that records n must still give its caller a result. Calling
  // EmPortsBind::PlPlayVoice(n) from inside the override does both, because the qualified name
  // skips virtual dispatch and runs this body, which returns the owner's answer. The same pattern
  // works for the other operations.
  uint32_t PlPlayVoice(int n) override { return EmPlayerPortInstalled().PlPlayVoice(n); }
  bool PlCanUseWeaponAction() override { return EmPlayerPortInstalled().PlCanUseWeaponAction(); }
  void PlSetFaceAnim(int n) override { EmPlayerPortInstalled().PlSetFaceAnim(n); }
  // Right comes before left, and as both are plain ints the compiler accepts them swapped.
  // PlSetHands(1, 2) reaches the owner as right 1 and left 2, so a recording override should keep
  // its two values in that order.
  void PlSetHands(int right, int left) override { EmPlayerPortInstalled().PlSetHands(right, left); }
  void PlHeadVariantSecond(int flag) override { EmPlayerPortInstalled().PlHeadVariantSecond(flag); }
  // Reset, count and get belong together when a test replaces them. If PlMashCount alone is
  // overridden to keep a tally in the test, PlMashGet still answers from the owner's form, which
  // saw none of those calls. Override the three as a set, or forward from each override.
  void PlMashReset() override { EmPlayerPortInstalled().PlMashReset(); }
  void PlMashCount() override { EmPlayerPortInstalled().PlMashCount(); }
  int32_t PlMashGet() override { return EmPlayerPortInstalled().PlMashGet(); }
  bool PlWeaponRoundsLoaded() override { return EmPlayerPortInstalled().PlWeaponRoundsLoaded(); }
  void PartnerSignal(int argument) override { EmPlayerPortInstalled().PartnerSignal(argument); }
  void PartnerStopVoice() override { EmPlayerPortInstalled().PartnerStopVoice(); }
  // The partner's voice is chosen by two numbers and yields no result, while PlPlayVoice takes one
  // number and returns a uint32_t. A test that logs voices for both characters therefore needs two
  // record shapes, and PartnerStopVoice carries no number to match against an earlier play.
  void PartnerPlayVoice(int category, int index) override { EmPlayerPortInstalled().PartnerPlayVoice(category, index); }
  // The placement lists.
  void PartnerSpawn(int type, const float position[4], float yaw) override { EmPlayerPortInstalled().PartnerSpawn(type, position, yaw); }
  // Types 0x3B and 0x3C.
  uint8_t PartnerStateByte() override { return EmPlayerPortInstalled().PartnerStateByte(); }
  // Type 0x39.
  EmBlock PlPackageSlot(uint32_t slot) override { return EmPlayerPortInstalled().PlPackageSlot(slot); }
  // Type 0x36.
  void PartnerCallSlot10(int value) override { EmPlayerPortInstalled().PartnerCallSlot10(value); }
  // ---- EmObjectPort ----
  ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset, const Vec4* rotation) override { return EmObjectPortInstalled().ObjCreateDoorBar(model, texture, offset, rotation); }
  // The object and the unit have the same pointer type, so their order alone tells them apart; the
  // part and flag that follow are likewise two plain ints.
  void ObjSetFollow(ModelObject* object, ModelObject* unit, int part, int flag) override { EmObjectPortInstalled().ObjSetFollow(object, unit, part, flag); }
  void ObjScatter(ModelObject* prop, const Vec4* velocity, int mode) override { EmObjectPortInstalled().ObjScatter(prop, velocity, mode); }
  // A recorder should copy what the references and pointers lead to, because the caller may have
  // passed temporaries that are gone after the call. If it answers with a ModelObject of its own,
  // the ObjEnemyProp operations the tested code goes on to use need overrides as well. Otherwise
  // they hand the test's object to an owner's form that did not create it.
  ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner, ModelObject* holder, int part, int variant, int modelChoice, const Vec4* position, const Vec4* rotation) override { return EmObjectPortInstalled().ObjCreateEnemyProp(model, texture, owner, holder, part, variant, modelChoice, position, rotation); }
  // An array parameter is really a pointer, so the bound in brackets documents the expected length
  // but is not checked. An override that copies OBJ_ENEMY_PROP_MOTIONS entries relies on the
  // caller having supplied that many. The entries are pointers themselves, so copying the array
  // does not copy the motion data.
  void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_ENEMY_PROP_MOTIONS]) override { EmObjectPortInstalled().ObjEnemyPropSetMotions(prop, motions); }
  bool ObjEnemyPropFlagA(ModelObject* prop) override { return EmObjectPortInstalled().ObjEnemyPropFlagA(prop); }
  bool ObjEnemyPropFlagB(ModelObject* prop) override { return EmObjectPortInstalled().ObjEnemyPropFlagB(prop); }
  void ObjEnemyPropSetState(ModelObject* prop, int argument) override { EmObjectPortInstalled().ObjEnemyPropSetState(prop, argument); }
  void ObjEnemyPropRelease(ModelObject* prop) override { EmObjectPortInstalled().ObjEnemyPropRelease(prop); }
  void ObjDetach(ModelObject* prop) override { EmObjectPortInstalled().ObjDetach(prop); }
  void ObjEnemyPropFall(ModelObject* prop) override { EmObjectPortInstalled().ObjEnemyPropFall(prop); }
  void ObjEnemyPropDarken(ModelObject* prop) override { EmObjectPortInstalled().ObjEnemyPropDarken(prop); }
  void ObjEnemyPropSetScale(ModelObject* prop, const Vec4* scale) override { EmObjectPortInstalled().ObjEnemyPropSetScale(prop, scale); }
  // ObjSetMotion, near the end of the class, is a separate operation that takes a frame table
  // where this one takes a start value. Neither calls the other here, so a test that wants to see
  // both kinds of motion request must override both.
  void ObjPlayMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, int start) override { EmObjectPortInstalled().ObjPlayMotion(object, motion, playFlags, start); }
  // The uintptr_t links can carry either an integer or an address without loss, and nothing in the
  // type says which. They are forwarded bit for bit; a recorder should store them as uintptr_t,
  // since a 32-bit field would cut a 64-bit address.
  void ObjEnemyPropSetLink(ModelObject* prop, uintptr_t linkA, uintptr_t linkB) override { EmObjectPortInstalled().ObjEnemyPropSetLink(prop, linkA, linkB); }
  // Creation comes first because ObjDebrisSetMotion, ObjDebrisSetEffects and ObjDebrisSetPair take
  // the returned object as their first argument. The result is not examined here, so a null from
  // the owner would reach the caller as null.
  ModelObject* ObjCreateDebris(EnemyBase* owner, const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation, uint32_t flagWord, const EmAttackParam* attack) override { return EmObjectPortInstalled().ObjCreateDebris(owner, model, texture, position, rotation, flagWord, attack); }
  void ObjDebrisSetMotion(ModelObject* debris, const Vec4* velocity, float gravity, float sweepRadius, int lifetime) override { EmObjectPortInstalled().ObjDebrisSetMotion(debris, velocity, gravity, sweepRadius, lifetime); }
  // Nine ints in a row make the order easy to slip. After the two spares come bank and number
  // pairs for wall, floor and hit, then attach. The ints 0, 0, 1, 5, 1, 6, 2, 7, 0 arrive as wall
  // 1/5, floor 1/6, hit 2/7 and attach 0.
  void ObjDebrisSetEffects(ModelObject* debris, int spare1, int spare2, int wallBank, int wallNumber, int floorBank, int floorNumber, int hitBank, int hitNumber, int attach) override { EmObjectPortInstalled().ObjDebrisSetEffects(debris, spare1, spare2, wallBank, wallNumber, floorBank, floorNumber, hitBank, hitNumber, attach); }
  void ObjDebrisSetPair(ModelObject* debris, int soundCategory, int soundIndex) override { EmObjectPortInstalled().ObjDebrisSetPair(debris, soundCategory, soundIndex); }
  ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, ModelObject* owner) override { return EmObjectPortInstalled().ObjCreateSwing(model, texture, owner); }
  void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold) override { EmObjectPortInstalled().ObjSwingSetMotion(object, chain, joint, offset, hold); }
  // The answer has three parts: the returned object, the resting point and the slot. Nothing here
  // writes the last two, so an override that does not forward has to fill them itself when its
  // caller reads them.
  ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot) override { return EmObjectPortInstalled().ObjTakesDrop(kind, position, restingPoint, slot); }
  // The search takes no argument and its result is the handle the other cabin operations expect. A
  // test that answers with its own ModelObject should also override the cabin calls that follow,
  // or the owner's form will receive an object it does not know.
  ModelObject* ObjCabinFindMoving() override { return EmObjectPortInstalled().ObjCabinFindMoving(); }
  float ObjCabinMotionFrame(ModelObject* cabin) override { return EmObjectPortInstalled().ObjCabinMotionFrame(cabin); }
  void ObjCabinShake(ModelObject* cabin) override { EmObjectPortInstalled().ObjCabinShake(cabin); }
  void ObjCabinShakeFall(ModelObject* cabin) override { EmObjectPortInstalled().ObjCabinShakeFall(cabin); }
  void ObjCabinDetachUnit(ModelObject* cabin, EnemyBase* unit) override { EmObjectPortInstalled().ObjCabinDetachUnit(cabin, unit); }
  void ObjCabinFallMotion(ModelObject* cabin) override { EmObjectPortInstalled().ObjCabinFallMotion(cabin); }
  bool ObjKind53Ready(ModelObject* cabin) override { return EmObjectPortInstalled().ObjKind53Ready(cabin); }
  // Setting and clearing are two operations instead of one with a bool. A test that tracks the
  // flag needs both overrides working on one shared member. Recording set alone makes the sequence
  // set, clear, set look like two sets with nothing between them.
  void ObjKind20SetFlag(ModelObject* turret) override { EmObjectPortInstalled().ObjKind20SetFlag(turret); }
  void ObjKind20ClearFlag(ModelObject* turret) override { EmObjectPortInstalled().ObjKind20ClearFlag(turret); }
  bool ObjKind20IsSpent(ModelObject* turret) override { return EmObjectPortInstalled().ObjKind20IsSpent(turret); }
  void ObjKind20Reload(ModelObject* turret) override { EmObjectPortInstalled().ObjKind20Reload(turret); }
  bool ObjKind20IsWrecked(ModelObject* turret) override { return EmObjectPortInstalled().ObjKind20IsWrecked(turret); }
  int ObjDeviceGetState(ModelObject* device) override { return EmObjectPortInstalled().ObjDeviceGetState(device); }
  int ObjDeviceGetVariant(ModelObject* device) override { return EmObjectPortInstalled().ObjDeviceGetVariant(device); }
  int ObjDeviceGetSteps(ModelObject* device) override { return EmObjectPortInstalled().ObjDeviceGetSteps(device); }
  void ObjDevicePlay(ModelObject* device, int set) override { EmObjectPortInstalled().ObjDevicePlay(device, set); }
  bool ObjLadderUsable(ModelObject* ladder, int fromTop) override { return EmObjectPortInstalled().ObjLadderUsable(ladder, fromTop); }
  // Reserving names the user but releasing names just the ladder, so a fake that tracks users
  // should look them up by ladder. An override that records the reservation without forwarding
  // leaves the owner uninformed, and a forwarded ObjLadderUsable then answers without knowledge of
  // it.
  void ObjLadderReserve(ModelObject* ladder, int fromTop, EnemyBase* user) override { EmObjectPortInstalled().ObjLadderReserve(ladder, fromTop, user); }
  void ObjLadderRelease(ModelObject* ladder) override { EmObjectPortInstalled().ObjLadderRelease(ladder); }
  bool ObjRailingTest(ModelObject* railing, const Vec4* point) override { return EmObjectPortInstalled().ObjRailingTest(railing, point); }
  // The last argument is a plain pointer despite the bound of 4: a shorter array would compile
  // too. Position, rotation and velocity share one type, so a recorder has to keep them in
  // parameter order to tell them apart.
  ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation, const Vec4* velocity, const float parameters[4]) override { return EmObjectPortInstalled().ObjCreateBodyPart(model, texture, position, rotation, velocity, parameters); }
  void ObjBodyPartSetParams(ModelObject* part, int flags, int parameter3) override { EmObjectPortInstalled().ObjBodyPartSetParams(part, flags, parameter3); }
  // The result is a MountedGun pointer, not the ModelObject pointer that the other create
  // operations of this port return, so a fake for those cannot be reused here without a MountedGun
  // object.
  MountedGun* MountedGunCreate(int kind) override { return EmObjectPortInstalled().MountedGunCreate(kind); }
  // The scenario's characters.
  void ObjReleaseOwn(BaseObject* object) override { EmObjectPortInstalled().ObjReleaseOwn(object); }
  // Type 0x2B.
  ModelObject* ObjCreateAttached(ModelObject* owner, int part, const Vec4* offset, float radius, float height, int mode) override { return EmObjectPortInstalled().ObjCreateAttached(owner, part, offset, radius, height, mode); }
  // The drawing model is passed as the address of its characters. A recorder that compares it
  // later should copy the text, because keeping the pointer depends on how long the caller keeps
  // the string, and comparing pointers does not compare the words.
  ModelObject* ObjCreateHeld(const EmBlock& model, const EmBlock& texture, const char* drawingModel, ModelObject* owner, int joint) override { return EmObjectPortInstalled().ObjCreateHeld(model, texture, drawingModel, owner, joint); }
  // The kind is one byte, so a larger int is cut to its low eight bits at the call, before an
  // override sees it: 261 arrives as 5, since 261 - 256 = 5. The range is a float and is passed on
  // unchanged.
  ModelObject* ObjFindNear(uint8_t kind, const Vec4* point, float range) override { return EmObjectPortInstalled().ObjFindNear(kind, point, range); }
  void ObjMotionPropStart(ModelObject* prop) override { EmObjectPortInstalled().ObjMotionPropStart(prop); }
  // Types 0x3A and 0x3D.
  ModelObject* ObjMissileCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation, int kind) override { return EmObjectPortInstalled().ObjMissileCreate(model, texture, position, rotation, kind); }
  // The missile must already exist, as both this call and ObjMissileLaunch take the pointer that
  // ObjMissileCreate returned. A test that fakes the creation should therefore take over attaching
  // and launching too.
  void ObjMissileAttach(ModelObject* missile, EnemyBase* owner, int joint) override { EmObjectPortInstalled().ObjMissileAttach(missile, owner, joint); }
  void ObjMissileLaunch(ModelObject* missile, const Vec4* target) override { EmObjectPortInstalled().ObjMissileLaunch(missile, target); }
  ModelObject* ObjCreateLimb(EnemyBase* owner, int form) override { return EmObjectPortInstalled().ObjCreateLimb(owner, form); }
  void ObjLimbStartAttack(ModelObject* limb, int kind, const MotionData* motion, int trail) override {
    EmObjectPortInstalled().ObjLimbStartAttack(limb, kind, motion, trail);
  }
  // ---- EmObjemPort ----
  int EmDoorGetState(EnemyBase* door) override { return EmObjemPortInstalled().EmDoorGetState(door); }
  // The position, yaw and half width are results written through pointers, and this method neither
  // writes nor checks them. Whether a null is accepted is up to the installed form. An override
  // that does not forward must write the values itself, or the caller goes on with whatever its
  // variables held before.
  void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth) override { EmObjemPortInstalled().EmDoorGetFrame(door, position, yaw, halfWidth); }
  void EmDoorOpenFrom(EnemyBase* door, const Vec4* from) override { EmObjemPortInstalled().EmDoorOpenFrom(door, from); }
  void EmDoorStrike(EnemyBase* door, const Vec4* from) override { EmObjemPortInstalled().EmDoorStrike(door, from); }
  // The searching unit is const but the door returned is not, so the caller can hand it straight
  // to operations that act on it, such as EmDoorOpenFrom or EmDoorPartnerUse. A test that answers
  // with its own door should override those the tested code reaches.
  EnemyBase* EmDoorFindNear(const EnemyBase* unit) override { return EmObjemPortInstalled().EmDoorFindNear(unit); }
  void EmDoorPartnerUse(EnemyBase* door) override { EmObjemPortInstalled().EmDoorPartnerUse(door); }
  bool EmTopplerInZone(EnemyBase* toppler, int side) override { return EmObjemPortInstalled().EmTopplerInZone(toppler, side); }
  bool EmTopplerToppled(const EnemyBase* toppler) override { return EmObjemPortInstalled().EmTopplerToppled(toppler); }
  // This operation is addressed by a number, while the other vault panel operations work with a
  // panel pointer or, in EmVaultPanelAhead, return one. A recorder cannot match the two kinds of
  // call unless the test knows which number goes with which panel.
  void EmVaultPanelAction(uint32_t ticket) override { EmObjemPortInstalled().EmVaultPanelAction(ticket); }
  void EmDoorBreak(EnemyBase* door, const Vec4* from) override { EmObjemPortInstalled().EmDoorBreak(door, from); }
  void EmTopplerPushFrom(EnemyBase* toppler, const Vec4* from) override { EmObjemPortInstalled().EmTopplerPushFrom(toppler, from); }
  void EmTopplerShake(EnemyBase* toppler) override { EmObjemPortInstalled().EmTopplerShake(toppler); }
  void EmTopplerCollapse(EnemyBase* toppler) override { EmObjemPortInstalled().EmTopplerCollapse(toppler); }
  void EmGateBreak(EnemyBase* gate, const Vec4* from) override { EmObjemPortInstalled().EmGateBreak(gate, from); }
  bool EmPointClearOfTopplers(const Vec4* point) override { return EmObjemPortInstalled().EmPointClearOfTopplers(point); }
  void EmVaultPanelStrike(EnemyBase* panel) override { EmObjemPortInstalled().EmVaultPanelStrike(panel); }
  // Two results come back: the panel as the return value and its details through out. An override
  // that returns a panel should fill out as well, since nothing here does. From and to have the
  // same type and depend on their order.
  EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out) override { return EmObjemPortInstalled().EmVaultPanelAhead(unit, from, to, out); }
  bool EmVaultPanelBroken(const EnemyBase* panel) override { return EmObjemPortInstalled().EmVaultPanelBroken(panel); }
  void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from) override { EmObjemPortInstalled().EmVaultPanelBreakFrom(panel, from); }
  // Held objects are ModelObject pointers, while the carried props and the Em60 family below use
  // EnemyBase pointers. The remaining EmHeldObject calls take the pointer returned here, so the
  // creation has to come first, and a test that fakes it should fake the follow-up calls it
  // expects.
  ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position, const Vec4* rotation, int variant, int kind) override { return EmObjemPortInstalled().EmHeldObjectCreate(model, companion, position, rotation, variant, kind); }
  void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale) override { EmObjemPortInstalled().EmHeldObjectAttach(object, holder, joint, keepScale); }
  void EmHeldObjectShow(ModelObject* object, int show) override { EmObjemPortInstalled().EmHeldObjectShow(object, show); }
  // Object and anchor share a type, as do gravity and damping, so a swap within either pair
  // compiles. The length is an int: a fractional value passed there loses its fraction, so 3.5
  // arrives as 3.
  void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float gravity, float damping, int length) override { EmObjemPortInstalled().EmHeldObjectChain(object, anchor, gravity, damping, length); }
  void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags) override { EmObjemPortInstalled().EmHeldObjectSetFlags(object, flags); }
  void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectEffectLoop(object, bank, number); }
  void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner, int interval) override { EmObjemPortInstalled().EmHeldObjectSoundRecord(object, category, number, owner, interval); }
  void EmHeldObjectRemove(ModelObject* object) override { EmObjemPortInstalled().EmHeldObjectRemove(object); }
  void EmHeldObjectEffect(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectEffect(object, bank, number); }
  void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectSetStateEffect(object, bank, number); }
  void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank) override { EmObjemPortInstalled().EmHeldObjectSetHitSound(object, category, sound, subBank); }
  void EmHeldObjectSetTumbleSound(ModelObject* object, int category, int sound, int subBank) override { EmObjemPortInstalled().EmHeldObjectSetTumbleSound(object, category, sound, subBank); }
  void EmHeldObjectSetLandSound(ModelObject* object, int category, int sound, int subBank) override { EmObjemPortInstalled().EmHeldObjectSetLandSound(object, category, sound, subBank); }
  // The hit, tumble and land setters take category, sound and subBank; the flight sound adds an
  // interval at the end. The first three have identical signatures, so a shared log must note
  // which setter was called, because the numbers alone do not tell.
  void EmHeldObjectSetFlightSound(ModelObject* object, int category, int sound, int subBank, int interval) override { EmObjemPortInstalled().EmHeldObjectSetFlightSound(object, category, sound, subBank, interval); }
  void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectSetHitEffect(object, bank, number); }
  void EmHeldObjectSetTumbleEffect(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectSetTumbleEffect(object, bank, number); }
  void EmHeldObjectSetSplashEffect(ModelObject* object, int bank, int number) override { EmObjemPortInstalled().EmHeldObjectSetSplashEffect(object, bank, number); }
  void EmHeldObjectThrow(ModelObject* object, int shape, const Vec4* velocity, float gravity) override { EmObjemPortInstalled().EmHeldObjectThrow(object, shape, velocity, gravity); }
  void EmHeldObjectSetHitShape(ModelObject* object, float radius, float length, const Vec4* offset) override { EmObjemPortInstalled().EmHeldObjectSetHitShape(object, radius, length, offset); }
  void EmHeldObjectSetArea(ModelObject* object, int area) override { EmObjemPortInstalled().EmHeldObjectSetArea(object, area); }
  // The launch forms differ in what follows the velocity. The arc takes the attack and then
  // gravity; straight, sticky and blade take the attack alone; fuse bomb and flash take an int
  // fuse. They do not funnel through a common method, so a test that must notice a launch of
  // whichever form has to override each one.
  void EmHeldObjectLaunchArc(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack, float gravity) override { EmObjemPortInstalled().EmHeldObjectLaunchArc(object, velocity, attack, gravity); }
  void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) override { EmObjemPortInstalled().EmHeldObjectLaunchStraight(object, velocity, attack); }
  void EmHeldObjectLaunchSticky(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) override { EmObjemPortInstalled().EmHeldObjectLaunchSticky(object, velocity, attack); }
  void EmHeldObjectLaunchRocket(ModelObject* object, EnemyBase* thrower, const Vec4* velocity, const EmAttackParam* attack) override { EmObjemPortInstalled().EmHeldObjectLaunchRocket(object, thrower, velocity, attack); }
  void EmHeldObjectLaunchFuseBomb(ModelObject* object, const Vec4* velocity, int fuse) override { EmObjemPortInstalled().EmHeldObjectLaunchFuseBomb(object, velocity, fuse); }
  void EmHeldObjectLaunchBlade(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack) override { EmObjemPortInstalled().EmHeldObjectLaunchBlade(object, velocity, attack); }
  void EmHeldObjectLaunchFlash(ModelObject* object, const Vec4* velocity, int fuse) override { EmObjemPortInstalled().EmHeldObjectLaunchFlash(object, velocity, fuse); }
  // Four pointers follow the fuse. The frame table sits directly after back, while front and side
  // come without one. Back, front and side share a type, so a recorder must rely on position to
  // tell which motion is which.
  void EmHeldObjectLaunchDynamite(ModelObject* object, const Vec4* velocity, int fuse, const MotionData* back, const MotFrameTable* backTable, const MotionData* front, const MotionData* side) override { EmObjemPortInstalled().EmHeldObjectLaunchDynamite(object, velocity, fuse, back, backTable, front, side); }
  // The offset is a reference here, unlike the pointer in EmHeldObjectSetHitShape, so a caller has
  // to supply a vector and cannot pass null for it. The reference is forwarded without a copy; a
  // recorder should store the value.
  void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset, int interval) override { EmObjemPortInstalled().EmHeldObjectSetTrail(object, bank, number, joint, offset, interval); }
  // Despite its Obj prefix this operation belongs to EmObjemPort, not EmObjectPort. It takes a
  // const BaseObject, so an override may note the unit's address but cannot change the unit
  // through this pointer.
  void ObjEnemyUnitReleased(const BaseObject* unit) override { EmObjemPortInstalled().ObjEnemyUnitReleased(unit); }
  void EmLeverReleaseChain(ModelObject* unit) override { EmObjemPortInstalled().EmLeverReleaseChain(unit); }
  void EmLeverResetChain(ModelObject* unit) override { EmObjemPortInstalled().EmLeverResetChain(unit); }
  EnemyBase* Em60Create(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation) override { return EmObjemPortInstalled().Em60Create(model, texture, position, rotation); }
  void Em60Attach(EnemyBase* board, ModelObject* carrier, int joint, int keepScale) override { EmObjemPortInstalled().Em60Attach(board, carrier, joint, keepScale); }
  void Em60Launch(EnemyBase* board, const Vec4* velocity, float gravity) override { EmObjemPortInstalled().Em60Launch(board, velocity, gravity); }
  EnemyBase* EmCarriedPropCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation, int kind, int modelIndex) override { return EmObjemPortInstalled().EmCarriedPropCreate(model, texture, position, rotation, kind, modelIndex); }
  // This attach returns an int, whereas EmHeldObjectAttach, Em60Attach and Em59Attach return
  // nothing. An override must therefore choose an answer, and the tested code may branch on it;
  // forwarding is the way to keep the owner's choice.
  int EmCarriedPropAttach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale) override { return EmObjemPortInstalled().EmCarriedPropAttach(prop, holder, joint, keepScale); }
  void EmCarriedPropDrop(EnemyBase* prop, EmAttackParam* attack) override { EmObjemPortInstalled().EmCarriedPropDrop(prop, attack); }
  // The attack is a pointer to non-const here and in the drop and burst calls, while the held
  // object launches take it as const. The owner's form is thus allowed to change the caller's
  // record, so an override that wants the values as passed should copy them before it forwards.
  void EmCarriedPropThrow(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) override { EmObjemPortInstalled().EmCarriedPropThrow(prop, velocity, attack); }
  void EmCarriedPropThrowBurst(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) override { EmObjemPortInstalled().EmCarriedPropThrowBurst(prop, velocity, attack); }
  void EmCarriedPropBreak(EnemyBase* prop) override { EmObjemPortInstalled().EmCarriedPropBreak(prop); }
  void EmCarriedPropShow(EnemyBase* prop, int on) override { EmObjemPortInstalled().EmCarriedPropShow(prop, on); }
  void EmCarriedPropSpawnEffect(EnemyBase* prop, int bank, int number) override { EmObjemPortInstalled().EmCarriedPropSpawnEffect(prop, bank, number); }
  void EmCarriedPropSetBounceSound(EnemyBase* prop, int category, int index, int subBank) override { EmObjemPortInstalled().EmCarriedPropSetBounceSound(prop, category, index, subBank); }
  void EmCarriedPropSetHitSound(EnemyBase* prop, int category, int index, int subBank) override { EmObjemPortInstalled().EmCarriedPropSetHitSound(prop, category, index, subBank); }
  void EmCarriedPropSetFlightSound(EnemyBase* prop, int category, int index, int subBank, int interval) override { EmObjemPortInstalled().EmCarriedPropSetFlightSound(prop, category, index, subBank, interval); }
  void EmCarriedPropSetLandingEffect(EnemyBase* prop, int bank, int number) override { EmObjemPortInstalled().EmCarriedPropSetLandingEffect(prop, bank, number); }
  void EmCarriedPropSetHitEffect(EnemyBase* prop, int bank, int number) override { EmObjemPortInstalled().EmCarriedPropSetHitEffect(prop, bank, number); }
  void EmCarriedPropSetScale(EnemyBase* prop, float scale) override { EmObjemPortInstalled().EmCarriedPropSetScale(prop, scale); }
  void EmCarriedPropSetGravity(EnemyBase* prop, float gravity) override { EmObjemPortInstalled().EmCarriedPropSetGravity(prop, gravity); }
  // The answer comes from the owner's form. If a test overrides the throw without forwarding it,
  // the owner does not learn of that throw, and this query reports whatever it would have reported
  // before. Override both when the tested code asks for the thrower afterwards.
  EnemyBase* EmCarriedPropGetThrower(EnemyBase* prop) override { return EmObjemPortInstalled().EmCarriedPropGetThrower(prop); }
  // The pole.
  bool Em59IsFree(EnemyBase* pole) override { return EmObjemPortInstalled().Em59IsFree(pole); }
  // This port has no create operation for the pole, so a test has to bring an EnemyBase of its own
  // or obtain one elsewhere before it calls the pole operations. If taking it is recorded without
  // forwarding, Em59IsFree still answers from an owner that was not told.
  void Em59Take(EnemyBase* pole) override { EmObjemPortInstalled().Em59Take(pole); }
  void Em59Attach(EnemyBase* pole, ModelObject* holder, int joint, int keepScale) override { EmObjemPortInstalled().Em59Attach(pole, holder, joint, keepScale); }
  void Em59Place(EnemyBase* pole) override { EmObjemPortInstalled().Em59Place(pole); }
  void Em59Remove(EnemyBase* pole) override { EmObjemPortInstalled().Em59Remove(pole); }
  // ---- EmItemPort ----
  void AreaDropItem(const Vec4* position, int item, int count, int kind, int value, ModelObject* attach, int slot) override { EmItemPortInstalled().AreaDropItem(position, item, count, kind, value, attach, slot); }
  bool ItemTakenTest(int globalFlag, int roomFlag) override { return EmItemPortInstalled().ItemTakenTest(globalFlag, roomFlag); }
  // Set and test take the two flags in the same order, global then room, both as ints. A forwarded
  // set goes to the owner's state and not into this object, so destroying the test form does not
  // by itself undo it.
  void ItemTakenSet(int globalFlag, int roomFlag) override { EmItemPortInstalled().ItemTakenSet(globalFlag, roomFlag); }
  void CarriedItemRegister(ModelObject* unit, const Vec4* position, int item, int count, int kind) override { EmItemPortInstalled().CarriedItemRegister(unit, position, item, count, kind); }
  void CarriedItemRelease(ModelObject* unit) override { EmItemPortInstalled().CarriedItemRelease(unit); }
  int ItemCount(int id) override { return EmItemPortInstalled().ItemCount(id); }
  int ItemAmmoTotal(int id) override { return EmItemPortInstalled().ItemAmmoTotal(id); }
  // Success is the bool; the item and count come back through pointers that this method leaves
  // alone. An override that answers true, say for item 4 and count 2, has to write 4 and 2 itself
  // before it returns.
  bool ItemDropFixed(int id, uint8_t playerKind, int* item, int* count) override { return EmItemPortInstalled().ItemDropFixed(id, playerKind, item, count); }
  int SsRequest(uint32_t flags, int mode) override { return EmItemPortInstalled().SsRequest(flags, mode); }
  void SsSetOpenDelay(int frames) override { EmItemPortInstalled().SsSetOpenDelay(frames); }
  // An override that records the message without forwarding keeps the request from reaching the
  // owner. The flags are unsigned and sit between the coordinates and the three closing ints, so
  // MesOpen(7, 10, 20, 0, 1, 2, 3) means window 1, colour 2, font 3.
  void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) override { EmItemPortInstalled().MesOpen(message, x, y, flags, window, colour, font); }
  // Type 0x2A
  void MesCharSize(int window, int* width, int* height) override { EmItemPortInstalled().MesCharSize(window, width, height); }
  // ---- EmShotPort ----
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override { return EmShotPortInstalled().WepShoot(shooter, from, to, kind, flags, reach); }
  // Here the reach comes before the int limit, while in WepShoot it comes last, after the flags.
  // Swapping them compiles because int and float convert to each other: a reach of 2.5 passed as
  // max arrives as 2.
  int WepHitArea(const Vec4* point, int kind, float reach, int max) override { return EmShotPortInstalled().WepHitArea(point, kind, reach, max); }
  // The point comes from the owner's form, so a test that overrides WepShoot without forwarding
  // should answer this query as well. Otherwise the owner has no knowledge of the test's shot when
  // it fills in the point.
  bool WepLastShotPoint(Vec4* out) override { return EmShotPortInstalled().WepLastShotPoint(out); }
  void WepBeamDraw(const Vec4* start, const Vec4* end, int image) override { EmShotPortInstalled().WepBeamDraw(start, end, image); }
  // ---- EmEffectPort ----
  void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { EmEffectPortInstalled().ScreenFillSet(r, g, b, a); }
  // None of the seam headers included above is named after EmEffectPort; its declaration arrives
  // through one of the included headers. Keep that in mind when trimming the includes, as both the
  // base class list and these overrides depend on it.
  void EffSpawnRay(const Vec4* origin, const Vec4* direction) override { EmEffectPortInstalled().EffSpawnRay(origin, direction); }
  void EffKillAllRoom() override { EmEffectPortInstalled().EffKillAllRoom(); }
  // ---- EmTypePort ----
  bool Em25IsFree(EnemyBase* unit) override { return EmTypePortInstalled().Em25IsFree(unit); }
  bool Em25IsIdle(EnemyBase* unit) override { return EmTypePortInstalled().Em25IsIdle(unit); }
  // Unit and host are both EnemyBase pointers, so a swap compiles. The unit comes first, as in the
  // other Em25 operations, and the joint number follows the host.
  void Em25Attach(EnemyBase* unit, EnemyBase* host, int joint) override { EmTypePortInstalled().Em25Attach(unit, host, joint); }
  void Em25ThrowOff(EnemyBase* unit, int flag) override { EmTypePortInstalled().Em25ThrowOff(unit, flag); }
  void Em25Reset(EnemyBase* unit) override { EmTypePortInstalled().Em25Reset(unit); }
  void Em25NearAttack(EnemyBase* unit) override { EmTypePortInstalled().Em25NearAttack(unit); }
  void Em25FarAttack(EnemyBase* unit) override { EmTypePortInstalled().Em25FarAttack(unit); }
  bool Em25AttackHit(EnemyBase* unit) override { return EmTypePortInstalled().Em25AttackHit(unit); }
  bool Em25PartnerNearer(EnemyBase* unit) override { return EmTypePortInstalled().Em25PartnerNearer(unit); }
  bool Em25IsExposed(EnemyBase* unit) override { return EmTypePortInstalled().Em25IsExposed(unit); }
  bool Em2bIsOpen(EnemyBase* unit) override { return EmTypePortInstalled().Em2bIsOpen(unit); }
  // ---- Type 0x2F ----
  int Em2fBodyTest(EnemyBase* beast, const Vec4* point, float radius, Vec4* out) override { return EmTypePortInstalled().Em2fBodyTest(beast, point, radius, out); }
  // The type named in the heading is not what decides the route. This operation and the Em2b ones
  // after it go to EmTypePort like the rest of the Em calls with a type number, apart from the 59
  // and 60 families, which EmObjemPort owns.
  void Em27SetSwimHeight(EnemyBase* unit, float height) override { EmTypePortInstalled().Em27SetSwimHeight(unit, height); }
  void Em2bPlaceAndWalk(EnemyBase* unit, const Vec4* point, float yaw) override { EmTypePortInstalled().Em2bPlaceAndWalk(unit, point, yaw); }
  void Em2bForceDown(EnemyBase* unit) override { EmTypePortInstalled().Em2bForceDown(unit); }
  bool Em2bHasWeakPointProp(EnemyBase* unit) override { return EmTypePortInstalled().Em2bHasWeakPointProp(unit); }
  bool Em2bArenaCheck(EnemyBase* unit) override { return EmTypePortInstalled().Em2bArenaCheck(unit); }
  bool Em2bIsStaggered(EnemyBase* unit) override { return EmTypePortInstalled().Em2bIsStaggered(unit); }
  // Type 0x4E
  void Em4eKill(EnemyBase* unit) override { EmTypePortInstalled().Em4eKill(unit); }
  void Em4ePlayMotion(EnemyBase* unit, int motion) override { EmTypePortInstalled().Em4ePlayMotion(unit, motion); }
  void Em4ePlayRoomMotion(EnemyBase* unit, const MotionData* motion) override { EmTypePortInstalled().Em4ePlayRoomMotion(unit, motion); }
  // Both timings are ints, interval first and aimFrames second. With SetFireTiming(unit, 30, 10)
  // an override receives interval 30 and aimFrames 10; nothing here checks the range or the
  // relation between them.
  void Em4eSetFireTiming(EnemyBase* unit, int interval, int aimFrames) override { EmTypePortInstalled().Em4eSetFireTiming(unit, interval, aimFrames); }
  void Em4eStartAutoFire(EnemyBase* unit) override { EmTypePortInstalled().Em4eStartAutoFire(unit); }
  void Em4eStopAutoFire(EnemyBase* unit) override { EmTypePortInstalled().Em4eStopAutoFire(unit); }
  void Em4eAimOrder(EnemyBase* unit, const Vec4* point, int frames) override { EmTypePortInstalled().Em4eAimOrder(unit, point, frames); }
  void Em4eSetGunSound(EnemyBase* unit, int flag) override { EmTypePortInstalled().Em4eSetGunSound(unit, flag); }
  // Types 0x3A, 0x3B and 0x3D.
  void Em3aSetHoldFire(EnemyBase* unit, int frames) override { EmTypePortInstalled().Em3aSetHoldFire(unit, frames); }
  bool Em3bIsRecovering(EnemyBase* unit) override { return EmTypePortInstalled().Em3bIsRecovering(unit); }
  // The capital B differs from the lower-case b of Em3bIsRecovering, and C++ names are
  // case-sensitive. A derived test must spell it this way; marking its method override makes the
  // compiler reject the other spelling instead of quietly adding an unrelated method.
  void Em3BLink(EnemyBase* unit, EnemyBase* holder) override { EmTypePortInstalled().Em3BLink(unit, holder); }
  bool Em3dIsReady(EnemyBase* unit) override { return EmTypePortInstalled().Em3dIsReady(unit); }
  void Em3dSetPoint(EnemyBase* unit, int point, float range) override { EmTypePortInstalled().Em3dSetPoint(unit, point, range); }
  // The point is given as a number and the position as a separate vector; this method does not
  // derive one from the other or check that they agree. Yaw comes before range, and as both are
  // floats a swap would compile.
  void Em3dWarpToPoint(EnemyBase* unit, int point, const Vec4* position, float yaw, float range) override { EmTypePortInstalled().Em3dWarpToPoint(unit, point, position, yaw, range); }
  void Em3dSetHoverPoint(EnemyBase* unit, const Vec4* position) override { EmTypePortInstalled().Em3dSetHoverPoint(unit, position); }
  bool Em3dIsAttackEnding(EnemyBase* unit) override { return EmTypePortInstalled().Em3dIsAttackEnding(unit); }
  void Em3dRequestRadio(EnemyBase* unit) override { EmTypePortInstalled().Em3dRequestRadio(unit); }
  void Em3dSetGuardPlayer(EnemyBase* unit) override { EmTypePortInstalled().Em3dSetGuardPlayer(unit); }
  // The enemies' own effects, the water and the weather.
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number, uint32_t effectId, uint32_t group, const void* tag, const void* block) override { EmEffectPortInstalled().EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block); }
  // The block is a bare address with its length beside it, and both are forwarded without a copy
  // or a check. An override that keeps the bytes must copy length of them, as the caller may reuse
  // the memory after the call.
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override { return EmEffectPortInstalled().EffDataRegister(block, length, bank, mode); }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { EmEffectPortInstalled().EffKill(effectId, group, tag); }
  // This takes an owner in addition to the three keys shared with EffKill and EffKillObjects, and
  // returns a uint32_t, while EffKill returns nothing. The three are forwarded separately, so an
  // override of EffKill does not see calls made to the other two.
  uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) override { return EmEffectPortInstalled().EffKillParticles(effectId, group, tag, owner); }
  uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override { return EmEffectPortInstalled().EffKillObjects(effectId, group, tag); }
  bool EffWaterHeight(const Vec4* point, float* height) override { return EmEffectPortInstalled().EffWaterHeight(point, height); }
  int EffWeatherExposed(const Vec4* point) override { return EmEffectPortInstalled().EffWeatherExposed(point); }
  // ---- Type 0x2F ----
  uint32_t EffIdAlloc() override { return EmEffectPortInstalled().EffIdAlloc(); }
  // This belongs to EmObjectPort although it stands among the effect operations: methods from here
  // on are grouped by the enemy type that uses them. The port named in the body, not the
  // neighbouring lines, tells which owner answers.
  void ObjPropLaunch(ModelObject* prop, const Vec4* from) override { EmObjectPortInstalled().ObjPropLaunch(prop, from); }
  // Type 0x2D.
  void EffSetupMirrorTexture(ModelObject* model) override { EmEffectPortInstalled().EffSetupMirrorTexture(model); }
  int EffParticlesAt(int bank, int number, const Vec4* point) override { return EmEffectPortInstalled().EffParticlesAt(bank, number, point); }
  // The two head variant operations are distinct: this one carries a model and a texture, while
  // PlHeadVariantSecond carries just a flag. Both go to the player port, and a test that follows
  // the head's changes should override both.
  void PlHeadVariant(const EmBlock& model, const EmBlock& texture) override { EmPlayerPortInstalled().PlHeadVariant(model, texture); }
  void EffWaterRipple(const Vec4* point, float strength) override { EmEffectPortInstalled().EffWaterRipple(point, strength); }
  // The found data is described by the returned pointer together with the one written through end.
  // This method does not touch end, so an override that supplies its own bytes has to set both,
  // and those bytes must stay alive as long as the caller reads them.
  const uint8_t* EffDataFind(int bank, int number, const uint8_t** end) override {
    return EmEffectPortInstalled().EffDataFind(bank, number, end);
  }
  // ---- Type 0x35 ----
  ModelObject* ObjCreateModel(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation) override { return EmObjectPortInstalled().ObjCreateModel(model, texture, position, rotation); }
  // Gravity and size are neighbouring floats, and lifetime, flags and modelChoice are three
  // integers in a row, so the order needs care when this is overridden or called. The returned
  // casing is what ObjCasingSetParams expects as its first argument.
  ModelObject* ObjCreateCasing(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity, float size, int32_t lifetime, uint32_t flags, int modelChoice) override { return EmObjectPortInstalled().ObjCreateCasing(model, texture, position, rotation, velocity, gravity, size, lifetime, flags, modelChoice); }
  // The bound of 9 is not enforced, because the parameter is a pointer. A recorder that copies
  // indices 0 to 8 depends on the caller having passed nine values.
  void ObjCasingSetParams(ModelObject* casing, const int32_t values[9]) override { EmObjectPortInstalled().ObjCasingSetParams(casing, values); }
  void ObjSetOwner(ModelObject* object, ModelObject* owner, int joint) override { EmObjectPortInstalled().ObjSetOwner(object, owner, joint); }
  // No default arguments are given in this class, and C++ takes defaults from the static type of
  // the call. A test that calls such a method directly on its EmPortsBind must therefore pass each
  // argument, even if the port's own declaration were to offer a default.
  void ObjSetMotion(ModelObject* object, const MotionData* motion, uint32_t flags, const MotFrameTable* keys) override { EmObjectPortInstalled().ObjSetMotion(object, motion, flags, keys); }
  void ObjSetCollision(ModelObject* object, float size) override { EmObjectPortInstalled().ObjSetCollision(object, size); }
  void Em35PlaceCorpse(EnemyBase* unit) override { EmTypePortInstalled().Em35PlaceCorpse(unit); }
  int Em39Script(EnemyBase* unit, int slot) override { return EmTypePortInstalled().Em39Script(unit, slot); }
  void Em35Restart(EnemyBase* unit) override { EmTypePortInstalled().Em35Restart(unit); }
  // ---- Types 0x31 and 0x38 ----
  ModelObject* ObjCreateSimpleModel(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation) override { return EmObjectPortInstalled().ObjCreateSimpleModel(model, texture, position, rotation); }
  // The result has the same type as the argument, so a caller can feed it back in to walk along. A
  // fake should not answer with the object it was just given, or such a loop would stay on that
  // object.
  ModelObject* ObjKind31Next(ModelObject* after) override { return EmObjectPortInstalled().ObjKind31Next(after); }
  bool ObjKind31IsIdle(ModelObject* object) override { return EmObjectPortInstalled().ObjKind31IsIdle(object); }
  void ObjKind31MoveTo(ModelObject* object, const Vec4* from, const EmBlock& evade, const EmBlock& evadeKeys) override { EmObjectPortInstalled().ObjKind31MoveTo(object, from, evade, evadeKeys); }
  // Five blocks of one type follow the object: start, travel, ride, evade and evadeKeys.
  // ObjKind31MoveTo takes the last two as well, but with a position before them, so a shared
  // recorder should store each block by role and not by argument index.
  void ObjKind31Start2(ModelObject* object, const EmBlock& start, const EmBlock& travel, const EmBlock& ride, const EmBlock& evade, const EmBlock& evadeKeys) override { EmObjectPortInstalled().ObjKind31Start2(object, start, travel, ride, evade, evadeKeys); }
  void ObjKind31Attach(ModelObject* object, const EmBlock& fall, const EmBlock& landing) override { EmObjectPortInstalled().ObjKind31Attach(object, fall, landing); }
  void Em25PlaceAt(EnemyBase* unit, const Vec4* point, float yaw) override { EmTypePortInstalled().Em25PlaceAt(unit, point, yaw); }
  // The answer is an int even though the name reads like a yes or no question, and it is forwarded
  // without narrowing: a 2 from the owner reaches the caller as 2. An override must keep the int
  // return type, because a bool version does not compile as an override.
  int Em31WasEyeHit(EnemyBase* unit) override { return EmTypePortInstalled().Em31WasEyeHit(unit); }
  int Em31Stagger(EnemyBase* unit) override { return EmTypePortInstalled().Em31Stagger(unit); }
  int Em31StaggerAfterCut(EnemyBase* unit) override { return EmTypePortInstalled().Em31StaggerAfterCut(unit); }
  int Em31Recoil(EnemyBase* unit, const Vec4* point) override { return EmTypePortInstalled().Em31Recoil(unit, point); }
  int Em31Die(EnemyBase* unit) override { return EmTypePortInstalled().Em31Die(unit); }
  // Em31Die, this call and Em31DieAtStep4 are three independent operations with the same
  // signature. None leads to another here, so a test that counts deaths must override the three
  // and decide itself whether to add them up.
  int Em31DieAtStep2(EnemyBase* unit) override { return EmTypePortInstalled().Em31DieAtStep2(unit); }
  int Em31DieAtStep4(EnemyBase* unit) override { return EmTypePortInstalled().Em31DieAtStep4(unit); }
  void Em31Restart(EnemyBase* unit) override { EmTypePortInstalled().Em31Restart(unit); }
  int Em31IsRiderBelowHalf(EnemyBase* unit) override { return EmTypePortInstalled().Em31IsRiderBelowHalf(unit); }
  int Em31PlaceAtEntry(EnemyBase* unit, int which) override { return EmTypePortInstalled().Em31PlaceAtEntry(unit, which); }
  bool Em38IsBodyStunned(EnemyBase* unit) override { return EmTypePortInstalled().Em38IsBodyStunned(unit); }
  int Em36StartAppearance(EnemyBase* unit) override { return EmTypePortInstalled().Em36StartAppearance(unit); }
  // The mode is unsigned, so a negative int turns into a large number before an override sees it.
  // Em32GetLandTag, Em32GetLeapTag and Em32IsDeathDone below answer from the owner, which knows of
  // a mode change only if this call is forwarded.
  void Em32SetMode(EnemyBase* unit, uint32_t mode) override { EmTypePortInstalled().Em32SetMode(unit, mode); }
  int Em32GetLandTag(EnemyBase* unit) override { return EmTypePortInstalled().Em32GetLandTag(unit); }
  int Em32GetLeapTag(EnemyBase* unit) override { return EmTypePortInstalled().Em32GetLeapTag(unit); }
  int Em32IsDeathDone(EnemyBase* unit) override { return EmTypePortInstalled().Em32IsDeathDone(unit); }
};

// The forms are registered by pointer, so the object has to outlive its binding. The usual order
// in a test is to construct the form, bind it, run the code, and call this again with null before
// the form is destroyed. Being inline, the function can sit in a header that several test sources
// include.
inline void EmPortsBindAll(EmPortsBind* form) {
  // Each call converts the pointer to a different base of EmPortsBind, which can shift the
  // address, because the seven bases occupy different places in the object. A null pointer stays
  // null through the conversion, so a single null argument unbinds the seven ports. A new base
  // class needs its own bind line here.
  EmPlayerPortBind(form);
  EmObjectPortBind(form);
  EmObjemPortBind(form);
  EmItemPortBind(form);
  EmShotPortBind(form);
  EmEffectPortBind(form);
  EmTypePortBind(form);
}
