/*
 * Keeps the effect port in one slot that the four free functions read or change.
 */
#include "prog/object/seam/obj_effect_port.h"

#include "prog/runtime/seam/port_slot.h"
#include "prog/world/objects/base_object.h"

namespace {
constinit PortSlot<ObjEffectPort, ObjEffectLeast> g_slot;
}  // namespace

FrameObject* ObjEffectLeast::EffWorldFrame() {
  static FrameObject frame;
  // Reset on each call, so a change made to the shared matrix does not outlast the next call.
  MtxUnit(&frame.world);
  return &frame;
}

ObjEffectPort& ObjEffectPortGet() { return g_slot.Get(); }
ObjEffectPort& ObjEffectPortInstalled() { return g_slot.Installed(); }
void ObjEffectPortInstall(ObjEffectPort* owner) { g_slot.Install(owner); }
void ObjEffectPortBind(ObjEffectPort* port) { g_slot.Bind(port); }
