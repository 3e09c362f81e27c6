#include "prog/objem/port/objem_world_port.h"

#include "prog/world/seam/world_objem_port.h"
#include "prog/world/world_services.h"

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
