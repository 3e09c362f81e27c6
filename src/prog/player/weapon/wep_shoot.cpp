/*
 * Turns a shot into posted hits and their side effects. WepShoot picks the area or the line test
 * by kind, walks the returned list through Skipped and Post, then handles the scenery impact, the
 * splash and the shot words in SystemWork, and last the miss report and the tallies. WepHitArea
 * shares the skip and post steps but has none of the later effects. The count found by the search
 * drives the miss, hit and return values, whether or not a target took the hit.
 */
#include "prog/player/weapon/wep_shoot.h"

#include <algorithm>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"

namespace {

enum : uint8_t { kIdPartnerA = 3, kIdPartnerB = 4, kIdStopper = 0x38 };
enum : uint32_t { kStatImpact = 34, kStatMiss = 71, kStatNoStatistics = 14 };
enum : uint32_t { kWaterSightMask = 2048 };
constexpr float kSplashScatter = 2000.0f;
enum : uint8_t { kPostTimer = 10, kHitPierced = 0x20 };

// A target the kind passes over: kinds 9 and 10 spare the partner kinds behind the first target, kind
// 20 spares the escorted partner always.
bool Skipped(int kind, const EnemyBase* u, int index) {
  // The index is the target's place in the search's list, so a partner standing first (index 0) is
  // still hit by kinds 9 and 10.
  if ((kind == 9 || kind == 10) && (u->id == kIdPartnerA || u->id == kIdPartnerB) && index != 0) return true;
  return kind == 20 && u->id == kIdPartnerA;
}

// The hit posted into a target whose record is not busy; the shape's nearness goes with it.
void Post(const EmHit& hit, int kind, const Vec4* from) {
  EmHitRecord& r = hit.unit->hitRecord;
  if (EmHitIsActive(&r)) return;
  // The limit is the largest float below 2^31; a greater distance would not fit the int32_t it is
  // cast to.
  const float near = std::min(hit.shape->lastDistance[0], 2147483520.0f);
  EmHitSet(&r, 0, kPostTimer, static_cast<uint32_t>(kind), from, static_cast<int32_t>(near), hit.shape);
  if (hit.shape->kind & HIT_SHAPE_PIERCEABLE) r.state |= kHitPierced;
}

uint32_t SearchFlags(int flags) { return (flags & WEP_SHOT_SPREAD) ? uint32_t{EM_HIT_SPARE_PARTNER} : 0u; }

// Null for a shooter that is no PlayerBase, and for a null shooter; WepShoot then leaves out the
// muzzle and statistics steps.
PlayerBase* ShooterPlayer(ModelObject* shooter) { return dynamic_cast<PlayerBase*>(shooter); }

// The rounds left in the equipped weapon: through the player's held weapon, which answers for it.
int RoundsLeft() {
  const PlayerBase* p = PlPlayer();
  return p && p->weaponHolder.mainWeapon ? WepShotsLeft(p->weaponHolder.mainWeapon)
                                         : PlMenuPortGet().ItemEquippedShots();
}

}  // namespace

int WepPierceCount(int kind, int firepowerLevel) {
  switch (kind) {
    case 1: return firepowerLevel < 6 ? 2 : 5;
    case 9: case 10: case 15: return 5;
    case 5: case 6: return 3;
    case 16: case 18: case 19: case 20: case 22: case 23: case 45: case 46: return 20;
    default: return 1;
  }
}

bool WepAreaKind(int kind, bool kind46Line) {
  switch (kind) {
    case 18: case 19: case 20: case 22: case 23: case 41: case 45: return true;
    case 46: return !kind46Line;
    default: return false;
  }
}

int WepMissEvent(int kind, int roundsLeft) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 17: return 4;
    case 7: case 8: case 33: return 5;
    case 9: case 10: return 7;
    // An empty weapon counts as a multiple too: 30, 5 or 0 rounds left report event 8, while 29
    // reports nothing.
    case 11: case 12: return roundsLeft % 5 == 0 ? 8 : 0;
    case 15: case 19: return 6;
    default: return 0;
  }
}

bool WepShotCounted(uint32_t weapon, bool spread) {
  switch (weapon) {
    case 0: case 13: case 14: case 16: case 18: case 19: case 20: case 22: case 23: case 25: case 26: case 31:
    case 32: case 46:
      return false;
    case 7: case 8: case 33: return !spread;
    default: return true;
  }
}

int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) {
  if (!from || !to) return 0;
  PlayerBase* player = ShooterPlayer(shooter);
  const PlayerBase* owner = PlPlayer();
  const bool line46 = owner && owner->kind46LineSwitch == 1;
  const uint32_t n = static_cast<uint32_t>(WepPierceCount(kind, PlFirepowerLevel()));
  EmHit hits[EM_SHOT_LIST_SIZE];
  Vec4 point = *to, normal{};
  uint32_t wall = 0;
  int found;
  // The area test fills neither point, normal nor wall, so for these kinds wall stays 0 and no
  // surface impact is spawned below.
  if (WepAreaKind(kind, line46))
    found = EmHitTestArea(from, reach, hits, n, static_cast<uint32_t>(kind), SearchFlags(flags));
  else
    found = EmHitTestShot(from, to, hits, n, EM_SHOT_LIST_SIZE, &point, &normal, &wall, static_cast<uint32_t>(kind),
                          SearchFlags(flags));

  const SystemWorkGame& g = g_SystemWork->game;
  for (int i = 0; i < found; ++i) {
    const EmHit& hit = hits[i];
    if (Skipped(kind, hit.unit, i)) continue;
    Post(hit, kind, from);
    if (kind == 25 || kind == 31 || kind == 32)
      PlEffectPortGet().EffSpawn(hit.unit, -1, nullptr, nullptr, 0, 68, 0, 0, nullptr, nullptr);
    // The stopper takes the hit itself, then shields what comes after it in the list. Those later
    // targets still count in found.
    if (hit.unit->id == kIdStopper) break;
    if (kind == 1 && hit.unit->id == kIdPartnerA && g.costumeChoice == PL_COSTUME_SETTING_ARMOURED) break;
  }

  SystemWork& gw = *g_SystemWork;
  if (!(flags & WEP_SHOT_NO_IMPACT)) {
    float water = 0.0f;
    // A surface above the impact point means the point lies under water, and the scenery impact is
    // then left out.
    const bool underWater = PlEffectPortGet().EffWaterHeight(&point, &water) && water > point.y;
    if (wall && !underWater) {
      PlEffectPortGet().EffHitSurface(&point, &normal, HitAttrRowIndex(wall), kind);
      StatFlagSet(kStatImpact);
      gw.lastShotPoint[0] = point.x, gw.lastShotPoint[1] = point.y, gw.lastShotPoint[2] = point.z;
      gw.lastShotPoint[3] = 1.0f;
      gw.explosiveShot = 0;
    }
    if (player && player->weaponHolder.mainWeapon) {
      WepShotWaterSplash(from, to, kind);
      // Runs after the wall branch on purpose of order: for a player with a weapon in hand the
      // muzzle position replaces the impact point stored above, and explosiveShot is set again by
      // kind.
      const Vec4& m = player->weaponHolder.mainWeapon->muzzle;
      gw.lastShotPoint[0] = m.x, gw.lastShotPoint[1] = m.y, gw.lastShotPoint[2] = m.z, gw.lastShotPoint[3] = 1.0f;
      gw.explosiveShot = (kind == 13 || kind == 18 || kind == 19) ? 1 : 0;
    }
  }

  if (flags & WEP_SHOT_NOT_COUNTED) return found;
  // Skipped targets are part of found, so a shot that reached only a spared partner is not a miss.
  if (found == 0) {
    StatFlagSet(kStatMiss);
    if (const int event = WepMissEvent(kind, RoundsLeft())) GameRankEvent(event);
  }
  if (player && player->id == EM_ID_PLAYER && !StatFlagTest(kStatNoStatistics) &&
      WepShotCounted(PlEffectiveWeapon(), flags & WEP_SHOT_SPREAD)) {
    SystemWorkGame& tally = gw.game;
    // One hit per shot however many it pierced: a shot through three targets adds 1 to the hits
    // and 1 to the shots.
    if (found > 0) ++tally.chapterHits, ++tally.totalHits;
    ++tally.chapterShots, ++tally.totalShots;
  }
  return found;
}

int WepHitArea(const Vec4* centre, int kind, float reach, int max) {
  if (!centre || max <= 0) return 0;
  EmHit hits[EM_SHOT_MAX_TARGETS];
  // The cast to unsigned relies on the max <= 0 exit above; a negative max would otherwise become
  // a huge capacity.
  const uint32_t capacity = std::min<uint32_t>(static_cast<uint32_t>(max), EM_SHOT_MAX_TARGETS);
  const int found = EmHitTestArea(centre, reach, hits, capacity, static_cast<uint32_t>(kind), 0);
  for (int i = 0; i < found; ++i)
    if (!Skipped(kind, hits[i].unit, i)) Post(hits[i], kind, centre);
  return found;
}

void WepShotWaterSplash(const Vec4* from, const Vec4* to, int kind) {
  float height = 0.0f;
  if (!from || !to || !PlEffectPortGet().EffWaterHeight(to, &height)) return;
  const float a = from->y - height, b = to->y - height;
  // Both ends on the same side of the surface mean no crossing. Past this test a and b differ, so
  // the division below cannot be by zero.
  if ((a > 0.0f) == (b > 0.0f) || a == b) return;
  // The fraction of the segment at which it meets the surface: from 300 above to 100 below gives a
  // = 300, b = -100 and t = 300 / 400 = 0.75.
  const float t = a / (a - b);
  Vec4 at{from->x + (to->x - from->x) * t, height, from->z + (to->z - from->z) * t, 1.0f};
  // Something in the way between the shooter and the crossing point hides the splash, and the
  // extra ones below are dropped with it.
  if (HitCheckLine(&HitSysEat, from, &at, nullptr, nullptr, 0, kWaterSightMask)) return;
  PlEffectPortGet().EffSpawnShotSplash(&at);
  SndSeRequest(2, 11, &at.x, 0, 0, nullptr);
  // These kinds add up to three splashes around the target point. The nested calls pass kind 2,
  // which is not in this list, so the recursion ends after one level.
  if (kind == 5 || kind == 6 || kind == 15 || kind == 44)
    for (int i = 0; i < 3; ++i) {
      const Vec4 scatter{to->x + kSplashScatter * MathRandSF(), to->y, to->z + kSplashScatter * MathRandSF(), 1.0f};
      WepShotWaterSplash(from, &scatter, 2);
    }
}
