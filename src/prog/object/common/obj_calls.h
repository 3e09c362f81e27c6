// What the room-object kinds call of the sound system, the effects, the pad's vibration, the alert
// events and the shot, through one place a test can watch (ObjCallObserve) and whose water query a
// test can answer (ObjWaterStandIn). Also declared here: what the kinds call of the player (his voice
// and face); the effects above them are reached through ObjEffectPort (seam/obj_effect_port.h).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

// Sound category and effect bank 255 name none.
enum : int { OBJ_SOUND_NONE = 255, OBJ_EFFECT_NONE = 255 };

enum ObjCallKind : uint8_t {
  OBJ_CALL_SOUND,      // a = category, b = index, subBank
  OBJ_CALL_EFFECT,     // a = bank, b = number, effectId, group, owner, joint
  OBJ_CALL_SHOT,       // a = weapon kind, b = flags, value = reach, position = from, to
  OBJ_CALL_VIBRATION,  // a = pattern
  OBJ_CALL_RIPPLE,     // value = strength
  OBJ_CALL_ALERT,      // a = kind, b = frames, value = radius
  OBJ_CALL_SHAKE,      // a = frames, value = amplitude, b = axes
  OBJ_CALL_SOUND_STOP,   // b = the handle
  OBJ_CALL_EFFECT_KILL,  // effectId, group, tag
};
struct ObjCall {
  ObjCallKind kind;
  int a, b;
  int subBank;
  const ModelObject* owner;
  int joint;
  uint32_t effectId, group;
  bool placed;  // a position was given
  Vec4 position, rotation, to;  // an effect without a position: its owner's
  float value;
  const void* tag;
};
// The observer sees every call (null: none).
void ObjCallObserve(void (*observer)(const ObjCall& call));

// A placed sound (SndSeRequest with no volume override), followed while the tracked flags word lives
// (null: nothing tracked); none for category 255. Its stop clears the handle.
uint32_t ObjSound(int category, int index, const Vec4* position, int subBank = 0, const uint32_t* tracked = nullptr);
void ObjSoundStop(uint32_t* handle);
// An effect of registered data (bank, number); none for bank or number 255 or -1.
void ObjEffect(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
               uint32_t effectId = 0, uint32_t group = 0, const void* tag = nullptr);
// Every effect, particle and effect object of the id, group and tag killed.
void ObjEffectsKill(uint32_t effectId, uint32_t group, const void* tag);
// Pattern n of the core package's vibration table on pad port 1.
void ObjVibrate(uint32_t pattern);
// One shot of a weapon kind along the segment (WepShoot, through the enemy services so that tests
// record it); the number of units hit.
int ObjShoot(ModelObject* owner, const Vec4* from, const Vec4* to, int kind, int flags, float reach);
// An alert event at the point for the frames.
void ObjAlert(int kind, int frames, const Vec4* position, float radius, float height);
// A screen shake (CamShakeStart with no delay).
void ObjShake(uint8_t id, uint16_t frames, float amplitude, uint8_t axes);
// The water surface above or at the point (the effects' query, or the stand-in a test installs), and a
// ripple on it.
bool ObjWaterHeight(const Vec4* point, float* height);
void ObjWaterStandIn(bool (*query)(const Vec4* point, float* height));
void ObjWaterRipple(const Vec4* position, float strength);

// The last blast of an exploding object (read by the enemies that hear it): the point and a set byte.
struct ObjNoisePoint {
  Vec4 position;
  uint8_t set;
};
extern ObjNoisePoint g_ObjNoisePoint;
