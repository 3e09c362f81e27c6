// CompanionBase: what every class that can stand in the partner pointer shares for the interface of
// enemies and rooms (iface/pl_iface.h): the external routine that main routine 4 runs while an enemy
// holds it, and the restore after it. The partner classes (PartnerBase and its variants) and the
// allies (AllyUnit: the armed ally and the companion of player kind 2) derive from it; the interface
// reaches them only through CompanionOf, which answers null for a unit of any other class.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/unit_carry.h"

class CompanionBase : public EnemyBase {
 public:
  // Keeps the routine main routine 4 runs (the allies also mark it installed).
  virtual void SetExtRoutine(EmRoutine routine) { extRoutine = routine; }
  // What the class restores when an enemy gives it back (PartnerClearExtRoutine); nothing here.
  virtual void RestoreAfterExternal() {}
  // Whether the class has reached the point it makes for (the allies' flag byte bit 0x4: the escort or
  // gathering point); the partner classes have no such point.
  virtual bool PointReached() const { return false; }

  EmRoutine extRoutine = nullptr;
  UnitCarry carry;          // the platforms' and the room vehicle's record
  uint8_t rideSubStep = 0;  // the sub-step byte the vehicle sets while she rides it
};

CompanionBase* CompanionOf(EnemyBase* unit);
