/*
 * Forwards room objects' requests to the sound, effect, vibration, alert, shot and camera systems.
 * The requesting functions pack their arguments into an ObjCall, show it to the observer if one is
 * installed, and then make the real call. Because the report comes first, the observer learns of a
 * request whatever the system then does with it, while a request dropped by an early return is not
 * reported. The observer and the water query are two file-wide pointers, both null until
 * installed; water height lookups are not reported.
 */
#include "prog/object/common/obj_calls.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/data/read.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/view/cam_shake.h"

ObjNoisePoint g_ObjNoisePoint = {};

namespace {

void (*g_observer)(const ObjCall&) = nullptr;
bool (*g_water)(const Vec4*, float*) = nullptr;

void Tell(const ObjCall& call) {
  if (g_observer) g_observer(call);
}

// Unused fields stay zero, but the joint starts at -1 because 0 is a valid joint index.
ObjCall Call(ObjCallKind kind, int a, int b, const Vec4* position) {
  ObjCall c{};
  c.kind = kind, c.a = a, c.b = b, c.joint = -1;
  if (position) c.position = *position, c.placed = true;
  return c;
}

}  // namespace

void ObjCallObserve(void (*observer)(const ObjCall&)) { g_observer = observer; }

uint32_t ObjSound(int category, int index, const Vec4* position, int subBank, const uint32_t* tracked) {
  if (category == OBJ_SOUND_NONE) return 0;
  ObjCall c = Call(OBJ_CALL_SOUND, category, index, position);
  c.subBank = subBank;
  Tell(c);
  return SndSeRequest(category, index, position ? &position->x : nullptr, subBank, 0, tracked);
}

void ObjSoundStop(uint32_t* handle) {
  if (!*handle) return;
  // The handle is reported before the stop and the clearing, since its value is gone afterwards.
  Tell(Call(OBJ_CALL_SOUND_STOP, 0, static_cast<int>(*handle), nullptr));
  SndSeStop(*handle);
  *handle = 0;
}

void ObjEffect(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
               uint32_t effectId, uint32_t group, const void* tag) {
  // Either number is enough to drop the request: bank 3 with number 255 returns here, unreported.
  if (bank < 0 || number < 0 || bank == OBJ_EFFECT_NONE || number == OBJ_EFFECT_NONE) return;
  ObjCall c = Call(OBJ_CALL_EFFECT, bank, number, position);
  c.owner = owner, c.joint = joint, c.effectId = effectId, c.group = group, c.tag = tag;
  // The record borrows the owner's position but placed stays false, so an observer can tell the
  // two cases apart; the spawn call below still gets the null position.
  if (!position && owner) c.position = owner->position;
  if (rotation) c.rotation = *rotation;
  Tell(c);
  ObjEffectPortGet().EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, nullptr);
}

void ObjEffectsKill(uint32_t effectId, uint32_t group, const void* tag) {
  ObjCall c = Call(OBJ_CALL_EFFECT_KILL, 0, 0, nullptr);
  c.effectId = effectId, c.group = group, c.tag = tag;
  Tell(c);
  ObjEffectPortGet().EffKill(effectId, group, tag);
  ObjEffectPortGet().EffKillParticles(effectId, group, tag, nullptr);
  ObjEffectPortGet().EffKillObjects(effectId, group, tag);
}

void ObjVibrate(uint32_t pattern) {
  Tell(Call(OBJ_CALL_VIBRATION, static_cast<int>(pattern), 0, nullptr));
  // With no table in the slot nothing vibrates, although the observer has already been told.
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, pattern, 1);
}

int ObjShoot(ModelObject* owner, const Vec4* from, const Vec4* to, int kind, int flags, float reach) {
  ObjCall c = Call(OBJ_CALL_SHOT, kind, flags, from);
  // The end point is dereferenced here, so it must not be null.
  c.owner = owner, c.to = *to, c.value = reach;
  Tell(c);
  return EmShotPortGet().WepShoot(owner, from, to, kind, flags, reach);
}

void ObjAlert(int kind, int frames, const Vec4* position, float radius, float height) {
  ObjCall c = Call(OBJ_CALL_ALERT, kind, frames, position);
  c.value = radius;
  Tell(c);
  // The position must not be null here, even though the record accepts one; the height is passed
  // on but not recorded.
  AlertEventAdd(&g_AlertEventPool, kind, frames, *position, radius, height);
}

void ObjShake(uint8_t id, uint16_t frames, float amplitude, uint8_t axes) {
  ObjCall c = Call(OBJ_CALL_SHAKE, frames, axes, nullptr);
  // The shake's id travels in subBank, as the record has no id field for it.
  c.value = amplitude, c.subBank = id;
  Tell(c);
  CamShakeStart(id, 0, frames, amplitude, axes);
}

bool ObjWaterHeight(const Vec4* point, float* height) {
  // An installed query replaces the effects' query entirely: its false is final and the port is
  // not asked.
  return g_water ? g_water(point, height) : ObjEffectPortGet().EffWaterHeight(point, height);
}
void ObjWaterStandIn(bool (*query)(const Vec4*, float*)) { g_water = query; }

void ObjWaterRipple(const Vec4* position, float strength) {
  ObjCall c = Call(OBJ_CALL_RIPPLE, 0, 0, position);
  c.value = strength;
  Tell(c);
  ObjEffectPortGet().EffWaterRipple(position, strength);
}
