/*
 * Works out what the creature knows of its surroundings and turns some of it into move states.
 * Em2dUpdateTarget refreshes the bearings, route distances and sight bit kept on the unit, and the
 * alert, pack and contact checks read those fields instead of searching again. Wall, floor and
 * ceiling tests are lines cast into the collision; the surface functions use them to set
 * surfaceNormal and ease the body's matrix towards it. The Try functions switch the state
 * themselves when they return 1, so a caller must not pick another move after that.
 */
#include "prog/em/em2d_senses.h"

#include <algorithm>
#include <cmath>

#include "prog/em/em2d.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint8_t { kPlayerAiming = 6, kPlayerCrouching = 3, kWeaponUnaimed = 16, kDoorId = 0x51 };
enum : int32_t { kAlertCall = 3 };
enum : uint32_t { kMinRankToAim = 3 };
constexpr float kNearZero = 1.0e-6f;
// In radians, about 0.06 degrees. Below it Em2dTurnUp leaves the matrix alone, since the cross
// product of two nearly parallel vectors gives no dependable axis.
constexpr float kAligned = 0.001f;

float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back as straight up, so there is no division by zero and callers can count
// on unit length.
Vec4 Normalised(const Vec4& v) {
  const float l = Length(v);
  return l > 0.0f ? Vec4{v.x / l, v.y / l, v.z / l, 0.0f} : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
}

RouteAgent Agent(Em2d* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

bool Alive(const Em2d* u) { return u->hp > 0; }

// The other live creatures of the type that count for the pack rules (hit points, state bit 5 and the
// bit asked for).
template <class F>
void ForOthers(const Em2d* u, uint32_t bit, F f) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* other = dynamic_cast<const Em2d*>(static_cast<const EnemyBase*>(o));
    if (!other || other == u || other->hp <= 0 || !EmFlagTest(other, 5) || !(other->typeFlags & bit)) continue;
    f(other);
  }
}

// The line straight up from the place: the hit height, else height + the reach.
bool CeilingWithin(const Em2d* u, float from, float to) {
  // Both offsets are added to the unit's own height, so 500 and 8000 test the space from 500 to
  // 8000 above it.
  const Vec4 a{u->position.x, u->position.y + from, u->position.z, 1.0f};
  const Vec4 b{u->position.x, u->position.y + to, u->position.z, 1.0f};
  return HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, EM2D_PROBE_MASK) != 0;
}

// The vault's and the climb's wall ahead: a hit that faces the creature within pi/6; its yaw kept.
bool FacingWall(Em2d* u, uint32_t mask, bool vault) {
  // The line runs level, 500 above the origin and 1000 ahead. The normal is reversed to get the
  // yaw that looks into the wall: a normal of (0, 0, -1) gives yaw 0. wallYaw is written only on
  // success, so a failed test keeps the former one.
  Vec4 point, normal;
  const uint32_t hit = Em2dProbe(u, Vec4{0, 500, 0, 1}, Vec4{0, 500, 1000, 1}, mask, &point, &normal);
  if (!hit || (vault && !(hit & EM2D_VAULT_ATTRIBUTES))) return false;
  const float yaw = std::atan2(-normal.x, -normal.z);
  if (std::fabs(MathAngleStep(u->rotation.y, yaw, kPi)) > kPi / 6.0f) return false;
  u->wallYaw = yaw;
  return true;
}

// Takes a point in body space. The sides are exclusive and symmetric about x = 0, while the height
// and depth limits are inclusive.
bool InBox(const Vec4& p, float x, float y0, float y1, float z0, float z1) {
  return p.y >= y0 && p.y <= y1 && p.z >= z0 && p.z <= z1 && p.x > -x && p.x < x;
}

// What every contact asks first: the player can be hit and no grab runs.
bool PlayerOpen() {
  // The null test here is what lets the contact checks use Em2dPlayer() without testing it again,
  // so they must call this first.
  const EnemyBase* player = Em2dPlayer();
  return player && !EmHitIsActive(&player->hitRecord) && Em2dPlayerHp() > 0 && !StatFlagTest(EM_STAT_GRAB);
}

// Marks both hit records and returns 1, so that a contact check can hand its result straight on.
// Call it only after PlayerOpen has passed.
int Contact(Em2d* u) {
  EnemyBase* player = Em2dPlayer();
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmTypeVibrate(7);
  return 1;
}

bool WaterRoom(const Em2d* u) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  return (u->typeFlags & EM2D_IN_WATER) && (room == EM2D_ROOM_WATER_A || room == EM2D_ROOM_WATER_B);
}

int Weather(const Vec4& at) { return EmEffectPortGet().EffWeatherExposed(&at); }

Vec4 Joint(Em2d* u, int n) {
  const FrameObject* j = ModelGetPart(u, n);
  return j ? j->jointWorld : u->position;
}

void EffectAt(Em2d* u, int bank, int number, const Vec4& at) { EmTypeEffectAt(u, bank, number, at); }
// The splash takes its height from the water, not from the joint, so it shows on the surface even
// when the foot is below it.
void SplashAt(Em2d* u, int number, const Vec4& at) { EffectAt(u, 1, number, Vec4{at.x, u->waterY, at.z, 1.0f}); }
// Sound n of sub-bank 0 (the common list) at the point.
void CommonSound(int n, const Vec4& at) {
  SndSeRequest(EM_TYPE_SOUND_CATEGORY, n, &at.x, 0, 0, nullptr);
}

// The water sound needs both an exposed place and a water room. Em2dLandSoundHeavy passes 47 and
// 5: an exposed water room plays 47, and any other place plays 5, a sheltered water room included.
void HeavyLanding(Em2d* u, int water, int dry) {
  const Vec4 j0 = Joint(u, 0);
  if (Weather(u->position)) {
    CommonSound(2, j0);
    EmTypeSound(u, WaterRoom(u) ? water : dry, &j0);
    EffectAt(u, EM2D_BANK, 12, u->position);
  } else {
    EmTypeSound(u, dry, &j0);
  }
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------------------

uint32_t Em2dProbe(const Em2d* u, const Vec4& from, const Vec4& to, uint32_t mask, Vec4* point, Vec4* normal) {
  // The ends are given in body space, but the point and normal come back in world space. On a miss
  // neither output is written, so callers must test the result before reading them.
  const Vec4 a = Em2dBodyPoint(u, from.x, from.y, from.z), b = Em2dBodyPoint(u, to.x, to.y, to.z);
  Vec4 p, n;
  const uint32_t hit = HitCheckLine(&HitSysSat, &a, &b, &p, &n, 0, mask);
  if (hit && point) *point = Vec4{p.x, p.y, p.z, 1.0f};
  if (hit && normal) *normal = Vec4{n.x, n.y, n.z, 0.0f};
  return hit;
}

float Em2dFloorBelow(const Vec4& at) { return EmTypeFloorAt(at); }

// 0 is straight ahead and positive angles lie towards the body's +x: a point at local (1, 0, 0)
// gives pi/2.
float Em2dLocalYaw(const Em2d* u, const Vec4& point) {
  const Vec4 local = Em2dToBody(u, point);
  return std::atan2(local.x, local.z);
}

void Em2dTurnUp(Em2d* u, const Vec4& toward, float rate) {
  const Vec4 up = Normalised(Em2dBodyVector(u, 0.0f, 1.0f, 0.0f));
  const Vec4 target = Normalised(toward);
  // The clamp keeps rounding from pushing the dot product past 1, where acos would return NaN and
  // spoil the matrix.
  const float angle = std::acos(std::clamp(Dot(up, target), -1.0f, 1.0f));
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  if (angle > kAligned) {
    Vec4 axis = Cross(up, target);
    // Up opposite the target: an axis across it (z for an upright or upside-down body).
    if (Length(axis) < kNearZero)
      axis = std::fabs(up.y) > 0.9f ? Vec4{0.0f, 0.0f, 1.0f, 0.0f} : Cross(up, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    const float a[3] = {axis.x, axis.y, axis.z};
    Mtx44 turn, turned;
    // Only a share of the remaining angle is turned. At rate 0.3 a tilt of 90 degrees loses 27 on
    // the first call and 18.9 on the next, so the turn slows as it closes in.
    MtxMakeRotAxisAngle(&turn, a, rate * angle);
    MtxMul(&turn, &u->world, &turned);  // the body's matrix first, then the turn in the world
    u->world = turned;
  }
  // The turn is made about the world's origin and swings the translation along with the axes, so
  // the position has to be written back afterwards.
  MtxSetTrans(&u->world, &u->position);
}

void Em2dSnapToSurface(Em2d* u) {
  // The line starts 500 out from the surface along the old normal and runs 2000 through it. On a
  // miss the position and normal stay as they were, and the body still eases towards the old
  // normal.
  const Vec4& n = u->surfaceNormal;
  const Vec4 from{u->position.x + n.x * 500.0f, u->position.y + n.y * 500.0f, u->position.z + n.z * 500.0f, 1.0f};
  const Vec4 to{u->position.x - n.x * 2000.0f, u->position.y - n.y * 2000.0f, u->position.z - n.z * 2000.0f, 1.0f};
  Vec4 hit, normal;
  if (HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, EM2D_PROBE_MASK)) {
    u->position = Vec4{hit.x, hit.y, hit.z, 1.0f};
    u->surfaceNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
  }
  Em2dTurnUp(u, u->surfaceNormal, 0.3f);
}

int Em2dCrawlAlign(Em2d* u, float rate) {
  // Four lines fan out ahead, behind and to both sides, and their normals are averaged. With floor
  // under three and a wall facing back at the one ahead, the sum is (0, 3, -1), which tilts the
  // body about 18 degrees before it reaches the wall.
  static const Vec4 kEnds[4] = {{0, -500, 1200, 1}, {0, -500, -1200, 1}, {-1200, -500, 0, 1}, {1200, -500, 0, 1}};
  Vec4 sum{};
  for (const Vec4& end : kEnds) {
    Vec4 normal;
    if (Em2dProbe(u, Vec4{0, 700, 0, 1}, end, EM2D_PROBE_MASK, nullptr, &normal))
      sum = Vec4{sum.x + normal.x, sum.y + normal.y, sum.z + normal.z, 0.0f};
  }
  // With no hit at all, or normals that cancel out, world up is used.
  u->surfaceNormal = Length(sum) > kNearZero ? Normalised(sum) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Em2dTurnUp(u, u->surfaceNormal, rate);
  Vec4 point, normal;
  // A return of 0 means nothing lies under the body. The position is then unchanged, but the
  // normal and the turn have already been applied.
  if (!Em2dProbe(u, Vec4{0, 600, 0, 1}, Vec4{0, -600, 0, 1}, EM2D_PROBE_MASK, &point, &normal)) return 0;
  // Raises the body where the surface below differs from the averaged one, as at a corner: no lift
  // when they agree, 350 at 30 degrees apart, 700 at 90.
  const float lift = 700.0f * std::sin(std::acos(std::clamp(Dot(Normalised(normal), u->surfaceNormal), -1.0f, 1.0f)));
  const Vec4 up = Normalised(Em2dBodyVector(u, 0.0f, 1.0f, 0.0f));
  u->position = Vec4{point.x + up.x * lift, point.y + up.y * lift, point.z + up.z * lift, 1.0f};
  MtxSetTrans(&u->world, &u->position);
  return 1;
}

void Em2dUpright(Em2d* u) {
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  // Each call removes a fifth of the tilt that is left, so it has to be repeated; after five calls
  // about a third remains.
  Em2dTurnUp(u, u->surfaceNormal, 0.2f);
}

// ---- Targeting ------------------------------------------------------------------------------------------

void Em2dUpdateTarget(Em2d* u) {
  if (!Alive(u)) return;
  const bool setUp = u->routine[0] == EM_ROUTINE_INIT;
  // A unit that skips its turn keeps the values of its last one, so the fields read elsewhere may
  // be out of date. Set-up doesn't wait, so that they are filled from the start.
  if (!setUp && RouteIsOthersTurn(u)) return;
  EnemyBase* player = Em2dPlayer();
  if (!player) return;
  RouteAgent agent = Agent(u);
  if (u->typeFlags & EM2D_FLOATING)
    EmGetRootOffsetPos(&u->moveTarget, 10.0f, nullptr);
  else
    RouteNextPoint(agent, &player->position, &u->moveTarget, 0, nullptr);
  u->moveYaw = MathYawStepTo(&u->position, &u->moveTarget, u->rotation.y, kPi);
  // These values keep the distance tests of Em2dCheckAlert from firing at once: 1.0e8 is not below
  // its limit of 1.0e8.
  if (setUp) {
    u->moveYaw = 0.0f;
    u->playerDist2 = 1.0e8f;
  }
  u->moveYawAbs = std::fabs(u->moveYaw);
  const Vec4 head = Em2dToBody(u, EmRaised(player->position, 1800.0f));
  u->headYaw = std::atan2(head.x, head.z);
  u->headYawAbs = std::fabs(u->headYaw);
  u->typeFlags &= ~EM2D_SEES_PLAYER;
  if (!setUp) {
    const FrameObject* j0 = ModelGetPart(u, 0);
    if (EmWallsClear(j0 ? j0->jointWorld : u->position, EmRaised(player->position, 1500.0f)))
      u->typeFlags |= EM2D_SEES_PLAYER;
  }
  // This goes by the start kind, while the choice of moveTarget above goes by the floating bit;
  // the two are tested separately.
  if (u->startKind == EM2D_START_FLOAT) {
    u->routeDist = MathDistance(&u->position, &player->position);
    u->homeDist = MathDistance(&u->leashHome, &player->position);
  } else {
    u->routeDist = RouteDistance(&u->position, &player->position);
    u->homeDist = RouteDistance(&u->leashHome, &player->position);
  }
  // The goal is the player by default; only the returning branch at the end replaces it.
  // targetDist2 and targetUnit stay with the player even then.
  u->goal = u->moveTarget;
  u->goalYaw = u->moveYaw, u->goalYawAbs = u->moveYawAbs;
  u->targetDist2 = u->playerDist2;
  u->targetUnit.Set(player);
  // homeDist is the player's distance from the leash home, not the creature's. Returning starts
  // beyond the radius plus the margin and ends within the radius, so a player standing near the
  // border doesn't flip it back and forth.
  if (u->typeFlags & EM2D_RETURNING) {
    if (u->homeDist <= u->territoryRadius) u->typeFlags &= ~EM2D_RETURNING;
  } else if (u->homeDist > u->territoryRadius + EM2D_LEASH_MARGIN) {
    u->typeFlags |= EM2D_RETURNING;
  }
  // Must come before the test below, because it can set the returning bit itself.
  Em2dCheckHomeMarker(u);
  if (!(u->typeFlags & EM2D_RETURNING)) return;
  RouteNextPoint(agent, &u->leashHome, &u->goal, 0, nullptr);
  u->goalYaw = setUp ? 0.0f : MathYawStepTo(&u->position, &u->goal, u->rotation.y, kPi);
  u->goalYawAbs = std::fabs(u->goalYaw);
}

int Em2dCheckAlert(Em2d* u) {
  if (u->typeFlags & EM2D_ALERTED) return 0;
  const float d2 = u->playerDist2;
  // Either the player is within 60 degrees of the front and nearer than 10000, or he is nearer
  // than 3000 in any direction.
  bool alert = (u->moveYawAbs < kPi / 3.0f && d2 < 1.0e8f) || d2 < 9.0e6f;
  if (!alert && EmTypeAlertRaised() && EmWithin(EmDist2(u->position, EmTypeAlertPoint()), 25000.0f) &&
      (u->typeFlags & EM2D_SEES_PLAYER) && u->routeDist < 25000.0f)
    alert = true;
  if (!alert && StatFlagTest(EM_STAT_NOTICE_FAR) && u->routeDist < 25000.0f) alert = true;
  if (!alert && EmHitIsActive(&u->hitRecord)) alert = true;
  if (!alert && Em2dPackAlerted(u)) alert = true;
  if (!alert) return 0;
  // 1 is returned only by the call that raises the alert; later calls leave at the top while the
  // bit stays set.
  u->typeFlags |= EM2D_ALERTED;
  return 1;
}

int Em2dPackAlerted(const Em2d* u) {
  const float reach = (u->typeFlags & EM2D_FLOATING) ? 30000.0f : 10000.0f;
  int found = 0;
  // Only units already alerted count, so an alert can pass along a chain of creatures, each within
  // reach of the next.
  ForOthers(u, EM2D_ALERTED, [&](const Em2d* other) {
    if (EmWithin(EmDist2(other->position, u->position), reach)) found = 1;
  });
  return found;
}

int Em2dPackAllows(const Em2d* u) {
  int nearer = 0;
  ForOthers(u, EM2D_ALERTED, [&](const Em2d* other) {
    if (other->playerDist2 < u->playerDist2) ++nearer;
  });
  // Holds back a unit within 8000 when three or more alerted others are nearer. The fourth in line
  // waits at 7000 but may go on at 9000. Equal distances don't count as nearer.
  return nearer > 2 && u->playerDist2 <= 6.4e7f ? 0 : 1;
}

int Em2dCheckCall(Em2d* u) {
  if (EmHitIsActive(&u->hitRecord) || u->hp <= 0) return 0;
  if (u->typeFlags & (EM2D_IN_DAMAGE | EM2D_ON_SURFACE | EM2D_AIRBORNE | EM2D_HANGING)) return 0;
  if (!g_AlertEventPool.entries || AlertEventFind(&g_AlertEventPool, u->position, nullptr) != kAlertCall) return 0;
  Em2dTo(u, EM_ROUTINE_DAMAGE, EM2D_STAGGER);
  return 1;
}

int Em2dPlayerAimsAtMe(const Em2d* u) {
  EnemyBase* player = Em2dPlayer();
  if (!player || player->routine[0] != EM_ROUTINE_INIT || player->routine[1] != kPlayerAiming) return 0;
  const SystemWorkGame& g = g_SystemWork->game;
  if (u->playerDist2 > 6.4e7f || g.weaponId == kWeaponUnaimed || g.rank <= kMinRankToAim) return 0;
  if (!EmPlayerPortGet().PlWeaponRoundsLoaded()) return 0;
  // The player must also be within 45 degrees of the creature's front, so aiming from behind goes
  // unnoticed.
  if (std::fabs(MathYawStepTo(&u->position, &player->position, u->rotation.y, kPi)) > kPi / 4.0f) return 0;
  const FrameObject* hand = ModelGetPart(player, 10);
  const FrameObject* own = ModelGetPart(const_cast<Em2d*>(u), 0);
  if (!hand) return 0;
  Mtx44 inverse;
  // The creature's joint is moved into the space of the player's joint 10. It counts as aimed at
  // when it lies on the negative x side, inside a square corridor reaching 500 each way in y and
  // z.
  MtxInverseRigid(&hand->world, &inverse);
  Vec4 local;
  const Vec4 at = own ? own->jointWorld : u->position;
  MtxApplyPoint(&inverse, &at, &local);
  return local.x <= 0.0f && std::fabs(local.z) <= 500.0f && std::fabs(local.y) <= 500.0f ? 1 : 0;
}

int Em2dOnScreen(const Em2d* u) {
  // -1 stands for the unit's own position, 4 for that joint. One of them inside the 512 by 448
  // picture is enough, and walls in between are not considered.
  for (int j : {-1, 4}) {
    const FrameObject* part = j < 0 ? nullptr : ModelGetPart(const_cast<Em2d*>(u), j);
    if (j >= 0 && !part) continue;
    const Vec4 at = part ? part->jointWorld : u->position;
    Vec4 screen;
    if (CamProjectPoint(&at, &screen) && screen.x > 0.0f && screen.x < 512.0f && screen.y > 0.0f && screen.y < 448.0f)
      return 1;
  }
  return 0;
}

int Em2dContactFront(Em2d* u) {
  if (!PlayerOpen() || !(EmTypeEvents(u) & 0x2) || !(u->typeFlags & EM2D_SEES_PLAYER)) return 0;
  const Vec4 p = Em2dToBody(u, Em2dPlayer()->position);
  // Tests the player's origin only: 600 to each side, 500 up or down and up to 1500 ahead of the
  // body.
  return InBox(p, 600.0f, -500.0f, 500.0f, 0.0f, 1500.0f) ? Contact(u) : 0;
}

int Em2dContactTall(Em2d* u) {
  if (!PlayerOpen() || !(u->typeFlags & EM2D_SEES_PLAYER)) return 0;
  // The same box reaching 1500 down instead of 500, and without the motion event that
  // Em2dContactFront waits for.
  const Vec4 p = Em2dToBody(u, Em2dPlayer()->position);
  return InBox(p, 600.0f, -1500.0f, 500.0f, 0.0f, 1500.0f) ? Contact(u) : 0;
}

int Em2dContactUnder(Em2d* u) {
  if (!PlayerOpen() || !(u->typeFlags & EM2D_SEES_PLAYER) || u->playerDist2 > 2.25e6f) return 0;
  // Positive when the creature is above the player. It may be up to 2000 above or 200 below him,
  // within 1500, and its facing doesn't matter.
  const float dy = u->position.y - Em2dPlayer()->position.y;
  return dy >= -200.0f && dy <= 2000.0f ? Contact(u) : 0;
}

// ---- Jump and climb probes -------------------------------------------------------------------------------

int Em2dFindWallJump(Em2d* u) {
  static const Vec4 kEnds[3] = {{0, 500, 2000, 1}, {2000, 1500, 0, 1}, {-2000, 1500, 1000, 1}};
  // The first hit wins, so a wall ahead is preferred to one at the sides. The fields are filled
  // before the state is switched.
  for (const Vec4& end : kEnds) {
    Vec4 point;
    if (!Em2dProbe(u, Vec4{0, 500, 0, 1}, end, EM2D_PROBE_MASK, &point, nullptr)) continue;
    u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    u->wallPoint = point;
    Em2dState(u, EM2D_CRAWL, 1);
    return 1;
  }
  return 0;
}

int Em2dEdgeAhead(const Em2d* u) {
  // Both lines must miss: one straight down 500 ahead, to 1000 below, and one running back beneath
  // the body. Floor a short step down, or a face under the edge, therefore means no edge.
  return !Em2dProbe(u, Vec4{0, 500, 500, 1}, Vec4{0, -1000, 500, 1}, EM2D_PROBE_MASK, nullptr, nullptr) &&
                 !Em2dProbe(u, Vec4{0, -500, 500, 1}, Vec4{0, -500, -1000, 1}, EM2D_PROBE_MASK, nullptr, nullptr)
             ? 1
             : 0;
}

int Em2dCheckFall(Em2d* u) {
  // Steps of up to 250 are tolerated: at height 1000 a floor at 800 keeps the unit standing, while
  // one at 700 makes it drop.
  if (Em2dFloorBelow(u->position) >= u->position.y - 250.0f) return 0;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Em2dState(u, EM2D_DROP);
  return 1;
}

int Em2dTryCeilingJump(Em2d* u) {
  if (!(u->typeFlags & EM2D_HURT) || (u->placeFlags & EM2D_PLACE_NO_SURFACES) || Em2dRandBit()) return 0;
  if (!CeilingWithin(u, 500.0f, 8000.0f)) return 0;
  Em2dState(u, EM2D_JUMP_TO_CEILING);
  return 1;
}

int Em2dTryCeilingJumpSide(Em2d* u) {
  if ((u->placeFlags & EM2D_PLACE_NO_SURFACES) || Em2dRandBit() || Em2dNearDropMarker(u)) return 0;
  if (!CeilingWithin(u, 500.0f, 8000.0f)) return 0;
  Em2dState(u, EM2D_JUMP_TO_CEILING_SIDE);
  return 1;
}

int Em2dTryVault(Em2d* u) {
  // One try in every ten counts of blockedFrames: at 4, 14, 24 and so on.
  if (u->blockedFrames % 10 != 4 || !FacingWall(u, 0, true)) return 0;
  Em2dState(u, EM2D_VAULT);
  return 1;
}

int Em2dTryClimbWall(Em2d* u) {
  // One try in every twenty counts, at 18, 38 and so on, so the vault has had its tries at 4 and
  // 14 before the first climb.
  if (u->blockedFrames % 20 != 18 || (u->placeFlags & EM2D_PLACE_NO_SURFACES)) return 0;
  if (!FacingWall(u, EM2D_PROBE_MASK, false)) return 0;
  Em2dState(u, EM2D_CLIMB_WALL);
  return 1;
}

int Em2dTryRearUp(Em2d* u) {
  if (Em2dDraw4() != 0 || u->startKind != EM2D_START_FLOAT) return 0;
  Em2dState(u, EM2D_REAR_UP);
  return 1;
}

int Em2dTryDive(Em2d* u) {
  // Needs the player at least 8000 away; the next test also wants the floor no more than 2000
  // below.
  if (Em2dDraw4() != 0 || u->startKind != EM2D_START_FLOAT || u->playerDist2 < 6.4e7f) return 0;
  if (u->position.y - Em2dFloorBelow(u->position) > 2000.0f) return 0;
  Em2dState(u, EM2D_DIVE);
  return 1;
}

float Em2dCeilingHeight(const Em2d* u) {
  const Vec4 to{u->position.x, u->position.y + 20000.0f, u->position.z, 1.0f};
  Vec4 hit;
  if (HitCheckLine(&HitSysSat, &u->position, &to, &hit, nullptr, 0, EM2D_PROBE_MASK)) return hit.y;
  // With no ceiling found the answer is the end of the line, so callers get a usable height either
  // way.
  return u->position.y + 20000.0f;
}

int Em2dCheckHomeMarker(Em2d* u) {
  if ((u->typeFlags & EM2D_RETURNING) || EmiPointCount() == 0) return 0;
  EmiPoint point;
  for (uint32_t n = 0; EmiPointGet(n, &point); ++n) {
    // The reach is 3000, height included. A marker ends the alert as well as starting the return,
    // so the creature must notice the player afresh afterwards.
    if (point.kind != EM2D_POINT_NO_GO || EmDist2(point.position, u->position) >= 9.0e6f) continue;
    u->typeFlags &= ~EM2D_ALERTED;
    u->typeFlags |= EM2D_RETURNING;
    return 1;
  }
  return 0;
}

int Em2dNearDropMarker(const Em2d* u) {
  EmiPoint point;
  for (uint32_t n = 0; EmiPointGet(n, &point); ++n)
    if (point.kind == EM2D_POINT_DROP_EDGE && EmFlatDist2(point.position, u->position) < 2.25e6f) return 1;
  return 0;
}

// ---- Doors, motion events and landings -------------------------------------------------------------------

void Em2dBashDoors(Em2d* u) { EmTypeBashDoors(u, u->blockedFrames); }

void Em2dMotionEvents(Em2d* u) {
  // A reference, so clearing soundCue below uses up the cue in the motion itself and it isn't
  // played again while the same key stays current.
  MotFrameEntry& key = u->motion.current;
  const uint8_t event = key.soundCue;
  switch (event) {
    case 1:
    case 2: {
      const Vec4 foot = Joint(u, event == 1 ? 18 : 22);
      if (u->surfaceNormal.y < -0.9f) EffectAt(u, EM2D_BANK, 8, foot);
      // Upward means within about 45 degrees of level ground. The cue is cleared only on this
      // path; on walls, ceilings and sheltered floor it is left in the key.
      if (u->surfaceNormal.y > 0.7f && Weather(foot)) {
        key.soundCue = 0;
        const Vec4 j0 = Joint(u, 0);
        if (WaterRoom(u)) {
          SplashAt(u, 20, foot);
          EmTypeSound(u, event == 1 ? 43 : 44, &j0);
        } else {
          EffectAt(u, EM2D_BANK, 0, foot);
          EmTypeSound(u, event == 1 ? 2 : 3, &j0);
        }
      }
      break;
    }
    case 5: key.soundCue = 0, Em2dLandSound(u); break;
    case 6: key.soundCue = 0, Em2dLandSoundHeavy(u); break;
    case 8: key.soundCue = 0, Em2dLandSoundLight(u); break;
    default: break;
  }
}

void Em2dLandSound(Em2d* u) {
  // The water room is tested before the weather, so a sheltered one still splashes here, unlike in
  // HeavyLanding.
  if (WaterRoom(u)) {
    EmTypeSound(u, 46);
    for (int j : {18, 22}) SplashAt(u, 21, Joint(u, j));
  } else if (Weather(u->position)) {
    CommonSound(2, Joint(u, 0));
    EmTypeSound(u, 4);
    for (int j : {18, 22}) EffectAt(u, EM2D_BANK, 0, Joint(u, j));
  } else {
    EmTypeSound(u, 4);
  }
}

void Em2dLandSoundHeavy(Em2d* u) { HeavyLanding(u, 47, 5); }
void Em2dLandSoundLight(Em2d* u) { HeavyLanding(u, 45, 7); }
