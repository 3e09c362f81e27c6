// What the climbable device offers the player and the partner: the action prompts (climb at the
// bottom, push over at the top, raise where it lies), the player's three routines the prompts hand the
// player to (PlSetExtRoutine) and the partner's climb (PartnerSetExtRoutine). Each routine keeps its
// character out of hits (15 frames while it runs, 30 after), plays the device's motions on it with
// their step sounds and gives the character its own routines back at the end.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"

class ObjDevice;

// The prompt labels (the prompt list's captions).
enum : int { DEVICE_PROMPT_CLIMB = 8, DEVICE_PROMPT_PUSH = 10, DEVICE_PROMPT_RAISE = 11 };

// The bottom and top prompts of a standing device, and the raise prompt of a lying one, when the
// player stands in their zones.
void ObjDeviceOfferStandingPrompts(ObjDevice* device);
void ObjDeviceOfferRaisePrompt(ObjDevice* device);

// The prompts' callbacks (target: the device).
void ObjDeviceClimbPrompt(void* device, int32_t user);
void ObjDevicePushPrompt(void* device, int32_t user);
void ObjDeviceRaisePrompt(void* device, int32_t user);

// The player's routines, run as its main routine (the unit is the player).
void ObjDevicePlayerClimb(EnemyBase* player);
void ObjDevicePlayerPush(EnemyBase* player);
void ObjDevicePlayerRaise(EnemyBase* player);
// The partner's climb (the unit is the partner).
void ObjDevicePartnerClimb(EnemyBase* partner);

// Whether the partner has fallen at least 1000 units behind the player and stands at least 1000 units
// off the player's height; whether she may climb the device now (standing, visible, no prompt delay,
// within 1000 units and 40000 in height, toward her facing within the stored limit); her hand-over.
int ObjDeviceFindForPartnerReady(const ModelObject* partner);
bool ObjDevicePartnerMayClimb(const ObjDevice* device, const ModelObject* partner);
void ObjDevicePartnerStart(ObjDevice* device, ModelObject* partner);

// The sound requests of the device and its routines (SndSeRequest unless a test replaces it; null
// restores it).
using ObjDeviceSoundFn = uint32_t (*)(int category, int index, const float* position, int subBank, int32_t volume,
                                      const uint32_t* tracked);
void ObjDeviceSetSoundHook(ObjDeviceSoundFn hook);
// The hand-overs of the player and the partner to a routine and back (the player's own calls unless a
// test replaces them; null restores them).
struct ObjDeviceHandOvers {
  void (*playerSet)(EnemyBase* unit, EmRoutine routine);
  void (*playerClear)();
  void (*partnerSet)(EnemyBase* unit, EmRoutine routine);
  void (*partnerClear)();
};
void ObjDeviceSetHandOvers(const ObjDeviceHandOvers* hooks);
uint32_t ObjDeviceSound(int category, int index, const float* position, int subBank, const uint32_t* tracked);

// The device the player (0) or the partner (1) is on, while it is the unit it was; null otherwise.
ObjDevice* ObjDeviceRidden(int who);
