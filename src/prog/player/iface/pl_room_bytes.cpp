// What the room objects read and write of the player and the partner: the player's special state and
// not-carried mark, every character's carry record, the partner's ride sub-step and costume setting.
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/companion.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The record of a character the player's classes do not own (the common family's), by pool slot and
// kept while the slot's serial holds.
struct SlotCarry {
  uint32_t serial = 0;
  UnitCarry carry;
};

UnitCarry* SlotRecord(const ModelObject* unit) {
  static auto* records = new std::vector<SlotCarry>();
  uint32_t index = 0;
  if (!g_EnemyPool.Holds(unit, &index)) return nullptr;
  if (records->size() < g_EnemyPool.Capacity()) records->resize(g_EnemyPool.Capacity());
  if (index >= records->size()) return nullptr;
  SlotCarry& r = (*records)[index];
  if (r.serial != unit->slotSerial) r = SlotCarry{unit->slotSerial, UnitCarry{}};
  return &r.carry;
}

UnitCarry* CarryOf(const ModelObject* unit) {
  if (!unit) return nullptr;
  if (PlayerBase* p = PlPlayer(); p && unit == p) return &p->carry;
  auto* u = const_cast<EnemyBase*>(dynamic_cast<const EnemyBase*>(unit));
  if (CompanionBase* c = u ? CompanionOf(u) : nullptr) return &c->carry;
  return SlotRecord(unit);
}

CompanionBase* Companion() {
  ModelObject* u = g_PartnerUnit;
  auto* e = u && UnitIsLive(u) ? dynamic_cast<EnemyBase*>(u) : nullptr;
  return e ? CompanionOf(e) : nullptr;
}

}  // namespace

int PlSpecialState() {
  const PlayerBase* p = PlPlayer();
  return p ? p->specialState : 0;
}

void PlSetSpecialState(int state) {
  if (PlayerBase* p = PlPlayer()) p->specialState = static_cast<uint8_t>(state);
}

int PlNotCarried() {
  const PlayerBase* p = PlPlayer();
  return p && (p->playerFlags & PL_FLAG_CLIMBING) ? 1 : 0;
}

int EmCarriedByScript(const ModelObject* unit) {
  const UnitCarry* c = CarryOf(unit);
  return c ? c->byScript : 0;
}

void EmCarrySet(ModelObject* unit, const Vec4* delta) {
  UnitCarry* c = CarryOf(unit);
  if (!c) return;
  c->carried = delta ? 1 : 0;
  c->delta = delta ? *delta : Vec4{};
}

bool EmCarryGet(const ModelObject* unit, Vec4* delta) {
  const UnitCarry* c = CarryOf(unit);
  if (!c || !c->carried) return false;
  if (delta) *delta = c->delta;
  return true;
}

int PartnerSubStep() {
  const CompanionBase* c = Companion();
  return c ? c->rideSubStep : 0;
}

void PartnerSetSubStep(int value) {
  if (CompanionBase* c = Companion()) c->rideSubStep = static_cast<uint8_t>(value);
}

int PartnerCostume() { return g_SystemWork->game.costumeChoice; }
uint8_t PartnerStateByte() { return static_cast<uint8_t>(PartnerCostume()); }
