/*
 * Carries units along with a moving deck or platform. For a deck, RideDeckStep must run once both
 * frames are set and before RideDeckCarry, which reads the turn it stores; RideDeckCarry then
 * finds the unit's place in the old frame and puts it at the same place in the new one. For a
 * platform, RideCarryUnit shifts the unit by a plain offset without turning it, and
 * RideCarryRelease clears the mark but leaves the movement.
 */
#include "prog/object/rides/ride_carry.h"

#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint8_t kCarriedPartner = 3;
constexpr uint8_t kNeverCarried = 24;
constexpr uint8_t kFirstCarried = 16, kLastCarried = 80;

EnemyBase* Linked(ModelObject* unit) {
  // The pool test comes before the cast, since only a unit held there is treated as an EnemyBase.
  if (!unit || !g_EnemyPool.Holds(unit)) return nullptr;
  auto* u = static_cast<EnemyBase*>(unit);
  return EmIsCommonFamily(u->id) ? u->linkedUnit.Get() : nullptr;
}

void Mark(ModelObject* unit, const Vec4& delta) {
  unit->flags |= UNIT_CHAIN_UNSCALED_MOVE;
  EmCarrySet(unit, &delta);
}

void Unmark(ModelObject* unit) {
  unit->flags &= ~UNIT_CHAIN_UNSCALED_MOVE;
  EmCarrySet(unit, nullptr);
}

}  // namespace

bool RideDeckLocal(const RideDeck& deck, const Vec4& point, Vec4* local, const Mtx44* frame) {
  Mtx44 inverse;
  MtxInverseRigid(frame ? frame : &deck.before, &inverse);
  Vec4 p{point.x, point.y, point.z, 1.0f}, l;
  MtxApplyPoint(&inverse, &p, &l);
  l.w = 1.0f;
  if (local) *local = l;
  // The bounds are inclusive, and local has been written even when the point lies outside.
  return l.x >= deck.low.x && l.x <= deck.high.x && l.y >= deck.low.y && l.y <= deck.high.y && l.z >= deck.low.z &&
         l.z <= deck.high.z;
}

bool RideDeckCarry(ModelObject* unit, const RideDeck& deck, bool move) {
  Vec4 local;
  if (!RideDeckLocal(deck, unit->position, &local)) return false;
  unit->flags |= EM_FLAG_ON_PLATFORM;
  if (!move) return true;
  Vec4 moved;
  MtxApplyPoint(&deck.after, &local, &moved);
  moved.w = 1.0f;
  // Must be taken before ModelSetPos overwrites the old position.
  const Vec4 delta{moved.x - unit->position.x, moved.y - unit->position.y, moved.z - unit->position.z, 0.0f};
  unit->rotation.y = MathWrapAngle(unit->rotation.y + deck.turn);
  ModelSetPos(unit, &moved);
  unit->MatrixUpdate();
  if (unit == g_PlayerUnit) RideCarryCamera(&delta);
  return true;
}

void RideDeckStep(RideDeck* deck) {
  const Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 a, b;
  MtxApplyVector(&deck->before, &forward, &a);
  MtxApplyVector(&deck->after, &forward, &b);
  // Yaw runs from +z towards +x: a deck that faced +z (0) and now faces +x gives atan2(1, 0),
  // about 1.571.
  deck->turn = MathAngleStep(std::atan2(a.x, a.z), std::atan2(b.x, b.z), kMathPi);
}

void RideCarryRelease(ModelObject* unit) {
  if (!unit || EmCarriedByScript(unit)) return;
  Unmark(unit);
  if (EnemyBase* linked = Linked(unit)) Unmark(linked);
}

bool RideCarryUnit(ModelObject* unit, const Vec4& point, const Vec4& delta, const Vec4& half) {
  if (!unit) return false;
  const Vec4& p = unit->position;
  // The box follows the world axes, edges included: with point.x 1000 and half.x 500, x 1500 is
  // carried and 1501 is not.
  if (std::fabs(p.x - point.x) > half.x || std::fabs(p.y - point.y) > half.y || std::fabs(p.z - point.z) > half.z)
    return false;
  ObjShift(unit, delta);
  // A unit carried by a script is still moved, but its mark and carry offset are left alone.
  if (EmCarriedByScript(unit)) return true;
  Mark(unit, delta);
  if (EnemyBase* linked = Linked(unit)) {
    for (ModelPart* part = linked->parts; part; part = part->nextPart) {
      // Both positions shift together, so the difference between them is unchanged and the carry
      // adds no motion to the node.
      VecAdd(&part->chain.position, &delta, &part->chain.position);
      VecAdd(&part->chain.previous, &delta, &part->chain.previous);
      part->chain.position.w = part->chain.previous.w = 1.0f;
    }
    Mark(linked, delta);
  }
  return true;
}

void RideCarryCamera(const Vec4* delta) { g_CamWorldShift = delta ? Vec4{delta->x, delta->y, delta->z, 0.0f} : Vec4{}; }

void RideEachCharacter(bool (*take)(ModelObject* unit), void (*visit)(ModelObject* unit, void* context),
                       void* context) {
  for (BaseObject* b = g_EnemyPool.LiveHead(); b;) {
    // Read before visit runs, so the walk survives a visit that unlinks the unit.
    BaseObject* next = b->next;
    auto* unit = static_cast<ModelObject*>(b);
    if (UnitIsLive(unit) && take(unit)) visit(unit, context);
    b = next;
  }
}

bool RideCarriesRange(ModelObject* unit) { return unit->id >= kFirstCarried && unit->id <= kLastCarried; }

bool RideCarriesPartnerAndRange(ModelObject* unit) { return unit->id == kCarriedPartner || RideCarriesRange(unit); }

bool RideCarriesCommonBut24(ModelObject* unit) { return unit->id != kNeverCarried && EmIsCommonFamily(unit->id); }
