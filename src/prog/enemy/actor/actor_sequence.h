// The script sequence helpers that read the character pool: whether a held character is closing in
// on the player, thinning out far hostile characters when a scene needs room in the pool, and finding
// a placement's character.
#pragma once

#include <cstdint>

#include "prog/world/actor/actor_handle.h"

class EnemyBase;

// Over the live characters whose hold query answers 1: with out null, true at the first; otherwise
// the nearest one's 3D distance to the player in out, true; false with out = 0 when there is none.
bool ActorNearestToPlayer(float* out);
// While the active hostiles (released ones are no longer counted) are above limit: releases the farthest candidate of
// the count handles (see the .cpp) and zeroes its handle; the number released.
int ActorCullFarthest(int limit, int count, int needOffscreen, ActorHandle* handles);
// The same over the whole pool's common-family characters.
int EnemyCullFarthest(int limit, int needOffscreen);
// The character a temporary handle binds to (ActorBindEnemy) when live, else null.
EnemyBase* ActorFindEnemy(int setIndex, int selector, uint8_t tag, int spawnCheck, int markEntry);

// Characters within this squared 3D distance of the player are never culled.
constexpr float ACTOR_CULL_MIN_DIST2 = 3000.0f;
// Status bit that keeps a character from being culled.
enum : uint32_t { ACTOR_STATUS_NO_CULL = 0x10000000u };
