/*
 * Runs one member of a flying swarm for a frame at a time: hits and blasts are read first, then
 * the route target, then the state function chosen by the routine bytes, and last the spacing and
 * the body's collision. The waits lead to flight, and flight alternates with sharp turns. A hit
 * interrupts these with a reaction that ends in recovery or in a fade, and the fade ends in a
 * respawn or in staying hidden. Members are tied together through the room's shared deaths
 * counter, which stops respawns and sends the fliers into a common death once it is full.
 */
#include "prog/em/em29.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

const char EM29_MODULE_FILE[] = "rel\\em29.rel";

namespace {

constexpr float kPi = kMathPi;
constexpr float kDeg = kPi / 180.0f;
enum : uint32_t { kModel = 3, kTexture = 4, kEffects = 5 };
enum : int { kBank = 33, kHitEffect = 0, kDeathEffect = 1 };
enum : int { kHitSound = 14, kLandSound = 15, kBlastSound = 28 };
enum : int { kSlotWing = 8, kSlotBuzz = 9, kSlotBlast = 10 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kKnockMirrored = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
// About 5.6 degrees, in radians: the turn step that Fly and SwarmDeathState pass on in each frame.
constexpr float kTurnRate = 0.0982f;
constexpr float kFloorBand = 100.0f, kCeilingBand = 2500.0f;
constexpr float kPerchRange = 5000.0f;
constexpr float kNear = 4000.0f;
// The frame's status bits the Move clears (0x1 to 0x8 and the two waits).
constexpr uint32_t kFrameBits = 0x1 | 0x2 | 0x4 | 0x8 | EM29_WAITING_PERCH | EM29_WAITING_HANG;

// Entries 3 to 5 and 6 to 8 point at each other while 0 to 2 point at themselves; KnockBack is the
// state that may ask for mirrored play.
const EmMirrorTable<21> kMirror{0, 1, 2, 6, 7, 8, 3, 4, 5};

bool Alive(const Em29* u) { return u->hp > 0; }
bool Drawn(const Em29* u) { return (u->flags & EM_OBJ_DRAWN) != 0; }
bool Broken(const Em29* u) { return Em29SwarmBroken(u->shared); }

// The height above the floor under the unit (none: 0, so that the height rules read it as low).
float HeightAboveFloor(const Em29* u) {
  const float floor = EmTypeFloorAt(u->position);
  return floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? u->position.y - floor : 0.0f;
}

// A vertical target speed: -100 to 100, or 50 to 100 below `low` above the floor.
float ClimbSpeed(const Em29* u, float low) {
  // Over no floor the height reads as 0, so such a unit takes this climbing branch for any
  // positive `low`.
  if (HeightAboveFloor(u) < low) return 50.0f + static_cast<float>(EmTypeRand() % 51);
  return -100.0f + static_cast<float>(EmTypeRand() % 201);
}

// velocity = (1 - b) velocity + b target, turned by the yaw onto the position; the height then held
// between 100 and 2500 above the floor (a unit over no floor keeps its height).
void FlightStep(Em29* u, float blend) {
  Vec4& v = u->velocity;
  const Vec4& t = u->targetVelocity;
  // The blend closes a fixed share of the gap per frame: at 0.1 a speed of 0 with target 100 goes
  // 10, 19, 27.1; at 0.5 it goes 50, 75, 87.5.
  v = Vec4{v.x + blend * (t.x - v.x), v.y + blend * (t.y - v.y), v.z + blend * (t.z - v.z), 0.0f};
  // The origin is passed as the base point, so the result is the turned step alone and can be
  // added to the position.
  const Vec4 step = EmYawFramePoint(Vec4{0, 0, 0, 1}, u->rotation.y, v.x, v.y, v.z);
  u->position.x += step.x, u->position.y += step.y, u->position.z += step.z;
  const float floor = EmTypeFloorAt(u->position);
  // Without this return the ceiling clamp below would drag a unit over no floor down to 2500 above
  // the sentinel height.
  if (floor <= static_cast<float>(EM_TYPE_NO_FLOOR)) return;
  if (u->position.y < floor + kFloorBand) u->position.y = floor + kFloorBand;
  if (u->position.y > floor + kCeilingBand) u->position.y = floor + kCeilingBand;
}

// A request to one of the room's sound slots, drawn only while the slot is free.
void SlotSound(Em29* u, int slot, int first, int count, int hold, int holdRange) {
  // The hold belongs to the slot and not to the unit, so one member's sound keeps the others quiet
  // on that slot until it runs out.
  if (!u->soundSlots || u->soundSlots->hold[slot] != 0) return;
  // `count` and `holdRange` must be above 0, as both are divisors. A first of 6 and a count of 8
  // give sounds 6 to 13.
  const int sound = first + static_cast<int>(EmTypeRand() % static_cast<uint32_t>(count));
  const int frames = hold + static_cast<int>(EmTypeRand() % static_cast<uint32_t>(holdRange));
  EmSoundHelperPlay(u->soundSlots, u, static_cast<uint16_t>(frames), sound, slot);
}
void FlightBuzz(Em29* u) {
  SlotSound(u, kSlotWing, 6, 8, 4, 4);
  SlotSound(u, kSlotBuzz, 21, 6, 20, 10);
}
// Shares the buzz slot with FlightBuzz but holds it for 60 to 89 frames instead of 20 to 29, so
// waiting members are heard less often.
void WaitBuzz(Em29* u) { SlotSound(u, kSlotBuzz, 21, 6, 60, 30); }

RouteAgent Agent(Em29* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

// The target of this frame: the route toward the player (or back toward the start beyond the leash),
// away from him while the retreat timer runs.
void TargetUpdate(Em29* u) {
  if (u->routine[0] == EM_ROUTINE_INIT) {
    // No route exists on the init frame. The distance of 1.0e8 is 10000 squared, beyond the 5000
    // that wakes a waiting unit.
    u->targetYaw = u->targetYawAbs = 0.0f;
    u->testDist2 = 1.0e8f;
    return;
  }
  const ModelObject* player = EmTypePlayer();
  // On these returns the target, its yaw and testDist2 keep the values of an earlier frame; a
  // dying member therefore goes on steering at its last target.
  if (!Alive(u) || !player || RouteIsOthersTurn(u)) return;
  RouteAgent agent = Agent(u);
  RouteNextPoint(agent, &player->position, &u->target, 0, nullptr);
  u->testDist2 = u->playerDist2;
  const float leash = u->territoryRadius;
  const float home2 = EmFlatDist2(u->position, u->startPosition);
  // Later choices overwrite earlier ones: player, then start point, then flight from the player. A
  // radius of 0 turns the leash off; beyond it testDist2 also measures to the start, so the player
  // no longer wakes a waiting unit.
  if (leash > 0.0f && home2 > leash * leash) {
    RouteNextPoint(agent, &u->startPosition, &u->target, 0, nullptr);
    u->testDist2 = home2;
  }
  // The timer is refilled while the player is within range and so runs out only after he is left
  // behind. It is tested against playerDist2, so it works beyond the leash too.
  if (EmWithin(u->playerDist2, EM29_RETREAT_RANGE)) u->retreatTimer = EM29_RETREAT_FRAMES;
  if (u->retreatTimer > 0) RouteGetFleePoint(agent, &player->position, &u->target);
  // Signed and relative to the unit's own heading: the sign gives Turn its side, the absolute
  // value decides between Fly and Turn.
  u->targetYaw = MathYawDelta(&u->position, &u->target, u->rotation.y);
  u->targetYawAbs = std::fabs(u->targetYaw);
}

// ---- Move states -------------------------------------------------------------------------------------

void ToFlight(Em29* u, const Vec4& velocity) {
  // Fly sets only targetVelocity on entry, so this velocity survives the change of state and the
  // blend starts from the take-off's push.
  u->velocity = velocity;
  EmSetMoveState(u, EM29_FLY);
}

// The waits: the idle motion from a random frame, then, once the player is within 5000, a delay of 0 to
// 29 frames and the take-off motion.
void Wait(Em29* u, uint32_t idle, uint32_t takeOff) {
  WaitBuzz(u);
  uint8_t& step = u->routine[2];
  if (step == 0) {
    // The random start frame, 0 to 19, keeps members that begin to wait together from moving in
    // step.
    EmTypePlay(u, idle, EM_NO_KEYS, 0, kPlay5, static_cast<int>(EmTypeRand() % 20));
    step = 1;
  }
  const uint16_t status = EmTypeStep(u);
  if (step == 1) {
    if (!EmWithin(u->testDist2, kPerchRange)) return;
    // Members woken in the same frame draw different delays and so leave one after another.
    u->stateTimer = static_cast<int16_t>(EmTypeRand() % 30);
    step = 2;
  }
  if (step == 2) {
    if (!EmTimerRun(u->stateTimer)) return;
    EmTypePlay(u, takeOff, EM_NO_KEYS, 0, kPlay5);
    // `status` still belongs to the idle motion here; testing it in this frame could end the
    // take-off before it has played.
    step = 3;
    return;
  }
  // The take-off is played as a loop, so its end shows as a completed cycle and not as an ended
  // motion.
  if (!EmCycled(status)) return;
  // A hanging unit drops into flight, starting at 50 down and 100 forward; a perched one is lifted
  // 400 at once and starts at 80 up.
  if (u->routine[1] == EM29_WAIT_HANG) return ToFlight(u, Vec4{0.0f, -50.0f, 100.0f, 0.0f});
  u->position.y += 400.0f;
  EmTypePlay(u, 11, EM_NO_KEYS, 0, kPlay5);
  ToFlight(u, Vec4{0.0f, 80.0f, 100.0f, 0.0f});
}
void WaitPerch(Em29* u) {
  // Set again in each waiting frame because Move clears it before the routine runs; the next
  // frame's DamageCheck reads it before that clearing.
  u->typeFlags |= EM29_WAITING_PERCH;
  Wait(u, 6, 9);
}
void WaitHang(Em29* u) {
  u->typeFlags |= EM29_WAITING_HANG;
  Wait(u, 7, 8);
}

void SwarmDeath(Em29* u) {
  // The shared deaths counter is not raised here: deaths that follow from the broken swarm do not
  // count toward it.
  u->hp = 0;
  EmSetRoutine(u, EM_ROUTINE_DYING, EM29_SWARM_DEATH);
}

// Flight is a chain of short legs of 10 to 22 frames. When the timer ends, the state enters itself
// again and draws a new motion, climb and forward speed (90 to 150), which gives the uneven path.
void Fly(Em29* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, (EmTypeRand() & 1) ? 11 : 10, EM_NO_KEYS, 0, kPlay5);
    u->targetVelocity = Vec4{0.0f, ClimbSpeed(u, 500.0f), 90.0f + static_cast<float>(EmTypeRand() % 61), 0.0f};
    // About half of the legs start with a retreat of 15 frames. This replaces whatever is left of
    // the timer, so a running 45 can also become shorter.
    if (EmTypeRand() & 1) u->retreatTimer = 15;
    static const int16_t kTimers[4] = {10, 12, 20, 22};
    u->stateTimer = kTimers[EmTypeRand() % 4];
  }
  FlightBuzz(u);
  EmTypeTurnTo(u, u->target, kTurnRate);
  FlightStep(u, 0.1f);
  EmTypeStep(u);
  // Tested before the leg's timer and the turn, so a broken swarm takes precedence over either
  // change of state.
  if (Broken(u)) return SwarmDeath(u);
  if (EmTimerRun(u->stateTimer)) return EmSetMoveState(u, EM29_FLY);
  if (u->targetYawAbs > 90.0f * kDeg) EmSetMoveState(u, EM29_TURN);
}

void Turn(Em29* u) {
  if (EmEnterStep(u)) {
    // Beyond 120 degrees either side uses motion 14; otherwise the sign chooses, so 100 degrees
    // plays 13 and -100 plays 12.
    const uint32_t motion = u->targetYawAbs > 120.0f * kDeg ? 14 : u->targetYaw > 0.0f ? 13 : 12;
    EmTypePlay(u, motion, EM_NO_KEYS, 0, kPlay1);
    u->targetVelocity = Vec4{0.0f, ClimbSpeed(u, 500.0f), 40.0f + static_cast<float>(EmTypeRand() % 81), 0.0f};
  }
  FlightBuzz(u);
  // The stronger blend of 0.5 sheds the old speed within a few frames. Unlike Fly, this state does
  // not steer toward the target.
  FlightStep(u, 0.5f);
  const uint16_t status = EmTypeStep(u);
  if (Broken(u)) return SwarmDeath(u);
  if (EmEnded(status)) EmSetMoveState(u, EM29_FLY);
}

void RunMove(Em29* u) {
  static void (*const kMove[EM29_MOVE_STATES])(Em29*) = {WaitPerch, WaitHang, Fly, Turn};
  EmDispatch(u, kMove);
}

// ---- Damage ------------------------------------------------------------------------------------------

// The end of a reaction: recovery for a survivor, else the fade.
void AfterReaction(Em29* u) {
  if (Alive(u)) EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM29_RECOVER);
  else EmSetRoutine(u, EM_ROUTINE_DYING, EM29_FADE);
}

// The fall of a knock-back: the speed grows by the acceleration, the move is tested against the
// background; true when it met the ground (or the miss height over no floor).
bool Fall(Em29* u) {
  // The speed starts at 0 and grows downward: an acceleration of 3 moves the unit by -3, -6 and
  // -9, which is 18 down after three frames.
  u->fallSpeed -= u->fallAccel;
  const Vec4 from = u->position;
  Vec4 to = from;
  to.y += u->fallSpeed;
  Vec4 hit;
  // The whole stretch from the old height to the new one is tested, so a fast fall cannot skip a
  // floor lying between two frames.
  if (HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0)) {
    u->position.y = hit.y;
    return true;
  }
  u->position.y = to.y;
  if (u->position.y > static_cast<float>(EM_TYPE_NO_FLOOR)) return false;
  u->position.y = static_cast<float>(EM_TYPE_NO_FLOOR);
  return true;
}

// Steps 0 to 4 of the knock-backs: from motion 20 in flight (0), from motion 21 out of a wait (2).
void KnockBack(Em29* u) {
  // Both knock-back entries of the damage table come here and routine[1] tells them apart. Steps 1
  // and 2 fall, step 3 waits for the landing motion to end.
  uint8_t& step = u->routine[2];
  if (step == 0) {
    u->velocity = u->targetVelocity = Vec4{};
    u->fallSpeed = 0.0f;
    u->fallAccel = 3.0f + static_cast<float>(EmTypeRand() % 11);
    u->knockFlags = (EmTypeRand() & 1) ? kKnockMirrored : kPlay1;
    // A draw of 0.5 gives 0.47 radians, about 27 degrees per frame. The spin is applied in step 2
    // only, so a flying unit begins to spin once motion 20 has ended.
    const float spin = 0.31f + 0.32f * MathRandF();
    u->spin = (EmTypeRand() & 1) ? spin : -spin;
    if (u->routine[1] == EM29_KNOCK_FLYING) {
      EmTypePlay(u, 20, EM_NO_KEYS, 3, u->knockFlags);
      step = 1;
    } else {
      EmTypePlay(u, 21, EM_NO_KEYS, 3, u->knockFlags);
      step = 2;
    }
  }
  if (step == 1 || step == 2) {
    if (step == 2) u->rotation.y = MathWrapAngle(u->rotation.y + u->spin);
    const bool landed = Fall(u);
    const uint16_t status = EmTypeStep(u);
    if (!landed) {
      if (step == 1 && EmEnded(status)) {
        EmTypePlay(u, 21, EM_NO_KEYS, 3, u->knockFlags);
        step = 2;
      }
      return;
    }
    EmTypePlay(u, 22, EM_NO_KEYS, 3, u->knockFlags);
    if (Drawn(u)) EmTypeSound(u, kLandSound);
    step = 3;
    return;
  }
  if (EmEnded(EmTypeStep(u))) AfterReaction(u);
}

void HitWhilePerched(Em29* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 16, EM_NO_KEYS, 3, kPlay1);
  if (EmEnded(EmTypeStep(u))) AfterReaction(u);
}

void Recover(Em29* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 15, EM_NO_KEYS, 3, kPlay1);
  // A survivor goes to the perch wait even if it was hanging or flying before, and takes off again
  // through Wait's range test.
  if (EmEnded(EmTypeStep(u))) EmSetMoveState(u, EM29_WAIT_PERCH);
}

void RunDamage(Em29* u) {
  static void (*const kDamage[EM29_DAMAGE_STATES])(Em29*) = {KnockBack, KnockBack, HitWhilePerched, Recover};
  EmDispatchDamage(u, kDamage);
}

// The reaction by the state the unit waits in (this frame's wait bits are the last frame's).
uint8_t Reaction(const Em29* u) {
  if (u->typeFlags & EM29_WAITING_HANG) return EM29_KNOCK_WAITING;
  if (u->typeFlags & EM29_WAITING_PERCH) return EM29_HIT_PERCHED;
  // Also the answer for a unit struck again during a reaction, since RunDamage sets neither wait
  // bit.
  return EM29_KNOCK_FLYING;
}

int AlertKind(const Em29* u) {
  return g_AlertEventPool.entries ? AlertEventFind(&g_AlertEventPool, u->position, nullptr) : 0;
}

void DamageCheck(Em29* u) {
  if (!Alive(u) || u->routine[0] == EM_ROUTINE_DYING) return;
  const int alert = AlertKind(u);
  if (alert == 2 || alert == 6 || alert == 8) {
    // A blast kills without looking at the hit record, and the mark set below makes Fade refuse
    // the respawn.
    u->hp = 0;
    EmSharedAdd(u->shared, EM29_DEATHS_COUNTER, 1);
    if (u->soundSlots) EmSoundHelperPlay(u->soundSlots, u, 1, kBlastSound, kSlotBlast);
    u->typeFlags |= EM29_BLASTED;
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, Reaction(u));
  }
  EmHitRecord& hit = u->hitRecord;
  if (!(hit.state & EM_HIT_PENDING)) return;
  if (hit.kind == 25 || hit.kind == 31 || hit.kind == 32) return;  // left pending
  EmTypeTakeHit(u);
  const int damage = Em29HitDamage(hit.kind, EmWithin(u->playerDist2, kNear), static_cast<uint8_t>(EmTypeRand()),
                                   hit.state);
  EmApplyDamageEx(u, damage, 0, 0);
  if (Alive(u)) EmSpawnHitEffect(u, kBank, kHitEffect, 0, 0, 0);
  EmTypeSound(u, kHitSound);
  if (!Alive(u)) {
    EmTypeEffect(u, kBank, kDeathEffect);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BOX);
    // Counted once per death: the guard at the top turns away a unit without hit points, and the
    // blast branch returns before it gets here.
    EmSharedAdd(u->shared, EM29_DEATHS_COUNTER, 1);
  }
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, Reaction(u));
}

// ---- Death -----------------------------------------------------------------------------------------

void Fade(Em29* u) {
  switch (u->routine[2]) {
    case 0:
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_LINE_TESTS);
      u->stateTimer = static_cast<int16_t>(30 + EmTypeRand() % 30);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (!EmTimerRun(u->stateTimer)) return;
      u->routine[2] = 2;
      return;
    case 2:
      // From 1 this takes about 50 frames, after a rest of 30 to 59 frames.
      u->factors[1] -= 0.02f;
      if (u->factors[1] > 0.0f) return;
      u->factors[1] = 0.0f;
      u->flags &= ~EM_OBJ_DRAWN;
      // Decided once, when the member has become invisible. Another member must have hit points at
      // that moment, so the last ones to die stay down.
      if (!Broken(u) && Em29SwarmLives(u) && !(u->typeFlags & EM29_BLASTED))
        return EmSetRoutine(u, EM_ROUTINE_DYING, EM29_RESPAWN);
      u->routine[2] = 3;  // hidden for good
      return;
    default: return;
  }
}

void Respawn(Em29* u) {
  if (EmEnterStep(u)) {
    // prevPosition is set as well, so no movement from the place of death to the start point is
    // left between the two.
    u->position = u->prevPosition = u->startPosition;
    u->rotation = u->startRotation;
    ModelFixRootOffset(u);
    ModelUpdateBindPose(u, 0);
    EmTypePlay(u, 11, EM_NO_KEYS, 0, kPlay1);
    u->body.flags |= HIT_BODY_LINE_TESTS;
    // From here the member counts as living for the others, but DamageCheck passes it over until
    // the fade-in ends, because its routine is still the dying one.
    u->hp = u->hpMax = 1000;
    u->factors[1] = 0.0f;
    u->flags |= EM_OBJ_DRAWN;
    // The die dispatcher took these: the living member culls and plans routes again.
    u->motion.stateFlags |= MOT_STATE_VIEW_CULL;
    u->route.planner = 1;
  }
  EmTypeStep(u);
  u->factors[1] += 0.1f;
  if (u->factors[1] < 1.0f) return;
  u->factors[1] = 1.0f;
  u->velocity = u->targetVelocity = Vec4{};
  EmSetMoveState(u, EM29_FLY);
}

void SwarmDeathState(Em29* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 11, EM_NO_KEYS, 0, kPlay5);
    u->targetVelocity = Vec4{0.0f, ClimbSpeed(u, 1600.0f), 50.0f + static_cast<float>(EmTypeRand() % 51), 0.0f};
    u->hp = 0;
  }
  // Step 1 flies on while fading for about 10 frames; step 2 is the hidden end, where nothing more
  // happens.
  if (u->routine[2] != 1) return;
  EmTypeTurnTo(u, u->target, kTurnRate);
  FlightStep(u, 0.1f);
  EmTypeStep(u);
  u->factors[1] -= 0.1f;
  if (u->factors[1] > 0.0f) return;
  u->factors[1] = 0.0f;
  u->flags &= ~EM_OBJ_DRAWN;
  u->routine[2] = 2;
}

void RunDie(Em29* u) {
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  u->route.planner = 0;
  static void (*const kDie[EM29_DIE_STATES])(Em29*) = {Fade, Respawn, SwarmDeathState};
  EmDispatchDamage(u, kDie);
}

void Em29Init(Em29* u) {
  u->route.planner = 1;
  // If the body cannot be set up, nothing below runs, including the change of state at the end.
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em29\\em2900.pmd")) return;
  u->flags &= ~EM_OBJ_ROOM_LIT;
  EmTypeSetMirror(u, kMirror);
  u->hp = u->hpMax = 1000;
  u->scale = Vec4{1.5f, 1.5f, 1.5f, 1.0f};
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{300.0f, 300.0f, 300.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 250.0f, 100.0f, 100, 100.0f, 1, 10240, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BOX);
  EmFlagSet(u, 11);
  HitShapeInit(u, 0, -30, 0, 100, 60, 1, HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z);
  EmTypeRegisterEffects(u, kEffects);
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  EmFlagSet(u, 5);  // counted among the room's enemies: aimed at, and its kill counted
  u->startPosition = u->position;
  // Saved before the random heading is drawn below, so a respawn faces the way the unit was
  // placed.
  u->startRotation = u->rotation;
  if (u->startKind > EM29_WAIT_HANG) EmTypeReportKind(u, EM29_WAIT_HANG);
  u->rotation.y = MathRandSF() * kPi;
  u->testDist2 = 1.0e8f;
  // A kind above 1 has been reported and is treated as a perch.
  EmSetMoveState(u, u->startKind == EM29_WAIT_HANG ? EM29_WAIT_HANG : EM29_WAIT_PERCH);
  EmTypePlay(u, 6, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(u);
  // The first waiting frame runs at once, so the wait bit is already set when the next frame reads
  // damage.
  RunMove(u);
}

}  // namespace

int Em29HitDamage(uint8_t kind, bool playerNear, uint8_t draw, uint8_t hitFlags) {
  // Against 1000 hit points an even draw deals 999 and leaves 1, an odd one deals 1000 and kills:
  // an even chance of surviving the first such hit.
  const int some = 999 + (draw & 1);
  int damage = EM_DAMAGE_KILL;
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 16: case 17: case 20:
    case 21: case 27: case 29: case 38: case 39: case 40: case 43:
      damage = some;
      break;
    case 7: case 8: case 33: damage = playerNear ? int{EM_DAMAGE_KILL} : some; break;
    // No damage, yet DamageCheck still starts a reaction, so the unit is knocked down and
    // recovers.
    case 14: damage = 0; break;
    default: break;
  }
  if (hitFlags & EM29_HIT_QUADRUPLE) damage *= 4;
  // Tested last, so it overrides even a damage of 0; the factor of four cannot, as 0 stays 0.
  if (hitFlags & EM29_HIT_KILL) damage = EM_DAMAGE_KILL;
  return damage;
}

bool Em29SwarmBroken(const EmSharedHelper* shared) {
  return EmSharedAtLeast(shared, EM29_DEATHS_COUNTER, EM29_BROKEN_AT);
}

bool Em29SwarmLives(const EnemyBase* self) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* n = static_cast<const EnemyBase*>(o);
    if (n != self && n->id == Em29::kType && UnitIsLive(n) && n->hp > 0 && dynamic_cast<const Em29*>(n)) return true;
  }
  return false;
}

void Em29Spacing(Em29* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* n = dynamic_cast<const Em29*>(static_cast<EnemyBase*>(o));
    if (!n || n == u || !UnitIsLive(n) || n->hp <= 0 || !(n->flags & EM_OBJ_DRAWN)) continue;
    const Vec4 d{u->position.x - n->position.x, u->position.y - n->position.y, u->position.z - n->position.z, 0.0f};
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(d2 > 0.0f) || d2 >= EM29_SPACING_RANGE * EM29_SPACING_RANGE) continue;  // a shared point: no direction
    const float dist = std::sqrt(d2);
    // The new distance is 0.9 of the old plus 20: 100 becomes 110, and 200 is where the push fades
    // to nothing, so members drift apart without a jump at the edge.
    const float k = (0.9f * dist + 20.0f) / dist;
    const float y = n->position.y + d.y * k;
    // The position changes inside the loop, so each later neighbour is measured from the place
    // already pushed to.
    u->position.x = n->position.x + d.x * k;
    u->position.z = n->position.z + d.z * k;
    if (y > u->position.y) u->position.y = y;  // the push never lowers it
  }
  const EnemyBase* player = EmTypePlayer();
  if (!player) return;
  const float dy = u->position.y - player->position.y;
  if (dy < -200.0f || dy > 1600.0f) return;
  const float ring = player->body.radius + 100.0f;
  const float dx = u->position.x - player->position.x, dz = u->position.z - player->position.z;
  const float d2 = dx * dx + dz * dz;
  if (!(d2 > 0.0f) || d2 >= ring * ring) return;
  // Unlike the gentle push between members, this puts the unit right on the ring: with a ring of
  // 400 and a distance of 200 the factor is 2. Height is left alone.
  const float k = ring / std::sqrt(d2);
  u->position.x = player->position.x + dx * k;
  u->position.z = player->position.z + dz * k;
}

void Em29::Move() {
  // Must come before the bits are cleared, since Reaction chooses by the wait bits of the last
  // frame.
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  EmTimerDown(retreatTimer);
  typeFlags &= ~kFrameBits;
  TargetUpdate(this);
  static void (*const kRoutines[])(Em29*) = {Em29Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  const bool present = Alive(this) && Drawn(this);
  if (present) Em29Spacing(this);
  HitBodyStep(&body);
  HitBodyCheckBgMask(&HitSysSat, this, 0);
  if (present) EmSharedSet(shared, EM29_ALIVE_TIMER, 2);
  // A dead member whose swarm still lives is not recorded, as it may return; the kill is recorded
  // once the swarm is broken or no other member lives.
  if (Broken(this) || (!Alive(this) && !Em29SwarmLives(this))) EmRecordKill(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em29, EM29_MODULE_FILE);
