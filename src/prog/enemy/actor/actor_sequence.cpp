/*
 * Searches live characters by their distance to the player, and frees pool room by releasing the
 * farthest ones. Both culls repeat the same round: count the hostiles, scan all candidates,
 * release one, then count again, until the limit is met or no candidate is left. CullDistance
 * holds the rules they share, while each cull adds its own filter; one works on a caller's
 * handles, the other on the pool's live list. Without a player, distances are measured from the
 * origin.
 */
#include "prog/enemy/actor/actor_sequence.h"

#include <cmath>
#include <initializer_list>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kNoneYet = 1e14f;
// The sphere the visibility rule tests: 1000 above the character, radius 1000.
constexpr float kViewLift = 1000.0f, kViewRadius = 1000.0f;

Vec4 PlayerPosition() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool Among(uint8_t v, std::initializer_list<uint8_t> set) {
  for (uint8_t s : set)
    if (v == s) return true;
  return false;
}

// The distance, status and visibility rules both culls share; the squared distance when the unit may
// go, else a negative value.
float CullDistance(const EnemyBase* unit, int needOffscreen) {
  if (unit->placeFlags & ACTOR_STATUS_NO_CULL) return -1.0f;
  const float d2 = Dist2(unit->position, PlayerPosition());
  // The limit is a squared distance, so 3000 protects characters within about 54.8 units of the
  // player.
  if (d2 <= ACTOR_CULL_MIN_DIST2) return -1.0f;
  // Only the value 1 turns the visibility rule on; any other value lets characters in view be
  // released too.
  if (needOffscreen == 1) {
    const Vec4 centre{unit->position.x, unit->position.y + kViewLift, unit->position.z, 1.0f};
    if (CamSphereInView(&centre, kViewRadius, CamGetFrustum())) return -1.0f;
  }
  return d2;
}

void ReleaseCharacter(EnemyBase* unit) {
  // The placement entry is looked up through the unit, so its enabled bit is cleared before the
  // unit goes back to the pool.
  if (uint8_t* entry = EmGetSetEntry(unit)) entry[0] &= static_cast<uint8_t>(~EM_SET_STATE_ENABLED);
  g_EnemyPool.Release(unit);
}

}  // namespace

bool ActorNearestToPlayer(float* out) {
  const Vec4 player = PlayerPosition();
  float best = kNoneYet;
  bool found = false;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    EnemyBase* unit = static_cast<EnemyBase*>(u);
    if (!UnitIsLive(unit) || EnemyHoldQuery(unit) != 1) continue;
    if (!out) return true;
    // Squared distances are enough for comparing; the one square root is taken at the end for the
    // winner.
    const float d2 = Dist2(unit->position, player);
    if (d2 < best) best = d2;
    found = true;
  }
  if (out) *out = found ? std::sqrt(best) : 0.0f;
  return found;
}

// A released character is no longer live, so the hostile count already leaves it out: subtracting
// the releases again would stop the cull short of its limit.
int ActorCullFarthest(int limit, int count, int needOffscreen, ActorHandle* handles) {
  int released = 0;
  while (SceCountHostiles() > limit) {
    int pick = -1;
    float farthest = -1.0f;
    for (int i = 0; i < count; ++i) {
      EnemyBase* unit = ActorGetEnemy(&handles[i]);
      if (!unit || !EmFlagTest(unit, 5)) continue;
      if (Among(unit->variant, {2, 5, 6, 10, 13, 22, 26}) || unit->id == 0x4B || unit->id == 0x4E) continue;
      const float d2 = CullDistance(unit, needOffscreen);
      // The start value of -1 and the strict comparison together reject a refused unit, whose
      // distance is also -1. Of two equally far units the first one found is kept.
      if (d2 > farthest) farthest = d2, pick = i;
    }
    if (pick < 0) break;
    // The handle must still name the unit here, so it is cleared only after the release.
    ReleaseCharacter(ActorGetEnemy(&handles[pick]));
    ActorClear(&handles[pick]);
    ++released;
  }
  return released;
}

int EnemyCullFarthest(int limit, int needOffscreen) {
  int released = 0;
  while (SceCountHostiles() > limit) {
    EnemyBase* pick = nullptr;
    float farthest = -1.0f;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      EnemyBase* unit = static_cast<EnemyBase*>(u);
      // EmIsCommonFamily already leaves out ids 0x4B and 0x4E, so they need no test here. Unlike
      // the handle version, this one does not exempt variant 26.
      if (!EmIsCommonFamily(unit->id) || !SceUnitIsActive(unit)) continue;
      if (Among(unit->variant, {2, 5, 6, 10, 13, 22})) continue;
      const float d2 = CullDistance(unit, needOffscreen);
      if (d2 > farthest) farthest = d2, pick = unit;
    }
    if (!pick) break;
    // Released after the walk has finished, so the live list is not changed while its next links
    // are being followed.
    ReleaseCharacter(pick);
    ++released;
  }
  return released;
}

EnemyBase* ActorFindEnemy(int setIndex, int selector, uint8_t tag, int spawnCheck, int markEntry) {
  ActorHandle handle;
  if (!ActorBindEnemy(&handle, setIndex, selector, tag, spawnCheck, markEntry)) return nullptr;
  // The handle ends with this call, so the caller holds a bare pointer that cannot tell when the
  // unit is released.
  return ActorGetEnemy(&handle);
}
