// What the enemy code and the rooms ask of the enemy types of prog/em, which are built above them: the
// operations of the riding type 0x25 that its hosts of the common family call, the giant's (type
// 0x2B) query that type 0x21's ally makes and the operations its rooms call, the lake beast's body
// test and type 0x27's swim height that rooms set. The types install their form at start-up (EmTypePortsInstall, prog/em/em_type_ports.h);
// tests bind their own. The least form is a room without those types: no unit is free, attacks or hits,
// and a type 0x2B unit is never open.
#pragma once

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
struct Vec4;

class EmTypePort {
 public:
  virtual ~EmTypePort() = default;
  // ---- Type 0x25 (its operations 9 to 24 by name) ----
  // Free (no host), dormant, taking a host at a joint, knocked off it (the flag chooses the drop's
  // motion), reset to dormant; its near strike, its throw, whether its strike landed, and whether the
  // partner is more than 3000 nearer its host than the player.
  virtual bool Em25IsFree(EnemyBase* unit) = 0;
  virtual bool Em25IsIdle(EnemyBase* unit) = 0;
  virtual void Em25Attach(EnemyBase* unit, EnemyBase* host, int joint) = 0;
  virtual void Em25ThrowOff(EnemyBase* unit, int flag) = 0;
  virtual void Em25Reset(EnemyBase* unit) = 0;
  virtual void Em25NearAttack(EnemyBase* unit) = 0;
  virtual void Em25FarAttack(EnemyBase* unit) = 0;
  virtual bool Em25AttackHit(EnemyBase* unit) = 0;
  virtual bool Em25PartnerNearer(EnemyBase* unit) = 0;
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
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmTypePort& EmTypePortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmTypePort& EmTypePortInstalled();
void EmTypePortInstall(EmTypePort* owner);
// A test's form; null: the installed one again.
void EmTypePortBind(EmTypePort* port);
