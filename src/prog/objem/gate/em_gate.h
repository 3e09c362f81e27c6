// EmGate (id 0x5E): a barrier that rises (most kinds) or slides sideways (kinds 5, 6, 8 and 9) out of
// the way. Levers and room scripts open and close the rising kinds; the sliding kinds open by
// themselves when somebody comes near and close when everybody has left. A closing gate can reopen
// over a unit under it, two gates can move as a pair, a gate can be locked, kind 6 has a breakable
// centre panel, and an enemy can smash a gate. It stands on walls of its own in the enemy-walls
// collision system.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

class HitObject;

enum : uint8_t { GATE_IDLE = 0, GATE_OPENING = 1, GATE_CLOSING = 2, GATE_BROKEN = 3 };
enum : int32_t { GATE_MOVING = 0, GATE_OPEN = 1, GATE_CLOSED = 2 };
enum : uint8_t { GATE_HOLD_OPEN = 0x1, GATE_HOLD_GUARD = 0x2 };
constexpr uint16_t GATE_RECORD_PANEL = 0x2;  // kind 6's centre panel broken
enum : uint32_t { GATE_WALLS = 5 };

class EmGate : public EnemyBase {
 public:
  void Move() override;

  Vec4 rest{};  // the closed position
  float lift = 0.0f;
  float halfWidth = 675.0f;
  int32_t state = GATE_CLOSED;
  int32_t openFlag = 0;
  uint8_t lock = 0;
  uint8_t hold = 0;
  uint8_t effectBank = 255;
  uint8_t record = 255;
  uint8_t panelBroken = 0;
  UnitRef<EnemyBase> paired;
  int32_t timer = 0;
  float fallSpeed = 0.0f;
  uint32_t loopSound = 0;
  HitObject* walls[GATE_WALLS] = {};
  HitShape frameShapes[4]{};  // kind 6: the posts, the sill and the lintel
};
static_assert(sizeof(EmGate) <= 7680);

EmGate* GateOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its record index and kind (0 to 9); null
// when no slot is free or the model data is refused.
EnemyBase* EmGateCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record, int kind);
void EmGateSetEffectBank(EnemyBase* gate, int bank);
// Opening: 1 when already open, the sub-state when opening (1) or broken (3), else 0 and it starts
// (silent: no sounds). Closing: 2 when already closed, the sub-state when closing (2) or broken (3),
// else 0 and it starts.
int EmGateOpen(EnemyBase* gate, int silent);
int EmGateClose(EnemyBase* gate, int silent);
// Put open (2500 above its rest, whatever its lift) or closed at once, unless broken.
void EmGateSetOpen(EnemyBase* gate);
void EmGateSetClosed(EnemyBase* gate);
// The lock (an automatic gate neither opens nor closes by itself), the state (0 moving, 1 open, 2
// closed), the open flag (1 while open or opening).
void EmGateSetLock(EnemyBase* gate, int on);
int EmGateGetState(EnemyBase* gate);
int EmGateIsOpen(EnemyBase* gate);
// Each of the two moves the other with it (a null other is ignored).
void EmGateLinkPair(EnemyBase* gate, EnemyBase* other);
// Kept open (an automatic gate), and guarded (a closing gate reopens over a unit under it).
void EmGateHoldOpen(EnemyBase* gate);
void EmGateSetGuard(EnemyBase* gate);
// Smashed from a point, while it has hit points.
void EmGateBreak(EnemyBase* gate, const Vec4* position);
