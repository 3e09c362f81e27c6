/*
 * Answers the world's question about a door's facing by passing it to the door code through one
 * lasting static object.
 */
#include "prog/objem/port/objem_world_port.h"

#include "prog/objem/door/em_door.h"
#include "prog/world/seam/world_objem_port.h"

namespace {

class WorldForm final : public WorldObjemLeast {
 public:
  bool EmDoorDirection(const ModelObject* door, Vec4* out) override { return ::EmDoorDirection(door, out); }
};

}  // namespace

void ObjemWorldPortInstall() {
  static WorldForm form;
  WorldObjemPortInstall(&form);
}
