/*
 * Runs a vehicle that carries the player and a partner along a curve while a pursuit distance
 * counts down, and ends the ride in a crash, a capture or a fall. The module hook constructs it in
 * an enemy slot. SetPath has to come before Board, and Board or StartRun then installs the rider
 * hook. Move runs one sub-state per call; in a run that means path, ground, exits, steering and
 * animation, in that order. Sub-states push their changes to the player with RidePlayerStep and to
 * the partner with PartnerTo, and both riders read steer and sharedFrame back from the vehicle.
 * Player health at zero is the shared sign that the ride is lost.
 */
#include "prog/player/ride/chase_vehicle.h"

#include <cmath>
#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_game_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

// ChaseVehicleCreate builds the object in place inside a pool slot, so a field that pushed it past
// the slot size would overwrite whatever follows the slot.
static_assert(sizeof(ChaseVehicle) <= ENEMY_UNIT_SIZE);

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kBank = 14;
constexpr uint32_t kGroupPlace = 53;
constexpr uint32_t kTrickButtons = PAD_R1 | PAD_L1;  // the raw pad's double trick press
enum : uint32_t { kStatRiding = 74, kStatSecondFrame = 47 };
enum : int { kCueEngine = 10, kCueTurn = 12, kCueJump = 8, kCueLand = 9, kCueRumble = 18 };
constexpr uint32_t kSlotEffects = 3, kSlotModel = 4, kSlotTextures = 5;
constexpr float kHeadingAhead = 15000.0f;

PlayerBase* Player() { return PlPlayer(); }
bool PlayerAlive() { return g_SystemWork->game.playerHp > 0; }
void PlayerDown() { g_SystemWork->game.playerHp = 0; }
uint64_t Held() { return g_PadWork.ON; }
uint64_t Pressed() { return g_PadWork.TRG; }

// Clearing routine[2] and routine[3] is what makes the new sub-state run its entry code, through
// Enter or, for Jump, through step 0.
void Routine(ChaseVehicle* v, uint8_t sub) {
  v->routine[0] = EM_ROUTINE_NORMAL, v->routine[1] = sub, v->routine[2] = v->routine[3] = 0;
}
// True on the first call after Routine and false from then on, because it marks routine[2]. Jump
// counts its steps in the same byte, so it must not call this.
bool Enter(ChaseVehicle* v) {
  if (v->routine[2] != 0) return false;
  v->routine[2] = 1;
  return true;
}
uint32_t Cue(ChaseVehicle* v, int cue) { return SndSeRequest(8, cue, &v->position.x, v->id, 0, &v->flags); }
void Effect(ChaseVehicle* v, int number, uint32_t id, uint32_t group) {
  PlEffectPortGet().EffSpawn(v, -1, nullptr, nullptr, kBank, number, id, group, v, nullptr);
}
// The old handle is stopped before it is overwritten; otherwise the earlier sound could no longer
// be reached to stop it.
void EngineStart(ChaseVehicle* v) {
  SndSeStop(v->engineSound);
  v->engineSound = Cue(v, kCueEngine);
}
void CollisionOff(ModelObject* u) { u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON); }

// The vehicle's yaw frame at a point.
Vec4 Frame(const Vec4& at, float yaw, const Vec4& local) { return RideFramePoint(at, yaw, local.x, local.y, local.z); }

int g_rumbleCounter = 0;  // shared by every vehicle

// ---- The partner's routines (run with the vehicle's data block) ---------------------------------------

enum : uint8_t { kPtBoard, kPtRide, kPtJump0, kPtJump1, kPtJump2, kPtLand, kPtCrash, kPtCaught, kPtFall };

void PartnerRide(EnemyBase* unit, uint8_t phase);
// An external routine receives only the unit, so each phase needs its own function to carry the
// phase number.
void PtBoard(EnemyBase* u) { PartnerRide(u, kPtBoard); }
void PtRide(EnemyBase* u) { PartnerRide(u, kPtRide); }
void PtJump0(EnemyBase* u) { PartnerRide(u, kPtJump0); }
void PtJump1(EnemyBase* u) { PartnerRide(u, kPtJump1); }
void PtJump2(EnemyBase* u) { PartnerRide(u, kPtJump2); }
void PtLand(EnemyBase* u) { PartnerRide(u, kPtLand); }
void PtCrash(EnemyBase* u) { PartnerRide(u, kPtCrash); }
void PtCaught(EnemyBase* u) { PartnerRide(u, kPtCaught); }
void PtFall(EnemyBase* u) { PartnerRide(u, kPtFall); }

// Without a partner this does nothing, so the sub-states can call it unconditionally.
void PartnerTo(ChaseVehicle* v, EmRoutine routine) {
  if (g_PartnerUnit) PartnerSetExtRoutine(v, routine);
}

// One frame of the partner on the vehicle. The vehicle is found through linkedUnit, and if that is
// gone or of another type the external routine is cleared. The data block is borrowed from the
// vehicle for the motions and given back at the end, so a new early return after the swap would
// leave the partner on the wrong block.
void PartnerRide(EnemyBase* u, uint8_t phase) {
  auto* v = dynamic_cast<ChaseVehicle*>(u->linkedUnit.Get());
  if (!v) return PartnerClearExtRoutine();
  PartnerBase* p = PartnerOf(u);
  MotWork* lean = p ? &p->overlay : nullptr;
  u->dataBlock = v->ownDataBlock;
  RideUnglue(u, lean);
  EmHitSetTimer(&u->hitRecord, 0, 30);
  // A routine[1] of zero marks the first frame of a phase, when its motion is started.
  const bool first = u->routine[1] == 0;
  u->routine[1] = 1;
  const auto play = [v, u](uint32_t slot, uint32_t blend, uint32_t flags) {
    UnitPackPlay(&v->pack, u, nullptr, slot, 0, blend, flags, 0);
  };
  // Blend and frame are stored as bytes but RideLeanBlend works on 32-bit values, hence the local
  // copies that are written back afterwards. The frame starts from the vehicle's sharedFrame, not
  // from the partner's own walkPhase, to keep both in step.
  const auto leanBlend = [v, u, p, lean](uint32_t a, uint32_t b, uint32_t c) {
    int32_t blend = p ? p->walkBlend : 0, frame = v->sharedFrame;
    if (p) p->targetYawDelta = v->steer;
    RideLeanBlend(&v->pack, u, lean, a, b, c, v->steer, &blend, &frame);
    if (p) p->walkBlend = static_cast<uint8_t>(blend), p->walkPhase = static_cast<uint8_t>(frame);
  };
  // Boarding, capture and fall clear this: they start from the origin and let the partner's own
  // motion place it, and gluing it to the vehicle would override that.
  bool glue = true;
  switch (phase) {
    case kPtBoard:
      if (first) {
        u->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        u->rotation = Vec4{};
        play(43, 0, 0x201);
        u->flags |= 0x200000u;
        CollisionOff(u);
      }
      glue = false;
      if (RideAtFrame(&u->motion, 22.0f)) SndSeRequest(5, 22, &u->position.x, u->id, 0, nullptr);
      if (RideAtFrame(&u->motion, 23.0f)) SndSeRequest(5, 23, &u->position.x, u->id, 0, nullptr);
      if (PlMotionEnded(MotUpdate(u))) PartnerTo(v, PtRide);
      break;
    case kPtRide:
      leanBlend(36, 37, 38);
      MotUpdate(u);
      break;
    case kPtJump0:
    case kPtJump1:
    case kPtJump2:
      if (first) play(phase == kPtJump1 ? 42 : phase == kPtJump2 ? 48 : 39, 10, MOT_PLAY_LOOP);
      MotUpdate(u);
      break;
    case kPtLand:
      leanBlend(40, 44, 45);
      if (PlMotionEnded(MotUpdate(u))) PartnerTo(v, PtRide);
      break;
    case kPtCrash:
      if (first) play(41, 3, 1);
      MotUpdate(u);
      break;
    case kPtCaught:
    case kPtFall:
      if (first) {
        u->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        u->rotation = Vec4{};
        play(phase == kPtCaught ? 46 : 47, 0, 0x201);
      }
      glue = false;
      MotUpdate(u);
      break;
    default: break;
  }
  if (glue) RideGlue(u, v, lean);
  u->dataBlock = u->ownDataBlock;
}

// ---- The path, the ground and the attitude ----------------------------------------------------------

// A curve point at a time of the path, or null without a path or outside its time.
bool PathAt(ChaseVehicle* v, float t, Vec4* out) {
  ModelObject* frame = v->pathFrame.Get();
  if (!v->path || !frame) return false;
  return CurveSample(v->path, frame, t, &v->pathKey, out);
}

// Order matters here: the point is sampled at the current pathT, the sideways offset is applied
// and tested against walls, and only then does pathT advance for the next frame. When sampling
// fails nothing after it runs, so speed, gauge and pursuit stay unchanged too.
void PathStep(ChaseVehicle* v, bool airborne) {
  v->prevPathPoint = v->pathPoint;
  if (!PathAt(v, v->pathT, &v->pathPoint)) return;  // no path: the vehicle stays where it is
  const float yaw = v->rotation.y;
  // Sideways speed builds faster one way than the other: from rest, 80 a frame reaches 400 in five
  // frames, while 50 a frame needs eight to reach -400. With both held, up wins. In the air, or
  // with neither held, it fades by 13 percent a frame.
  if (!airborne && (Held() & PL_PAD_TURN_UP))
    v->lateralSpeed = std::fmin(v->lateralSpeed + 80.0f, 400.0f);
  else if (!airborne && (Held() & PL_PAD_TURN_DOWN))
    v->lateralSpeed = std::fmax(v->lateralSpeed - 50.0f, -400.0f);
  else
    v->lateralSpeed *= 0.87f;
  v->lateral.x += v->lateralSpeed;
  // The offset is kept in the path's yaw frame, so it turns with the track. Height is left alone
  // because GroundProbe owns it.
  const Vec4 at = Frame(v->pathPoint, yaw, v->lateral);
  v->position.x = at.x, v->position.z = at.z;
  // A wall on the side.
  if (MathDistSqXZ(&v->pathPoint, &v->position) > 10000.0f) {
    // Reached only when the vehicle is over 100 units from the path point (10000 is the squared
    // distance), which also gives the outward direction a usable length.
    Vec4 out;
    VecSub(&v->position, &v->pathPoint, &out);
    out.y = 0.0f;
    VecNormalizeOrZero(&out, &out);
    const Vec4 from{v->pathPoint.x, v->position.y, v->pathPoint.z, 1.0f};
    // The ray reaches 500 past the vehicle and a hit is pulled back by the same 500, which keeps
    // that clearance. A wall 1200 out from the path, for instance, leaves the vehicle at 700.
    const Vec4 to{v->position.x + out.x * 500.0f, v->position.y, v->position.z + out.z * 500.0f, 1.0f};
    Vec4 hit;
    if (HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0x80800)) {
      v->position.x = hit.x - out.x * 500.0f;
      v->position.z = hit.z - out.z * 500.0f;
      const float dx = v->position.x - v->pathPoint.x, dz = v->position.z - v->pathPoint.z;
      // The corrected position is rotated back into the path frame and stored. Without this the
      // next frame would rebuild the position from the old offset and push into the wall again.
      v->lateral = Vec4{dx * std::cos(yaw) - dz * std::sin(yaw), 0.0f, 0.0f, 1.0f};
      v->lateralSpeed = 0.0f;
    }
  }
  v->pathT += v->speed;
  // Moves by one fixed step and stops exactly at the goal, so the speed does not oscillate around
  // it.
  const auto toward = [](float s, float goal) {
    return s < goal ? std::fmin(s + kChaseSpeedStep, goal) : std::fmax(s - kChaseSpeedStep, goal);
  };
  // The gauge is unsigned, so small values are set to zero instead of being allowed to wrap: 5
  // becomes 1, and 4 becomes 0.
  const auto gaugeDown = [v] { v->gauge = v->gauge < 5 ? 0 : static_cast<uint16_t>(v->gauge - 4); };
  if (airborne) {
    // Jump raises jumpCount before the first airborne frame, so only the first jump drifts towards
    // cruise speed. Later ones keep the speed they took off with.
    if (v->jumpCount <= 1) v->speed = toward(v->speed, kChaseCruise);
  } else if (Held() & PL_PAD_FORWARD) {
    v->speed = std::fmin(v->speed + kChaseSpeedStep, kChaseTop);
    v->gauge = static_cast<uint16_t>(std::min(500, v->gauge + 4));
  } else if (Held() & PL_PAD_BACK) {
    v->speed = toward(v->speed, kChaseSlow);
    gaugeDown();
  } else {
    v->speed = toward(v->speed, kChaseCruise);
    gaugeDown();
  }
  v->pathT = std::fmin(v->pathT, v->pathEnd);
  // Default aim point straight ahead at the current yaw. It is used when less than 15000 of the
  // path remains, so the heading holds steady at the end.
  Vec4 look = Frame(v->pathPoint, yaw, Vec4{0.0f, 0.0f, kHeadingAhead, 1.0f});
  if (v->pathT + kHeadingAhead < v->pathEnd) PathAt(v, v->pathT + kHeadingAhead, &look);
  // The turn is limited to pi/32, about 5.6 degrees, a frame, so a right angle takes 16 frames
  // however sharply the path bends.
  v->rotation.y = MathWrapAngle(yaw + MathAngleStep(yaw, MathYawTo(&v->pathPoint, &look), kPi / 32.0f));
  if (!airborne && (v->flags & UNIT_DATA_BOUND)) {
    if (v->speed > 100.0f) Effect(v, 0, 0, 0);
    if (v->speed > 900.0f) Effect(v, 3, 0, 0);
    if (Pressed() & PL_PAD_TURN_UP) Effect(v, 1, 0, 0), Cue(v, kCueTurn);
    if (Pressed() & PL_PAD_TURN_DOWN) Effect(v, 2, 0, 0), Cue(v, kCueTurn);
  }
  // The loss is the shortfall from top speed: 100 below top costs 100 a frame, and at top speed
  // nothing is lost. Nothing here gives distance back; StartRun refills it.
  if (v->targetFlags & CHASE_RUNNING) v->pursuit = std::fmax(0.0f, v->pursuit - (kChaseTop - v->speed));
  if (!airborne && PlayerAlive() && ++g_rumbleCounter % 20 == 0) Cue(v, kCueRumble);
  SndSeSetVolumePitch(v->engineSound, v->gauge);
}

// Applies gravity, then takes the higher floor of the front corner pair and of the rear pair and
// averages the two. Front heights 100 and 60 with rear heights 0 and 20 give (100 + 20) / 2 = 60.
// The vehicle is only ever lifted to that height, and a touch clears vertSpeed, which is how Jump
// detects landing.
void GroundProbe(ChaseVehicle* v) {
  v->vertSpeed -= 15.0f;
  v->position.y += v->vertSpeed;
  float h[4];
  const Vec4 corners[4] = {{200, 0, 1500, 1}, {-200, 0, 1500, 1}, {200, 0, -1500, 1}, {-200, 0, -1500, 1}};
  for (int i = 0; i < 4; ++i) {
    const Vec4 at = Frame(v->position, v->rotation.y, corners[i]);
    h[i] = HitGetFloorY(&HitSysSat, &at, nullptr, 10000.0f, 100000.0f, 0);
  }
  const float floor = (std::fmax(h[0], h[1]) + std::fmax(h[2], h[3])) * 0.5f;
  if (v->position.y < floor) {
    v->position.y = floor;
    v->vertSpeed = 0.0f;
  }
}

// Returns the attribute bits of the nearest surface between 1000 above and 10000 below the
// vehicle. The long reach means a ramp or pit counts even while the vehicle is well above it.
uint32_t Below(const ChaseVehicle* v) {
  const Vec4 from{v->position.x, v->position.y + 1000.0f, v->position.z, 1.0f};
  const Vec4 to{v->position.x, v->position.y - 10000.0f, v->position.z, 1.0f};
  Vec4 out;
  return HitCheckLineNearest(&HitSysSat, &from, &to, &out, nullptr, 0, 0);
}

// The player's, the partner's and the vehicle's lean blends share its steer and frame.
void VehicleLean(ChaseVehicle* v, uint32_t a, uint32_t b, uint32_t c) {
  // Taken before the blend call, which is given motionFrame to change, so the riders start from
  // the same frame as the vehicle.
  v->sharedFrame = v->motionFrame;
  RideLeanBlend(&v->pack, v, &v->leanLayer, a, b, c, v->steer, &v->blendCount, &v->motionFrame);
}

// Full lean of 255 takes eight frames at 31.875 each. Holding both directions cancels out away
// from the limits, and with neither held the lean fades by a tenth a frame.
void SteerInput(ChaseVehicle* v) {
  const uint64_t on = Held();
  const bool up = on & PL_PAD_TURN_UP, down = on & PL_PAD_TURN_DOWN;
  if (up) v->steer = std::fmin(v->steer + 31.875f, 255.0f);
  if (down) v->steer = std::fmax(v->steer - 31.875f, -255.0f);
  if (!up && !down) v->steer *= 0.9f;
}

void ResetLean(ChaseVehicle* v) {
  v->steer = 0.0f;
  v->blendCount = 0;
  v->motionFrame = v->sharedFrame = 0;
}

// The exits of the run, in their order; true when one was taken.
bool RunExits(ChaseVehicle* v) {
  // The first match wins, so a wall beats capture, a pit and a ramp. The three losing exits zero
  // the player's health, and every test here requires a living player, so no further exit can be
  // taken afterwards.
  if (ChaseWallAhead(v)) return PlayerDown(), Routine(v, CHASE_CRASH), true;
  if (v->pursuit <= 0.0f && PlayerAlive()) return PlayerDown(), Routine(v, CHASE_CAUGHT_STATE), true;
  if (ChasePitBelow(v)) return PlayerDown(), Routine(v, CHASE_FALL), true;
  if (ChaseRampBelow(v)) return v->vertSpeed = 200.0f, Routine(v, CHASE_JUMP), true;
  return false;
}

// ---- The sub-states -----------------------------------------------------------------------------------

void Parked(ChaseVehicle* v) {
  const float floor = HitGetFloorY(&HitSysSat, &v->position, nullptr, 600.0f, 100000.0f, 0);
  // When no floor is found the old height is kept, so the sentinel value never becomes a position.
  if (floor != kHitNoFloor) v->position.y = floor;
  Vec4 target = v->position;
  Vec4 normal;
  HitMoveSphere(&HitSysSat, &normal, &v->prevPosition, &target, 600.0f, 0x2081, 0);
  v->position.x = target.x, v->position.z = target.z;
  RideAttitudeStep(v, &v->attitude, 100.0f, 0.0f, 0.0f);
  ModelCalcPartMatrices(v);
  ModelLinkPartMatrices(v);
}

void Boarding(ChaseVehicle* v) {
  if (Enter(v)) {
    CollisionOff(v);
    v->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    v->rotation = Vec4{};
    UnitPackPlay(&v->pack, v, nullptr, 14, 0, 0, MOT_PLAY_ROOT_MOTION, 0);
    Effect(v, 10, 1, v->effectGroup);
  }
  const uint16_t status = MotUpdate(v);
  ModelLinkPartMatrices(v);
  if (!PlMotionEnded(status)) return;
  // Only height and yaw are set, because the first PathStep of the run replaces x and z from the
  // path point. GroundProbe continues from this height.
  v->position.y = -26663.0f;
  v->rotation.y = 2.2f;
  v->engineSound = Cue(v, kCueEngine);
  PlEffectPortGet().EffKill(1, v->effectGroup, v);
  Routine(v, CHASE_RUN);
}

void Run(ChaseVehicle* v) {
  if (Enter(v)) {
    ResetLean(v);
    v->vertSpeed = 0.0f;
    CollisionOff(v);
  }
  PathStep(v, false);
  GroundProbe(v);
  // Routine has already selected the next sub-state, so the rest of this frame is skipped and the
  // new state starts on the next Move.
  if (RunExits(v)) return;
  SteerInput(v);
  VehicleLean(v, 7, 8, 9);
  MotUpdate(v);
}

// Uses routine[2] as its own step: 0 takes off, 1 flies, 2 touches down, 3 plays the landing while
// the vehicle already drives again.
void Jump(ChaseVehicle* v) {
  uint8_t& step = v->routine[2];
  switch (step) {
    case 0: {
      ++v->jumpCount;
      const bool trick = (g_PadChannels[0].button & kTrickButtons) == kTrickButtons;
      // Read before CHASE_JUMPED is set below, so it means that an earlier jump took place, trick
      // or not. A trick on the first jump plays motion 13, and on a later one motion 19.
      const bool later = v->targetFlags & CHASE_JUMPED;
      PlayerBase* p = Player();
      if (trick) {
        UnitPackPlay(&v->pack, v, nullptr, later ? 19 : 13, 0, 10, MOT_PLAY_ROOT_MOTION, 0);
        RidePlayerStep(CHASE_STEP_JUMP);
        // Passes the kind of jump to ChaseRideHook, which picks the rider's motion from it: 0
        // plain, 1 first trick, 2 later trick.
        if (p) p->stateWork[0] = later ? 2 : 1;
        PartnerTo(v, later ? PtJump2 : PtJump1);
      } else {
        UnitPackPlay(&v->pack, v, nullptr, 10, 0, 10, MOT_PLAY_ROOT_MOTION, 0);
        RidePlayerStep(CHASE_STEP_JUMP);
        if (p) p->stateWork[0] = 0;
        PartnerTo(v, PtJump0);
      }
      v->targetFlags |= CHASE_JUMPED;
      Cue(v, kCueJump);
      PlVibrate(7);
      // Counts down in step 1, so the engine sound stops on the fifth airborne frame; touchdown
      // starts it again.
      v->engineRestart = 5;
      v->landingArmed = 0;
      step = 1;
      break;
    }
    case 1:
      // Move clears this flag on each call, so it has to be set again on every airborne frame.
      v->targetFlags |= CHASE_AIRBORNE;
      PathStep(v, true);
      GroundProbe(v);
      if (ChaseRampBelow(v)) v->vertSpeed = 200.0f;
      if (v->engineRestart > 0 && --v->engineRestart == 0) SndSeStop(v->engineSound);
      // Landing is armed only once the fall is faster than one frame of gravity. After a launch at
      // 200, speeds run 185, 170 and so on to -10 and then -25, so it arms on the fifteenth frame.
      // The floor then resets the speed to zero, which passes the next test; unarmed, the climb
      // itself would pass it.
      if (v->vertSpeed < -15.0f) v->landingArmed = 1;
      if (v->landingArmed && v->vertSpeed > -15.0f)
        step = 2;
      else
        MotUpdate(v);
      break;
    case 2:
      ResetLean(v);
      RidePlayerStep(CHASE_STEP_LANDING);
      PartnerTo(v, PtLand);
      if (v->flags & UNIT_DATA_BOUND) Effect(v, 4, 0, 0);
      Cue(v, kCueLand);
      EngineStart(v);
      step = 3;
      break;
    case 3:
      PathStep(v, false);
      GroundProbe(v);
      VehicleLean(v, 11, 15, 16);
      // SteerInput is not called in this step, so the lean stays at the zero set by ResetLean
      // until Run takes over.
      if (PlMotionEnded(MotUpdate(v))) return Routine(v, CHASE_RUN);
      RunExits(v);
      break;
    default: Routine(v, CHASE_RUN); break;
  }
}

// The three ends of a ride.
void End(ChaseVehicle* v, uint32_t motion, int effect, uint8_t playerStep, EmRoutine partner, int stream,
         float vibrateFrame) {
  // A crash keeps its place on the track and blends in over 3 frames. Capture and fall restart
  // from the origin, where the motion's root movement carries the vehicle.
  if (Enter(v)) {
    const bool crash = v->routine[1] == CHASE_CRASH;
    if (!crash) {
      v->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      v->rotation = Vec4{};
    }
    UnitPackPlay(&v->pack, v, nullptr, motion, 0, crash ? 3 : 0, MOT_PLAY_ROOT_MOTION, 0);
    Effect(v, effect, 0, 0);
    if (v->routine[1] == CHASE_CAUGHT_STATE) v->targetFlags |= CHASE_CAUGHT;
    PlayerDown();
    // Only capture and fall ask for the game over screen here; a crash does not.
    if (!crash) PlGamePortGet().GameOverStart(30, 0);
    RidePlayerStep(playerStep);
    PartnerTo(v, partner);
    SndSeStop(v->engineSound);
    BgmPlay(1, stream, 0x80000003u, 0, 0);
    if (crash) PlVibrate(13);
  }
  MotUpdate(v);
  // A vibrateFrame of zero turns this off. The crash passes zero because it has already vibrated
  // on entry.
  if (vibrateFrame > 0.0f && RideAtFrame(&v->motion, vibrateFrame)) PlVibrate(13);
}

void Crash(ChaseVehicle* v) {
  End(v, 12, (v->targetFlags & CHASE_RUNNING) ? 11 : 5, CHASE_STEP_CRASH, PtCrash, 56, 0.0f);
}
void Caught(ChaseVehicle* v) { End(v, 17, 12, CHASE_STEP_CAUGHT, PtCaught, 57, 18.0f); }
void Fall(ChaseVehicle* v) { End(v, 18, 13, CHASE_STEP_FALL, PtFall, 114, 33.0f); }

// Binds the model and sets up volume, collision and effects. If binding fails the unit is marked
// for removal, and Move then returns before touching the trailing object. On success Parked runs
// at once, so the part matrices are built in this same frame.
void Init(ChaseVehicle* v) {
  if (!UnitPackBindBody(&v->pack, v, kSlotModel, kSlotTextures, "XFile\\Em\\pl0e\\pl0e00.pmd")) {
    v->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  v->flags &= ~UNIT_ROOM_LIT;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{2000.0f, 2000.0f, 2000.0f, 0.0f};
  ModelVolumeSet(&v->volume, 0, 1, &centre, &size, 4);
  EmFlagSet(v, 3);
  EmFlagSet(v, 1);
  CollisionOff(v);
  HitBodySetMode(&v->body, 1);
  if (const EmBlock effects = UnitPackNeed(&v->pack, kSlotEffects))
    PlEffectPortGet().EffDataRegister(effects.data, effects.length, kBank, 0);
  v->pursuit = kChasePursuit;
  if (ModelObject* trail = RideCoreModel()) v->trailObject.Set(trail);
  v->effectGroup = static_cast<uint8_t>(PlEffectPortGet().EffIdAlloc());
  Routine(v, CHASE_PARKED);
  Parked(v);
}

// ---- The chase camera -----------------------------------------------------------------------------------

void ChaseCamera(ChaseVehicle* v, const PlayerBase* p) {
  if (p->playerFlags & PL_FLAG_VIEW_LOCK) return;
  Vec4 ahead = RideYawPoint(v, 0.0f, 0.0f, 5000.0f);
  if (v->path && v->pathT + kHeadingAhead < v->pathEnd) PathAt(v, v->pathT + kHeadingAhead, &ahead);
  Vec4 d;
  VecSub(&v->position, &ahead, &d);
  VecNormalizeOrZero(&d, &d);
  const Vec4 e{v->position.x + d.x * 5000.0f, v->position.y + d.y * 5000.0f, v->position.z + d.z * 5000.0f, 1.0f};
  // Eases towards 1 above a fifth of the way from cruise to top speed, and towards 0 below it,
  // closing a tenth of the gap each frame: 0, 0.1, 0.19. It slides the rear offset from 3000 to
  // 5000.
  v->camBlend = v->speed > 0.2f * kChaseTop + 0.8f * kChaseCruise ? 0.9f * v->camBlend + 0.1f : 0.9f * v->camBlend;
  const Vec4 slow{-1500.0f, 0.0f, -3000.0f, 1.0f}, fast{-1500.0f, 0.0f, -5000.0f, 1.0f};
  Vec4 local, o;
  VecLerp(&slow, &fast, &local, v->camBlend);
  local.w = 1.0f;
  MtxApplyPoint(&v->world, &local, &o);
  CamBlock& c = v->camera;
  c.eye = Vec4{(e.x + o.x) * 0.5f, e.y + 1500.0f, (e.z + o.z) * 0.5f, 1.0f};
  c.target = ahead;
  // Settles at 40, where 0.9 * 40 + 4 gives 40 again. A view starting at 60 goes to 58, then 56.2.
  // A zero field of view counts as 40.
  c.fov = 0.9f * (c.fov > 0.0f ? c.fov : 40.0f) + 4.0f;
  // Banks against the turn made since Move stored prevYaw: a yaw change of 0.1 rolls the view by
  // -0.3.
  const float roll = -3.0f * MathAngleStep(v->prevYaw, v->rotation.y, kPi);
  c.up = Vec4{std::sin(roll), -std::cos(roll), 0.0f, 0.0f};
  c.distance = MathDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// ---- The module -------------------------------------------------------------------------------------------

int Prolog(int, ModuleRecord*) {
  EnemyCreateHook = ChaseVehicleCreate;
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

bool ChaseRampBelow(const ChaseVehicle* v) { return PlayerAlive() && (Below(v) & 0x80000u); }
bool ChasePitBelow(const ChaseVehicle* v) { return PlayerAlive() && (Below(v) & 0x2000u); }
bool ChaseWallAhead(const ChaseVehicle* v) {
  if (!PlayerAlive()) return false;
  // Three rays at height 1000, at both sides and the middle, reach 3500 ahead, so an obstacle that
  // clears the centre line can still count.
  for (float x : {400.0f, -400.0f, 0.0f}) {
    const Vec4 from = RideYawPoint(v, x, 1000.0f, 0.0f), to = RideYawPoint(v, x, 1000.0f, 3500.0f);
    Vec4 out;
    if (HitCheckLineNearest(&HitSysSat, &from, &to, &out, nullptr, 0, 0) & 0x800u) return true;
  }
  return false;
}

ChaseVehicle::ChaseVehicle() { UnitPackInit(&pack, this, 50); }

void ChaseVehicle::Place(const Vec4* at, float yaw) { RidePlace(this, at, yaw, kGroupPlace); }

void ChaseVehicle::StopEngine() { SndSeStop(engineSound); }

// Without a core model or a curve the previous path is kept. The curve is held by pointer, so it
// must outlive its use by the vehicle. Speed starts at cruise, and both path points start at the
// current position.
void ChaseVehicle::SetPath(const CurvePath* curve) {
  ModelObject* frame = RideCoreModel();
  if (!frame || !curve) return;
  pathFrame.Set(frame);
  path = curve;
  pathKey = 0;
  pathT = 0.0f;
  speed = kChaseCruise;
  pathEnd = CurveGetEndTime(curve);
  pathPoint = prevPathPoint = position;
}

void ChaseVehicle::Board() {
  PlayerBase* p = Player();
  // Boarding leads straight into Run, so it is refused until SetPath has supplied a path.
  if (!path || !pathFrame.Get() || !p) return;
  Routine(this, CHASE_BOARDING);
  p->rideUnit.Set(this);
  PlCharacterHook = ChaseRideHook;
  RidePlayerStep(CHASE_STEP_BOARD);
  PartnerTo(this, PtBoard);
}

// Starts a run without boarding. CHASE_RUNNING lets the pursuit distance shrink and selects
// another crash effect; the lateral reset puts the vehicle back on the centre line, and pathT
// skips 50000 ahead.
void ChaseVehicle::StartRun() {
  PlayerBase* p = Player();
  if (p) p->rideUnit.Set(this);
  targetFlags |= CHASE_RUNNING;
  EngineStart(this);
  pursuit = kChasePursuit;
  lateral = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  lateralSpeed = 0.0f;
  pathT += 50000.0f;
  Routine(this, CHASE_RUN);
  PlCharacterHook = ChaseRideHook;
  RidePlayerStep(CHASE_STEP_RIDE);
  PartnerTo(this, PtRide);
  if (ModelObject* trail = trailObject.Get())
    PlEffectPortGet().EffSpawn(trail, -1, nullptr, nullptr, kBank, 9, 1, 0, trail, nullptr);
}

void ChaseVehicle::Move() {
  targetFlags &= ~CHASE_AIRBORNE;
  // Saved before the sub-state turns the vehicle, so that ChaseCamera can see this frame's change
  // in yaw.
  prevYaw = rotation.y;
  switch (routine[0]) {
    case EM_ROUTINE_INIT: Init(this); break;
    case EM_ROUTINE_NORMAL: {
      // Indexed by routine[1], so the order must match the CHASE_ sub-state values passed to
      // Routine.
      static void (*const kStates[])(ChaseVehicle*) = {Parked, Boarding, Run, Jump, Crash, Caught, Fall};
      if (routine[1] < sizeof kStates / sizeof kStates[0]) kStates[routine[1]](this);
      break;
    }
    case EM_ROUTINE_SHARED: MotUpdate(this); break;
    default: break;
  }
  if (routine[0] == EM_ROUTINE_REMOVE) return;
  if (ModelObject* trail = trailObject.Get()) {
    // The trailing object closes in as pursuit runs out: 8000 behind at full distance, 6000 at
    // half and 4000 at zero, never nearer.
    const float d = std::fmax(4000.0f, 4000.0f + 4000.0f * pursuit / kChasePursuit);
    const Vec4 local{0.0f, 0.0f, -d, 1.0f};
    MtxApplyPoint(&world, &local, &trail->position);
    trail->position.w = 1.0f;
    trail->rotation = rotation;
    trail->Update();
  }
}

int ChaseVehicleCreate(void* slot) {
  if (!slot) return 0;
  new (slot) ChaseVehicle();
  return 1;
}

// ---- The player's rider routine ----------------------------------------------------------------------

void ChaseRideHook(EnemyBase* unit) {
  PlayerBase* p = PlayerOf(unit);
  auto* v = dynamic_cast<ChaseVehicle*>(RideUnitOrRelease(p));
  if (!p || !v) return;
  PlMenuPortGet().SsSetOpenDelay(15);
  StatFlagSet(kStatRiding);
  PlSetHeadLookMode(2);
  CollisionOff(p);
  EmHitSetTimer(&p->hitRecord, 0, 30);
  p->dataBlock = v->ownDataBlock;
  RideUnglue(p, &p->layerMotion);
  uint8_t& step = p->routine[2];
  const bool first = p->routine[3] == 0;
  p->routine[3] = 1;
  const auto play = [v, p](uint32_t slot, uint32_t blend, uint32_t flags) {
    UnitPackPlay(&v->pack, p, nullptr, slot, 0, blend, flags, 0);
  };
  // Called on entering both the boarding and the ride step, because StartRun goes straight to the
  // ride step without boarding.
  const auto handBinding = [v, p] {
    const EmBlock set = UnitPackNeed(&v->pack, 6);
    PlSetWeaponMotionSet(&p->bodyParts, PlBlock{set.data, set.length}, 8);
    p->SetRightHand(1);
    PlSetWeaponMotionSet(&p->bodyParts, PlDataBlock(20), 1);
    p->SetLeftHand(1);
    PlWeaponsSetShow(&p->weaponHolder, 0, 0);
    PlBodySetHidden(p, p->bodyParts.attached, false);
  };
  const auto lean = [v, p](uint32_t a, uint32_t b, uint32_t c) {
    p->rideSteer = v->steer;
    int32_t blend = p->idleBlendFrames, frame = v->sharedFrame;
    RideLeanBlend(&v->pack, p, &p->layerMotion, a, b, c, p->rideSteer, &blend, &frame);
    p->idleBlendFrames = static_cast<uint8_t>(blend);
    p->idleStartFrame = static_cast<uint8_t>(frame);
  };
  // Clearing routine[3] makes the ride step run its entry code on the next call.
  const auto toRide = [p] { p->routine[2] = CHASE_STEP_RIDE, p->routine[3] = 0; };
  bool glue = true;
  switch (step) {
    case CHASE_STEP_BOARD:
      if (first) {
        p->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        p->rotation = Vec4{};
        play(28, 0, 0x201);
        p->rideSteer = 0.0f;
        p->twistSource.twist = 0.0f;
        p->flags |= 0x200000u;
        handBinding();
      }
      glue = false;
      if (PlMotionEnded(MotUpdate(p))) toRide();
      break;
    case CHASE_STEP_RIDE:
      if (first) {
        p->idleStartFrame = p->idleBlendFrames = 0;
        p->rideSteer = 0.0f;
        handBinding();
      }
      lean(21, 22, 23);
      MotUpdate(p);
      break;
    case CHASE_STEP_JUMP:
      if (first) {
        const int32_t kind = p->stateWork[0];
        play(kind == 1 ? 27 : kind == 2 ? 34 : 24, 10, MOT_PLAY_LOOP);
      }
      MotUpdate(p);
      break;
    case CHASE_STEP_LANDING:
      if (first) p->idleStartFrame = p->idleBlendFrames = 0, p->rideSteer = 0.0f;
      lean(25, 29, 30);
      if (PlMotionEnded(MotUpdate(p))) toRide();
      break;
    case CHASE_STEP_CRASH:
      // The crash motion depends on which side of the path the vehicle is; exactly on the centre
      // line uses 31.
      if (first) play(v->lateral.x > 0.0f ? 26 : 31, 3, 1);
      PlayerDown();
      MotUpdate(p);
      break;
    case CHASE_STEP_CAUGHT:
    case CHASE_STEP_FALL:
      if (first) {
        p->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        p->rotation = Vec4{};
        play(step == CHASE_STEP_CAUGHT ? 32 : 33, 0, 0x201);
      }
      PlayerDown();
      glue = false;
      MotUpdate(p);
      break;
    default: break;
  }
  if (glue) RideGlue(p, v, &p->layerMotion);
  // The step variable is a reference, so a landing that has just ended already reads as the ride
  // step and still gets the camera. The range test relies on the numeric order of the step
  // constants.
  if (glue && step >= CHASE_STEP_RIDE && step <= CHASE_STEP_LANDING) ChaseCamera(v, p);
  RideUnglue(p, &p->layerMotion);
  p->dataBlock = p->ownDataBlock;
}

MODULE_REGISTER("rel/pl0e.rel", Prolog, NoEntry, NoEntry);

void ChaseVehicleModuleRegister(bool replace) {
  // The flag chooses between plain registration and registration only where the module has none
  // yet; the entries are the same either way.
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl0e.rel", ModuleEntries{Prolog, NoEntry, NoEntry});
}
