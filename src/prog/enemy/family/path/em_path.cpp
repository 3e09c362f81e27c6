/*
 * Decides what a walking member does about the terrain and objects ahead of it. Obstacles runs the
 * checks in a fixed order and stops at the first that answers, with some of them tied to one frame
 * of the blockedFrames cycle so that they take turns. The wander and turn checks run it first
 * among their movement choices and go on only when nothing was found. A check that succeeds stores
 * what its move needs, such as the ladder, the yaw or the target point, and then sets the move.
 */
#include "prog/enemy/family/path/em_path.h"

#include <cmath>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/path/em_obstacles.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kDeg30 = 0.5235988f, kDeg90 = 1.5707964f, kDeg110 = 1.9198622f;
enum : uint8_t { kKindLadder = 19, kKindRailing = 62 };
enum : uint8_t {
  kMoveStand = 1, kMoveFacePlayer = 28, kMoveLadderFoot = 64, kMoveJumpArea = 65, kMoveLadderTop = 66,
  kMoveLedge = 68, kMoveJumpAreaHigh = 69, kMoveRailing = 103,
};
enum : uint16_t {
  kRoomLongJumpA = 0x513, kRoomLongJumpB = 0x532, kRoomRailA = 0x30F, kRoomRailB = 0x334,
  kRoomHighA = 0x101, kRoomHighB = 0x111, kRoomHighC = 0x400, kRoomHighD = 0x500, kRoomHighE = 0x504,
};
enum : uint32_t { kAttrJumpEdge = 0x80000, kLongJumpMask = 0x2000, kPlacePost = 0x400 };
enum : uint32_t { kGoalLadderTop = 9, kNoGoalMode = 8 };

// The cast is unchecked, so the entry points below may be installed only on units that really are
// EmCommon.
EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool LongJumpRoom() { return EmRoom() == kRoomLongJumpA || EmRoom() == kRoomLongJumpB; }
// Such a member is kept off ladder feet and jump areas until an order is given to it.
bool Waits(const EmCommon* u) { return u->behaviourKind == 5 && !u->orderKind; }
bool TargetAbove(const EmCommon* u) { return u->moveTarget.y >= u->position.y + 1000.0f; }

// The obstacle checks in their order, each on its frame of the stuck cycle; with `gather` the gather
// point runs after the ledge (the checks after it may still replace its choice).
int Obstacles(EmCommon* u, int doorFlag, bool gather) {
  const uint32_t f = u->blockedFrames % EM_STUCK_CYCLE;
  if (f == EM_STUCK_DOOR && EmTryBashDoor(u, doorFlag)) return 1;
  if (f == EM_STUCK_TOPPLER && EmTryBashToppler(u)) return 1;
  if (f == EM_STUCK_LADDER && EmLadderAhead(u)) return 1;
  if (f == EM_STUCK_JUMP_AREA && EmClimbAhead(u)) return 1;
  // These two have no slot in the cycle and run on every call, as does the obstacle climb further
  // down.
  if (EmDeviceAhead(u) || EmCheckDropOff(u)) return 1;
  if ((EmRoom() == kRoomRailA || EmRoom() == kRoomRailB) && EmCommonCheckRailing(u)) return 1;
  // In the long-jump rooms the ledge is tested on every call instead of once per cycle.
  if ((f == EM_STUCK_LEDGE || LongJumpRoom()) && EmTryObstacle(u)) return 1;
  // The result is held back, not returned, so that a climb or vault found below can still set its
  // own move over the hold.
  const int gathered = gather ? EmCommonCheckGatherPoint(u) : 0;
  if (EmCheckObstacleClimb(u)) return 1;
  if (f == EM_STUCK_VAULT && EmVaultAhead(u)) return 1;
  return gathered;
}

void PathChecks(EnemyBase* base) { Obstacles(Common(base), 0, false); }

// Checks of sub-states 16, 17 and 109.
void Wander(EnemyBase* base, bool faceCheck) {
  EmCommon* u = Common(base);
  if (u->hp <= 0) return;
  // An order comes before the obstacles, so the member switches to its goal move at once.
  if (u->orderKind) {
    EmSetMove(u, EM_MOVE_GOAL);
    return;
  }
  if (Obstacles(u, 0, true)) return;
  // A member with this placement flag that has been blocked for over 30 frames while heading
  // within 30 degrees of the player stops pushing on and turns to him.
  if (faceCheck && (u->placeFlags & kPlacePost) && u->blockedFrames > 30 && g_PlayerUnit &&
      std::fabs(MathYawDelta(&u->position, &g_PlayerUnit->position, u->rotation.y)) <= kDeg30) {
    EmSetMove(u, kMoveFacePlayer);
    return;
  }
  if (EmCommonCheckHeldAttack(u) || EmCommonCheckWake(u) || EmCommonCheckRest(u)) return;
  if (u->aiFlags & EM_AI_RETURNING) {
    // Coming within 2000 of the anchor completes the return, and the member stands. The test below
    // instead drops the return without a new move, when the player is within 2000 and the member
    // is still inside its territory.
    if (EmFlatDist2(u->position, u->anchorPosition) <= 2000.0f * 2000.0f) {
      u->aiFlags &= ~EM_AI_RETURNING;
      EmSetMove(u, kMoveStand);
      return;
    }
    if (u->playerDist2 < 2000.0f * 2000.0f && u->routeDist[EM_ROUTE_HOME_SELF] < u->territoryRadius)
      u->aiFlags &= ~EM_AI_RETURNING;
  }
  EmTryAmbushPoint(u);
}

// In rooms 0x513 and 0x532 with their jump block: only the long jumps of the room's bands.
int LongJump(EmCommon* u) {
  // Answers 1 for a long jump, 0 for none and -1 to leave the decision to the ordinary jump. The z
  // bands are tested from the far end upward, so each branch needs only its upper bound.
  const Vec4& p = u->position;
  if (p.y < -7000.0f && p.z > -14000.0f) return 0;
  if (p.z < -22000.0f) return -1;  // the ordinary jump
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 3000.0f);
  const float floor = HitGetFloorY(&HitSysSat, &ahead, nullptr, 3500.0f, 3500.0f, 0);
  // A positive d means the floor ahead is lower. At z -21000 and y 0 with a floor at -1500, d is
  // 1500, and the jump is allowed if the yaw is within 0.4 of zero. The last band wants a floor
  // 500 to 2000 higher instead.
  const float d = p.y - floor, a = std::fabs(u->rotation.y);
  const float playerY = g_PlayerUnit ? g_PlayerUnit->position.y : 0.0f;
  bool ok;
  if (p.z <= -20000.0f)
    ok = a <= 0.4f && d >= 700.0f && d <= 2000.0f;
  else if (p.z <= -13500.0f)
    ok = a >= 2.34f && d >= -500.0f && d <= 2000.0f;
  else if (p.z <= -7000.0f)
    ok = a <= 0.8f && d >= 1300.0f && d <= 2800.0f && std::fabs(playerY - p.y) <= 4000.0f;
  else
    ok = a >= 2.74f && d >= -2000.0f && d <= -500.0f;
  return ok ? 1 : 0;
}

bool LadderFootAhead(EmCommon* u, ModelObject* ladder) {
  if (EmDist2(u->prevPosition, ladder->position) > 2000.0f * 2000.0f) return false;
  if (std::fabs(MathYawDelta(&u->position, &ladder->position, u->rotation.y)) > kDeg90) return false;
  const Vec4 p = EmToFrame(ladder, u->position);
  return p.z >= -500.0f && p.z <= 1000.0f && std::fabs(p.x) <= 800.0f && std::fabs(p.y) <= 500.0f;
}

// Within the runs 0x10 to 0x20 and 0x40 to 0x4F, the ids 0x15, 0x18, 0x4B and 0x4E are left out.
bool JumpingId(uint8_t id) {
  return (id >= 0x10 && id <= 0x14) || id == 0x16 || id == 0x17 || (id >= 0x19 && id <= 0x20) ||
         (id >= 0x40 && id <= 0x4A) || id == 0x4C || id == 0x4D || id == 0x4F;
}

}  // namespace

void EmCommonCheckPath(EnemyBase* u) { PathChecks(u); }
void EmCommonCheckPathB(EnemyBase* u) { PathChecks(u); }
// The first and third variants may turn a blocked member to the player; the second skips that
// step.
void EmCommonCheckWander(EnemyBase* u) { Wander(u, true); }
void EmCommonCheckWanderB(EnemyBase* u) { Wander(u, false); }
void EmCommonCheckWanderC(EnemyBase* u) { Wander(u, true); }

void EmCommonCheckGoal(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->hp > 0 && u->orderKind) EmSetMove(u, EM_MOVE_GOAL);
}

void EmCommonCheckTurn(EnemyBase* base) {
  EmCommon* u = Common(base);
  // The flag of 1 makes a free door open without a wait.
  if (u->hp <= 0 || Obstacles(u, 1, false)) return;
  // The turn is for a target well behind: at 120 degrees off it starts, at 100 the member keeps
  // walking. Within 1000 of the order point it is left out.
  if (u->routine[2] == 0 && u->orderKind != kNoGoalMode && u->yawToTarget[1] > kDeg110 && u->turnCooldown <= 0 &&
      EmDist2(u->position, u->orderPoint) > 1000.0f * 1000.0f)
    EmSetMove(u, EM_MOVE_TURN, 2);
}

int EmLadderAhead(EmCommon* u) {
  if (Waits(u) || !TargetAbove(u)) return 0;
  return EmForEachObjectOfKind(kKindLadder, [&](ModelObject* ladder) {
           if (!EmObjectPortGet().ObjLadderUsable(ladder, 0) || !LadderFootAhead(u, ladder)) return false;
           u->deviceObject.Set(ladder);
           // The ladder is stored and its lower end reserved before the move is set; end 1 is the
           // upper one, used by EmDeviceAhead.
           EmObjectPortGet().ObjLadderReserve(ladder, 0, u);
           EmSetMove(u, kMoveLadderFoot);
           return true;
         })
             ? 1
             : 0;
}

int EmDeviceAhead(EmCommon* u) {
  if (!TargetAbove(u)) return 0;
  return EmForEachObjectOfKind(kKindLadder, [&](ModelObject* ladder) {
           if (!EmObjectPortGet().ObjLadderUsable(ladder, 1)) return false;
           const Vec4 top = EmFramePoint(ladder, 0.0f, 0.0f, 1432.0f);
           // The distance is flat and has two ranges. Within 1100 the ladder is reserved and the
           // move set; at 2000, say, the member only gets an order to walk to that point, with
           // nothing reserved yet.
           const float d2 = EmFlatDist2(u->position, top);
           if (d2 <= 1100.0f * 1100.0f) {
             u->deviceObject.Set(ladder);
             EmObjectPortGet().ObjLadderReserve(ladder, 1, u);
             EmSetMove(u, kMoveLadderTop);
             return true;
           }
           if (d2 > 3000.0f * 3000.0f) return false;
           u->OrderGoTo(&top, kGoalLadderTop);
           return true;
         })
             ? 1
             : 0;
}

int EmClimbAhead(EmCommon* u) {
  const uint16_t room = EmRoom();
  if (room == kRoomHighA || room == kRoomHighB || room == kRoomHighC || room == kRoomHighD || room == kRoomHighE ||
      !JumpingId(u->id) || Waits(u) || !TargetAbove(u))
    return 0;
  Vec4 target;
  float direction = 0.0f;
  int steps = 0;  // the area's direction byte
  if (!AreaFindNearestJump(u, &target, &direction, &steps) || EmDist2(target, u->position) > 1000.0f * 1000.0f ||
      std::fabs(MathWrapAngle(direction - u->rotation.y)) > kDeg90 || u->playerDist2 < 2000.0f * 2000.0f)
    return 0;
  // One member at a time: another already in the jump move within 2000 holds this one back.
  if (EmForEachMember(u, true, [&](EmCommon* m) {
        return EmInMove(m, kMoveJumpArea) && EmDist2(m->position, u->position) <= 2000.0f * 2000.0f;
      }))
    return 0;
  u->chosenYaw = direction;
  u->alarmPoint = target;
  // These variants carry the height in the target itself, so 3 steps raise it by 3000; the others
  // pass the step count to their move as its argument.
  if (u->variant == 2 || u->variant == 22) {
    u->alarmPoint.y += 1000.0f * static_cast<float>(steps);
    EmSetMove(u, kMoveJumpAreaHigh);
  } else {
    EmSetMove(u, kMoveJumpArea, static_cast<uint8_t>(steps));
  }
  return 1;
}

int EmTryObstacle(EmCommon* u) {
  const bool longRoom = LongJumpRoom();
  const float reach = longRoom ? 1200.0f : u->em60Object.Get() ? 700.0f : 500.0f;
  const Vec4 from = EmFramePoint(u, 0.0f, 500.0f, 0.0f), to = EmFramePoint(u, 0.0f, 500.0f, reach);
  Vec4 hit, normal;
  if (!(HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, longRoom ? uint32_t{kLongJumpMask} : 0u) & kAttrJumpEdge)) return 0;
  const float yaw = std::atan2(-normal.x, -normal.z);
  // The value stays -1, the ordinary jump, outside the long-jump rooms or while no jump block is
  // stored.
  int form = -1;
  if (longRoom && EmJumpBlockStored()) form = LongJump(u);
  if (form == 0) return 0;
  if (form < 0) {
    // The ordinary jump needs a floor 4500 beyond, within 1000 of the member's height. The
    // computed yaw is used because the member is turned only after the jump is accepted, so a
    // refusal leaves its facing unchanged.
    const Vec4 ahead = EmYawFramePoint(u->position, yaw, 0.0f, 0.0f, 4500.0f);
    const float floor = HitGetFloorY(&HitSysSat, &ahead, nullptr, 600.0f, 100000.0f, 0);
    if (floor == kHitNoFloor || std::fabs(floor - u->position.y) > 1000.0f) return 0;
    u->longJump = 0;
  } else {
    u->longJump = 1;
  }
  u->rotation.y = yaw;
  EmSetMove(u, kMoveLedge);
  return 1;
}

int EmCommonCheckRailing(EmCommon* u) {
  return EmForEachObjectOfKind(kKindRailing, [&](ModelObject* railing) {
           const ModelPart* part = ModelGetJoint(railing, 2);
           if (!part) return false;
           const Vec4 at = part->jointWorld;
           if (std::fabs(MathYawDelta(&u->position, &at, u->rotation.y)) > kDeg30) return false;
           Vec4 probe = EmFramePoint(u, 0.0f, 0.0f, 1500.0f);
           probe.y = at.y + 500.0f;
           if (!EmObjectPortGet().ObjRailingTest(railing, &probe)) return false;
           const Vec4 p = EmToYawFrame(at, railing->rotation.y, u->position);
           // Seen in the railing's yaw frame from joint 2, the member must be at least 4000 out on
           // the negative z side and no more than 1500 off to the side.
           if (std::fabs(p.x) > 1500.0f || p.z > -4000.0f) return false;
           u->rotation.y = MathYawTo(&u->position, &at);
           // The order is dropped because checks such as the wander ones would otherwise switch
           // the member back to its goal move.
           u->orderKind = 0;
           EmSetMove(u, kMoveRailing);
           return true;
         })
             ? 1
             : 0;
}
