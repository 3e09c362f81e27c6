/*
 * Runs the enemies' throws: two single throws that then choose a new action, and three standing
 * throwers that arm, throw and fetch the next object. Each move is a step machine on routine[2],
 * driven by motion key events: in a throw 0x4 marks the wind-up and 0x1 releases, while in a fetch
 * 0x4 takes the next object. The hand is shared state: heldObject and heldKind describe the object
 * in use, heldObject2 and heldKind2 the stock, and fuseTimer the fuse. The standing throwers arm
 * the object before the throw motion, and the release leaves the hand to be refilled.
 */
#include "prog/enemy/common/move/throws.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// kPlaceTrigger is a one-shot cue: the throwers clear it as they act on it, so one cue gives one
// throw.
enum : uint32_t { kPlaceTrigger = 0x1, kPlaceEndlessStock = 0x10000, kLaneMask = 0x404000 };
enum : uint8_t { kKindAimed = 6, kKindArmed = 9, kVoiceAttack = 1, kHoldBack = 27, kHunt = 16 };
enum : uint8_t { kFormFixed = 0, kFormReserve = 2 };
enum : int { kRowAimed = 6, kRowLobbed = 5, kEffectBank = 16 };
enum : int16_t { kThrowWindUp = 2, kThrowDone = 10 };
enum : int32_t { kFuseUnlit = 9999, kArmedFuseCap = 90 };
// The turn limit is about 5.6 degrees a frame; the post's arc is 10 degrees to either side.
constexpr float kTurn = kMathPi / 32.0f, kPostArc = 0.17453294f;

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
uint32_t ThrowFlags(const EmCommon* u) { return EmPlacementMirror(u, MOT_PLAY_ROOT_MOTION); }
uint32_t PostFlags(const EmCommon* u) { return EmPlacementMirror(u, 0); }
void AttackVoice(EmCommon* u) { EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY); }
float HomeToPlayer(const EmCommon* u) { return u->routeDist[EM_ROUTE_HOME_PLAYER]; }

// The object lit in the hand: it burns without counting until the throw.
void Arm(EmCommon* u) {
  // Being non-zero, this value also tells step 1 of the post that the object is already lit, so
  // the lighting motion can be skipped.
  u->fuseTimer = kFuseUnlit;
  if (ModelObject* held = u->heldObject.Get()) {
    EmObjemPortGet().EmHeldObjectEffect(held, kEffectBank, 45);
    EmObjemPortGet().EmHeldObjectEffectLoop(held, kEffectBank, 47);
  }
  EmSoundRequest(u, EM_SOUND_CATEGORY, 148, u->position);
}
// The yaw turned toward a yaw by at most pi/32.
void TurnToYaw(EmCommon* u, float goal) {
  // The difference is wrapped before it is clamped, so the turn takes the short way round: from
  // 3.10 to -3.10 it is 0.083, not -6.2, and fits in one frame's limit of 0.098. The sum is
  // wrapped again to stay in range.
  u->rotation.y = MathWrapAngle(u->rotation.y + std::clamp(MathWrapAngle(goal - u->rotation.y), -kTurn, kTurn));
}
// The player in the post's throw box (in the enemy's frame) and open to a throw.
bool PlayerInThrowBox(const EmCommon* u) {
  const EnemyBase* p = EmPlayer();
  if (!p || EmHitIsActive(&p->hitRecord) || g_SystemWork->game.playerHp <= 0) return false;
  const Vec4 at = EmToFrame(u, p->position);
  // y has no lower bound, so a player far below still counts; at a z of 1000 or less he is too
  // near.
  return at.x > -2000.0f && at.x < 2000.0f && at.y < 1000.0f && at.z > 1000.0f && at.z < 20000.0f;
}
// The release of the plain throw.
void PlainRelease(EmCommon* u, ModelObject* held) {
  const Vec4 local = EmPlainThrowVelocity(u);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // Turns the velocity from the enemy's frame into the world by its yaw. The zero origin keeps the
  // enemy's position out of the result.
  Vec4 v = EmYawFramePoint(origin, u->rotation.y, local.x, local.y, local.z);
  v.w = 0.0f;
  if (u->heldKind == kKindAimed) {
    // The aimed kind drops the arc and flies straight at a point raised 1500 above the player's
    // position, at speed 250: an offset of (300, 0, 400) has length 500, so k is 0.5 and the
    // velocity (150, 0, 200). A zero length, as when there is no player, gives zero velocity
    // instead of a division by zero.
    const Vec4 target = g_PlayerUnit ? EmRaised(g_PlayerUnit->position, 1500.0f) : held->position;
    Vec4 d{target.x - held->position.x, target.y - held->position.y, target.z - held->position.z, 0.0f};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float k = len > 0.0f ? 250.0f / len : 0.0f;
    d = Vec4{d.x * k, d.y * k, d.z * k, 0.0f};
    EmObjemPortGet().EmHeldObjectLaunchBlade(held, &d, &EmAttackHitTable[kRowAimed]);
  } else {
    EmObjemPortGet().EmHeldObjectLaunchArc(held, &v, &EmAttackHitTable[kRowLobbed], 15.0f);
  }
  // The hand is emptied after the launch, which still needs the object; a later release event then
  // finds nothing to throw.
  u->heldObject.Clear();
  u->heldKind = 0;
  u->heldThrowState = kThrowDone;
}
// The wind-up and release events of a throw motion: 0x4 winds up, 0x1 throws the armed object.
void ArmedThrowKeys(EmCommon* u) {
  if (EmKeyEvent(u, 0x4)) u->heldThrowState = kThrowWindUp;
  if (EmKeyEvent(u, 0x1) && u->heldObject.Get()) EmThrowArmed(u);
}
void StartThrowMotion(EmCommon* u) {
  EmMoveMotion(u, 0x208, 0x20c, 10, PostFlags(u), 18);
  AttackVoice(u);
  u->stateTimer = 10;
}
// The fetch's two steps (the first of them `step`): its motion, then the next object on event 0x4;
// at the motion's end, step 0.
void FetchSteps(EmCommon* u, uint8_t step) {
  if (u->routine[2] == step) {
    EmMoveMotion(u, 0x1d8, 0x1dc, 10, PostFlags(u));
    u->routine[2] = static_cast<uint8_t>(step + 1);
    return;
  }
  const uint16_t status = MotUpdate(u);
  if (EmKeyEvent(u, 0x4)) EmTakeNextObject(u);
  // Step 0 follows whether or not an object was found. With no stock the hand stays empty, and
  // step 1 sends the thrower to fetch again.
  if (EmMotionEnded(status)) u->routine[2] = 0;
}
// Steps 2 to 5 of the fixed and the outpost thrower: the throw, then the fetch.
void PostThrowAndFetch(EmCommon* u, bool towardPlayer) {
  switch (u->routine[2]) {
    case 2:
      StartThrowMotion(u);
      u->routine[2] = 3;
      break;
    case 3: {
      const uint16_t status = MotUpdate(u);
      // The yaw is held for the first 10 frames. After that the body turns if routine[3] is
      // non-zero, toward the player or back to the home yaw.
      if (u->stateTimer > 0) {
        --u->stateTimer;
      } else if (u->routine[3]) {
        if (towardPlayer)
          EmTurnToPlayer(u, kTurn);
        else
          TurnToYaw(u, u->homeYaw);
      }
      ArmedThrowKeys(u);
      if (EmMotionEnded(status)) u->routine[2] = 4;
      break;
    }
    default:
      FetchSteps(u, 4);
      break;
  }
}

}  // namespace

Vec4 EmPlainThrowVelocity(const EmCommon* u) {
  Vec4 v{20.0f + 50.0f * MathRandSF(), 75.0f + 10.0f * MathRandSF(), 350.0f + 10.0f * MathRandSF(), 0.0f};
  const uint8_t rank = EmRank();
  // Below rank 4 the sideways part is often replaced by a fixed 50 or -10, which lie 30 to either
  // side of the centre of 20. Ranks 0 and 1 do so on remainders 2 to 9, eight throws in ten; ranks
  // 2 and 3 on 5 to 9, half of them.
  if (rank < 4 && MathRand() % 10 > (rank < 2 ? 1u : 4u)) v.x = (MathRand() & 1u) ? 50.0f : -10.0f;
  if (g_PlayerUnit) {
    const Vec4& p = g_PlayerUnit->position;
    const float h = std::sqrt(EmFlatDist2(u->position, p));
    const float e = std::atan2(p.y - u->position.y, h);
    // Adds lift for a player above and takes it away for one below, with a stronger factor at
    // short range. At a flat distance of 4000 and a height of 3000 the sine is 0.6, which adds 400
    // x 0.6 = 240.
    v.y += (h >= 3000.0f ? 400.0f : h >= 1500.0f ? 500.0f : 700.0f) * std::sin(e);
  }
  return v;
}

bool EmThrowLaneClear(const EmCommon* u) {
  // Two parallel lines, 300 to either side and 2000 up, must both be free for 5000 ahead. The
  // throw box reaches to 20000, so the farther part of the way is not tested.
  for (float x : {300.0f, -300.0f})
    if (!EmWallsClear(EmFramePoint(u, x, 2000.0f, 0.0f), EmFramePoint(u, x, 2000.0f, 5000.0f), kLaneMask)) return false;
  return true;
}

void EmTakeNextObject(EmCommon* u) {
  // An endless stock makes a new object and leaves heldKind2 as it is for the next time. If none
  // could be made the kind becomes 0, so that kind and object agree.
  if (u->placeFlags & kPlaceEndlessStock) {
    ModelObject* made = EmGiveHeldObject(u, u->heldKind2);
    u->heldObject.Set(made);
    u->heldKind = made ? u->heldKind2 : 0;
  } else {
    ModelObject* pending = u->heldObject2.Get();  // a stock object gone from its slot is no stock
    u->heldObject2.Clear();
    if (!pending) return;
    EmObjemPortGet().EmHeldObjectShow(pending, 1);
    u->heldObject.Set(pending);
    u->heldKind = u->heldKind2;
    u->heldKind2 = 0;
  }
  EmCommonHeldGrip(u);
}

void EmMoveThrowHeld(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    if (u->heldKind == kKindAimed)
      EmMoveMotion(u, 0x4f4, 0x4fc, 10, ThrowFlags(u));
    else
      EmMoveMotion(u, 0x208, 0x20c, 10, ThrowFlags(u), 16);
    u->stateTimer = 10;
    // Zero lets the effect below start on the first frame of step 1.
    u->stateCounter = 0;
    AttackVoice(u);
    u->routine[2] = 1;
  } else {
    const uint16_t status = MotUpdate(u);
    // The body follows the player during the first 10 frames and then keeps its yaw, so the
    // release goes where the wind-up pointed.
    if (u->stateTimer > 0) {
      --u->stateTimer;
      EmTurnToPlayer(u, kTurn);
    }
    if (EmKeyEvent(u, 0x4)) u->heldThrowState = kThrowWindUp;
    ModelObject* held = u->heldObject.Get();
    if (EmKeyEvent(u, 0x1) && held) {
      PlainRelease(u, held);
      // The local pointer is dropped too, so the effect code below does not touch an object that
      // has just been launched.
      held = nullptr;
    }
    if (held && RoomEnemyEffectOn(g_SystemWork->game.currentRoom)) {
      if (u->stateCounter > 0) {
        --u->stateCounter;
      } else {
        // 14 frames are counted down and the next one spawns, so the effect comes every 15th
        // frame.
        u->stateCounter = 14;
        if (u->heldKind == 2 || u->heldKind == 3) EmObjemPortGet().EmHeldObjectEffect(held, kEffectBank, u->heldKind == 2 ? 137 : 138);
      }
    }
    if (EmMotionEnded(status)) EmChooseAction(u);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmMoveThrowArmed(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x208, 0x20c, 10, ThrowFlags(u), 16);
    u->stateTimer = 10;
    AttackVoice(u);
    // Cuts a held fuse to a real one as the throw begins: 9999 becomes 90, while a fuse already at
    // 40 stays at 40.
    u->fuseTimer = std::min<int32_t>(u->fuseTimer, kArmedFuseCap);
    u->routine[2] = 1;
  } else {
    const uint16_t status = MotUpdate(u);
    if (u->stateTimer > 0) {
      --u->stateTimer;
      EmTurnToPlayer(u, kTurn);
    }
    ArmedThrowKeys(u);
    if (EmMotionEnded(status)) EmChooseAction(u);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmMoveThrowerPost(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHeadTrack(u);
  const uint8_t form = u->routine[3];
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 10);
      // The centre of the fixed form's arc is the yaw held here, and it is taken anew each time
      // the steps return to 0.
      u->bodyYaw = u->rotation.y;
      u->routine[2] = 1;
      break;
    case 1: {
      if (form == kFormFixed && g_PlayerUnit) {
        // The fixed form looks toward the player but no farther than the arc: with him 30 degrees
        // off the centre, it faces 10 degrees off.
        const float step = std::clamp(MathYawDelta(&u->position, &g_PlayerUnit->position, u->bodyYaw), -kPostArc, kPostArc);
        TurnToYaw(u, MathWrapAngle(u->bodyYaw + step));
      } else if (form != kFormFixed) {
        EmTurnToPlayer(u, kTurn);
      }
      MotUpdate(u);
      if (EmCommonGoalToTurn(u)) break;
      // The order sets the priority: an empty hand goes first, so a cue stays pending until an
      // object is fetched. The cue then comes before the territory test and skips the box and lane
      // tests.
      if (!u->heldObject.Get()) {
        u->routine[2] = 6;
      } else if (u->placeFlags & kPlaceTrigger) {
        u->placeFlags &= ~kPlaceTrigger;
        Arm(u);
        u->routine[2] = 4;
      } else if (HomeToPlayer(u) < u->territoryRadius) {
        u->startKind = 0;
        EmSetMove(u, kHoldBack);
      } else if ((form == kFormFixed || (u->aiFlags & EM_AI_SEES_PLAYER)) && PlayerInThrowBox(u) &&
                 EmThrowLaneClear(u)) {
        u->routine[2] = u->fuseTimer ? 4 : 2;
      }
      break;
    }
    case 2:
      EmMoveMotion(u, 0x1f8, 0x1fc, 10, PostFlags(u));
      u->routine[2] = 3;
      break;
    case 3:
      MotUpdate(u);
      if (EmKeyEvent(u, 0x1)) {
        Arm(u);
        // The lane is tested again because it may have closed during the lighting. Back at step 0
        // the object stays lit, so the next chance goes straight to step 4.
        u->routine[2] = EmThrowLaneClear(u) ? 4 : 0;
      }
      break;
    case 4:
      StartThrowMotion(u);
      u->routine[2] = 5;
      break;
    case 5: {
      const uint16_t status = MotUpdate(u);
      // Unlike the single throws, the post holds its yaw for 10 frames and turns afterwards; the
      // fixed form does not turn at all here.
      if (u->stateTimer > 0)
        --u->stateTimer;
      else if (form != kFormFixed)
        EmTurnToPlayer(u, kTurn);
      ArmedThrowKeys(u);
      // The reserve form goes on to its own steps at the motion's end, or earlier on event 0x2;
      // the other forms start over.
      if (EmMotionEnded(status))
        u->routine[2] = form == kFormReserve ? 8 : 0;
      else if (form == kFormReserve && EmKeyEvent(u, 0x2))
        u->routine[2] = 8;
      break;
    }
    case 6:
    case 7:
      FetchSteps(u, 6);
      break;
    case 8:
      EmMoveMotion(u, 0x268, 0, 5, MOT_PLAY_ROOT_MOTION);
      u->routine[2] = 9;
      break;
    case 9:
      if (EmMotionEnded(MotUpdate(u))) {
        EmTakeNextObject(u);
        u->routine[2] = 10;
      }
      break;
    case 10:
      // Gives a wait of 90 to 179 frames.
      u->stateTimer = 90 + static_cast<int32_t>(MathRand() % 90);
      u->routine[2] = 11;
      break;
    case 11:
      MotUpdate(u);
      // A player nearer than 3000 ends the wait at once and starts the hunt. Otherwise the count
      // runs down only on frames in which he is seen, so it pauses while he is hidden.
      if (u->routeDist[EM_ROUTE_PLAYER] < 3000.0f) {
        u->StartHunting();
        u->routine[2] = 12;
      } else if ((u->aiFlags & EM_AI_SEES_PLAYER) && --u->stateTimer <= 0) {
        u->routine[2] = 12;
      }
      break;
    case 12:
      EmMoveMotion(u, 0x26c, 0, 5, MOT_PLAY_ROOT_MOTION);
      // Armed at the start of this motion, the object is already lit when step 13 hands over to
      // the throw in step 4.
      Arm(u);
      u->routine[2] = 13;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 4;
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmMoveFixedThrower(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHeadTrack(u);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 10);
      u->routine[2] = 1;
      break;
    case 1: {
      const Vec4& home = u->homePosition;
      // Closes 1 percent of the remaining distance a frame, so a thrower pushed 100 units off
      // drifts back by 1, then 0.99, without a jump. This happens while it waits in step 1, not
      // during a throw or fetch.
      u->position.x += (home.x - u->position.x) * 0.01f;
      u->position.y += (home.y - u->position.y) * 0.01f;
      u->position.z += (home.z - u->position.z) * 0.01f;
      TurnToYaw(u, u->homeYaw);
      MotUpdate(u);
      if (EmCommonGoalToTurn(u)) break;
      if (!u->heldObject.Get()) {
        // With an object in hand this thrower waits for the cue alone; the player's place and the
        // lane are not looked at.
        u->routine[2] = 4;
      } else if (u->placeFlags & kPlaceTrigger) {
        u->placeFlags &= ~kPlaceTrigger;
        Arm(u);
        u->routine[2] = 2;
      }
      break;
    }
    default:
      PostThrowAndFetch(u, false);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmMoveOutpostThrower(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmHeadTrack(u);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 10);
      // A wait of 60 to 89 frames, drawn again each time the steps return to 0.
      u->stateTimer = 60 + static_cast<int32_t>(MathRand() % 30);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (EmCommonGoalToTurn(u)) break;
      if (!u->heldObject.Get()) {
        // While the player stays outside the territory it throws whenever the wait runs out, with
        // no test of sight, box or lane. Once he is inside, it drops the post and hunts.
        u->routine[2] = 4;
      } else if (HomeToPlayer(u) >= u->territoryRadius) {
        if (--u->stateTimer <= 0) {
          Arm(u);
          u->routine[2] = 2;
        }
      } else {
        u->startKind = 0;
        EmSetMove(u, kHunt);
      }
      break;
    default:
      // Here the turn after the first 10 frames goes toward the player, again only if routine[3]
      // is non-zero.
      PostThrowAndFetch(u, true);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
