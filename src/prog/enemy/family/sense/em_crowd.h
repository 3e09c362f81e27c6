// The common family's scans over the other members of the room: a member is another live unit of the
// character pool (live, not being deleted) of the family's class, awake (state bit 5) and, unless a
// query says otherwise, with hit points; the pool is scanned in slot order, but for the questions that
// only ask whether any member answers (EmAnyMember), which walk its live units.
#pragma once

#include <cstdint>

#include "prog/world/objects/base_object.h"

class EmCommon;
class EnemyBase;
class ModelObject;

// Calls visit for every member but `self` (with hit points when alive is set); stops at the first
// visit that answers true, and answers that.
template <class Visit>
bool EmForEachMember(const EmCommon* self, bool alive, Visit visit);
EmCommon* EmMemberAt(uint32_t slot, const EmCommon* self, bool alive);
uint32_t EmMemberSlots();
// Whether any member but `self` answers the question, which must not change anything: the questions
// that only ask whether one does walk the pool's live units, not every slot.
template <class Ask>
bool EmAnyMember(const EmCommon* self, bool alive, Ask ask);
// The unit as a member (null when it is none, or is `self`), and the pool's first live unit.
EmCommon* EmMemberOf(BaseObject* unit, const EmCommon* self, bool alive);
BaseObject* EmMembersFirst();

// Every live unit of the character pool with the id, and every live room object of the kind, in slot
// order; stops at the first visit that answers true.
template <class Visit>
bool EmForEachUnitOfId(uint8_t id, Visit visit);
template <class Visit>
bool EmForEachObjectOfKind(uint8_t kind, Visit visit);
EnemyBase* EmUnitOfIdAt(uint32_t slot, uint8_t id);
ModelObject* EmObjectOfKindAt(uint32_t slot, uint8_t kind);
uint32_t EmObjectSlots();

int EmCommonCountPartnerChasers(EmCommon* unit);
int EmCommonNoOtherInState13(EmCommon* unit);
int EmCommonAllyBusy(EmCommon* unit);
int EmAllyNear(EmCommon* unit);
void EmAlertFromNeighbours(EmCommon* unit);
int EmCommonNoClimberNear(EmCommon* unit);
int EmAllyInLineOfFire(EmCommon* unit);

template <class Visit>
bool EmForEachMember(const EmCommon* self, bool alive, Visit visit) {
  const uint32_t n = EmMemberSlots();
  for (uint32_t i = 0; i < n; ++i)
    if (EmCommon* m = EmMemberAt(i, self, alive))
      if (visit(m)) return true;
  return false;
}

template <class Ask>
bool EmAnyMember(const EmCommon* self, bool alive, Ask ask) {
  for (BaseObject* b = EmMembersFirst(); b; b = b->next)
    if (EmCommon* m = EmMemberOf(b, self, alive))
      if (ask(m)) return true;
  return false;
}

template <class Visit>
bool EmForEachUnitOfId(uint8_t id, Visit visit) {
  const uint32_t n = EmMemberSlots();
  for (uint32_t i = 0; i < n; ++i)
    if (EnemyBase* u = EmUnitOfIdAt(i, id))
      if (visit(u)) return true;
  return false;
}

template <class Visit>
bool EmForEachObjectOfKind(uint8_t kind, Visit visit) {
  const uint32_t n = EmObjectSlots();
  for (uint32_t i = 0; i < n; ++i)
    if (ModelObject* o = EmObjectOfKindAt(i, kind))
      if (visit(o)) return true;
  return false;
}
