/*
 * Hands the weapons' sound requests and stops to the sound system's own functions, with g_slot
 * choosing the form that answers.
 */
#include "prog/weapon/seam/wep_sound_port.h"

#include "prog/runtime/seam/port_slot.h"
#include "prog/sound/request/snd_request.h"

namespace {
constinit PortSlot<WepSoundPort, WepSoundLeast> g_slot;
}  // namespace

// The number returned is the sound system's own, passed back unchanged.
uint32_t WepSoundLeast::SndSeRequest(int category, int index, const float* position, int subBank, int32_t volume,
                                     const uint32_t* tracked) {
  return ::SndSeRequest(category, index, position, subBank, volume, tracked);
}
int WepSoundLeast::SndSeStop(uint32_t handle) { return ::SndSeStop(handle); }

WepSoundPort& WepSoundPortGet() { return g_slot.Get(); }
WepSoundPort& WepSoundPortInstalled() { return g_slot.Installed(); }
void WepSoundPortInstall(WepSoundPort* owner) { g_slot.Install(owner); }
void WepSoundPortBind(WepSoundPort* port) { g_slot.Bind(port); }
