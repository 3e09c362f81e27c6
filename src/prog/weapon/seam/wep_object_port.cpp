/*
 * Makes casings for the weapon objects by handing both requests to the room objects' own
 * functions. The casing that ObjCreateCasing returns is what ObjCasingSetParams takes, so creation
 * comes first. WepObjectLeast holds no state; the choice of form is kept in g_slot alone.
 */
#include "prog/weapon/seam/wep_object_port.h"

#include "prog/object/debris/obj_casing.h"
#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<WepObjectPort, WepObjectLeast> g_slot;
}  // namespace

// The result goes back untested, so whatever the room objects return, null included, reaches the
// caller.
ModelObject* WepObjectLeast::ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                             uint32_t textureLength, const Vec4* position, const Vec4* rotation,
                                             const Vec4* velocity, float gravity, float size, int32_t lifetime,
                                             uint32_t flags, int modelChoice) {
  return ::ObjCreateCasing(model, modelLength, textures, textureLength, position, rotation, velocity, gravity, size,
                           lifetime, flags, modelChoice);
}
void WepObjectLeast::ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode,
                                        int32_t secondBank, int32_t secondNumber, int32_t spare1, int32_t spare2,
                                        int32_t waterBank, int32_t waterNumber) {
  ::ObjCasingSetParams(casing, endBank, endNumber, mode, secondBank, secondNumber, spare1, spare2, waterBank,
                       waterNumber);
}

WepObjectPort& WepObjectPortGet() { return g_slot.Get(); }
WepObjectPort& WepObjectPortInstalled() { return g_slot.Installed(); }
void WepObjectPortInstall(WepObjectPort* owner) { g_slot.Install(owner); }
void WepObjectPortBind(WepObjectPort* port) { g_slot.Bind(port); }
