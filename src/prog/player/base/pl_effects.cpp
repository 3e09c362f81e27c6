/*
 * Passes vibration patterns to the pad, skipping them when the core package has no vibration
 * table, and ends an effect group through three calls on the effect port.
 */
#include "prog/player/base/pl_effects.h"

#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/scenario/data/read.h"

void PlVibrate(int pattern) {
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, pattern, 1);
}

void PlKillEffectGroup(const void* tag, uint32_t group, const ModelObject* owner) {
  PlEffectPortGet().EffKillParticles(0, group, tag, owner);
  PlEffectPortGet().EffKill(0, group, tag);
  PlEffectPortGet().EffKillObjects(0, group, tag);
}
