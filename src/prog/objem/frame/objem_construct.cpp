// The classes of the built-in object-enemy ids, registered with the character pool at start-up
// (prog/enemy/pool/enemy_pool.h).
#include "prog/objem/frame/objem_construct.h"

#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_object.h"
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
    case OBJEM_DOOR: return Build<EmDoor>(slot);
    case OBJEM_HELD_OBJECT: return Build<EmHeldObject>(slot);
    case OBJEM_TOPPLER: return Build<EmToppler>(slot);
    case OBJEM_VAULT_PANEL: return Build<EmVaultPanel>(slot);
    case OBJEM_CARRIED_PROP: return Build<EmCarriedProp>(slot);
    case OBJEM_PROJECTILE: return Build<Em5f>(slot);
    case OBJEM_BOARD: return Build<Em60>(slot);
    // Em50 has an empty Move; the classes of the other ids are not built yet and stand as it does.
    default: return Build<EnemyBase>(slot);
  }
}

[[maybe_unused]] const bool g_objEnemyClassesRegistered = EnemyClassesRegister(ENEMY_CLASSES_OBJECT, ObjEnemyConstruct);

}  // namespace

void ObjemClassesAnchor() {}

// A character released from the pool takes its held objects with it (the enemy code tells it through EmObjemPort).
void ObjEnemyUnitReleased(const BaseObject* unit) { EmHeldObjectsDropHolder(unit); }
