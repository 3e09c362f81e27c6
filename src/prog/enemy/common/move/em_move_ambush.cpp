/*
 * Runs four moves of an enemy that waits for its moment: standing in ambush, throwing at a player
 * above, starting a tool and running, and revving a tool on a cue. Each sets up its motion while
 * routine[2] is 0 and advances it on later frames. The ambush watches where the player is heading
 * and hands over to the attack that fits what the unit holds. The thrower cycles through aiming,
 * throwing and taking a new object, with the same lead on the player for its facing and its arc
 * throw.
 */
#include "prog/enemy/common/move/em_move_ambush.h"

#include <cmath>

#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/move/em_move_wait.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// kFlight turns a distance into frames of flight at 350 a frame: 3500 takes 10 frames.
constexpr float kPi = 3.14159265f, kHalfPi = 1.5707964f, kFlight = 0.0028571428f;  // 1 / 350
enum : uint8_t { kOrder = 19 };
enum : int { kBlowLob = 5, kBlowStraight = 6 };
enum : uint8_t { kVoiceAttack = 1 };
constexpr uint32_t kOnce = MOT_PLAY_ROOT_MOTION;
const Vec4 kLeavePoint{26400.0f, 10279.0f, -32116.0f, 1.0f};

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }

// The player's place and his root's offset a frame (his last step), as the prediction reads them.
Vec4 PlayerAhead(float frames) {
  // Carries the player's last step on in a straight line: a step of 50 along x puts him 1500
  // further on after 30 frames. Without a player the result is the origin, so callers test for him
  // first.
  const ModelObject* p = g_PlayerUnit;
  if (!p) return Vec4{0, 0, 0, 1};
  return Vec4{p->position.x + (p->position.x - p->prevPosition.x) * frames,
              p->position.y + (p->position.y - p->prevPosition.y) * frames,
              p->position.z + (p->position.z - p->prevPosition.z) * frames, 1.0f};
}

// The thrower's aim point: the player's place plus his step scaled by 10 + |step| / 350, 1300 up.
Vec4 AimPoint() {
  const ModelObject* p = g_PlayerUnit;
  if (!p) return Vec4{0, 0, 0, 1};
  const Vec4 o{p->position.x - p->prevPosition.x, p->position.y - p->prevPosition.y, p->position.z - p->prevPosition.z, 0};
  // The lead grows with the player's speed, not with the thrower's distance: a step of 70 is
  // scaled by 10.2 and moves the aim 714 ahead, while a player at rest is aimed at where he
  // stands.
  const float s = 10.0f + std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) * kFlight;
  return Vec4{p->position.x + o.x * s, p->position.y + o.y * s + 1300.0f, p->position.z + o.z * s, 1.0f};
}

// A limit of half a turn covers the largest yaw difference there is, so the unit faces the aim at
// once.
void FaceAim(EmCommon* u) { EmTurnToward(u, AimPoint(), kPi); }

// The thrower's range by its set number.
float ThrowRange2(uint8_t setNumber) {
  // Squares of ranges: remainder 1 gives 18000, 2 gives 16000 and 0 gives 20000, so neighbouring
  // set numbers begin to throw at different distances.
  switch (setNumber % 3) {
    case 1: return 324000000.0f;
    case 2: return 256000000.0f;
    default: return 400000000.0f;
  }
}

float SidewaysDrift() {
  // Below rank 4 the sideways speed is random with a scale of 20. From rank 4 it is one of four
  // fixed values or random with a scale of 10, so the throws stray less. A drift of 10 over a
  // flight of 30 frames lands 300 to the side.
  if (EmRank() < 4) return MathRandSF() * 20.0f;
  switch ((MathRand() & 0xFFu) % 5) {
    case 1: return 5.0f;
    case 2: return -5.0f;
    case 3: return 10.0f;
    case 4: return -10.0f;
    default: return MathRandSF() * 10.0f;
  }
}

void Throw(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (!held || !g_PlayerUnit) return;
  const Vec4 aim = AimPoint();
  // The translation of the held object's matrix, so the flight starts where the object is and not
  // at the unit's origin.
  const Vec4 hand{held->world.m[12], held->world.m[13], held->world.m[14], 1.0f};
  Vec4 v;
  float g = 0.0f;
  if (u->heldKind == 6) {
    const ModelObject* p = g_PlayerUnit;
    // Held kind 6 flies straight at 250 a frame toward a point 1500 above the player's present
    // place, without the lead. At zero distance there is no direction to divide out, and the speed
    // stays zero.
    Vec4 d{p->position.x - hand.x, p->position.y + 1500.0f - hand.y, p->position.z - hand.z, 0.0f};
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    v = n > 0.0f ? Vec4{d.x / n * 250.0f, d.y / n * 250.0f, d.z / n * 250.0f, 0.0f} : Vec4{0, 0, 0, 0};
    EmObjemPortGet().EmHeldObjectLaunchBlade(held, &v, &EmAttackHitTable[kBlowStraight]);
  } else {
    // Leaves before the hand is cleared, so an object that cannot be thrown is still held.
    if (!EmUpwardThrow(hand, aim, SidewaysDrift(), &v, &g)) return;
    EmObjemPortGet().EmHeldObjectLaunchArc(held, &v, &EmAttackHitTable[kBlowLob], g);
  }
  // Clearing the hand after the launch keeps a throw key that stays up from launching the same
  // object again, and lets the later steps see that a new one is needed.
  u->heldObject.Clear();
  u->heldKind = 0;
  u->heldThrowState = 10;
}

}  // namespace

EmAmbushAttack EmAmbushAttackOf(const EmCommon* u) {
  // The variant is asked before the held kind, so variants 10, 13 and 2 attack in their own way
  // whatever they hold. The second value goes to EmSetMove as the move's argument.
  if (u->variant == 10 || u->variant == 13) return {43, 10};
  if (u->variant == 2) return {35, 0};
  switch (u->heldKind) {
    case 1: return {41, 0};
    case 2: case 3: case 7: case 10: case 11: case 15: case 16: return {38, 0};
    case 4: return {47, 0};
    case 6: return {42, 10};
    case 8: return {33, 0};
    case 9: return {51, 0};
    case 12: return {34, 0};
    default: return {static_cast<uint8_t>(u->em60Object.Get() ? 39 : 51), 0};
  }
}

bool EmUpwardThrow(const Vec4& hand, const Vec4& aim, float drift, Vec4* velocity, float* fallStep) {
  const Vec4 d{aim.x - hand.x, aim.y - hand.y, aim.z - hand.z, 0.0f};
  const float k = std::sqrt(d.x * d.x + d.z * d.z) * kFlight;
  // The flight lasts k frames; with none (straight above or below) there is no arc to throw.
  if (!(k > 0.0f)) return false;
  // With a fall of g each frame and a first rise of g k, the climb adds up to g k (k + 1) / 2,
  // which is set equal to the height difference. For 3500 along the ground and 1100 up, k is 10, g
  // is 1100 / 55 = 20 and the first rise 200. The upward speed is thus used up just as the object
  // arrives.
  const float g = d.y / ((1.0f + k) * k * 0.5f);
  // (drift, g k, 350) turned about the vertical toward the aim: the local z along the way to it.
  const float yaw = std::atan2(d.x, d.z), c = std::cos(yaw), s = std::sin(yaw);
  *velocity = Vec4{drift * c + 350.0f * s, g * k, -drift * s + 350.0f * c, 0.0f};
  *fallStep = g;
  return true;
}

// ---- 79: ambush -----------------------------------------------------------------------------------

void EmMoveAmbush(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 10);
    if (u->heldKind == 4) EmStartHeldTool(u, u->variant == 22 ? 150 : 9);
    u->routine[2] = 1;
  }
  MotUpdate(u);
  // An order comes before both sight and ambush, so an ordered unit leaves this move even with the
  // player in reach.
  if (u->orderKind) return EmSetMove(u, kOrder);
  // A player seen while the pursuit direction is more than 90 degrees off the front ends the
  // ambush, and the unit hunts instead.
  if ((u->aiFlags & EM_AI_SEES_PLAYER) && u->yawToPursuit[1] > kHalfPi) {
    u->StartHunting();
    EmChooseAction(u);
  } else if (g_PlayerUnit) {
    const Vec4 q = PlayerAhead(30.0f);
    const Vec4 p = EmFramePoint(u, 0.0f, 0.0f, 1000.0f);
    // Springs when the player, at his present pace, will in 30 frames be within 1000 of a point
    // 1000 in front of the unit, and within 1000 of its height. A player running in therefore sets
    // it off earlier than one walking.
    if (EmFlatDist2(q, p) < 1e6f && std::fabs(q.y - p.y) < 1000.0f) {
      u->startKind = 0;
      const EmAmbushAttack a = EmAmbushAttackOf(u);
      EmSetMove(u, a.subState, a.argument);
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 87: upward thrower ---------------------------------------------------------------------------

void EmMoveThrowUpward(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  const ModelObject* player = g_PlayerUnit;
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      // Without root motion the thrower stays on its spot; the throwing and taking motions below
      // are started without that flag too.
      u->motion.playFlags &= static_cast<uint16_t>(~MOT_PLAY_ROOT_MOTION);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      FaceAim(u);
      MotUpdate(u);
      // Within 8000 of this fixed point the unit gives up throwing and goes into the dying
      // routine. The step fields go back to 0 because that routine reads them as its own.
      if (EmDist2(u->position, kLeavePoint) < 64000000.0f) {
        u->routine[0] = EM_ROUTINE_DYING, u->routine[1] = 3, u->routine[2] = u->routine[3] = 0;
        return;
      }
      // An empty hand skips the throw and goes to the step that takes a new object.
      if (!u->heldObject.Get()) {
        u->routine[2] = 4;
        break;
      }
      if (!player) break;
      // Below rank 4 the thrower must be at least 5000 lower than the player: with him 4000 above
      // it waits, with him 5000 above it may throw. From rank 4 being lower at all is enough.
      const bool height = EmRank() >= 4 || u->position.y <= player->position.y - 5000.0f;
      if (height && u->playerDist2 < ThrowRange2(u->setNumber) && u->position.y < player->position.y) u->routine[2] = 2;
      break;
    }
    case 2:
      if (u->heldKind == 6)
        EmMoveMotion(u, 0x4f4, 0x4fc, 10, EmPlacementMirror(u, 0), 0);
      else
        EmMoveMotion(u, 0x208, 0x20c, 10, EmPlacementMirror(u, 0), 16);
      EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      FaceAim(u);
      // The end is tested before the keys, so a key on the ending frame is not served. The unit
      // goes on to step 4 whether or not the object has left its hand.
      if (EmMotionEnded(MotUpdate(u))) {
        u->routine[2] = 4;
        break;
      }
      if (EmKeyEvent(u, 0x4)) u->heldThrowState = 2;
      if (EmKeyEvent(u, 0x1)) Throw(u);
      break;
    case 4:
      EmMoveMotion(u, 0x1d8, 0x1dc, 10, EmPlacementMirror(u, 0));
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      FaceAim(u);
      // A new object only for an empty hand (a throw that could not leave keeps its object).
      if (EmKeyEvent(u, 0x4) && u->heldObject2.Get() && !u->heldObject.Get()) {
        ModelObject* made = EmGiveHeldObject(u, u->heldKind2);
        u->heldObject.Set(made);
        // If no object could be made the kind is 0 too, so hand and kind agree, and step 1 sends
        // the unit back here to try again.
        u->heldKind = made ? u->heldKind2 : 0;
        if (made) EmCommonHeldGrip(u);
      }
      // Back to step 0, which sets the standing motion up again without root motion.
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 0;
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 90: tool start and run -----------------------------------------------------------------------

void EmMoveToolStartRun(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x39c, 0x3a0, 10, EmPlacementMirror(u, kOnce));
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 43, 0, 0, u);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      // The tool starts with the motion's key, not with the move, so its sound and the alert to
      // the neighbours fit the picture.
      if (EmKeyEvent(u, 0x4)) {
        EmStartHeldTool(u, u->variant == 22 ? 150 : 9);
        EmSoundRequest(u, 6, 76, u->position);
        EmAlertFromNeighbours(u);
      }
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 2;
      break;
    case 2:
      // A unit that has no run motion to set walks instead.
      if (!EmCommonSetRunMotion(u)) EmStartWalkMotion(u, 5);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      MotUpdate(u);
      u->heightToPursuit = 2000.0f;  // the drop test runs at any height change
      // The climb test runs only if no drop was taken, so one frame cannot set two moves. The step
      // has no end of its own: the unit keeps going until something else changes its move.
      if (!EmCheckDropOff(u)) EmCheckObstacleClimb(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 91: tool rev on cue --------------------------------------------------------------------------

void EmMoveToolRevOnCue(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->aiFlags |= EM_AI_TOOL_RUNNING;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      MotUpdate(u);
      // A specialMotion[0] of zero means the cue has not come, and the unit stands with its tool
      // running. Once it is set, the rev starts in the same frame.
      if (!u->specialMotion[0]) break;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      EmMoveSpecial(u, 0, false, 0, kOnce);
      // The old sound is stopped before its handle is overwritten, since afterwards it could no
      // longer be reached.
      EmSoundStop(u->engineSoundHandle);
      u->engineSoundHandle = EmSoundRequest(u, 6, 80, u->position);
      EmSoundStop(u->voiceHandles[0]);
      EmSoundStop(u->voiceHandles[1]);
      EmStartHeldTool(u, 9);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) {
        EmChooseAction(u);
        break;
      }
      // Around frame 40 both voices are cut and a new one takes the first slot, so they do not
      // sound over each other.
      if (EmInFrameWindow(u, 40.0f)) {
        EmSoundStop(u->voiceHandles[0]);
        EmSoundStop(u->voiceHandles[1]);
        u->voiceHandles[0] = EmSoundRequest(u, 6, 61, u->position);
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
