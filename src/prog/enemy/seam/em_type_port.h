// What the enemy code and the rooms ask of the enemy types of prog/em, which are built above them: the
// operations of the riding type 0x25 that its hosts of the common family call, the giant's (type
// 0x2B) query that type 0x21's ally makes and the operations its rooms call, the lake beast's body
// test, type 0x27's swim height that rooms set, the emplacement 0x4E's seven orders and the operations
// rooms call on types 0x3A, 0x3B and 0x3D. The types install their form at start-up (EmTypePortsInstall, prog/em/em_type_ports.h);
// tests bind their own. The least form is a room without those types: no unit is free, attacks or hits,
// and a type 0x2B unit is never open.
#pragma once

#include "prog/runtime/memory/vecmath.h"

// Type 0x39's script operations by their slot.
enum : int {
  EM39_SLOT_PLACE_AT_START = 9, EM39_SLOT_IS_AWAY = 10, EM39_SLOT_SET_MODE1 = 11, EM39_SLOT_SET_MODE4 = 12,
  EM39_SLOT_KILL = 13, EM39_SLOT_PLACE_DEAD = 14, EM39_SLOT_CROSSED_AGAIN = 15, EM39_SLOT_HOLD_A = 16,
  EM39_SLOT_ATTACK = 17, EM39_SLOT_LEFT_FOR_GOOD = 18, EM39_SLOT_HOLD_B = 19, EM39_SLOT_LEAVE = 20,
  EM39_SLOT_FINISHED_MOVE = 21,
};

class EnemyBase;
struct MotionData;

class EmTypePort {
 public:
  virtual ~EmTypePort() = default;
  // ---- Type 0x25 (its operations 9 to 24 by name) ----
  // Free (no host), dormant, taking a host at a joint, knocked off it (the flag chooses the drop's
  // motion), reset to dormant; its near strike, its throw, whether its strike landed, whether the
  // partner is more than 3000 nearer its host than the player, and whether it is out on its host
  // (exposed: risen and perched, not flinching), the ready query of a host's mount attack.
  virtual bool Em25IsFree(EnemyBase* unit) = 0;
  virtual bool Em25IsIdle(EnemyBase* unit) = 0;
  virtual void Em25Attach(EnemyBase* unit, EnemyBase* host, int joint) = 0;
  virtual void Em25ThrowOff(EnemyBase* unit, int flag) = 0;
  virtual void Em25Reset(EnemyBase* unit) = 0;
  virtual void Em25NearAttack(EnemyBase* unit) = 0;
  virtual void Em25FarAttack(EnemyBase* unit) = 0;
  virtual bool Em25AttackHit(EnemyBase* unit) = 0;
  virtual bool Em25PartnerNearer(EnemyBase* unit) = 0;
  virtual bool Em25IsExposed(EnemyBase* unit) = 0;
  // ---- Type 0x2B ----
  // Whether the unit lies open to an attack (its type flag 0x4: what lets type 0x21's ally lunge at it).
  virtual bool Em2bIsOpen(EnemyBase* unit) = 0;
  // ---- Type 0x2F ----
  // The lake beast's body test that the boat's hull runs: nonzero with the contact when the sphere at the
  // point touches one of the beast's active capsules (a beast with hit points above 0).
  virtual int Em2fBodyTest(EnemyBase* beast, const Vec4* point, float radius, Vec4* out) = 0;
  // ---- Type 0x27 ----
  // The height the unit swims at from now on, whatever the water (a room's call for every live unit).
  virtual void Em27SetSwimHeight(EnemyBase* unit, float height) = 0;
  // ---- Type 0x2B ----
  // The operations the rooms call (its slots 9 to 13): put at a point with a yaw and sent walking;
  // forced into its scripted end pose (its poles destroyed); whether its weak-point prop exists; the
  // arena room's kill test (true when it killed the giant); whether it is staggered.
  virtual void Em2bPlaceAndWalk(EnemyBase* unit, const Vec4* point, float yaw) = 0;
  virtual void Em2bForceDown(EnemyBase* unit) = 0;
  virtual bool Em2bHasWeakPointProp(EnemyBase* unit) = 0;
  virtual bool Em2bArenaCheck(EnemyBase* unit) = 0;
  virtual bool Em2bIsStaggered(EnemyBase* unit) = 0;
  // ---- Type 0x35 ----
  // The room's operations on the creature of room 0x11F: its corpse laid at its point, and its restart
  // as the climbing form's idle. A unit of another class is left alone.
  virtual void Em35PlaceCorpse(EnemyBase* unit) = 0;
  virtual void Em35Restart(EnemyBase* unit) = 0;
  // ---- Type 0x39 ----
  // The room scripts' thirteen operations on the pursuer by its slot (EM39_SLOT_*): the queries answer
  // 1 or 0, the orders 0. A unit of another class, or a slot outside 9 to 21, answers 0.
  virtual int Em39Script(EnemyBase* unit, int slot) = 0;
  // ---- Type 0x4E, the emplacement (its room's seven orders) ----
  // Killed at once; a package motion played (-1 none), or a room block's motion (bound by the room,
  // whose data outlives the unit); the fire interval and aim frames (the next cycle fires at once);
  // continuous fire started and stopped; the target (a point, or null for the player) taken at once (0
  // frames) or over the frames; the gun's second shot sound (flag set).
  virtual void Em4eKill(EnemyBase* unit) = 0;
  virtual void Em4ePlayMotion(EnemyBase* unit, int motion) = 0;
  virtual void Em4ePlayRoomMotion(EnemyBase* unit, const MotionData* motion) = 0;
  virtual void Em4eSetFireTiming(EnemyBase* unit, int interval, int aimFrames) = 0;
  virtual void Em4eStartAutoFire(EnemyBase* unit) = 0;
  virtual void Em4eStopAutoFire(EnemyBase* unit) = 0;
  virtual void Em4eAimOrder(EnemyBase* unit, const Vec4* point, int frames) = 0;
  virtual void Em4eSetGunSound(EnemyBase* unit, int flag) = 0;
  // ---- Types 0x3A, 0x3B and 0x3D ----
  // 0x3A: the gunship does not count its aim down for that many frames.
  virtual void Em3aSetHoldFire(EnemyBase* unit, int frames) = 0;
  // 0x3B: its recovery countdown runs; its linked character (a common-family unit joined to it) set.
  virtual bool Em3bIsRecovering(EnemyBase* unit) = 0;
  virtual void Em3BLink(EnemyBase* unit, EnemyBase* holder) = 0;
  // 0x3D, the seven script operations: idle and ready; sent to hover point n (0 to 7) with a target range;
  // put at a place and yaw and sent to dash to point n; its idle hover point; the attack's last 30 frames;
  // its radio complaint; guard mode.
  virtual bool Em3dIsReady(EnemyBase* unit) = 0;
  virtual void Em3dSetPoint(EnemyBase* unit, int point, float range) = 0;
  virtual void Em3dWarpToPoint(EnemyBase* unit, int point, const Vec4* position, float yaw, float range) = 0;
  virtual void Em3dSetHoverPoint(EnemyBase* unit, const Vec4* position) = 0;
  virtual bool Em3dIsAttackEnding(EnemyBase* unit) = 0;
  virtual void Em3dRequestRadio(EnemyBase* unit) = 0;
  virtual void Em3dSetGuardPlayer(EnemyBase* unit) = 0;
  // ---- Type 0x3F: room 0x51d's handshake ----
  // The dying byte (it waits in its death), the die-go byte the room sets, the death-done byte.
  virtual bool Em3fIsDying(EnemyBase*) { return false; }
  virtual void Em3fSetDieGo(EnemyBase*) {}
  virtual bool Em3fIsDeathDone(EnemyBase*) { return false; }
  // ---- Types 0x31 and 0x38 ----
  // 0x25 put at a point with a yaw and sent to appear (the mount of type 0x38 places it).
  virtual void Em25PlaceAt(EnemyBase* unit, const Vec4* point, float yaw) = 0;
  // 0x31, the operations of room 0x332 (its slots 9 to 18): whether an eye, weak-point or stagger hit came
  // since the last stun began; the stun (and the stun after a cut, its rider stunned at step 2); the
  // recoil from a point; the death from its start or half-way (step 2 or 4); the restart; whether the
  // rider's hit points are above 0 and at most half; the walker put at one of two entry points. Each
  // answers what the type's operation answers (0 for a unit of another class).
  virtual int Em31WasEyeHit(EnemyBase* unit) = 0;
  virtual int Em31Stagger(EnemyBase* unit) = 0;
  virtual int Em31StaggerAfterCut(EnemyBase* unit) = 0;
  virtual int Em31Recoil(EnemyBase* unit, const Vec4* point) = 0;
  virtual int Em31Die(EnemyBase* unit) = 0;
  virtual int Em31DieAtStep2(EnemyBase* unit) = 0;
  virtual int Em31DieAtStep4(EnemyBase* unit) = 0;
  virtual void Em31Restart(EnemyBase* unit) = 0;
  virtual int Em31IsRiderBelowHalf(EnemyBase* unit) = 0;
  virtual int Em31PlaceAtEntry(EnemyBase* unit, int which) = 0;
  // 0x38: whether its main body lies stunned.
  virtual bool Em38IsBodyStunned(EnemyBase* unit) = 0;
  // 0x36: its scripted appearance at its fixed place (its slot 9).
  virtual int Em36StartAppearance(EnemyBase* unit) = 0;
  // 0x32: the room script's start modes (0 to 7), the tags of the ceiling point entered and the perch
  // point left this frame (255: none), and whether its death motion has ended.
  virtual void Em32SetMode(EnemyBase* unit, uint32_t mode) = 0;
  virtual int Em32GetLandTag(EnemyBase* unit) = 0;
  virtual int Em32GetLeapTag(EnemyBase* unit) = 0;
  virtual int Em32IsDeathDone(EnemyBase* unit) = 0;
};

// Without the types nothing is attached or attacks, and every query answers no.
class EmTypeLeast : public EmTypePort {
 public:
  bool Em25IsFree(EnemyBase*) override { return false; }
  bool Em25IsIdle(EnemyBase*) override { return false; }
  void Em25Attach(EnemyBase*, EnemyBase*, int) override {}
  void Em25ThrowOff(EnemyBase*, int) override {}
  void Em25Reset(EnemyBase*) override {}
  void Em25NearAttack(EnemyBase*) override {}
  void Em25FarAttack(EnemyBase*) override {}
  bool Em25AttackHit(EnemyBase*) override { return false; }
  bool Em25PartnerNearer(EnemyBase*) override { return false; }
  bool Em25IsExposed(EnemyBase*) override { return false; }
  // Without type 0x2B: never open, nothing placed or forced, no prop, no kill, never staggered.
  bool Em2bIsOpen(EnemyBase*) override { return false; }
  // ---- Type 0x2F ----
  // Without the type no body is touched.
  int Em2fBodyTest(EnemyBase*, const Vec4*, float, Vec4*) override { return 0; }
  void Em27SetSwimHeight(EnemyBase*, float) override {}
  void Em2bPlaceAndWalk(EnemyBase*, const Vec4*, float) override {}
  void Em2bForceDown(EnemyBase*) override {}
  bool Em2bHasWeakPointProp(EnemyBase*) override { return false; }
  bool Em2bArenaCheck(EnemyBase*) override { return false; }
  bool Em2bIsStaggered(EnemyBase*) override { return false; }
  // ---- Type 0x35 ----
  // Without the type nothing is placed.
  void Em35PlaceCorpse(EnemyBase*) override {}
  void Em35Restart(EnemyBase*) override {}
  // ---- Type 0x39 ----
  int Em39Script(EnemyBase*, int) override { return 0; }
  // ---- Type 0x4E ----
  void Em4eKill(EnemyBase*) override {}
  void Em4ePlayMotion(EnemyBase*, int) override {}
  void Em4ePlayRoomMotion(EnemyBase*, const MotionData*) override {}
  void Em4eSetFireTiming(EnemyBase*, int, int) override {}
  void Em4eStartAutoFire(EnemyBase*) override {}
  void Em4eStopAutoFire(EnemyBase*) override {}
  void Em4eAimOrder(EnemyBase*, const Vec4*, int) override {}
  void Em4eSetGunSound(EnemyBase*, int) override {}
  // Without types 0x3A, 0x3B and 0x3D nothing holds fire, recovers, is linked or ordered.
  void Em3aSetHoldFire(EnemyBase*, int) override {}
  bool Em3bIsRecovering(EnemyBase*) override { return false; }
  void Em3BLink(EnemyBase*, EnemyBase*) override {}
  bool Em3dIsReady(EnemyBase*) override { return false; }
  void Em3dSetPoint(EnemyBase*, int, float) override {}
  void Em3dWarpToPoint(EnemyBase*, int, const Vec4*, float, float) override {}
  void Em3dSetHoverPoint(EnemyBase*, const Vec4*) override {}
  bool Em3dIsAttackEnding(EnemyBase*) override { return false; }
  void Em3dRequestRadio(EnemyBase*) override {}
  void Em3dSetGuardPlayer(EnemyBase*) override {}
  // ---- Types 0x31 and 0x38 ----
  // Without the types nothing is placed, staggered or killed, and every query answers 0.
  void Em25PlaceAt(EnemyBase*, const Vec4*, float) override {}
  int Em31WasEyeHit(EnemyBase*) override { return 0; }
  int Em31Stagger(EnemyBase*) override { return 0; }
  int Em31StaggerAfterCut(EnemyBase*) override { return 0; }
  int Em31Recoil(EnemyBase*, const Vec4*) override { return 0; }
  int Em31Die(EnemyBase*) override { return 0; }
  int Em31DieAtStep2(EnemyBase*) override { return 0; }
  int Em31DieAtStep4(EnemyBase*) override { return 0; }
  void Em31Restart(EnemyBase*) override {}
  int Em31IsRiderBelowHalf(EnemyBase*) override { return 0; }
  int Em31PlaceAtEntry(EnemyBase*, int) override { return 0; }
  bool Em38IsBodyStunned(EnemyBase*) override { return false; }
  int Em36StartAppearance(EnemyBase*) override { return 0; }
  void Em32SetMode(EnemyBase*, uint32_t) override {}
  int Em32GetLandTag(EnemyBase*) override { return 255; }
  int Em32GetLeapTag(EnemyBase*) override { return 255; }
  int Em32IsDeathDone(EnemyBase*) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmTypePort& EmTypePortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmTypePort& EmTypePortInstalled();
void EmTypePortInstall(EmTypePort* owner);
// A test's form; null: the installed one again.
void EmTypePortBind(EmTypePort* port);
