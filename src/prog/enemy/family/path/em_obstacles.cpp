/*
 * Tests doors, topplers and vault panels against a member's position and facing, then either sets
 * a move on the member or acts on the obstacle through the object port. The EmTry functions and
 * EmVaultAhead serve a walking member, while EmStrikeDoors and EmPushTopplers act on what
 * EmDoorAhead and EmTopplerAhead look for. Waiting goes through EmCommonNoClimberNear, so a member
 * near a climber gets no wait move. The vault probe leaves its panel, facing and alarmPoint on the
 * member, and EmVaultAhead builds the move from them.
 */
#include "prog/enemy/family/path/em_obstacles.h"

#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/decide/em_attack.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

constexpr float kDeg45 = 0.7853982f, kDeg90 = 1.5707964f, kDeg135 = 2.3561945f;
enum : uint8_t { kIdDoor = 0x51, kIdToppler = 0x55 };
enum : uint8_t { kMoveWait = 61, kMovePush = 62, kMoveVault = 60, kMoveDrop = 67, kMoveThrough = 63 };
enum : uint16_t { kRoomSearchNoVault = 0x101 };

bool Carrying(const EmCommon* u) { return u->aiFlags & EM_AI_PARTNER_HELD; }
bool Solid(const EnemyBase* e) { return (e->body.flags & HIT_BODY_ON) && e->hp > 0; }

int WaitRule(EmCommon* u) {
  if (!EmCommonNoClimberNear(u)) return 0;
  EmSetMove(u, kMoveWait);
  return 1;
}

// Doors that count for the door operations: live, solid, with hit points, within 2000.
template <class Visit>
bool ForEachNearDoor(EmCommon* u, Visit visit) {
  return EmForEachUnitOfId(kIdDoor, [&](EnemyBase* d) {
    return Solid(d) && EmDist2(u->position, d->position) <= 2000.0f * 2000.0f && visit(d);
  });
}

// A toppler near and ahead: within 45 degrees, and the member within 1000 sideways, 500 vertically and
// `depth` along it in its frame.
bool TopplerInFront(const EmCommon* u, EnemyBase* t, float reach, float depth) {
  if (!Solid(t) || EmDist2(u->position, t->position) > reach * reach) return false;
  if (std::fabs(MathYawDelta(&u->position, &t->position, u->rotation.y)) > kDeg45) return false;
  // This frame belongs to the toppler and the depth takes either sign, so a member on either side
  // of it counts.
  const Vec4 p = EmToFrame(t, u->position);
  return std::fabs(p.x) <= 1000.0f && std::fabs(p.y) <= 500.0f && std::fabs(p.z) <= depth;
}

}  // namespace

// The first door that really blocks the way ends the scan, even when its state calls for no action
// and the result stays 0.
int EmTryBashDoor(EmCommon* u, int flag) {
  int result = 0;
  EmForEachUnitOfId(kIdDoor, [&](EnemyBase* door) {
    if (door->hp <= 0 || EmDist2(u->position, door->position) > 2500.0f * 2500.0f) return false;
    Vec4 at;
    float yaw, halfWidth;
    EmObjemPortGet().EmDoorGetFrame(door, &at, &yaw, &halfWidth);
    const float turn = std::fabs(MathWrapAngle(yaw - u->rotation.y));
    // Only a member walking roughly square to the door is stopped by it; between 45 and 135
    // degrees it is moving along the door.
    if (turn > kDeg45 && turn < kDeg135) return false;
    const Vec4 p = EmToYawFrame(at, yaw, u->position);
    const bool fromBehind = turn < kDeg90;  // walking along the door's facing: it stands behind it
    // The member must still be on the side it is coming from. With a door at yaw 0 and a member
    // heading 170 degrees, turn is 170, so z has to lie between 0 and 800; past the door the test
    // fails.
    const bool approaching = fromBehind ? p.z >= -800.0f && p.z <= 0.0f : p.z >= 0.0f && p.z <= 800.0f;
    if (!approaching || std::fabs(p.x) > halfWidth || std::fabs(p.y) > 500.0f) return false;
    switch (EmObjemPortGet().EmDoorGetState(door)) {
      case EM_DOOR_PROPPED:
        if (Carrying(u)) {
          EmObjemPortGet().EmDoorOpenFrom(door, &u->position);
          result = 1;
        } else {
          result = WaitRule(u);
        }
        break;
      case EM_DOOR_FREE:
        if (Carrying(u)) {
          EmObjemPortGet().EmDoorOpenFrom(door, &u->position);
          // With the player 5000 or more away, an attack delay running or the flag set, the door
          // is opened but the result stays 0, so the caller's remaining checks still run.
          result = 1;
        } else if (u->playerDist2 >= 5000.0f * 5000.0f || u->attackDelay || flag) {
          EmObjemPortGet().EmDoorOpenFrom(door, &u->position);  // the member walks on
        } else {
          result = WaitRule(u);
        }
        break;
      default: break;  // broken, opening, held, barricaded or locked: the scan ends
    }
    return true;
  });
  return result;
}

int EmTryBashToppler(EmCommon* u) {
  int result = 0;
  EmForEachUnitOfId(kIdToppler, [&](EnemyBase* t) {
    if (!TopplerInFront(u, t, 2000.0f, 1200.0f)) return false;
    if (Carrying(u)) {
      EmObjemPortGet().EmTopplerPushFrom(t, &u->position);
      return result = 1, true;
    }
    // A climber nearby rules out every toppler, so the scan ends; a blocked space above rules out
    // just this one and the scan goes on.
    if (!EmCommonNoClimberNear(u)) return true;
    if (!EmMainClearAbove(u, t, 1500.0f)) return false;
    EmSetMove(u, t->variant ? kMoveWait : kMovePush);
    return result = 1, true;
  });
  return result;
}

int EmCommonVaultProbe(EmCommon* u) {
  if (!EmCommonThrowSlot(u) || (u->behaviourKind == 5 && !u->orderKind)) return 0;
  const Vec4 from = EmFramePoint(u, 0.0f, 400.0f, 0.0f), to = EmFramePoint(u, 0.0f, 400.0f, 1000.0f);
  EmVaultPanelInfo info;
  EnemyBase* panel = EmObjemPortGet().EmVaultPanelAhead(u, &from, &to, &info);
  if (!panel) return 0;
  // From here on the member is altered even if the probe ends in 0: the panel is stored, the
  // member is turned and alarmPoint is overwritten.
  u->vaultPanel.Set(panel);
  // The normal is negated to face into the panel: a normal of (0, 0, -1) gives yaw 0. The same
  // normal puts alarmPoint 400 beyond the hit, so a hit at z 5000 gives z 5400.
  u->rotation.y = std::atan2(-info.normal.x, -info.normal.z);
  u->alarmPoint = Vec4{info.point.x - 400.0f * info.normal.x, u->position.y, info.point.z - 400.0f * info.normal.z, 1.0f};
  const Vec4 beyond = EmFramePoint(u, 0.0f, 600.0f, 1000.0f);
  const float floor = HitGetFloorY(&HitSysSat, &beyond, nullptr, 600.0f, 100000.0f, 0);
  // A floor more than 500 lower behind the panel decides for the jump down before the panel's own
  // state is looked at.
  if (floor < u->position.y - 500.0f) return 2;
  if (!EmObjemPortGet().EmVaultPanelBroken(panel)) {
    if (EmObjemPortGet().EmPointClearOfTopplers(&u->position) && EmObjemPortGet().EmPointClearOfTopplers(&u->alarmPoint)) return 1;
    return EmCommonNoClimberNear(u) ? 4 : 0;
  }
  if (Carrying(u)) {
    EmObjemPortGet().EmVaultPanelBreakFrom(panel, &u->position);
    return 0;
  }
  return EmCommonNoClimberNear(u) ? 3 : 0;
}

int EmVaultAhead(EmCommon* u) {
  if (g_SystemWork->game.currentRoom == kRoomSearchNoVault && (u->aiFlags & EM_AI_SEARCHING)) return 0;
  switch (EmCommonVaultProbe(u)) {
    // jumpStart is filled before the move is set; the climb through and the wait leave it alone.
    case 1: u->jumpStart = u->alarmPoint, EmSetMove(u, kMoveVault); return 1;
    case 2: u->jumpStart = u->alarmPoint, EmSetMove(u, kMoveDrop, 1); return 1;
    case 3: EmSetMove(u, kMoveThrough); return 1;
    case 4: EmSetMove(u, kMoveWait); return 1;
    default: return 0;
  }
}

int EmDoorAhead(EmCommon* u) {
  return ForEachNearDoor(u, [&](EnemyBase* door) {
           Vec4 at;
           float yaw, halfWidth;
           EmObjemPortGet().EmDoorGetFrame(door, &at, &yaw, &halfWidth);
           // The window is measured from the door's edge at -x, not its middle. With a halfWidth
           // of 600, x may be up to 900 either way from that edge, which is -1500 to 300 seen from
           // the middle.
           const Vec4 edge = EmYawFramePoint(at, yaw, -halfWidth, 0.0f, 0.0f);
           if (std::fabs(MathYawDelta(&u->position, &edge, u->rotation.y)) > kDeg45) return false;
           const Vec4 p = EmToYawFrame(edge, yaw, u->position);
           return std::fabs(p.x) <= halfWidth + 300.0f && std::fabs(p.y) <= 500.0f && std::fabs(p.z) <= 800.0f &&
                  EmObjemPortGet().EmDoorGetState(door) != EM_DOOR_GONE;
         })
             ? 1
             : 0;
}

int EmStrikeDoors(EmCommon* u, int mode) {
  int result = 0;
  ForEachNearDoor(u, [&](EnemyBase* door) {
    Vec4 at;
    float yaw, halfWidth;
    EmObjemPortGet().EmDoorGetFrame(door, &at, &yaw, &halfWidth);
    bool inFront = false;
    // The middle and both edges are tried, so a wide door counts when any one of them falls in the
    // box ahead of the member.
    for (float x : {0.0f, -halfWidth, halfWidth}) {
      const Vec4 p = EmToFrame(u, EmYawFramePoint(at, yaw, x, 0.0f, 0.0f));
      inFront = inFront || (p.x > -500.0f && p.x < 500.0f && p.y > -500.0f && p.y < 500.0f && p.z > 0.0f && p.z < 1500.0f);
    }
    if (!inFront) return false;
    const int state = EmObjemPortGet().EmDoorGetState(door);
    if (state != EM_DOOR_FREE && state != EM_DOOR_PROPPED) return false;
    // Mode 1 forces a propped door only at its last hit point: at 3 it is struck, at 1 it gives
    // way.
    const bool force = mode == 2 || (mode == 1 && state == EM_DOOR_PROPPED && door->hp <= 1);
    if (force) {
      if (door->variant)
        EmObjemPortGet().EmDoorOpenFrom(door, &u->position);
      else
        EmObjemPortGet().EmDoorBreak(door, &u->position);
      result = 2;
    } else if (mode == 1 && state == EM_DOOR_FREE) {
      EmObjemPortGet().EmDoorOpenFrom(door, &u->position);
      // A 2 from an earlier door must survive, since the scan goes on through all near doors and
      // reports the strongest outcome.
      if (result == 0) result = 1;
    } else {
      EmObjemPortGet().EmDoorStrike(door, &u->position);
      if (result == 0) result = 1;
    }
    return false;
  });
  return result;
}

int EmTopplerAhead(EmCommon* u) {
  // The limits match those of EmPushTopplers, so a toppler reported here is one the push accepts
  // from the same position.
  return EmForEachUnitOfId(kIdToppler, [&](EnemyBase* t) { return TopplerInFront(u, t, 2000.0f, 1800.0f); }) ? 1 : 0;
}

void EmPushTopplers(EmCommon* u, int mode) {
  EmForEachUnitOfId(kIdToppler, [&](EnemyBase* t) {
    if (!TopplerInFront(u, t, 2000.0f, 1800.0f)) return false;
    if (mode == 2) {
      EmObjemPortGet().EmTopplerPushFrom(t, &u->position);
    } else {
      // Any mode but 2 sets the toppler's own routine before shaking it; either way only the first
      // one in front is handled.
      t->routine[0] = 1, t->routine[1] = 3, t->routine[2] = t->routine[3] = 0;
      EmObjemPortGet().EmTopplerShake(t);
    }
    return true;
  });
}
