/*
 * Passes the weapon objects' effect requests on to the effects' own functions. A caller takes the
 * port from WepEffectPortGet and calls through the base class, so the same call can reach the
 * effects, an installed form or a bound one. WepEffectLeast keeps no state: arguments go on
 * unchanged and answers come back as given. The one thing shared is g_slot, which the four
 * functions at the end read or change.
 */
#include "prog/weapon/seam/wep_effect_port.h"

#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/seam/port_slot.h"

namespace {
// Constant initialisation: the slot is ready before any dynamic initialiser runs, so a port can be
// installed or asked for that early.
constinit PortSlot<WepEffectPort, WepEffectLeast> g_slot;
}  // namespace

// The leading :: picks the global function. The bare name would find this member first and call
// itself without end; the same holds for each forwarder below.
void WepEffectLeast::EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank,
                              int number, uint32_t effectId, uint32_t group, const void* tag, const void* block) {
  ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
}
int WepEffectLeast::EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) {
  return ::EffDataRegister(block, length, bank, mode);
}
int WepEffectLeast::EffDataRelease(int bank, int mode) { return ::EffDataRelease(bank, mode); }
void WepEffectLeast::EffKill(uint32_t effectId, uint32_t group, const void* tag) { ::EffKill(effectId, group, tag); }
uint32_t WepEffectLeast::EffKillParticles(uint32_t effectId, uint32_t group, const void* tag,
                                          const ModelObject* owner) {
  return ::EffKillParticles(effectId, group, tag, owner);
}
uint32_t WepEffectLeast::EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) {
  return ::EffKillObjects(effectId, group, tag);
}
int WepEffectLeast::EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) {
  return ::EffBulletTrail(start, end, lengthFactor);
}
int WepEffectLeast::EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor,
                                       int plain) {
  return ::EffParticleAtPoint(bank, number, element, point, sizeFactor, plain);
}
int WepEffectLeast::EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end,
                                     const uint8_t rgba[4]) {
  return ::EffParticleAlong(bank, number, element, start, end, rgba);
}
bool WepEffectLeast::EffWaterHeight(const Vec4* point, float* height) { return ::EffWaterHeight(point, height); }
void WepEffectLeast::EffWaterRipple(const Vec4* position, float strength) { ::EffWaterRipple(position, strength); }
void WepEffectLeast::EffWaterBlast(const Vec4* position) { ::EffWaterBlast(position); }

WepEffectPort& WepEffectPortGet() { return g_slot.Get(); }
WepEffectPort& WepEffectPortInstalled() { return g_slot.Installed(); }
void WepEffectPortInstall(WepEffectPort* owner) { g_slot.Install(owner); }
void WepEffectPortBind(WepEffectPort* port) { g_slot.Bind(port); }
