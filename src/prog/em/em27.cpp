/*
 * Moves a swimming creature through drift, cruise, dash, splash, pause and leap, and through its
 * hit reactions to a floating corpse. Move takes hits, refreshes the water height and picks
 * targetPoint before it runs the routine; spacing and water crossing effects follow once the parts
 * are linked. The swimming states set a target velocity that Em27SwimStep eases into, and cruise,
 * dash and splash steer toward targetPoint. dashTimer, counted down in Move, is shared by the
 * states to tell when the next dash is due. Survivors of a hit return to the dash; the dead end in
 * Float, which has no exit.
 */
#include "prog/em/em27.h"

#include <cmath>

#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

const char EM27_MODULE_FILE[] = "rel\\em27.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kModel = 3, kTexture = 4, kEffects = 5 };
constexpr uint16_t kPlay0 = 0, kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP,
                   kMirrored = MOT_PLAY_MIRRORED, kPlay1Mirrored = kPlay1 | kMirrored;
enum : uint8_t { kOtherSwimmer = 0x0F };
constexpr float kFleeRange2 = 250000.0f, kFleeReach = 10000.0f, kWanderReach = 10000.0f;
// Squared distances: 200 units between neighbours and 2000 units of clear space for a leap.
constexpr float kApart2 = 40000.0f, kLeapClear2 = 4000000.0f;
constexpr float kFloatAbove = 150.0f;

const EmMirrorTable<21> kMirror{0, 1, 2, 3, 4, 5, 6, 8, 7};

// The side byte is the sub-step routine byte; keep side: its play flags.
uint8_t& Side(Em27* u) { return u->routine[3]; }
uint16_t KeepSide(const Em27* u) { return u->routine[3] == 1 ? kPlay1Mirrored : kPlay1; }
uint32_t Chance(uint32_t n) { return EmTypeRand() % n; }
// Inverse of the offset in Move: with a band of 300, water at 1000 gives swimHeight 700, swimming
// stays between 400 and 700, and this returns 1000 again.
float Surface(const Em27* u) { return u->swimHeight + EM27_SWIM_BAND; }

Vec4 TurnedByYaw(const Em27* u, const Vec4& v) {
  Mtx44 turn;
  MtxMakeRotAxis(&turn, 'y', u->rotation.y);
  const Vec4 local{v.x, v.y, v.z, 0.0f};
  Vec4 out;
  MtxApplyVector(&turn, &local, &out);
  return out;
}
void Add(Vec4& p, const Vec4& d) { p.x += d.x, p.y += d.y, p.z += d.z; }

void Steer(Em27* u, float max) {
  // The turn is capped per frame: with pi / 32 a target straight behind takes 32 frames to face,
  // with the dash's pi / 16 only 16.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->targetPoint, u->rotation.y, max));
}
// The damage states' start: the yaw fully toward the hit's point.
void FaceHit(Em27* u) {
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->hitRecord.position, u->rotation.y, kPi));
}
// A die sub-state keeps the side byte of the state before it.
void ToFloat(Em27* u) { EmSetRoutine(u, EM_ROUTINE_DYING, EM27_FLOAT, 0, Side(u)); }
int32_t DashTime(uint32_t spread) { return static_cast<int32_t>(210 + Chance(spread)); }
// The mask 0x3C leaves multiples of 4 up to 60, so this gives 60 to 120 in steps of 4; a draw of
// 47 is cut to 44 and gives 104 frames.
int32_t StateTime() { return static_cast<int32_t>(60 + (EmTypeRand() & 0x3C)); }

// ---- Move sub-states --------------------------------------------------------------------------------

void Drift(Em27* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, (EmTypeRand() & 1) ? 6 : 13, EM_NO_KEYS, 0, kPlay5);
    u->swimTargetVelocity = Vec4{0.0f, 0.0f, 10.0f + 10.0f * MathRandSF(), 0.0f};
    u->stateTimer = StateTime();
  }
  // Set before Em27ScaleEase runs later in the same Move, which then leaves joints 1 and 3 at
  // their present scale.
  u->typeFlags |= EM27_SCALE_HELD;
  Em27SwimStep(u, 0.1f);
  EmTypeStep(u);
  if (!EmTimerRun(u->stateTimer)) return;
  // The draw comes first, so the enemy list is walked only one time in eight. A due dash then goes
  // before the last choice, which is cruise three times in four and pause once.
  if (Chance(8) == 0 && Em27LeapAllowed(u)) return EmSetMoveState(u, EM27_LEAP);
  if (u->dashTimer == 0) return EmSetMoveState(u, EM27_DASH);
  EmSetMoveState(u, (EmTypeRand() & 3) ? EM27_CRUISE : EM27_PAUSE);
}

void Cruise(Em27* u) {
  if (EmEnterStep(u)) {
    const bool slow = EmTypeRand() & 1;
    const float speed = (slow ? 30.0f : 60.0f) + 25.0f * MathRandSF();
    EmTypePlay(u, slow ? 7 : 8, EM_NO_KEYS, 5, kPlay5);
    u->swimTargetVelocity = Vec4{0.0f, 10.0f * MathRandSF(), speed, 0.0f};
    u->stateTimer = StateTime();
  }
  Steer(u, kPi / 32.0f);
  Em27SwimStep(u, 0.1f);
  if (EmCycled(EmTypeStep(u)) && (EmTypeRand() & 3) == 0) return EmSetMoveState(u, EM27_SPLASH);
  if (u->dashTimer == 0) return EmSetMoveState(u, EM27_DASH);
  if (EmTimerRun(u->stateTimer)) EmSetMoveState(u, EM27_DRIFT);
}

void Dash(Em27* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 9, EM_NO_KEYS, 5, kPlay5);
    u->stateTimer = static_cast<int32_t>(7 + Chance(6));
    u->dashTimer = DashTime(60);
    u->swimTargetVelocity = Vec4{0.0f, 15.0f * MathRandSF(), 130.0f, 0.0f};
  }
  // The factor of 0.5 below makes the burst quick: from rest the forward speed runs 65, 97.5,
  // 113.75 toward 130 within the 7 to 12 frames of the dash.
  Steer(u, kPi / 16.0f);
  Em27SwimStep(u, 0.5f);
  EmTypeStep(u);
  if (!EmTimerRun(u->stateTimer)) return;
  EmSetMoveState(u, EM27_CRUISE);
  u->dashTimer = DashTime(150);
}

void Splash(Em27* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 12, EM_NO_KEYS, 5, kPlay5);
    const float climb = 10.0f * MathRandSF();
    u->swimTargetVelocity = Vec4{0.0f, climb, 100.0f + 25.0f * MathRandSF(), 0.0f};
    if (u->flags & EM_OBJ_DRAWN) EmTypeEffectAt(u, EM27_BANK, 15, Vec4{u->position.x, Surface(u), u->position.z, 1.0f});
    EmTypeSound(u, 0);
  }
  Steer(u, kPi / 32.0f);
  Em27SwimStep(u, 0.1f);
  if (EmCycled(EmTypeStep(u))) EmSetMoveState(u, EM27_CRUISE);
}

// The pause and the leap end in the cruise, or in the dash once its timer ran out.
void AfterBurst(Em27* u) { EmSetMoveState(u, u->dashTimer != 0 ? EM27_CRUISE : EM27_DASH); }

void Pause(Em27* u) {
  if (EmEnterStep(u)) {
    const uint32_t motion = (EmTypeRand() & 1) ? 10 : 11;
    EmTypePlay(u, motion, EM_NO_KEYS, 5, (EmTypeRand() & 1) ? kPlay1 : kPlay1Mirrored);
  }
  // Em27SwimStep is not called here, so swimVelocity is kept and the next swimming state eases on
  // from it.
  if (EmEnded(EmTypeStep(u))) AfterBurst(u);
}

void Leap(Em27* u) {
  if (EmEnterStep(u)) {
    const bool high = EmTypeRand() & 1;
    // Root motion stays out of the play flags because Em27RootStep applies the root movement
    // itself. Leaving out Em27SwimStep also lifts its height clamp, which would hold the unit at
    // or under swimHeight.
    EmTypePlay(u, high ? 15 : 14, high ? 29 : 28, 5, (EmTypeRand() & 1) ? kPlay0 : kMirrored);
  }
  if (EmEnded(Em27RootStep(u))) AfterBurst(u);
}

void RunMove(Em27* u) {
  static void (*const kMove[EM27_MOVE_STATES])(Em27*) = {Drift, Cruise, Dash, Splash, Pause, Leap};
  EmDispatch(u, kMove);
}

// ---- Damage sub-states ------------------------------------------------------------------------------

void Flinch(Em27* u) {
  if (EmEnterStep(u)) {
    FaceHit(u);
    Side(u) = static_cast<uint8_t>(EmTypeRand() & 1);
    EmTypePlay(u, 16, 30, 3, Side(u) ? kMirrored : kPlay0);
  }
  const uint16_t status = Em27RootStep(u);
  // A dead body leaves for the float at its key's mark, and at the motion's end at the latest.
  if (u->hp <= 0 && (EmEnded(status) || (EmTypeEvents(u) & 0x4))) return ToFloat(u);
  if (EmEnded(status)) EmSetMoveState(u, EM27_DASH);
}

void Throes(Em27* u) {
  if (EmEnterStep(u)) {
    FaceHit(u);
    Side(u) = static_cast<uint8_t>(EmTypeRand() & 1);
    EmTypePlay(u, 17, EM_NO_KEYS, 3, Side(u) ? kMirrored : kPlay0);
  }
  if (EmEnded(Em27RootStep(u))) ToFloat(u);
}

// Thrown out of the water: its motion, the fall (from 100 a frame, 5 faster each frame) below the
// swim height, then buoyed up (20 a frame) and never below swimHeight - 300, and back to the dash.
void Thrown(Em27* u) {
  switch (u->routine[2]) {
    case 0:
      FaceHit(u);
      Side(u) = static_cast<uint8_t>(EmTypeRand() & 1);
      EmTypePlay(u, 18, EM_NO_KEYS, 3, KeepSide(u));
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (!EmEnded(EmTypeStep(u))) return;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      EmTypePlay(u, 21, EM_NO_KEYS, 3, KeepSide(u));
      u->swimVelocity = Vec4{0.0f, -100.0f, 0.0f, 0.0f};
      u->routine[2] = 3;
      return;
    case 3:
      // The speed changes before the move, so the first frames fall 105, 110, 115. From 500 above
      // swimHeight the fifth frame reaches 75 below it at speed -125, and the buoyant step takes
      // over on the next frame.
      u->swimVelocity.y -= 5.0f;
      Add(u->position, TurnedByYaw(u, u->swimVelocity));
      EmTypeStep(u);
      if (u->position.y >= u->swimHeight) return;
      u->routine[2] = 5;
      return;
    case 5:
      // Continuing that fall at -125: speeds -105, -85 and -65 lead to 330 below, which is clamped
      // to 300 with speed 0. The next frame rises 20, and this first upward speed ends the step.
      u->swimVelocity.y += 20.0f;
      Add(u->position, TurnedByYaw(u, u->swimVelocity));
      if (u->position.y < u->swimHeight - EM27_SWIM_BAND) {
        u->position.y = u->swimHeight - EM27_SWIM_BAND;
        u->swimVelocity.y = 0.0f;
      }
      EmTypeStep(u);
      if (u->swimVelocity.y <= 0.0f) return;
      if (u->hp <= 0) return ToFloat(u);
      EmTypePlay(u, 19, EM_NO_KEYS, 3, KeepSide(u));
      u->routine[2] = 7;
      return;
    default:
      if (EmEnded(EmTypeStep(u))) EmSetMoveState(u, EM27_DASH);
      return;
  }
}

void RunDamage(Em27* u) {
  static void (*const kDamage[])(Em27*) = {Flinch, Throes, Thrown};
  EmDispatchDamage(u, kDamage);
}

// ---- The float --------------------------------------------------------------------------------------

void Bob(Em27* u) {
  u->bobPhase = MathWrapAngle(u->bobPhase + kPi / 32.0f);
  // The sine is added to the height rather than set, so it acts as a speed: one cycle takes 64
  // frames, nets zero, and swings about 61 units between lowest and highest.
  u->position.y += 3.0f * std::sin(u->bobPhase);
}

// The body rises to the surface, bobs, twitches now and then, and carries its pickup for as long as
// the room lasts.
void Float(Em27* u) {
  // Set each frame before Em27SurfaceCross, which then gives the bobbing corpse no splashes.
  u->typeFlags |= EM27_CORPSE;
  const float top = u->swimHeight + kFloatAbove;
  switch (u->routine[2]) {
    case 0: {
      u->twitchKind = static_cast<uint8_t>(EmTypeRand() & 1);
      if (u->twitchKind) EmTypePlay(u, 20, EM_NO_KEYS, 10, KeepSide(u));
      else EmTypePlay(u, 27, EM_NO_KEYS, 15, KeepSide(u));
      EmSharedAdd(u->sharedCounters, EM27_DEATH_COUNTER, 1);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->stateTimer = 120;
      u->bobPhase = MathRandSF() * kPi;
      u->twitchTimer = 0;
      // The drop belongs to the entry step, so it happens once; its item model is tied to the body
      // only when the index returned is not negative.
      const int area = AreaDropItem(&u->position, u->variant == 1 ? EM27_ITEM_VARIANT1 : EM27_ITEM, 0, -1, -1, nullptr, -1);
      if (area >= 0) AreaBindItemModel(area, u);
      u->routine[2] = 1;
      [[fallthrough]];
    }
    case 1:
      // In this step twitchTimer is only a mark: 0 while rising, 1 once the top is reached. From
      // the lowest swim depth the climb is 450 units, about 90 frames at 5 a frame, inside the 120
      // of stateTimer.
      if (u->twitchTimer == 0) {
        u->bobPhase = MathWrapAngle(u->bobPhase + kPi / 32.0f);
        u->position.y += 5.0f;
        if (u->position.y > top) u->position.y = top, u->twitchTimer = 1;
      } else {
        Bob(u);
      }
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 2;
      return;
    case 2:
      u->twitchTimer = 0;
      u->stateTimer = static_cast<int32_t>(60 + Chance(60));
      u->bobPhase = MathRandSF() * kPi;
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      Bob(u);
      // Only a body above the top is pulled back, by a tenth of the excess: 10 over becomes 9.
      if (u->position.y > top) u->position.y = 0.9f * u->position.y + 0.1f * top;
      if (u->twitchTimer > 0) {
        --u->twitchTimer;
        EmTypeStep(u);
        return;
      }
      if (const FrameObject* j = ModelGetPart(u, 4)) EmTypeEffectAt(u, EM27_BANK, 5, Vec4{j->jointWorld.x, Surface(u), j->jointWorld.z, 1.0f});
      u->twitchTimer = static_cast<int32_t>(5 + Chance(60));
      EmTypePlay(u, u->twitchKind ? 26 : 27, EM_NO_KEYS, 10, KeepSide(u));
      EmTypeStep(u);
      return;
  }
}

void RunDie(Em27* u) {
  static void (*const kDie[])(Em27*) = {Float};
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  EmDispatchDamage(u, kDie);
}

// ---- Hits and the frame's own steps ------------------------------------------------------------------

void DamageCheck(Em27* u) {
  if (!EmTypeTakeHit(u)) return;
  // A body without hit points takes no more hits: its float and its drop run once.
  if (Em27IgnoresKind(u->hitRecord.kind) || u->hp <= 0) return;
  EmApplyDamageEx(u, Em27HitDamage(u->hitRecord.kind, EmTypeRand()), 0, 0);
  // Two limits are in use: the effects split at the surface, the reaction at swimHeight. With
  // swimHeight 700 and a band of 300, a surviving unit hit at 850 shows effects 7 and 8 yet goes
  // to the thrown state.
  const bool above = u->position.y > Surface(u);
  if (u->hp > 0) {
    if (above) {
      EmSpawnHitEffect(u, EM27_BANK, 6, 0, 0, 0);
    } else {
      EmSpawnHitEffect(u, EM27_BANK, 7, 0, 0, 0);
      EmTypeEffect(u, EM27_BANK, 8);
    }
  }
  u->factors[1] = 1.0f;
  const bool inWater = u->position.y <= u->swimHeight;
  if (u->hp <= 0) {
    EmRecordKill(u);
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, inWater ? ((EmTypeRand() & 1) ? EM27_THROES : EM27_FLINCH) : EM27_THROWN);
  }
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, inWater ? EM27_FLINCH : EM27_THROWN);
}

void StartFlee(Em27* u) { u->fleeTimer = static_cast<int32_t>(60 + Chance(60)); }

// The flee triggers, then the point the swimming states steer toward: away from the player while
// fleeing, else now and then home or a point of the water about it.
void ChooseTarget(Em27* u) {
  const EnemyBase* player = EmTypePlayer();
  if (player && u->playerDist2 < kFleeRange2) StartFlee(u);
  if (StatFlagTest(EM_STAT_NOTICE_FAR)) StartFlee(u);
  // Comes round once in 256 frames, on different frames for units with different set numbers, and
  // then takes effect half the time.
  if ((g_SystemWork->game.frameCounter & 0xFFu) == u->setNumber && (EmTypeRand() & 1)) StartFlee(u);
  if (u->fleeTimer != 0) {
    if (!player) return;
    const Vec4& p = player->position;
    // The point lies 10000 from the player on the line through the unit: an offset of (300, 0,
    // 400) has length 500 and gives (6000, 0, 8000). At distance 0 there is no direction, so the
    // player's own position serves.
    const float dx = u->position.x - p.x, dy = u->position.y - p.y, dz = u->position.z - p.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    u->targetPoint = d > 0.0f ? Vec4{p.x + kFleeReach * dx / d, p.y + kFleeReach * dy / d, p.z + kFleeReach * dz / d, 1.0f}
                              : Vec4{p.x, p.y, p.z, 1.0f};
    return;
  }
  // Counts only while not fleeing, since the branch above returns first; a target then holds for
  // 120 to 239 frames unless a flee replaces it.
  if (u->wanderTimer > 0) {
    --u->wanderTimer;
    return;
  }
  u->wanderTimer = static_cast<int32_t>(120 + Chance(120));
  if (EmTypeRand() & 1) {
    u->targetPoint = u->homePoint;
    return;
  }
  const float r1 = MathRandSF(), r2 = MathRandSF();
  const Vec4 local{kWanderReach * r1, 0.0f, kWanderReach * r2, 1.0f};
  MtxApplyPoint(&u->world, &local, &u->targetPoint);
  u->targetPoint.w = 1.0f;
}

void Em27Init(Em27* u) {
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em27\\em2700.pmd")) return;
  u->flags &= ~EM_OBJ_ROOM_LIT;
  EmTypeSetMirror(u, kMirror);
  u->hp = u->hpMax = 1000;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{300.0f, 300.0f, 300.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  const float s = u->variant == 1 ? 3.0f : 1.0f + 0.5f * MathRandF();
  u->scale = Vec4{s, s, s, 1.0f};
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 250.0f, 100.0f, 100, 100.0f, 1, 0x2800, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  EmFlagSet(u, 11);
  HitShapeInit(u, 0, 0, -100, 100, 250, 5, 5);
  EmTypeRegisterEffects(u, kEffects);
  u->typeFlags = 0;
  u->dashTimer = DashTime(150);
  u->fleeTimer = u->wanderTimer = 0;
  u->swimVelocity = u->swimTargetVelocity = Vec4{};
  u->homePoint = u->position;
  u->swimHeight = EM27_DRY_HEIGHT;
  float surface = 0.0f;
  if (EmEffectPortGet().EffWaterHeight(&u->position, &surface)) u->swimHeight = surface;
  if (u->position.y > u->swimHeight) u->position.y = u->swimHeight;
  EmSoundHelperGet();
  u->sharedCounters = EmSharedGet();
  EmFlagSet(u, 1);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  EmSetMoveState(u, EM27_DRIFT);
  u->rotation.y = MathRandSF() * kPi;
  EmTypePlay(u, 6, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

// Call after init, which clears typeFlags and sets swimHeight anew; from then on Move leaves the
// height alone.
void Em27SetSwimHeight(Em27* u, float height) {
  u->typeFlags |= EM27_HEIGHT_FIXED;
  u->swimHeight = height;
}

void Em27SwimStep(Em27* u, float f) {
  Vec4& v = u->swimVelocity;
  const Vec4& t = u->swimTargetVelocity;
  // Linear blend: with f 0.1 a speed of 0 heading for 60 goes 6, 11.4, 16.26. The velocity stays
  // local and is turned by the current yaw, so steering bends the path without touching it. The
  // clamp below alters the position but not the velocity.
  v = Vec4{(1.0f - f) * v.x + f * t.x, (1.0f - f) * v.y + f * t.y, (1.0f - f) * v.z + f * t.z, 0.0f};
  Add(u->position, TurnedByYaw(u, v));
  u->position.w = 1.0f;
  const float low = u->swimHeight - EM27_SWIM_BAND;
  if (u->position.y < low) u->position.y = low;
  if (u->position.y > u->swimHeight) u->position.y = u->swimHeight;
}

uint16_t Em27RootStep(Em27* u) {
  if (u->ownMissing || !u->motion.data) return EmTypeStep(u);
  Vec4 step, turn;
  MotBlendSample(u, &u->motion, 0, &step, &turn);
  // At scale 3 a root step of 30 is passed on as 10. The root joint's height is divided only after
  // EmTypeStep, in both position and matrix, so that the two agree.
  step.x /= u->scale.x, step.y /= u->scale.y, step.z /= u->scale.z;
  MotApplyRootDelta(u, &step, &turn);
  const uint16_t status = EmTypeStep(u);
  if (ModelPart* root = ModelGetJoint(u, 0)) {
    root->position.y /= u->scale.y;
    root->local.at(3, 1) /= u->scale.y;
  }
  return status;
}

void Em27ScaleEase(Em27* u) {
  if (u->typeFlags & EM27_SCALE_HELD) return;
  for (int n : {1, 3})
    if (ModelPart* j = ModelGetJoint(u, n)) {
      j->scale.x = 0.9f * j->scale.x + 0.1f;
      j->scale.y = 0.9f * j->scale.y + 0.1f;
      j->scale.z = 0.9f * j->scale.z + 0.1f;
    }
}

void Em27Separate(Em27* u) {
  if (!(u->flags & EM_OBJ_DRAWN) || u->hp <= 0) return;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* other = static_cast<EnemyBase*>(o);
    if (other == u || (other->flags & (UNIT_LIVE | UNIT_ACTIVE)) != (UNIT_LIVE | UNIT_ACTIVE) || other->hp <= 0 ||
        !other->parts)
      continue;
    const float dx = u->position.x - other->position.x, dy = u->position.y - other->position.y,
                dz = u->position.z - other->position.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 > 0.0f && d2 <= kApart2)) continue;
    // Neighbours inside 200 are eased apart: the new distance is 0.9d + 20, so 100 becomes 110 and
    // 200 stays 200. Only this unit moves. Distance 0 was skipped above, as it gives no direction.
    const float d = std::sqrt(d2), out = (0.9f * d + 20.0f) / d;
    u->position = Vec4{other->position.x + out * dx, other->position.y + out * dy, other->position.z + out * dz, 1.0f};
  }
  const EnemyBase* player = EmTypePlayer();
  if (!player) return;
  // The player's spacing comes last and is applied in full, on the level only: with a push radius
  // of 300 the unit is set at 400 at once.
  const float reach = player->body.pushRadius + 100.0f;
  const float dx = u->position.x - player->position.x, dz = u->position.z - player->position.z;
  const float d2 = dx * dx + dz * dz;
  if (!(d2 > 0.0f && d2 <= reach * reach)) return;
  const float d = std::sqrt(d2);
  u->position.x = player->position.x + reach * dx / d;
  u->position.z = player->position.z + reach * dz / d;
  ModelFixRootOffset(u);
}

bool Em27LeapAllowed(const Em27* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* other = static_cast<const EnemyBase*>(o);
    if ((other->flags & UNIT_LIVENESS_MASK) != UNIT_LIVE || other->id != kOtherSwimmer) continue;
    const float dx = other->position.x - u->position.x, dz = other->position.z - u->position.z;
    if (dx * dx + dz * dz < kLeapClear2) return false;
  }
  return true;
}

void Em27SurfaceCross(Em27* u) {
  if ((u->typeFlags & EM27_CORPSE) || !(u->flags & EM_OBJ_DRAWN)) return;
  const FrameObject* root = ModelGetPart(u, 0);
  if (!root) return;
  const Vec4 surface{u->position.x, Surface(u), u->position.z, 1.0f};
  // Needs the joints linked in this frame, so Move calls this after ModelLinkPartMatrices; both
  // heights are compared with the present surface.
  const float now = root->jointWorld.y, before = root->jointPrev.y;
  const bool inRoom = g_SystemWork->gameState[0] == GAME_STATE_ROOM;
  if (now > surface.y && before < surface.y) {
    EmEffectPortGet().EffWaterRipple(&u->position, -0.5f);
    EmTypeEffectAt(u, EM27_BANK, 0, surface);
    EmTypeEffect(u, EM27_BANK, 4);
    if (inRoom) EmTypeSound(u, static_cast<int>(4 + Chance(4)));
  } else if (now < surface.y && before > surface.y) {
    EmEffectPortGet().EffWaterRipple(&u->position, 0.5f);
    EmTypeEffectAt(u, EM27_BANK, 1, surface);
    if (inRoom) EmTypeSound(u, static_cast<int>(7 + Chance(2)));
  }
}

bool Em27IgnoresKind(uint8_t kind) {
  switch (kind) {
    case 20: case 22: case 23: case 25: case 31: case 32: case 42: return true;
    default: return false;
  }
}

int Em27HitDamage(uint8_t kind, uint32_t draw) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 11: case 12: case 16: case 17: case 26: case 27:
    case 33:
      // With the 1000 hit points from init and damage applied in full, an even draw leaves 1 and
      // an odd draw kills.
      return 999 + static_cast<int>(draw & 1);
    default: return EM_DAMAGE_KILL;
  }
}

void Em27::Move() {
  // Holds for living units only, so a corpse goes on. The return comes before hits and timers, so
  // both stand still while hidden.
  if (g_SystemWork->game.currentRoom == EM27_HIDING_ROOM && StatFlagTest(EM27_STAT_HIDE) && hp > 0) {
    flags &= ~(uint32_t{EM_OBJ_DRAWN} | uint32_t{UNIT_ACTIVE});
    return;
  }
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  EmTimerDown(dashTimer);
  EmTimerDown(fleeTimer);
  typeFlags &= ~EM27_FRAME_BITS;
  float surface = 0.0f;
  if (!(typeFlags & EM27_HEIGHT_FIXED) && EmEffectPortGet().EffWaterHeight(&position, &surface))
    swimHeight = surface - EM27_SWIM_BAND;
  ChooseTarget(this);
  static void (*const kRoutines[])(Em27*) = {Em27Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  // Runs after the routine, which may set the hold flag, and before the parts are linked, so the
  // new scale reaches this frame's matrices.
  Em27ScaleEase(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  Em27Separate(this);
  HitBodyStep(&body);
  HitBodyCheckBgMask(&HitSysSat, this, 0);
  Em27SurfaceCross(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em27, EM27_MODULE_FILE);
