/*
 * Wraps the room's lever and gate lookups so that callers get a unit or null, and builds the gate
 * with two levers on them, finding all three before it changes any.
 */
#include "prog/room/st3/st3_lever.h"

#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"

EnemyBase* St3Lever(int n) {
  EnemyBase* lever = nullptr;
  return EtcGetLever(n, &lever) ? lever : nullptr;
}

EnemyBase* St3Gate(int n) {
  EnemyBase* gate = nullptr;
  return EtcGetGate(n, &gate) ? gate : nullptr;
}

bool St3LeverPair(int first, int second, int gate) {
  EnemyBase *a = St3Lever(first), *b = St3Lever(second), *g = St3Gate(gate);
  if (!a || !b || !g) return false;
  EmLeverDrive(a, g);
  EmLeverLink(a, b);
  EmLeverDrive(b, g);
  EmLeverLink(b, a);
  EmLeverSetOff(a);
  EmLeverSetOff(b);
  EmGateSetClosed(g);
  return true;
}
