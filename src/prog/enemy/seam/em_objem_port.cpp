/*
 * Routes the free port functions to one shared slot, and limb lookups to one replaceable finder.
 */
#include "prog/enemy/seam/em_objem_port.h"

#include "prog/enemy/seam/em_port_slot.h"

namespace {
// Constant initialisation means no later start-up step can overwrite a form installed by another
// file's static initialiser.
constinit EmPortSlot<EmObjemPort, EmObjemLeast> g_slot;
}  // namespace

namespace {
EmLimbOwnerFinder g_limbFinder = nullptr;
}  // namespace

void EmLimbOwnerFinderSet(EmLimbOwnerFinder finder) { g_limbFinder = finder; }
// The finder is never called with a null owner.
EmLimbOwner* EmLimbOwnerFind(const EnemyBase* owner) { return g_limbFinder && owner ? g_limbFinder(owner) : nullptr; }

EmObjemPort& EmObjemPortGet() { return g_slot.Get(); }
EmObjemPort& EmObjemPortInstalled() { return g_slot.Installed(); }
void EmObjemPortInstall(EmObjemPort* owner) { g_slot.Install(owner); }
void EmObjemPortBind(EmObjemPort* port) { g_slot.Bind(port); }
