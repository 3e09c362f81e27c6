/*
 * Compares the special vision status bit with its value at the last run, starting the mode's
 * effect when the bit rises and clearing its group when it falls.
 */
#include "prog/effect/filter/filter_vision.h"

#include "prog/effect/frame/display_mode.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/memory/work.h"

void FilterVision::Run() {
  const bool now = (g_SystemWork->game.status2 & STATUS2_SPECIAL_VISION) != 0;
  if (now && !on) EffSpawn(nullptr, -1, nullptr, nullptr, VISION_EFFECT_BANK, VISION_EFFECT, 0, VISION_GROUP, nullptr, nullptr);
  if (!now && on) {
    EffKill(0, VISION_GROUP, nullptr);
    EffKillParticles(0, VISION_GROUP, nullptr, nullptr);
    EffKillObjects(0, VISION_GROUP, nullptr);
  }
  // Stored after both tests; stored earlier, neither change would be seen.
  on = now;
  if (now && SysInGameState()) Register(FILTER_PRIORITY);
}
