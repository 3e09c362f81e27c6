/*
 * Offers the climb, push and raise prompts, carries them out on the player, and lets the partner
 * climb too. A prompt's callback, or ObjDeviceFindForPartner, fills a ride record and hands the
 * character to a routine here. The routine runs frame by frame: it places the character, plays the
 * motions, starts the device's own motion for a push or raise, and gives the character back
 * through Finish. There is one ride record for the player and one for the partner, so both can be
 * busy at once. Each routine first asks Device whether the ridden device still exists.
 */
#include "prog/object/device/obj_device_actions.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/object/device/obj_device.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr ObjDeviceHandOvers kOwnHandOvers{PlSetExtRoutine, PlClearExtRoutine, PartnerSetExtRoutine,
                                          PartnerClearExtRoutine};
ObjDeviceHandOvers g_handOvers = kOwnHandOvers;

constexpr float kPi = 3.14159265f;
// The first value is set anew on each frame of a ride and the second once at its end, so the hit
// timer outlasts the ride.
constexpr int kNoHitWhile = 15;
constexpr int kNoHitAfter = 30;
constexpr uint32_t kBlendFrames = 5;
// Prompt zones in the device's frame (z along its facing, x sideways, y up).
constexpr float kBottomZMin = -500.0f, kBottomZMax = 1000.0f;
// Measured from the top point, not the base. Negative z is behind the device, the side a pusher
// stands on.
constexpr float kTopZMin = -1100.0f, kTopZMax = 600.0f;
constexpr float kZoneSide = 800.0f, kZoneHeight = 500.0f;
constexpr float kRaiseReach = 1500.0f;
// Where the routines put the character.
constexpr float kClimbFront = 300.0f;
constexpr float kPushBack = 700.0f;
constexpr float kRaiseAlong = 1450.51f, kRaiseSide = 890.014f;
constexpr float kEaseKeep = 0.9f;
constexpr int kEaseFrom = 24;
// Sounds: the step sounds are (6, n) at the character and (8, 83) with the character's id as sub-bank.
constexpr int kSoundCategory = 6;
constexpr int kStepCategory = 8, kStepSound = 83;
constexpr int kPushSound = 68, kPushSoundSub1 = 64;
constexpr float kPushSoundFrame = 13.0f, kPushSoundFrameSub1 = 17.0f;
// The partner.
constexpr float kPartnerBehind = 1000.0f, kPartnerOffHeight = 1000.0f, kPartnerReach = 1000.0f;
constexpr float kPartnerHeight = 40000.0f;
constexpr int kPartnerStartTimer = 8, kPartnerEndTimer = 35, kPartnerEndTimerSub1 = 40;
constexpr uint32_t kStatus2PartnerClimbing = 0x8u;
constexpr uint8_t kPartnerEscortId = 3;
constexpr uint8_t kPartnerStepState = 2;  // the partner state byte that adds the escort's step sound
constexpr uint32_t kPromptBucket = 2;
constexpr int kPromptKind = 1;

// The motion frame a step falls on, and the sound's index in category 6.
struct StepSound {
  float frame;
  int sound;
};
constexpr StepSound kClimbStart[] = {{10, 67}, {18, 66}};
constexpr StepSound kClimbLoop[] = {{12, 67}, {22, 66}};
constexpr StepSound kClimbEnd[] = {{0, 66}, {11, 67}, {25, 66}, {35, 67}};
constexpr StepSound kClimbEndSub1[] = {{0, 66}, {11, 67}, {33, 66}, {36, 67}};
constexpr StepSound kPartnerStart[] = {{9, 70}, {18, 69}};
constexpr StepSound kPartnerLoop[] = {{12, 70}, {21, 69}};
constexpr StepSound kPartnerEnd[] = {{12, 67}, {23, 69}, {36, 70}};
constexpr StepSound kPartnerEndSub1[] = {{12, 67}, {23, 69}, {43, 70}};

enum : uint8_t { RIDE_ENTER = 0, RIDE_START, RIDE_LOOP, RIDE_END };

// One climb (or push or raise) in progress.
struct Ride {
  ObjDevice* device = nullptr;
  // The slot serial when the ride began: the pointer alone cannot tell the old device from a new
  // object in the same pool slot.
  uint32_t serial = 0;
  uint8_t phase = RIDE_ENTER;
  // Rungs still to climb, taken from the device's steps; a push or raise leaves it at 0.
  int counter = 0;
  // The partner's climb alone uses it: frames until the status bit is first set, then, in the end
  // motion, frames for which it is still set.
  int timer = 0;
  // The widest gap allowed between the partner's facing and the way to a device. It is read from
  // the partner's record even when no climb is under way.
  float yawLimit = kPi / 2.0f;
};
Ride g_rides[2];  // the player's, the partner's
// Kept at file scope because CamSetOverride is given its address, so it must outlive the routine's
// call.
CamBlock g_camera;

// The reverse of World, undoing the yaw alone. At a yaw of 90 degrees a point 300 units along
// world x comes out as x 0, z 300: straight ahead of the device.
Vec4 Local(const ObjDevice* d, const Vec4& origin, const Vec4& p) {
  const float dx = p.x - origin.x, dz = p.z - origin.z, s = std::sin(d->rotation.y), c = std::cos(d->rotation.y);
  return Vec4{dx * c - dz * s, p.y - origin.y, dx * s + dz * c, 1.0f};
}

Vec4 World(const ObjDevice* d, const Vec4& origin, float x, float y, float z) {
  const float s = std::sin(d->rotation.y), c = std::cos(d->rotation.y);
  return Vec4{origin.x + x * c + z * s, origin.y + y, origin.z - x * s + z * c, 1.0f};
}

bool InZone(const Vec4& l, float zMin, float zMax) {
  return l.z >= zMin && l.z <= zMax && std::fabs(l.x) <= kZoneSide && std::fabs(l.y) <= kZoneHeight;
}

// Wrapping the difference first makes yaws of 3.0 and -3.0 lie about 0.28 apart instead of 6.
float YawGap(float a, float b) { return std::fabs(MathWrapAngle(a - b)); }

// The device travels as the callback's user pointer, so a callback offered here has to cast it
// back to ObjDevice.
void Offer(int caption, ActionPromptCallback callback, ObjDevice* d, uint32_t flags) {
  ActionPromptAdd(g_ActionPrompts, caption, kPromptBucket, callback, d, flags, kPromptKind, PROMPT_CALL, 0);
}

void Hand(int who, ObjDevice* d, EmRoutine routine) {
  // The record is filled before the routine is set, so the routine finds its device on its first
  // run. Replacing the whole record also puts the phase back to RIDE_ENTER.
  g_rides[who] = Ride{};
  g_rides[who].device = d;
  g_rides[who].serial = d->slotSerial;
  if (who == 0)
    g_handOvers.playerSet(nullptr, routine);
  else
    g_handOvers.partnerSet(nullptr, routine);
}

// The step sound of a character: (6, n) at it, and (8, 83) with its id as sub-bank.
void Step(EnemyBase* unit, int sound) {
  ObjDeviceSound(kSoundCategory, sound, &unit->position.x, 0, &unit->flags);
  ObjDeviceSound(kStepCategory, kStepSound, &unit->position.x, unit->id, &unit->flags);
}

// The player's rung steps, or the partner's: (6, n) alone, and the escort's (8, 83) with sub-bank 3
// when her state byte is 2.
template <size_t N>
void StepSounds(EnemyBase* unit, const StepSound (&sounds)[N], bool partner = false) {
  const bool escortStep = partner && unit->id == kPartnerEscortId && PartnerStateByte() == kPartnerStepState;
  for (const StepSound& s : sounds) {
    // Looks at the motion as this frame's MotUpdate left it, so the routines call Ended before the
    // step sounds.
    if (!MotCheckFrame(&unit->motion, s.frame)) continue;
    if (!partner) {
      Step(unit, s.sound);
      continue;
    }
    ObjDeviceSound(kSoundCategory, s.sound, &unit->position.x, 0, &unit->flags);
    if (escortStep) ObjDeviceSound(kStepCategory, kStepSound, &unit->position.x, kPartnerEscortId, &unit->flags);
  }
}

void Play(EnemyBase* unit, const ObjDevice* d, int slot, uint32_t blend, uint32_t flags) {
  MotSet(unit, &unit->motion, d->Motion(slot), nullptr, blend, flags, 0);
}

// Advances the motion as well as testing it, so a routine calls it once a frame; a second call
// would play at double speed. A character without motion data counts as ended, which lets the
// routine move on instead of waiting for ever.
bool Ended(EnemyBase* unit) { return (MotUpdate(unit) & MOT_STATUS_AT_END) != 0 || !unit->motion.data; }

// The device's own camera for this frame: eye and target given in a frame (a world matrix), field 55.
void Camera(const Mtx44& frame, const Vec4& eye, const Vec4& target) {
  constexpr float kFov = 55.0f;
  Vec4 e, t;
  MtxApplyPoint(&frame, &eye, &e);
  MtxApplyPoint(&frame, &target, &t);
  CamBlockSet(&g_camera, &e, &t, 0.0f, kFov);
  CamCalcViewMatrix(&g_camera);
  CamSetOverride(&g_camera);
}

// Distances are in the device's own frame; eyeBack is given as a positive number and negated,
// because behind is negative z.
void DeviceCamera(const ObjDevice* d, float eyeUp, float eyeBack, float targetUp, float targetAhead) {
  Camera(d->world, Vec4{0.0f, eyeUp, -eyeBack, 1.0f}, Vec4{0.0f, targetUp, targetAhead, 1.0f});
}

void Finish(EnemyBase* unit, int who) {
  EmHitSetTimer(&unit->hitRecord, 0, kNoHitAfter);
  // Cleared before the character is given back, so ObjDeviceRidden already answers null when the
  // clear function runs.
  g_rides[who] = Ride{};
  if (who == 0)
    g_handOvers.playerClear();
  else
    g_handOvers.partnerClear();
}

// The ride's device, or null (the character is released) when the device is gone.
ObjDevice* Device(EnemyBase* unit, int who) {
  ObjDevice* d = ObjDeviceRidden(who);
  if (!d) {
    Finish(unit, who);
    return nullptr;
  }
  EmHitSetTimer(&unit->hitRecord, 0, kNoHitWhile);
  return d;
}

float TopFloor(const ObjDevice* d) { return ObjDeviceTop(d).y; }

ObjDeviceSoundFn g_sound = SndSeRequest;

}  // namespace

// Null puts the normal sound request back.
void ObjDeviceSetSoundHook(ObjDeviceSoundFn hook) { g_sound = hook ? hook : SndSeRequest; }
void ObjDeviceSetHandOvers(const ObjDeviceHandOvers* hooks) { g_handOvers = hooks ? *hooks : kOwnHandOvers; }

uint32_t ObjDeviceSound(int category, int index, const float* position, int subBank, const uint32_t* tracked) {
  // The sounds of both device files go through here, so a hook sees all of them.
  return g_sound(category, index, position, subBank, 0, tracked);
}

ObjDevice* ObjDeviceRidden(int who) {
  if (who < 0 || who > 1) return nullptr;
  const Ride& r = g_rides[who];
  // The three tests cover a ride never begun, a device no longer live, and a pool slot since given
  // to another object.
  return r.device && UnitIsLive(r.device) && r.device->slotSerial == r.serial ? r.device : nullptr;
}

// ---- Prompts -------------------------------------------------------------------------------------

void ObjDeviceOfferStandingPrompts(ObjDevice* d) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return;
  const Vec4 bottom = Local(d, d->position, player->position);
  // The device faces out from its foot, so a player turned to climb it looks the opposite way: a
  // yaw gap of 90 degrees or more. With the device at yaw 0, a player at local z 400 with yaw 3.0
  // gets the prompt.
  if (InZone(bottom, kBottomZMin, kBottomZMax) && YawGap(player->rotation.y, d->rotation.y) >= kPi / 2.0f)
    Offer(DEVICE_PROMPT_CLIMB, ObjDeviceClimbPrompt, d, 0);
  const Vec4 top = Local(d, ObjDeviceTop(d), player->position);
  // At the top the facing test is reversed: the pusher looks the way the device faces. While the
  // partner climbs, the prompt is still added, but with PROMPT_CANCEL.
  if (InZone(top, kTopZMin, kTopZMax) && YawGap(player->rotation.y, d->rotation.y) < kPi / 2.0f)
    Offer(DEVICE_PROMPT_PUSH, ObjDevicePushPrompt, d, (d->control & DEVICE_NO_PROMPT) ? uint32_t{PROMPT_CANCEL} : 0u);
}

void ObjDeviceOfferRaisePrompt(ObjDevice* d) {
  const ModelObject* player = g_PlayerUnit;
  // The lying device can be raised from any side: distance, height and the raise delay decide, and
  // facing is not asked.
  if (!player || d->raiseDelay > 0) return;
  const float dx = player->position.x - d->position.x, dz = player->position.z - d->position.z;
  if (dx * dx + dz * dz <= kRaiseReach * kRaiseReach && std::fabs(player->position.y - d->position.y) <= kZoneHeight)
    Offer(DEVICE_PROMPT_RAISE, ObjDeviceRaisePrompt, d, 0);
}

void ObjDeviceClimbPrompt(void* device, int32_t) {
  auto* d = static_cast<ObjDevice*>(device);
  // The delay also makes ObjDeviceCanBeClimbed false, so enemies and the partner stay off the
  // device for 90 frames after the player starts.
  ObjDeviceSetDelay(d);
  Hand(0, d, ObjDevicePlayerClimb);
}

void ObjDevicePushPrompt(void* device, int32_t) {
  auto* d = static_cast<ObjDevice*>(device);
  ObjDeviceSetDelay(d);
  Hand(0, d, ObjDevicePlayerPush);
}

void ObjDeviceRaisePrompt(void* device, int32_t) {
  auto* d = static_cast<ObjDevice*>(device);
  // A lying device uses its own delay, which stops the raise prompt and makes ObjDeviceIsLyingFree
  // false.
  ObjDeviceSetRaiseDelay(d);
  Hand(0, d, ObjDevicePlayerRaise);
}

// ---- The player's routines -----------------------------------------------------------------------

void ObjDevicePlayerClimb(EnemyBase* p) {
  ObjDevice* d = Device(p, 0);
  if (!d) return;
  Ride& r = g_rides[0];
  const bool sub1 = d->variant == 1;
  // Entering runs on into the update below, so the first motion already advances in this frame.
  if (r.phase == RIDE_ENTER) {
    p->position = World(d, d->position, 0.0f, 0.0f, kClimbFront);
    p->rotation.y = MathWrapAngle(d->rotation.y + kPi);
    // A preset is chosen once here and given up when the end motion starts. A negative number
    // means the device's own camera, which has to be set again on every frame.
    if (d->camera >= 0) CamSetById(static_cast<uint8_t>(d->camera));
    Play(p, d, DEVICE_PL_CLIMB_START, kBlendFrames, 0);
    r.counter = d->steps;
    r.phase = RIDE_START;
  }
  if (d->camera < 0)
    if (const ModelPart* frame = ModelGetJoint(d, 0))
      Camera(frame->world, Vec4{0.0f, 300.0f, -1800.0f, 1.0f}, Vec4{0.0f, 300.0f, 0.0f, 1.0f});
  const bool ended = Ended(p);
  switch (r.phase) {
    case RIDE_START:
    case RIDE_LOOP:
      StepSounds(p, r.phase == RIDE_START ? kClimbStart : kClimbLoop);
      if (!ended) break;
      // The start motion takes 4 rungs off the counter and each loop 2; the end motion follows
      // once fewer than 2 are left. With 6 steps: 6 - 4 = 2 plays one loop, 2 - 2 = 0 plays the
      // end.
      r.counter -= r.phase == RIDE_START ? 4 : 2;
      if (r.counter - 2 >= 0) {
        Play(p, d, DEVICE_PL_CLIMB_LOOP, 0, 0);
        r.phase = RIDE_LOOP;
      } else {
        if (d->camera >= 0) CamReturnToArea(0);
        Play(p, d, sub1 ? DEVICE_PL_CLIMB_END_SUB1 : DEVICE_PL_CLIMB_END, 0, 0);
        r.phase = RIDE_END;
      }
      break;
    case RIDE_END:
      if (sub1)
        StepSounds(p, kClimbEndSub1);
      else
        StepSounds(p, kClimbEnd);
      if (ended) {
        // Sets the exact height, since the easing below comes close to it without reaching it.
        p->position.y = TopFloor(d);
        Finish(p, 0);
      } else if (MotGetTime(&p->motion) >= kEaseFrom) {
        // From motion frame 24 each frame closes a tenth of the gap to the top: 100 units off
        // becomes 90, then 81. This hides the difference between the motion's rise and the
        // device's real height.
        p->position.y = kEaseKeep * p->position.y + (1.0f - kEaseKeep) * TopFloor(d);
      }
      break;
    default: break;
  }
}

void ObjDevicePlayerPush(EnemyBase* p) {
  ObjDevice* d = Device(p, 0);
  if (!d) return;
  Ride& r = g_rides[0];
  const bool sub1 = d->variant == 1;
  if (r.phase == RIDE_ENTER) {
    const Vec4 top = ObjDeviceTop(d);
    p->position = World(d, top, 0.0f, 0.0f, -kPushBack);
    p->position.y = top.y;
    p->rotation.y = d->rotation.y;
    Play(p, d, sub1 ? DEVICE_PL_PUSH_SUB1 : DEVICE_PL_PUSH, 0, 0);
    // Started in the same call as the player's motion so that the two stay in step. The ordinary
    // push shares its motion slot with ObjDeviceFall but has its own key table.
    ObjDevicePush(d, sub1 ? DEVICE_PUSH_SUB1 : DEVICE_PUSH_FALL, sub1 ? DEVICE_KEYS_PUSH_SUB1 : DEVICE_KEYS_PUSH);
    r.phase = RIDE_START;
  }
  DeviceCamera(d, 2500.0f, 500.0f, 1000.0f, 500.0f);
  const bool ended = Ended(p);
  if (MotCheckFrame(&p->motion, sub1 ? kPushSoundFrameSub1 : kPushSoundFrame))
    ObjDeviceSound(kSoundCategory, sub1 ? kPushSoundSub1 : kPushSound, &p->position.x, 0, &p->flags);
  // Just the player is released here; the device finishes its motion by itself in its moving
  // routine.
  if (ended) Finish(p, 0);
}

void ObjDevicePlayerRaise(EnemyBase* p) {
  ObjDevice* d = Device(p, 0);
  if (!d) return;
  Ride& r = g_rides[0];
  if (r.phase == RIDE_ENTER) {
    // The player is put on the side already stood on, turned inwards; exactly 0 counts as the
    // positive side. At device yaw 0 and local x 200 that is x 890.014, z -1450.51, yaw -90
    // degrees. The other side plays the same motion mirrored.
    const float side = Local(d, d->position, p->position).x >= 0.0f ? 1.0f : -1.0f;
    p->position = World(d, d->position, side * kRaiseSide, 0.0f, -kRaiseAlong);
    p->rotation.y = MathWrapAngle(d->rotation.y - side * kPi / 2.0f);
    Play(p, d, DEVICE_PL_RAISE, 0, side > 0.0f ? MOT_PLAY_ROOT_MOTION : MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED);
    // Set 2 leads the device back to standing, after which Stand offers the climb again.
    ObjDevicePlay(d, 2);
    r.phase = RIDE_START;
  }
  DeviceCamera(d, 1300.0f, 1000.0f, 1800.0f, 0.0f);
  if (Ended(p)) Finish(p, 0);
}

// ---- The partner ---------------------------------------------------------------------------------

bool ObjDevicePartnerMayClimb(const ObjDevice* d, const ModelObject* partner) {
  if (!ObjDeviceCanBeClimbed(d) || !partner) return false;
  const float dx = d->position.x - partner->position.x, dz = d->position.z - partner->position.z;
  if (dx * dx + dz * dz > kPartnerReach * kPartnerReach) return false;
  if (std::fabs(d->position.y - partner->position.y) > kPartnerHeight) return false;
  const float toward = MathYawTo(&partner->position, &d->position);
  // Compares the partner's facing with the direction to the device's base, not with the device's
  // own yaw.
  return YawGap(toward, partner->rotation.y) <= g_rides[1].yawLimit;
}

int ObjDeviceFindForPartnerReady(const ModelObject* partner) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || !partner) return 0;
  const float dx = player->position.x - partner->position.x, dz = player->position.z - partner->position.z;
  // Both gaps must be large, upwards or downwards. With the partner at the foot of a 6-step device
  // and the player at its top, they are about 1164.7 level and 3200 in height, so she may follow.
  return dx * dx + dz * dz >= kPartnerBehind * kPartnerBehind &&
         std::fabs(player->position.y - partner->position.y) >= kPartnerOffHeight;
}

void ObjDevicePartnerStart(ObjDevice* d, ModelObject*) {
  d->control |= DEVICE_NO_PROMPT;
  // Hand replaces the whole record, so the yaw limit is carried across it by hand.
  const float limit = g_rides[1].yawLimit;
  Hand(1, d, ObjDevicePartnerClimb);
  g_rides[1].yawLimit = limit;
  ObjDeviceSetDelay(d);
}

void ObjDevicePartnerClimb(EnemyBase* u) {
  ObjDevice* d = Device(u, 1);
  if (!d) return;
  Ride& r = g_rides[1];
  SystemWork& sw = *g_SystemWork;
  const bool sub1 = d->variant == 1;
  // Stand clears the bit after each offer, so it must be set again on every frame of the climb to
  // keep the push prompt cancelled.
  d->control |= DEVICE_NO_PROMPT;
  if (r.phase == RIDE_ENTER) {
    u->rotation.y = MathWrapAngle(d->rotation.y + kPi);
    u->position = World(d, d->position, 0.0f, 0.0f, kClimbFront);
    // Background collision is off while she is moved along the device; the end of the climb turns
    // it on again and drops the rank bit.
    u->body.flags = static_cast<uint16_t>((u->body.flags & ~HIT_BODY_BACKGROUND) | HIT_BODY_RANK2);
    Play(u, d, DEVICE_PARTNER_CLIMB_START, kBlendFrames, 0);
    r.counter = d->steps;
    r.timer = kPartnerStartTimer;
    r.phase = RIDE_START;
  }
  const bool ended = Ended(u);
  switch (r.phase) {
    case RIDE_START:
    case RIDE_LOOP:
      // Counting from 8 and starting in the entering frame, the status bit is first set on the
      // eighth frame of the start motion. Loops set it on each frame.
      if (r.phase == RIDE_START && r.timer > 0) --r.timer;
      if (r.phase == RIDE_LOOP || r.timer == 0) sw.game.status2 |= kStatus2PartnerClimbing;
      StepSounds(u, r.phase == RIDE_START ? kPartnerStart : kPartnerLoop, true);
      if (!ended) break;
      r.counter -= r.phase == RIDE_START ? 4 : 2;
      // Unlike the player's test this one needs more than 2 rungs left, so 6 steps go from the
      // start motion straight to the end (6 - 4 = 2), and 8 steps play one loop.
      if (r.counter - 2 > 0) {
        Play(u, d, DEVICE_PARTNER_CLIMB_LOOP, 0, 0);
        r.phase = RIDE_LOOP;
      } else {
        Play(u, d, sub1 ? DEVICE_PARTNER_CLIMB_END_SUB1 : DEVICE_PARTNER_CLIMB_END, 0, 0);
        r.timer = sub1 ? kPartnerEndTimerSub1 : kPartnerEndTimer;
        r.phase = RIDE_END;
      }
      break;
    case RIDE_END:
      // The bit stays up for the first 35 frames of the end motion, 40 for sub-kind 1, and is not
      // set for the rest of it.
      if (r.timer > 0) {
        --r.timer;
        sw.game.status2 |= kStatus2PartnerClimbing;
      }
      if (sub1)
        StepSounds(u, kPartnerEndSub1, true);
      else
        StepSounds(u, kPartnerEnd, true);
      if (ended) {
        u->position.y = TopFloor(d);
        u->body.flags = static_cast<uint16_t>((u->body.flags | HIT_BODY_BACKGROUND) & ~HIT_BODY_RANK2);
        Finish(u, 1);
      } else if (MotGetTime(&u->motion) >= kEaseFrom) {
        u->position.y = kEaseKeep * u->position.y + (1.0f - kEaseKeep) * TopFloor(d);
      }
      break;
    default: break;
  }
}
