// The room objects' answers to the scenario engine's object port, installed at start-up: the models and
// props the areas and the event player make, their release and event states, the placed objects and
// the set-object pool.
#include "prog/object/pool/obj_scenario_port.h"

#include "prog/object/common/obj_cast.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_event_model.h"
#include "prog/object/model/obj_pickup_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/scenario/seam/sce_object_port.h"

namespace {

// Hands the scenario engine's requests to the free functions that do the work and keeps no state
// of its own. Most members share the name of the function they call, so the leading :: is needed:
// without it the call would find the member itself and recurse without end.
class ObjectPort final : public SceObjectPort {
 public:
  ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                    uint32_t textureLength, const Vec4* position, const Vec4* rotation) override {
    return ::ObjCreatePickupModel(item, model, modelLength, textures, textureLength, position, rotation);
  }
  ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                 uint32_t textureLength, const Vec4* position, const Vec4* rotation) override {
    return ::ObjCreateItemProp(item, model, modelLength, textures, textureLength, position, rotation);
  }
  ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                   const Vec4* position, const Vec4* rotation, int variant) override {
    return ::ObjCreateEventModel(model, modelLength, textures, textureLength, position, rotation, variant);
  }
  void ObjEventModelEnd(ModelObject* model) override { ::ObjEventModelEnd(model); }
  ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                             const char* drawingModel, ModelObject* owner, int joint) override {
    return ::ObjCreateHeld(model, modelLength, texture, textureLength, drawingModel, owner, joint);
  }
  void ObjReleaseOwn(BaseObject* object) override { ::ObjReleaseOwn(object); }
  // Reaches g_ObjPool alone; the set objects get no event lock from it.
  void ObjPoolEventBegin() override { ::ObjPoolEventBegin(); }
  void ObjPoolEventEnd() override { ::ObjPoolEventEnd(); }
  int EtcGetAnyUnit(int n, ModelObject** out) override { return ::EtcGetAnyUnit(n, out); }
  bool EtcInstanceLive(int n) override {
    // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
    const EtcSlot* slot = n >= 0 ? EtcSlotGet(static_cast<uint32_t>(n)) : nullptr;
    // The unit pointer alone does not prove that the slot's own unit is still there, so the
    // serials must match too: a slot that holds 7 answers false once the unit carries 8. The null
    // tests come first because the later ones read through the pointer.
    return slot && slot->used && slot->unit && UnitIsLive(slot->unit) && slot->unit->slotSerial == slot->serial;
  }
  bool EtcUnitDead(int n) override { return ::EtcUnitDead(n); }
  void EtcUnitFlagClear(int n, uint32_t mask) override { ::EtcUnitFlagClear(n, mask); }
  ModelObject* SetObjPoolCreate() override { return ::SetObjPoolCreate(); }
  // Goes straight to the pool without the checks of ObjRelease, so the object must come from
  // SetObjPoolCreate and not have been released since.
  void SetObjPoolRelease(ModelObject* object) override { SetObjPoolGet()->Release(object); }
  void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode) override {
    ::SetObjSetParams(object, words, length, mode);
  }
};

}  // namespace

void ObjScenarioPortInstall() {
  // Static, so the port outlives this call and the installed pointer stays valid; a second call
  // installs the same object.
  static ObjectPort port;
  SceObjectPortInstall(&port);
}
