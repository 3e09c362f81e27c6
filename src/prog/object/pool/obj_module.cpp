// Module objects: the room-object class of the kinds a character module fills with a step routine
// (obj_module.h).
#include "prog/object/pool/obj_module.h"

#include <cstring>
#include <new>

#include "prog/object/pool/obj_factory.h"
#include "prog/object/pool/room_object.h"
#include "prog/player/seam/pl_object_port.h"

namespace {

// Indexed by kind and read at each Move, never copied into the object, so binding a new step or
// clearing the kind takes effect on objects already made.
ObjModuleStep g_steps[OBJ_KINDS] = {};

class ObjModuleObject : public RoomObject {
 public:
  void Move() override {
    if (id < OBJ_KINDS && g_steps[id]) g_steps[id](this, work);
  }
  alignas(16) uint8_t work[OBJ_MODULE_WORK] = {};
};
static_assert(sizeof(ObjModuleObject) <= OBJ_UNIT_SIZE);

int ConstructModuleObject(void* slot) {
  new (slot) ObjModuleObject();
  return 1;
}

}  // namespace

bool ObjModuleKindSet(int kind, ObjModuleStep step, uint32_t workSize) {
  if (kind < 0 || kind >= static_cast<int>(OBJ_KINDS) || workSize > OBJ_MODULE_WORK) return false;
  ObjKindCreator& creator = ObjKindCreators[kind];
  // A kind already bound here may be bound again, which replaces its step; a creator from
  // elsewhere stays and the call is refused.
  if (creator && creator != ConstructModuleObject) return false;
  creator = ConstructModuleObject;
  g_steps[kind] = step;
  return true;
}

void ObjModuleKindClear(int kind) {
  if (kind < 0 || kind >= static_cast<int>(OBJ_KINDS)) return;
  // Only this class's own creator is taken out, so a kind that another creator fills keeps it.
  if (ObjKindCreators[kind] == ConstructModuleObject) ObjKindCreators[kind] = nullptr;
  g_steps[kind] = nullptr;
}

void* ObjModuleWork(ModelObject* object) {
  auto* m = dynamic_cast<ObjModuleObject*>(object);
  return m ? m->work : nullptr;
}
