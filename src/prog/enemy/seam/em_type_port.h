// What the enemy code asks of the enemy types of prog/em, which are built above it: the operations of
// the riding type 0x25 that its hosts of the common family call, and the one query another type makes
// of type 0x2B, and the orders rooms give the emplacement 0x4E. The types install their form at start-up (EmTypePortsInstall, prog/em/em_type_ports.h);
// tests bind their own. The least form is a room without those types: no unit is free, attacks or hits,
// and a type 0x2B unit is never open.
#pragma once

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
  // ---- Type 0x4E, the emplacement (its room's seven orders) ----
  // Killed at once; a package motion played (-1 none); the fire interval and aim frames (the next cycle
  // fires at once); continuous fire started and stopped; the target (a point, or null for the player)
  // taken at once (0 frames) or over the frames; the gun's second shot sound (flag set).
  virtual void Em4eKill(EnemyBase* unit) = 0;
  virtual void Em4ePlayMotion(EnemyBase* unit, int motion) = 0;
  virtual void Em4eSetFireTiming(EnemyBase* unit, int interval, int aimFrames) = 0;
  virtual void Em4eStartAutoFire(EnemyBase* unit) = 0;
  virtual void Em4eStopAutoFire(EnemyBase* unit) = 0;
  virtual void Em4eAimOrder(EnemyBase* unit, const Vec4* point, int frames) = 0;
  virtual void Em4eSetGunSound(EnemyBase* unit, int flag) = 0;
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
  // Waits for type 0x2B (its module is not built): never open.
  bool Em2bIsOpen(EnemyBase*) override { return false; }
  void Em4eKill(EnemyBase*) override {}
  void Em4ePlayMotion(EnemyBase*, int) override {}
  void Em4eSetFireTiming(EnemyBase*, int, int) override {}
  void Em4eStartAutoFire(EnemyBase*) override {}
  void Em4eStopAutoFire(EnemyBase*) override {}
  void Em4eAimOrder(EnemyBase*, const Vec4*, int) override {}
  void Em4eSetGunSound(EnemyBase*, int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmTypePort& EmTypePortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmTypePort& EmTypePortInstalled();
void EmTypePortInstall(EmTypePort* owner);
// A test's form; null: the installed one again.
void EmTypePortBind(EmTypePort* port);
