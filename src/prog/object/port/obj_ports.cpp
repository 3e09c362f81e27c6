// The room objects' answers to the player: objects made from the end of the pool and released, the
// module kinds a character owns, the bolt, the roaming prop and the placed object enemies.
#include "prog/object/port/obj_ports.h"

#include "prog/object/common/obj_cast.h"
#include "prog/object/debris/obj_bolt.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_module.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/player/seam/pl_object_port.h"

namespace {

// Passes the player code's calls on to the room objects' free functions and holds no state of its
// own. The leading :: matters: inside a member the bare name would find the member itself, and the
// call would recurse without end.
class ObjectPorts final : public PlObjectPort {
 public:
  ModelObject* ObjCreateFromEnd(int kind) override { return ::ObjCreateFromEnd(kind); }
  ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                             const char* drawingModel, ModelObject* owner, int joint) override {
    return ::ObjCreateHeld(model, modelLength, texture, textureLength, drawingModel, owner, joint);
  }
  void ObjReleaseByKind(int kind) override { ::ObjReleaseByKind(kind); }
  void ObjReleaseOwn(BaseObject* object) override { ::ObjReleaseOwn(object); }
  bool ObjModuleKindSet(int kind, void (*step)(ModelObject* object, void* work), uint32_t workSize) override {
    return ::ObjModuleKindSet(kind, step, workSize);
  }
  void ObjModuleKindClear(int kind) override { ::ObjModuleKindClear(kind); }
  void* ObjModuleWork(ModelObject* object) override { return ::ObjModuleWork(object); }
  ModelObject* ObjCreateBolt(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                             const Vec4* position, const Vec4* rotation) override {
    return ::ObjCreateBolt(model, modelLength, texture, textureLength, position, rotation);
  }
  void ObjHeldThrow(ModelObject* object, const Vec4* velocity) override { ::ObjHeldThrow(object, velocity); }
  // The one call whose target has another name: a held object is dropped by the bolt's code, so no
  // :: is needed here.
  void ObjHeldDrop(ModelObject* object) override { ObjBoltDrop(object); }
  void ObjBumpReact(ModelObject* object) override { ::ObjBumpReact(object); }
  int EtcGetAnyUnit(int n, ModelObject** out) override { return ::EtcGetAnyUnit(n, out); }
};

}  // namespace

void ObjPortsInstall() {
  // The static is built at the first call and lasts until the program ends, so the pointer given
  // to the player's side stays valid. A second call would install the same object again.
  static ObjectPorts ports;
  PlObjectPortInstall(&ports);
}
