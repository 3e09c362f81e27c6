// The classes of the built-in object-enemy ids, registered with the character pool at start-up
// (prog/enemy/pool/enemy_pool.h).
#include "prog/objem/frame/objem_construct.h"

#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em50/em50.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/em59/em59.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"

namespace {

template <class T>
int Build(void* slot) {
  T* unit = new (slot) T();
  unit->hitRecord.state = 0, unit->hitRecord.timer = 0;
  unit->unitClass = 0;
  unit->flags |= EM_FLAGS_NEW;
  return 1;
}

int ObjEnemyConstruct(void* slot, uint8_t id) {
  switch (id) {
    case OBJEM_50: return Build<Em50>(slot);
    case OBJEM_DOOR: return Build<EmDoor>(slot);
    case OBJEM_HELD_OBJECT: return Build<EmHeldObject>(slot);
    case OBJEM_TOPPLER: return Build<EmToppler>(slot);
    case OBJEM_VAULT_PANEL: return Build<EmVaultPanel>(slot);
    case OBJEM_ITEM_BOX: return Build<EmItemBox>(slot);
    case OBJEM_57: return Build<Em57>(slot);
    case OBJEM_EXPLOSIVE: return Build<EmExplosive>(slot);
    case OBJEM_59: return Build<Em59>(slot);
    case OBJEM_LEVER: return Build<EmLever>(slot);
    case OBJEM_BREAK_PROP: return Build<EmBreakProp>(slot);
    case OBJEM_ANIM_PROP: return Build<EmAnimProp>(slot);
    case OBJEM_GATE: return Build<EmGate>(slot);
    case OBJEM_61: return Build<Em61>(slot);
    case OBJEM_CARRIED_PROP: return Build<EmCarriedProp>(slot);
    case OBJEM_PROJECTILE: return Build<Em5f>(slot);
    case OBJEM_BOARD: return Build<Em60>(slot);
    default: return 0;  // the pool asks for no other id (0x54 has no class)
  }
}

[[maybe_unused]] const bool g_objEnemyClassesRegistered = EnemyClassesRegister(ENEMY_CLASSES_OBJECT, ObjEnemyConstruct);
// The range target is a module type of its own (its module file registered with the enemy types').
[[maybe_unused]] const bool g_rangeTargetAdded = EmTypeModuleAdd(EmRangeTargetRegister);

}  // namespace

void ObjemClassesAnchor() {}

// A character released from the pool takes its held objects with it (the enemy code tells it through EmObjemPort).
void ObjEnemyUnitReleased(const BaseObject* unit) { EmHeldObjectsDropHolder(unit); }
