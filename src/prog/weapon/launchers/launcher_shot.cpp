/*
 * Runs a shot from the muzzle to its blast as a small state machine in routine[0]. The launch call
 * starts the flight motion and sets the flying state; each Move then advances the motion and tests
 * the stretch just travelled. The first thing met sets off the effects, the sound and the area
 * hit, and the unit stays for one more Move before it goes back to the pool.
 */
#include "prog/weapon/launchers/launcher_shot.h"

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/weapon/seam/wep_player_port.h"
#include "prog/weapon/seam/wep_sound_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kLineKind = 13, kBlastKind = 18, kNoImpact = 1 };
constexpr float kBlastReach = 8000.0f;
enum : int32_t { kLife = 300 };
enum : uint16_t { kFlightMotion = 115 };
enum : uint32_t { kWaterRow = 2 };
constexpr float kFloorNormalY = 0.9f, kSplashProbe = 300.0f;
enum : int { kPlayerCategory = 1, kBlastSound = 20, kWaterSound = 23 };

void Spawn(ModelObject* owner, const Vec4* at, int bank, int number, uint32_t group) {
  WepEffectPortGet().EffSpawn(owner, -1, at, nullptr, bank, number, 0, group, nullptr, nullptr);
}
void PlayerSound(int index, const Vec4* at) {
  WepSoundPortGet().SndSeRequest(kPlayerCategory, index, &at->x, 0, 0, nullptr);
}

// The splash of effect 0/21 gets 0/40 where nothing, or a floor, lies within 300 below and above.
void SplashCover(int bank, int number, const Vec4* at) {
  if (bank != 0 || number != 21) return;
  const Vec4 below{at->x, at->y - kSplashProbe, at->z, 1.0f}, above{at->x, at->y + kSplashProbe, at->z, 1.0f};
  Vec4 hit{}, normal{};
  if (!HitCheckLine(&HitSysEat, &below, &above, &hit, &normal, 0, EM_WALL_MASK) || normal.y > kFloorNormalY)
    Spawn(nullptr, at, 0, 40, 0);
}

// The last-shot record the enemies read: the point and the explosive mark.
void LastShot(const Vec4& at) {
  SystemWork& sw = *g_SystemWork;
  sw.lastShotPoint[0] = at.x, sw.lastShotPoint[1] = at.y, sw.lastShotPoint[2] = at.z, sw.lastShotPoint[3] = 1.0f;
  sw.explosiveShot = 1;
}

}  // namespace

void ObjLauncherShotLaunch(ObjLauncherShot* s) {
  const PlPair flight = WepSlotMotion(WepPlayerSlot(kFlightMotion));
  if (flight.Valid()) ModelMotSet(s, flight.motion, 0, 0, MOT_PLAY_ROOT_MOTION, flight.table);
  ModelMotUpdate(s);
  WepEffectPortGet().EffSpawn(s, -1, nullptr, nullptr, 0, 41, 0, WEP_EFFECT_GROUP, nullptr, nullptr);
  // Move gives up once the count falls below zero, so 300 runs out on the 301st flying update
  // unless the motion ends first.
  s->life = kLife;
  s->variant = 1;
  s->routine[0] = SHOT_FLYING;
}

// The test excludes the loaded state alone, so a shot that has exploded and waits for its release
// goes too.
void ObjLauncherShot::OnEventLock(int) {
  if (routine[0] != SHOT_LOADED) ObjRelease(&g_ObjPool, this);
}

void ObjLauncherShot::Move() {
  switch (routine[0]) {
    case SHOT_LOADED: {
      const PlayerBase* p = PlPlayer();
      const HeldWeapon* held = p ? p->weaponHolder.mainWeapon : nullptr;
      // The cast gives null for a null pointer as well, so a missing player, an empty main slot
      // and another weapon type all clear the flag.
      const auto* w = dynamic_cast<const WeaponBase*>(held);
      if (w && (w->flags & kWepDrawn))
        flags |= kWepDrawn;
      else
        flags &= ~kWepDrawn;
      ModelObject::Update();
      return;
    }
    case SHOT_FLYING:
      break;
    case SHOT_EXPLODED:
      routine[0] = SHOT_RELEASED;
      ObjRelease(&g_ObjPool, this);
      return;
    default:
      return;
  }
  // Must be saved before the motion update moves the shot; taken afterwards, the tested segment
  // would have no length.
  previous = position;
  const uint16_t status = ModelMotUpdate(this);
  const auto explode = [this] {
    WepPlayerPortGet().WepShoot(nullptr, &previous, &position, kBlastKind, 0, kBlastReach);
    routine[0] = SHOT_EXPLODED;
  };
  float water = 0.0f;
  if (WepEffectPortGet().EffWaterHeight(&position, &water) && position.y <= water) {
    // Raised to the surface first, because the splash, the sound and the blast below all read
    // position: a shot at -40 under water at 0 bursts at 0.
    position.y = water;
    int32_t bank = 0, number = 0;
    if (const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, kWaterRow))
      HitRowGetEffect(row, kLineKind, &bank, &number);
    Spawn(nullptr, &position, bank, number, 0);
    SplashCover(bank, number, &position);
    WepEffectPortGet().EffWaterRipple(&position, 1.0f);
    PlayerSound(kWaterSound, &position);
    explode();
    return;
  }
  if (WepPlayerPortGet().WepShoot(nullptr, &previous, &position, kLineKind, kNoImpact, 0.0f) > 0) {
    StatFlagSet(WEP_STAT_IMPACT);
    LastShot(position);
    explode();
    Spawn(nullptr, &position, 0, 39, WEP_EFFECT_GROUP);
    PlayerSound(kBlastSound, &position);
    return;
  }
  Vec4 hit{}, normal{};
  if (const uint32_t wall = HitCheckLine(&HitSysEat, &previous, &position, &hit, &normal, 0, EM_WALL_MASK)) {
    const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(wall));
    int32_t bank = 0, number = 0;
    // Near-level ground alone shows its own surface effect: a unit normal with y above 0.9 leans
    // less than about 26 degrees. Steeper surfaces, and those without a row or an effect, get 0/39
    // and 0/26 instead.
    if (row && normal.y > kFloorNormalY && HitRowGetEffect(row, kLineKind, &bank, &number)) {
      Spawn(nullptr, &hit, bank, number, WEP_EFFECT_GROUP);
      SplashCover(bank, number, &hit);
    } else {
      Spawn(nullptr, &hit, 0, 39, WEP_EFFECT_GROUP);
      Spawn(nullptr, &hit, 0, 26, 0);
    }
    StatFlagSet(WEP_STAT_IMPACT);
    LastShot(hit);
    PlayerSound(kBlastSound, &position);
    explode();
    return;
  }
  // Expiry enters the exploded state without calling explode, so the next Move releases the shot
  // and no area hit is dealt.
  if (--life < 0 || (status & MOT_STATUS_AT_END)) routine[0] = SHOT_EXPLODED;
}
