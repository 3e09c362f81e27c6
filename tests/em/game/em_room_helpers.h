// What the game-loop suites of the enemy types share: a shot of the player's handgun posted as the
// weapons post it, and the search of a per-frame trace.
#pragma once

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/world/objects/unit_refs.h"

namespace em_room {

// The kind, his point 1000 above his feet, the unit's body shape with its distance from him.
inline void Shoot(EnemyBase* u, uint8_t kind = 2) {
  if (!u || !g_PlayerUnit) return;
  const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
  u->hitShape.lastDistance[0] = EmDist2(from, u->position);
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->hitShape);
}

// A line of the trace that starts with the prefix.
inline bool Ever(const std::vector<std::string>& trace, const std::string& prefix) {
  for (const std::string& l : trace)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace em_room
