/*
 * Drives one creature type through its frame, from loading its body to its look and sounds.
 * Em2d::Move counts the timers down, runs Init, the move, damage or dying table as the routine
 * stands, then resolves collisions, and last updates cloak, ember, aura and call. The typeFlags
 * word links the parts: the running state and the reset set bits in it, and the collision and look
 * passes later in the frame read them. Em2dReset chooses the starting state for both Init and
 * Restart, so each of them must have position, startKind and placeFlags in place before calling
 * it.
 */
#include "prog/em/em2d.h"

#include <algorithm>
#include <cmath>

#include "prog/em/em2d_damage.h"
#include "prog/em/em2d_floor.h"
#include "prog/em/em2d_grab.h"
#include "prog/em/em2d_senses.h"
#include "prog/em/em2d_surface.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

const char EM2D_MODULE_FILE[] = "rel\\em2d.rel";

const EmAttackParam EM2D_ATTACKS[4] = {
    {500.0f, 8, 500, 0, 0, 10},
    {500.0f, 8, 500, 0, 0, 10},
    {500.0f, 8, 9999, 0, 0, 10},
    {500.0f, 8, 500, 0, 0, 10},
};

namespace {

enum : uint32_t { kEffects = 3 };
enum : uint16_t { kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP };
// The parts variant 4 neither draws nor hits.
enum : uint32_t { kPartHidden = PART_LOCKED | PART_NOT_LINKED };
// Effects of the look: the aura of an idle and of an attacking creature, their fade-outs, the ember.
enum : int { kAuraIdle = 16, kAuraAttack = 15, kAuraIdleOut = 18, kAuraAttackOut = 17, kEmber = 5 };
enum : int { kCallSound = 50 };
enum : uint32_t { kStatLookFixed = 37 };
enum : int32_t { kHangFrames = 30, kCallEvery = 29 };
// Without water Move sets waterY this far below the creature, so a comparison of height against
// waterY comes out dry with no separate flag.
constexpr float kNoWater = 99999.0f;
constexpr float kDropCheck = 100.0f;
enum : uint32_t { kBgMask = 0x980800 };

struct BodySlots {
  uint32_t model, texture;
  const char* file;
};
// Variants 2 and 3 share a model file, as do 1 and the default, yet each has its own pair of
// slots. An unlisted variant gets the default body.
BodySlots BodyOf(uint8_t variant) {
  switch (variant) {
    case 1: return {6, 7, "XFile\\Em\\em2d\\em2d00.pmd"};
    case 2: return {8, 9, "XFile\\Em\\em2d\\em2d02.pmd"};
    case 3: return {10, 11, "XFile\\Em\\em2d\\em2d02.pmd"};
    case EM2D_VARIANT_PALE: return {12, 13, "XFile\\Em\\em2d\\em2d04.pmd"};
    default: return {4, 5, "XFile\\Em\\em2d\\em2d00.pmd"};
  }
}

// The table is its own inverse: entry 6 is 10 and entry 10 is 6, while 0 to 5 map to themselves. A
// change to one entry needs the matching change in its partner.
const EmMirrorTable<120> kMirror{0,  1,  2,  3,  4,  5,  10, 11, 12, 13, 6,  7,  8,  9,  14, 19, 20, 21, 22,
                                 15, 16, 17, 18, 24, 23, 26, 25, 28, 27, 29, 30, 32, 31, 35, 36, 33, 34, 43,
                                 44, 45, 46, 47, 48, 37, 38, 39, 40, 41, 42, 52, 53, 54, 49, 50, 51, 56, 55};

// The fourteen capsules: offset, radius, length, joint, kind (1 along the joint's y, 3 along its x).
struct Capsule {
  float x, y, z, radius, length;
  uint16_t joint, kind;
};
// The first capsule becomes the unit's own shape and the other thirteen go to u->shapes[0] to
// [12]. A change of the count must also reach the loop in SetUpBody and the room in that array.
const Capsule kCapsules[14] = {
    {0, -50, 0, 210, 100, 5, 1},    {0, 0, 0, 260, 50, 1, 1},      {0, 0, 0, 260, 200, 2, 1},
    {0, 0, 0, 240, 50, 3, 1},       {-400, 0, 0, 160, 400, 7, 3},  {-400, 0, 0, 130, 500, 8, 3},
    {0, 0, 0, 160, 400, 11, 3},     {0, 0, 0, 130, 500, 12, 3},    {0, -500, 0, 170, 500, 15, 1},
    {0, -600, 0, 140, 600, 16, 1},  {0, -500, 0, 170, 500, 19, 1}, {0, -600, 0, 140, 600, 20, 1},
    {0, 0, 0, 210, 50, 29, 1},      {0, 0, 0, 210, 50, 30, 1},
};

// The move table: {pre, main} by sub-state.
const EmStatePair<Em2d> kMove[EM2D_MOVE_STATES] = {
    {nullptr, Em2dHang},          {nullptr, Em2dWait},           {nullptr, Em2dApproach},
    {nullptr, Em2dTurnAround},    {nullptr, Em2dLeapToWall},     {nullptr, Em2dHold},
    {nullptr, Em2dSwipe},         {nullptr, Em2dSpit},           {nullptr, Em2dFinisher},
    {nullptr, Em2dRoar},          {Em2dLungeGrabCheck, Em2dLunge}, {nullptr, Em2dGrabMash},
    {nullptr, Em2dGrabBite},      {nullptr, Em2dThrownOff},      {nullptr, Em2dPause},
    {nullptr, Em2dRecover},       {nullptr, Em2dJumpToCeiling},  {nullptr, Em2dJumpToCeilingSide},
    {nullptr, Em2dVault},         {nullptr, Em2dClimbWall},      {nullptr, Em2dCeilingWait},
    {nullptr, Em2dCrawl},         {nullptr, Em2dSurfaceSwipe},   {nullptr, Em2dCeilingSpit},
    {nullptr, Em2dSurfaceShift},  {nullptr, Em2dDrop},           {nullptr, Em2dRearUp},
    {nullptr, Em2dDive},          {nullptr, Em2dFloat},          {nullptr, Em2dGlide},
    {nullptr, Em2dGlideB},        {nullptr, Em2dGlideC},         {nullptr, Em2dRise},
    {nullptr, Em2dSink},          {nullptr, Em2dGlideTurn},      {nullptr, Em2dGlideSwipe},
    {Em2dLatchCheck, Em2dGlideCharge}, {nullptr, Em2dLatchBite}, {nullptr, Em2dLatchMash},
    {nullptr, Em2dHangWait},      {nullptr, Em2dDropFromHang},   {nullptr, Em2dSurfaceIdle},
};

void RunDamage(Em2d* u) {
  static void (*const kDamage[EM2D_DAMAGE_STATES])(Em2d*) = {Em2dFlinch,        Em2dStagger,   Em2dRecoil,
                                                              Em2dKnockedDown,   Em2dShotOffSurface,
                                                              Em2dFloatHit,      Em2dShotOffHang};
  EmDispatchDamage(u, kDamage);
}

void RunDie(Em2d* u) {
  static void (*const kDie[EM2D_DIE_STATES])(Em2d*) = {Em2dDissolve,       Em2dFallDead,     Em2dCollapse,
                                                        Em2dDieFromSurface, Em2dDieFloating, Em2dDieFromHang};
  // Written on each dying frame; Em2dReset sets it back to 1 when the creature is restarted.
  u->route.planner = 0;
  EmDispatchDamage(u, kDie);
}

void SetUpBody(Em2d* u) {
  EmTypeSetMirror(u, kMirror);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, EM2D_BODY_RADIUS, EM2D_BODY_PUSH, static_cast<int32_t>(EM2D_BODY_PUSH),
              1000.0f, 0, 0x2000, 10);
  u->shading.flags |= SHADING_TAKES_PART;
  const Capsule& first = kCapsules[0];
  HitShapeInit(u, first.x, first.y, first.z, first.radius, first.length, first.joint, first.kind);
  for (int i = 1; i < 14; ++i) {
    const Capsule& c = kCapsules[i];
    HitShapeAdd(u, &u->shapes[i - 1], c.x, c.y, c.z, c.radius, c.length, c.joint, c.kind);
  }
  u->aimPart = 0;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
}

void Init(Em2d* u) {
  u->look.drawPass = 0;
  const BodySlots b = BodyOf(u->variant);
  // Without a body, Init ends here, before Em2dReset has chosen any start state.
  if (!EmTypeSetBody(u, b.model, b.texture, b.file)) return;
  SetUpBody(u);
  EmTypeRegisterEffects(u, kEffects, EM2D_BANK);
  EmEffectPortGet().EffSetupMirrorTexture(u);
  u->alpha = 0;
  if (u->dataList) ModelDataSetAlpha(u->dataList, 0);
  u->look.level = 255;
  // The groups must be known before Em2dReset, which spawns the idle aura into auraGroup. Kind 1
  // records that aura as already running, so Em2dUpdateAura doesn't start a second one.
  u->deathGroup = EM2D_DEATH_GROUP, u->auraGroup = EM2D_AURA_GROUP, u->auraKind = 1;
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  if (u->variant == EM2D_VARIANT_PALE) {
    int n = 0;
    // Parts are picked by their place in the linked list, so a model with another part order would
    // lose the wrong pieces.
    for (ModelPart* p = u->parts; p; p = p->nextPart, ++n)
      if ((n >= 30 && n <= 36) || (n >= 49 && n <= 56)) p->partFlags |= kPartHidden;
  }
  // Saved ahead of Em2dReset, because the hanging and wall starts move the position and the wall
  // start also overwrites startKind. Restart needs the values as they were placed.
  u->homePlace = u->position, u->homeRotation = u->rotation;
  u->homeStartKind = u->startKind, u->homeStartWord = u->startKind, u->homePlaceFlags = u->placeFlags;
  Em2dReset(u);
  EmTypeStep(u);
  // The chosen state takes its first step in the same frame as the setup.
  Em2dRunMove(u);
}

// The look's bytes stepped toward a value: whether the step was made whole (not clamped).
bool StepUp(uint8_t& v, int step, int top) {
  // Summed as an int so that it clamps and doesn't wrap: 250 + 12 gives 262, stored as 255, and
  // returns false. Landing exactly on the top still counts as a whole step.
  const int n = v + step;
  v = static_cast<uint8_t>(std::min(n, top));
  return n <= top;
}
// A value already at 0 returns false, so callers can't take a finished fade for a change.
bool StepDown(uint8_t& v, int step) {
  const int n = v - step;
  v = static_cast<uint8_t>(std::max(n, 0));
  return n >= 0;
}

// The hanging ceiling above the place: from 500 below to 2000 above, the first surface.
void HangFromCeiling(Em2d* u) {
  // Starting 500 below lets the ray meet a ceiling that the placed point touches or slightly
  // pierces. If nothing is hit the height stays as placed.
  const Vec4 from{u->position.x, u->position.y - 500.0f, u->position.z, 1.0f};
  const Vec4 to{u->position.x, u->position.y + 2000.0f, u->position.z, 1.0f};
  Vec4 hit;
  if (HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0)) u->position.y = hit.y;
  // The leash is measured from the floor under the creature, not from the ceiling it was just
  // moved to.
  u->leashHome.y = EmTypeFloorAt(u->position);
}

// Start mode 4: the wall straight ahead within 10000 takes the creature; false without one.
bool StartOnWall(Em2d* u) {
  // Set before the ray, so it holds with or without a wall. Restart reads it after Em2dReset and
  // therefore sends a wall starter gliding.
  u->startKind = EM2D_START_FLOAT;
  // Yaw 0 looks along +z and a quarter turn along +x, so at yaw 0 the ray ends at z + 10000. It
  // stays level, at the creature's own height.
  const Vec4 to{u->position.x + std::sin(u->rotation.y) * 10000.0f, u->position.y,
                u->position.z + std::cos(u->rotation.y) * 10000.0f, 1.0f};
  Vec4 hit, normal;
  if (!HitCheckLine(&HitSysSat, &u->position, &to, &hit, &normal, 0, 0)) return false;
  u->surfaceNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
  u->position = Vec4{hit.x, hit.y, hit.z, 1.0f};
  Em2dState(u, EM2D_HANG);
  Em2dPlay(u, 69, EM_NO_KEYS, 0, kPlay5);
  Em2dSnapToSurface(u);
  EmTypeStep(u);
  return true;
}

// The moved distance in the ground plane.
float Planar(const Vec4& a, const Vec4& b) { return EmPlanarDistance(a, b); }

void BodyAndBackground(Em2d* u) {
  // Saved and put back at the end, so a dropping creature loses its push for this call only. Other
  // changes made to these flags in between are dropped as well.
  const uint16_t kept = u->body.flags;
  if (u->typeFlags & EM2D_DROPPING) u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  UnitPushApart(u);
  HitBodyStep(&u->body);
  // Floating is tested first because the float start sets both FLOATING and AIRBORNE, and a
  // floater keeps the full radius. The other off-ground modes use the thin one, and a creature on
  // a surface gets no background check here at all.
  if (u->typeFlags & EM2D_FLOATING) {
    HitBodySetSize(&u->body, EM2D_BODY_RADIUS, EM2D_BODY_PUSH, 5);
    HitBodyCheckBgMask(&HitSysSat, u, kBgMask);
  } else if (u->typeFlags & (EM2D_ON_SURFACE | EM2D_AIRBORNE | EM2D_HANGING)) {
    HitBodySetSize(&u->body, EM2D_BODY_THIN, EM2D_BODY_PUSH, 5);
    if (!(u->typeFlags & EM2D_ON_SURFACE)) HitBodyCheckBgMask(&HitSysSat, u, kBgMask);
  } else {
    HitBodySetSize(&u->body, EM2D_BODY_RADIUS, EM2D_BODY_PUSH, 5);
    HitBodyCheckBg(&HitSysSat, u, 0);
  }
  u->body.flags = kept;
}

void Ember(Em2d* u) {
  if (u->hp <= 0 || u->variant == EM2D_VARIANT_PALE) return;
  // The timer is drawn as 5 to 7 and the next ember comes on the frame after it has reached 0, so
  // embers are 6 to 8 frames apart.
  if (u->emberTimer == 0) {
    u->emberTimer = static_cast<uint8_t>(5 + Em2dRandByte() % 3);
    EmTypeEffect(u, EM2D_BANK, kEmber);
  } else {
    --u->emberTimer;
  }
}

// A point (w 1) or a direction (w 0) of the body frame in the world.
Vec4 InBodyFrame(const Em2d* u, const Vec4& local) {
  Vec4 out;
  if (local.w != 0.0f) MtxApplyPoint(&u->world, &local, &out);
  else MtxApplyVector(&u->world, &local, &out);
  out.w = local.w;
  return out;
}

}  // namespace

// ---- Shared small pieces --------------------------------------------------------------------------------

uint32_t Em2dRandByte() { return EmTypeRand(); }
bool Em2dRandBit() { return (EmTypeRand() & 1) != 0; }
uint32_t Em2dDraw4() { return EmTypeRand() & 3; }

Vec4 Em2dBodyPoint(const Em2d* u, float x, float y, float z) { return InBodyFrame(u, Vec4{x, y, z, 1.0f}); }
Vec4 Em2dBodyVector(const Em2d* u, float x, float y, float z) { return InBodyFrame(u, Vec4{x, y, z, 0.0f}); }

// Undoes Em2dBodyPoint. The rigid inverse holds only while the world matrix is pure rotation and
// translation; a scale in it would give wrong distances.
Vec4 Em2dToBody(const Em2d* u, const Vec4& point) {
  Mtx44 inverse;
  MtxInverseRigid(&u->world, &inverse);
  Vec4 out;
  MtxApplyPoint(&inverse, &point, &out);
  out.w = 1.0f;
  return out;
}

void Em2dPlay(Em2d* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  EmTypePlay(u, motion, keys, blend, flags, start);
}

void Em2dTo(Em2d* u, uint8_t main, uint8_t sub, uint8_t argument) { EmSetRoutine(u, main, sub, 0, argument); }
// Sets the main routine to NORMAL too, so a damage state can use it to return to the move table.
void Em2dState(Em2d* u, uint8_t sub, uint8_t argument) { Em2dTo(u, EM_ROUTINE_NORMAL, sub, argument); }

EnemyBase* Em2dPlayer() { return EmTypePlayer(); }
int16_t Em2dPlayerHp() { return g_SystemWork->game.playerHp; }

void Em2dRunMove(Em2d* u) { EmDispatchPairs(u, kMove); }

// ---- The reset -------------------------------------------------------------------------------------------

void Em2dReset(Em2d* u) {
  u->route.planner = 1;
  // Cleared before the start mode is handled, since the cases below add their own bits. A caller
  // that wants a bit to last, as Restart does with ALERTED, must set it after the reset.
  u->typeFlags = 0;
  u->attackPause = u->chargePause = u->spitPause = u->explosionPause = u->cloakTimer = 0;
  u->shimmerTimer = u->hangTimer = u->damageSum = u->idleFrames = u->pauseTimer = 0;
  u->callPause = 0, u->goneFlag = 0;
  u->velocity = Vec4{};
  u->squash = 1.0f;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  u->emberTimer = 5;
  u->spitSound = 0;
  u->shimmerPause = static_cast<int32_t>(90 + Em2dRandByte() % 90);
  u->leashHome = u->position;
  // The pale variant gets no aura and is barred from surfaces instead. The bar is set again here
  // because Restart has just put back the placed flags.
  if (u->variant != EM2D_VARIANT_PALE)
    EmEffectSpawn(u, -1, nullptr, nullptr, EM2D_BANK, kAuraIdle, 0, u->auraGroup, u);
  else
    u->placeFlags |= EM2D_PLACE_NO_SURFACES;
  EmFlagSet(u, 5);
  uint8_t mode = u->startKind;
  // A start kind out of range is reported and then treated as waiting, while startKind itself
  // keeps the bad value.
  if (mode > EM2D_START_LAST) {
    EmTypeReportKind(u, EM2D_START_LAST);
    mode = EM2D_START_WAIT;
  }
  // On success StartOnWall has already set the state and motion, so the shared play at the end
  // must be skipped. On failure mode still holds the wall value, which shares the floating case
  // below.
  if (mode == EM2D_START_WALL && StartOnWall(u)) return;
  uint32_t motion = 69;
  switch (mode) {
    case EM2D_START_HANG:
      u->typeFlags |= EM2D_HANGING;
      HangFromCeiling(u);
      Em2dState(u, EM2D_HANG_WAIT);
      motion = 70;
      break;
    case EM2D_START_ALERTED:
      u->typeFlags |= EM2D_ALERTED;
      Em2dState(u, EM2D_APPROACH);
      break;
    case EM2D_START_WALL:  // no wall ahead: floating
    case EM2D_START_FLOAT:
      u->velocity = Vec4{};
      u->typeFlags |= EM2D_FLOATING | EM2D_AIRBORNE;
      Em2dState(u, EM2D_FLOAT);
      motion = 92;
      break;
    case EM2D_START_CLING:
      u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
      Em2dState(u, EM2D_SURFACE_IDLE);
      motion = 71;
      break;
    default:
      Em2dState(u, EM2D_WAIT, 1);
      break;
  }
  Em2dPlay(u, motion, EM_NO_KEYS, 0, kPlay5);
}

// ---- The look --------------------------------------------------------------------------------------------

void Em2dUpdateCloak(Em2d* u) {
  if (u->variant == EM2D_VARIANT_PALE) return;
  // Forces the bit off before alpha is stepped, so a running timer, like a dead player further
  // down, wins over a state that asked to be visible.
  if (u->cloakTimer > 0) {
    --u->cloakTimer;
    u->typeFlags &= ~EM2D_VISIBLE;
  }
  if (Em2dPlayerHp() <= 0) u->typeFlags &= ~EM2D_VISIBLE;
  bool changed = false;
  // A full fade takes 11 frames when dead, 22 to appear and 16 to vanish. Only appearing marks a
  // change for the tint.
  if (u->hp <= 0) {
    StepDown(u->alpha, 24);
  } else if (u->typeFlags & EM2D_VISIBLE) {
    const uint8_t before = u->alpha;
    StepUp(u->alpha, 12, 255);
    changed = u->alpha > before;
  } else {
    StepDown(u->alpha, 16);
  }
  if (u->placeFlags & EM2D_PLACE_NO_SHIMMER) return;
  Em2dLook& k = u->look;
  const bool fixed = StatFlagTest(kStatLookFixed) != 0;
  // The level runs against alpha: it falls only once alpha is full and climbs whenever alpha is
  // lower. From 255 it takes fifteen whole steps to 15, then a clamped one to 0 that no longer
  // counts as a change.
  if (fixed) {
    k.level = 255;
  } else if (u->alpha == 255) {
    if (k.level > 0 && StepDown(k.level, 16)) changed = true;
  } else if (k.level < 255 && StepUp(k.level, 32, 255)) {
    changed = true;
  }
  k.param = 15;
  // Shimmers happen only at level 0; any other level cancels one in progress. The next wait starts
  // together with the 20 frames of the shimmer, not after them.
  if (fixed || k.level != 0) {
    u->shimmerTimer = 0;
  } else if (--u->shimmerPause <= 0) {
    u->shimmerTimer = 20;
    u->shimmerPause = static_cast<int32_t>(150 + Em2dRandByte() % 150);
  }
  if (u->shimmerTimer > 0) {
    --u->shimmerTimer;
    changed = true;
  }
  k.mode = k.level != 255 ? 1 : 0;
  // At full alpha the fade eases toward 128 during a shimmer and toward 32 otherwise, where 0.9 x
  // 32 + 3.2 gives 32 again. From 255 the first frame gives 232. Below full alpha it climbs back
  // to 255.
  if (u->alpha == 255)
    k.fade = static_cast<uint8_t>(k.fade * 0.9f + (u->shimmerTimer > 0 ? 12.8f : 3.2f));
  else
    StepUp(k.fade, 24, 255);
  k.drawPass = k.fade == 255 ? 0 : 5;
  // Tints sink to 0 when nothing changes, rise to 255 while changing at alpha 0, and otherwise
  // close on 128 without overshooting: 200 goes to 176, and 120 straight to 128.
  for (uint8_t& t : k.tint) {
    if (!changed) {
      StepDown(t, 24);
    } else if (u->alpha == 0) {
      StepUp(t, 24, 255);
    } else {
      const int d = 128 - t;
      t = std::abs(d) <= 24 ? 128 : static_cast<uint8_t>(t + (d > 0 ? 24 : -24));
    }
  }
}

void Em2dUpdateAura(Em2d* u) {
  if (u->variant == EM2D_VARIANT_PALE) return;
  // 0 is no aura, 1 the idle one and 2 the attacking one. Level 0, the fully shown look, has none
  // even during an attack.
  uint8_t wanted = 0;
  if (u->look.level == 0 || (u->typeFlags & EM2D_PAUSING)) wanted = 0;
  else if (u->typeFlags & EM2D_ATTACKING) wanted = 2;
  else if (u->hp > 0) wanted = 1;
  // Effects are touched only on a change; otherwise the aura would be killed and spawned again
  // each frame.
  if (wanted == u->auraKind) return;
  // The kill must come before the spawn, because old and new aura share one group. The fade-out is
  // started without that group.
  EmEffectKillGroup(u->auraGroup, u);
  if (u->auraKind == 1) EmTypeEffect(u, EM2D_BANK, kAuraIdleOut);
  else if (u->auraKind == 2) EmTypeEffect(u, EM2D_BANK, kAuraAttackOut);
  u->auraKind = wanted;
  if (wanted) EmEffectSpawn(u, -1, nullptr, nullptr, EM2D_BANK, wanted == 1 ? kAuraIdle : kAuraAttack, 0, u->auraGroup, u);
}

void Em2dUpdateCall(Em2d* u) {
  if (!(u->typeFlags & EM2D_MAY_CALL)) {
    u->typeFlags &= ~EM2D_CALLING;
    return;
  }
  u->typeFlags |= EM2D_CALLING;
  // A pause of 29 gives one call in 30 frames. CALLING is already set by then, so it stays on
  // through the silent frames.
  if (u->callPause > 0) {
    --u->callPause;
    return;
  }
  const Vec4& eye = g_SystemWork->camera.eye;
  const float mine = EmDist2(u->position, eye);
  int nearer = 0;
  // Counts the living creatures of this type that may call and are closer to the camera. Three or
  // more silence this one, so of five at different distances only the nearest three are heard.
  // Equal distances count against neither.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* other = dynamic_cast<Em2d*>(static_cast<EnemyBase*>(o));
    if (!other || other == u || other->hp <= 0 || !EmFlagTest(other, 5) || !(other->typeFlags & EM2D_MAY_CALL)) continue;
    if (EmDist2(other->position, eye) < mine) ++nearer;
  }
  if (nearer > 2) return;
  u->callPause = kCallEvery;
  EmTypeSound(u, kCallSound);
}

void Em2dFlattenCorpse(Em2d* u) {
  // Must run once after the part matrices are linked, since it multiplies them in place and a
  // second pass would flatten again. With squash 0.5 a point 100 above the position ends 50 above
  // it; x and z stay.
  if (u->routine[0] != EM_ROUTINE_DYING || u->routine[1] != EM2D_DISSOLVE) return;
  // About the model: down to its place, flattened, back up.
  Mtx44 about, scale, down, tmp;
  MtxMakeTranslation(&down, -u->position.x, -u->position.y, -u->position.z);
  MtxMakeScale(&scale, 1.0f, u->squash, 1.0f);
  MtxMul(&scale, &down, &tmp);
  MtxMakeTranslation(&about, u->position.x, u->position.y, u->position.z);
  Mtx44 whole;
  MtxMul(&about, &tmp, &whole);
  for (ModelPart* p = u->parts; p; p = p->nextPart) {
    Mtx44 flat;
    MtxMul(&whole, &p->world, &flat);
    p->world = flat;
  }
}

// ---- The class ---------------------------------------------------------------------------------------------

int Em2d::IsAlerted() { return hp > 0 && EmFlagTest(this, 5) && (typeFlags & EM2D_ALERTED) ? 1 : 0; }

int Em2d::IsGone() { return goneFlag ? 1 : 0; }

// Brings the creature back at full health, alerted, at the given place and turn or, for a null
// pointer, at its home ones. The home start kind and flags go in before Em2dReset, which reads
// them.
void Em2d::Restart(const Vec4* at, const Vec4* turn) {
  body.flags = static_cast<uint16_t>((body.flags & ~0x8u) | HIT_BODY_ON);
  factors[1] = 1.0f;
  flags = (flags & ~(EM_OBJ_NO_DROP | EM_OBJ_INERT)) | EM_OBJ_DRAWN;
  const Vec4 place = at ? *at : homePlace;
  rotation = turn ? *turn : homeRotation;
  ModelSetPos(this, &place);
  startKind = homeStartKind;
  placeFlags = homePlaceFlags;
  hp = hpMax;
  leashHome = position;
  Em2dReset(this);
  typeFlags |= EM2D_ALERTED;
  // In this room the fixed point replaces even a place passed by the caller, and the creature
  // glides from there with a random yaw.
  if (g_SystemWork->game.currentRoom == EM2D_ROOM_FIXED_RESTART) {
    const Vec4 fixed{0.0f, 6000.0f, -52632.0f, 1.0f};
    ModelSetPos(this, &fixed);
    rotation.y = MathRandSF() * kMathPi;
    Em2dPlay(this, 102, EM_NO_KEYS, 0, kPlay5);
    Em2dState(this, EM2D_GLIDE);
  }
  // Set after Em2dReset, which zeroes it. For the next 30 frames Move keeps the body switched off
  // and holds the hit record's timer at 2.
  hangTimer = kHangFrames;
  if (startKind == EM2D_START_FLOAT) Em2dState(this, EM2D_GLIDE);
  CalcMatrix();
  EmTypeStep(this);
  Em2dRunMove(this);
  ModelCalcPartMatrices(this);
  // Previous joints are made equal to the new ones, so the jump from the old place doesn't appear
  // as movement in the next frame.
  for (ModelPart* p = parts; p; p = p->nextPart) p->jointPrev = p->jointWorld;
}

void Em2d::Move() {
  motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  // Checked ahead of the dispatch, so a routine changed by a hit runs in this same frame. Skipped
  // during INIT, when the body isn't set up yet.
  if (routine[0] != EM_ROUTINE_INIT) Em2dCheckDamage(this);
  EmFlagClear(this, 3);
  // Bits outside EM2D_KEPT_BITS last one frame, so whatever sets them has to do so again each
  // time.
  typeFlags &= EM2D_KEPT_BITS;
  for (int32_t* t : {&attackPause, &chargePause, &explosionPause, &spitPause}) EmTimerDown(*t);
  // Below rank 10, an active hit record on the player holds attacks off for ten frames, renewed as
  // long as it is still active when the pause runs out.
  if (attackPause == 0 && g_SystemWork->game.rank < 10) {
    const EnemyBase* player = Em2dPlayer();
    if (player && EmHitIsActive(&player->hitRecord)) attackPause = 10;
  }
  if (idleFrames > 450) typeFlags |= EM2D_CRAWLED_OUT;
  else typeFlags &= ~EM2D_CRAWLED_OUT;
  waterY = position.y - kNoWater;
  float water = 0.0f;
  if (EmEffectPortGet().EffWaterHeight(&position, &water) && water > position.y) {
    waterY = water;
    typeFlags |= EM2D_IN_WATER;
  }
  Em2dUpdateTarget(this);
  static void (*const kRoutines[])(Em2d*) = {Init, Em2dRunMove, RunDamage, RunDie};
  // A false return skips the rest of the frame, including collision and look.
  if (!EmRunRoutine(this, kRoutines)) return;
  if (EmTypeEvents(this) & 0x80) typeFlags |= EM2D_BRACED;
  else typeFlags &= ~EM2D_BRACED;
  if (hangTimer > 0) {
    hitRecord.timer = 2;
    body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    if (--hangTimer == 0) body.flags |= HIT_BODY_ON;
  }
  ModelLinkPartMatrices(this);
  Em2dFlattenCorpse(this);
  // With the creature at height 500, a floor at 399 counts as a drop and one at 400 doesn't.
  if (EmTypeFloorAt(position) < position.y - kDropCheck) typeFlags |= EM2D_OVER_DROP;
  const Vec4 before = position;
  const float planned = Planar(before, prevPosition);
  BodyAndBackground(this);
  const float moved = Planar(position, prevPosition);
  // Compares the ground distance left after collision with what the routine asked for: 4 out of 10
  // counts as blocked, 5 doesn't. A creature standing still compares 0 with 0 and resets the
  // count.
  if (moved < 0.5f * planned) ++blockedFrames;
  else blockedFrames = 0;
  // The cloak goes first: the alpha handed to the model and the level that decides the aura both
  // come from this frame's step.
  Em2dUpdateCloak(this);
  if (dataList) ModelDataSetAlpha(dataList, alpha);
  Em2dMotionEvents(this);
  Ember(this);
  Em2dUpdateAura(this);
  Em2dUpdateCall(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2d, EM2D_MODULE_FILE);
