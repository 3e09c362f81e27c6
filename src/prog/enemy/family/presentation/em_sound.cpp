/*
 * Passes sound requests and stops to the sound system, telling an observer, when one is set, of
 * each request before it is made.
 */
#include "prog/enemy/family/presentation/em_sound.h"

#include "prog/sound/request/snd_request.h"
#include "prog/world/objects/model_object.h"

namespace {
void (*g_observer)(const EmSoundCall&) = nullptr;
}  // namespace

uint32_t EmSoundRequest(ModelObject* owner, int category, int number, const Vec4& at) {
  if (g_observer) g_observer(EmSoundCall{owner, category, number, at});
  return SndSeRequest(category, number, &at.x, owner ? owner->id : 0, 0, owner ? &owner->flags : nullptr);
}

// Zeroes the caller's handle, so a second stop does nothing.
void EmSoundStop(uint32_t& handle) {
  if (handle) SndSeStop(handle);
  handle = 0;
}

void EmSoundObserve(void (*observer)(const EmSoundCall&)) { g_observer = observer; }
