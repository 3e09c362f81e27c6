/*
 * Moves the unit over floors, walls and ceilings by turning its world matrix directly instead of
 * through its yaw. The clinging states set their bits, step a motion and call Em2cSurfaceAlign,
 * which probes the surface around the body, tilts it to the averaged normal and seats it again.
 * Leaps end on the ceiling and lead into the crawl, whose checks choose between biting, turning,
 * resting and letting go. Position and matrix must agree throughout, which KeepTranslation sees to
 * after a turn or move. On the way back to walking, the yaw is read from the body's heading.
 */
#include "prog/em/em2c_surface.h"

#include <cmath>

#include "prog/em/em2c_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
// 110 degrees, the far limit of the side angle at which the crawl turns into a scuttle.
constexpr float kAside = 1.9198623f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint8_t { kEventWindow = 0x1 };
// Below this length the turn axis points nowhere.
constexpr float kShortAxis = 1.0e-4f;

// The room's portal: a frame turned about y with its origin.
constexpr float kPortalYaw = 2.75f;
const Vec4 kPortalOrigin{-19194.0f, 886.0f, -7630.0f, 1.0f};

const Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// A vector of no length comes back unchanged, which avoids a division by zero.
Vec4 Normalised(const Vec4& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0f ? Vec4{v.x / l, v.y / l, v.z / l, 0.0f} : v;
}

// Row 3 of the matrix is the translation. Multiplying by a turn on the world side swings that row
// about the world origin, so it is written back from the position afterwards.
void KeepTranslation(Em2c* u) {
  u->world.at(3, 0) = u->position.x, u->world.at(3, 1) = u->position.y, u->world.at(3, 2) = u->position.z;
  u->world.at(3, 3) = 1.0f;
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// The nearest hit of a segment on the main system with the surface mask (its point and normal).
bool SurfaceHit(const Vec4& from, const Vec4& to, Vec4* point, Vec4* normal) {
  Vec4 p{}, n{};
  if (!HitCheckLine(&HitSysSat, &from, &to, &p, &n, 0, EM2C_SURFACE_MASK)) return false;
  if (point) *point = p;
  if (normal) *normal = n;
  return true;
}

Vec4 PlayerLocal(const Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  return p ? Em2cToFrame(u, p->position) : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vec4 HeadLocal(const Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  return p ? Em2cToFrame(u, EmRaised(p->position, 1800.0f)) : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// 0.9 is a tilt of about 26 degrees from level; steeper surfaces count as walls.
bool OnFloor(const Em2c* u) { return u->surfaceNormal.y > 0.9f; }
bool OnCeiling(const Em2c* u) { return u->surfaceNormal.y < -0.9f; }
bool OnWall(const Em2c* u) { return u->surfaceNormal.y > -0.9f && u->surfaceNormal.y < 0.9f; }

// The clinging frame: the bits, state bit 3 and the alignment.
void Clinging(Em2c* u, float factor) {
  u->typeFlags |= EM2C_CLINGING | EM2C_BUSY;
  EmFlagSet(u, 3);
  Em2cSurfaceAlign(u, factor);
}

// The leap's step: airborne (no-hit 2) where the leap says, and the ceiling test from 1000 above the
// last position to 1000 above this one; true when it landed (the body turned onto the ceiling, the
// cling motion started).
bool CeilingLanding(Em2c* u, int axis, uint32_t clingMotion) {
  const Vec4 from = EmRaised(u->prevPosition, 1000.0f), to = EmRaised(u->position, 1000.0f);
  Vec4 hit{};
  if (!SurfaceHit(from, to, &hit, nullptr)) return false;
  Em2cTurnBody(u, axis, kPi);
  // With a ceiling at 5000 and the unit rising from 3900 to 4100, the line runs from 4900 to 5100,
  // hits, and puts the unit at 5000. Em2cTurnBody wrote the old height into the matrix, hence the
  // second KeepTranslation.
  u->position.y = hit.y;
  KeepTranslation(u);
  Em2cLandSound(u);
  u->surfaceNormal = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  Em2cPlay(u, clingMotion, EM_NO_KEYS, 0, kPlay5);
  return true;
}

// The leaps: step 1 airborne until the ceiling, step 2 the cling motion on it; true at the cling
// motion's end. A leap whose motion ends short of any ceiling lets go (the fall of sub-state 32).
bool Leap(Em2c* u, bool airborne, int axis, uint32_t clingMotion) {
  u->typeFlags |= EM2C_BUSY;
  if (u->routine[2] == 1) {
    if (airborne) {
      u->typeFlags |= EM2C_AIRBORNE;
      EmHitSetTimer(&u->hitRecord, 0, 2);
    }
    const uint16_t s = EmTypeStep(u);
    if (!CeilingLanding(u, axis, clingMotion)) {
      if (EmCycled(s)) Em2cTo(u, EM2C_LET_GO);
      return false;
    }
    // The landing frame already clings: its collision must not sweep the body back off the ceiling.
    u->routine[2] = 2;
  }
  // The landing frame comes through here as well, so the new cling motion gets its first step at
  // once.
  u->typeFlags |= EM2C_CLINGING;
  EmFlagSet(u, 3);
  Em2cSurfaceAlign(u, 1.0f);
  return EmCycled(EmTypeStep(u));
}

void LeapEnd(Em2c* u) {
  u->surfaceNormal = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Hanging from the ceiling, the body's up points down into the room, so a player below has a
  // positive local y. Less than -500 puts him on the far side of the surface.
  Em2cTo(u, PlayerLocal(u).y < -500.0f ? EM2C_SURFACE_TURN : EM2C_CRAWL);
}

// The crawl's checks; true when one chose a sub-state (or left it to the chosen turn).
bool CrawlChecks(Em2c* u, const Vec4& head) {
  // The order of the checks is their priority. A no-go point comes first and forces a drop from
  // anything steeper than a normal y of 0.7, even with a bite on offer.
  if (Em2cNearNoGoPoint(u) && u->surfaceNormal.y < 0.7f) return Em2cTo(u, EM2C_LET_GO), true;
  // The bite box is in the body's own frame, so it works at any tilt: the head within 300 to
  // either side, up to 2200 out from the surface and up to 2000 ahead.
  if (Em2cInSight(u) && head.x > -300.0f && head.x < 300.0f && head.y > 0.0f && head.y < 2200.0f && head.z > 0.0f &&
      head.z < 2000.0f) {
    if (OnFloor(u)) {
      u->rotation.y = Em2cForwardHeading(u);
      return Em2cTo(u, EM2C_BITE), true;
    }
    // Besides the ceiling, a surface bite needs a nearly upright wall. On slopes in between the
    // checks simply go on.
    if (OnCeiling(u) || (u->surfaceNormal.y > -0.1f && u->surfaceNormal.y < 0.1f))
      return Em2cTo(u, EM2C_SURFACE_BITE), true;
  }
  // Within 500 of the player on the ceiling, three draws in ten let go and the other seven bite.
  if (OnCeiling(u) && u->playerDist2 < 250000.0f)
    return Em2cTo(u, EmTypeRand() % 10 < 3 ? EM2C_LET_GO : EM2C_SURFACE_BITE), true;
  if (u->typeFlags & EM2C_WALKED_LONG) return Em2cTo(u, EM2C_LET_GO), true;
  const bool turn = head.z < -8000.0f;
  if (Em2cAtEdge(u)) return Em2cTo(u, EM2C_LET_GO), true;
  const EnemyBase* p = EmTypePlayer();
  // The scuttle needs the player within 1200, at most 500 higher or lower, and the route between
  // 60 and 110 degrees off.
  if (OnFloor(u) && p && u->playerDist2 < 1440000.0f && std::fabs(u->world.at(3, 1) - p->position.y) <= 500.0f &&
      u->absTurnToRoute > kPi / 3.0f && u->absTurnToRoute < kAside) {
    u->rotation.y = Em2cForwardHeading(u);
    return Em2cTo(u, EM2C_SCUTTLE), true;
  }
  if (turn) return Em2cTo(u, EM2C_SURFACE_TURN), true;
  return false;
}

// The actionWait of a landed bite from the surface by rank.
int32_t BiteWait() {
  const uint8_t rank = g_SystemWork->game.rank;
  if (rank >= 10) return 30;
  if (rank > 6) return 35;
  if (rank > 3) return 40;
  if (rank > 1) return 45;
  return 60;
}

}  // namespace

void Em2cTurnBody(Em2c* u, int axis, float angle) {
  Mtx44 r, out;
  MtxMakeRotAxis(&r, axis, angle);
  MtxMul(&u->world, &r, &out);  // the turn first, in the body's own frame
  u->world = out;
  KeepTranslation(u);
}

void Em2cTurnUpToward(Em2c* u, const Vec4& normal, float factor) {
  Vec4 up;
  MtxApplyVector(&u->world, &kUp, &up);
  up = Normalised(up);
  float c = up.x * normal.x + up.y * normal.y + up.z * normal.z;
  // Rounding can push the dot product just past 1, where acos gives no number.
  c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
  float axis[3] = {up.y * normal.z - up.z * normal.y, up.z * normal.x - up.x * normal.z, up.x * normal.y - up.y * normal.x};
  // The axis vanishes when the two directions are parallel or opposite. Parallel ones give an
  // angle too small to turn by; opposite ones need a half turn, and z serves as its axis.
  if (std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]) < kShortAxis)
    axis[0] = 0.0f, axis[1] = 0.0f, axis[2] = 1.0f;
  const float angle = std::acos(c);
  if (angle > 0.001f) {
    Mtx44 r, out;
    // The factor is the share of the remaining angle closed per call: at 0.2 a tilt of 90 degrees
    // becomes 72, then 57.6.
    MtxMakeRotAxisAngle(&r, axis, factor * angle);
    MtxMul(&r, &u->world, &out);  // the world matrix first, then the turn about the world axis
    u->world = out;
  }
  KeepTranslation(u);
}

bool Em2cSurfaceAlign(Em2c* u, float factor) {
  KeepTranslation(u);
  const Vec4 from = Em2cFramePoint(u, 0.0f, 700.0f, 0.0f);
  // Four probes start 700 above the body and slant to points 500 below it, 1200 ahead, behind and
  // to each side, so they meet a neighbouring surface before the body does.
  const Vec4 ends[4] = {Em2cFramePoint(u, 0.0f, -500.0f, 1200.0f), Em2cFramePoint(u, 0.0f, -500.0f, -1200.0f),
                        Em2cFramePoint(u, -1200.0f, -500.0f, 0.0f), Em2cFramePoint(u, 1200.0f, -500.0f, 0.0f)};
  Vec4 sum{};
  for (const Vec4& to : ends) {
    Vec4 n{};
    if (SurfaceHit(from, to, nullptr, &n)) sum = Vec4{sum.x + n.x, sum.y + n.y, sum.z + n.z, 0.0f};
  }
  // With no hit, or with normals that cancel out, the body turns towards upright.
  const bool none = sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f;
  u->surfaceNormal = none ? kUp : Normalised(sum);
  u->surfaceNormal.w = 0.0f;
  Em2cTurnUpToward(u, u->surfaceNormal, factor);
  Vec4 hit{}, n{};
  // The tilt is kept even when this probe misses; the position then stays as it was.
  if (!SurfaceHit(Em2cFramePoint(u, 0.0f, 600.0f, 0.0f), Em2cFramePoint(u, 0.0f, -600.0f, 0.0f), &hit, &n)) return false;
  Vec4 up;
  MtxApplyVector(&u->world, &kUp, &up);
  up = Normalised(up);
  float c = n.x * u->surfaceNormal.x + n.y * u->surfaceNormal.y + n.z * u->surfaceNormal.z;
  c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
  // In a corner the averaged normal leans away from the face under the body, and the lift holds
  // the body clear of it: 0 on a flat surface, about 495 at 45 degrees.
  const float lift = 700.0f * std::sin(std::acos(c));
  u->position = Vec4{hit.x + up.x * lift, hit.y + up.y * lift, hit.z + up.z * lift, 1.0f};
  KeepTranslation(u);
  return true;
}

void Em2cRightUp(Em2c* u) {
  u->surfaceNormal = kUp;
  Em2cTurnUpToward(u, kUp, 0.2f);
}

bool Em2cAtEdge(const Em2c* u) {
  // The first probe looks for surface under a point 500 ahead. The second runs back beneath the
  // body from there and finds a face that folds away round an outer corner. It is an edge when
  // both miss.
  if (SurfaceHit(Em2cFramePoint(u, 0, 500, 500), Em2cFramePoint(u, 0, -1000, 500), nullptr, nullptr)) return false;
  return !SurfaceHit(Em2cFramePoint(u, 0, -500, 500), Em2cFramePoint(u, 0, -500, -1000), nullptr, nullptr);
}

float Em2cLocalBearing(const Em2c* u, const Vec4& point) {
  const Vec4 l = Em2cToFrame(u, point);
  // 0 is straight ahead and positive is towards local +x, so a point at x 100, z 100 gives a
  // quarter of kPi. The height off the surface plays no part.
  return std::atan2(l.x, l.z);
}

bool Em2cNearNoGoPoint(const Em2c* u) {
  const uint32_t n = EmiPointCount();
  for (uint32_t i = 0; i < n; ++i) {
    EmiPoint p{};
    if (EmiPointGet(i, &p) && p.kind == EM2C_EMI_NO_GO && EmFlatDist2(p.position, u->position) < 1500.0f * 1500.0f)
      return true;
  }
  return false;
}

// True means the state has already been changed to the leap, so callers must not choose another
// one after it.
bool Em2cCeilingJumpCheck(Em2c* u) {
  if (!Em2cInRoom() || Em2cNearNoGoPoint(u)) return false;
  // Between 500 and 8000 above it; the line meets the ceiling's face from below.
  if (!SurfaceHit(EmRaised(u->position, 500.0f), EmRaised(u->position, 8000.0f), nullptr, nullptr)) return false;
  u->damageAccum = 0;
  Em2cTo(u, EM2C_LEAP_CEILING);
  return true;
}

bool Em2cPortalAmbush(Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  // The player must be at least 5000 away and at a bearing of 120 degrees or more, and then
  // between 5000 and 10000 along the portal frame's z.
  if (!Em2cInRoom() || !p || u->playerDist2 < 25000000.0f || Em2cBearing(u) < 2.0f * kPi / 3.0f) return false;
  const Vec4 local = EmToYawFrame(kPortalOrigin, kPortalYaw, p->position);
  if (local.z <= 5000.0f || local.z >= 10000.0f) return false;
  ModelSetPos(u, &kPortalOrigin);
  // The last position moves along with the unit, or a sweep from it, like the one in
  // CeilingLanding, would cross the room.
  u->prevPosition = kPortalOrigin;
  u->rotation.y = kPortalYaw;
  Em2cTo(u, EM2C_APPEAR);
  return true;
}

// ---- The states ----------------------------------------------------------------------------------------

void Em2cLeapFlip(Em2c* u) {
  if (EmEnterStep(u)) {
    Em2cPlay(u, 110, 111, 5, kPlay1);
    u->stateTimer = 10;
  }
  // Read before the countdown, so the first ten calls stay grounded and the eleventh is airborne.
  const bool airborne = u->stateTimer == 0;
  EmTimerDown(u->stateTimer);
  if (Leap(u, airborne, 'x', 122)) LeapEnd(u);
}

void Em2cLeapCeiling(Em2c* u) {
  if (EmEnterStep(u)) {
    Em2cPlay(u, 120, 121, 5, kPlay1);
    EmTypeEffect(u, EM2C_BANK, 44);
  }
  if (Leap(u, (EmTypeEvents(u) & kEventWindow) != 0, 'z', 99)) LeapEnd(u);
}

void Em2cLeapVanish(Em2c* u) {
  u->typeFlags |= EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 120, 121, 5, kPlay1);
    EmTypeEffect(u, EM2C_BANK, 44);
  }
  // Read before Leap can move to step 2, so the fade begins on the frame after the landing. At 0.1
  // a frame it takes about ten frames, and the clamp catches the rounding left over.
  const bool landed = u->routine[2] == 2;
  const bool ended = Leap(u, (EmTypeEvents(u) & kEventWindow) != 0, 'z', 99);
  if (landed) {
    EmHitSetTimer(&u->hitRecord, 0, 2);
    u->factors[1] -= 0.1f;
    if (u->factors[1] <= 0.0f) {
      u->factors[1] = 0.0f;
      u->flags &= ~EM_OBJ_DRAWN;
    }
  }
  if (!ended) return;
  Em2cKillGroup(u, u->bodyGroup);
  Em2cTo(u, EM2C_LURK);
}

void Em2cSettle(Em2c* u) {
  u->typeFlags |= EM2C_BUSY;
  if (EmEnterStep(u)) Em2cPlay(u, 40, 41, 10, kPlay5);
  switch (u->routine[2]) {
    case 1:
      // Turns at most 22.5 degrees a frame towards jumpYaw for the length of one motion cycle.
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->jumpYaw, kPi / 8.0f));
      if (EmCycled(EmTypeStep(u))) u->routine[2] = 2;
      return;
    case 2:
      Em2cPlay(u, 40, 41, 10, kPlay5);
      u->stateTimer = 30;
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      u->typeFlags |= EM2C_CLINGING;
      EmFlagSet(u, 3);
      Em2cSurfaceAlign(u, 0.4f);
      EmTypeStep(u);
      // The unit leaves when the timer has run and the surface is within about 45 degrees of
      // level; on anything steeper it goes on aligning.
      if (!EmTimerRun(u->stateTimer) || u->surfaceNormal.y <= 0.7f) return;
      u->rotation.y = Em2cForwardHeading(u);
      if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
      Em2cTo(u, Em2cSecondForm(u) ? EM2C_FORM_WALK : EM2C_WALK);
  }
}

void Em2cCling(Em2c* u) {
  if (EmEnterStep(u)) Em2cPlay(u, 95, EM_NO_KEYS, 30, kPlay5);
  Clinging(u, 0.4f);
  EmTypeStep(u);
  Em2cLoopSound(u);
  if (u->actionWait == 0) return Em2cTo(u, EM2C_CRAWL);
  if (PlayerLocal(u).z < -8000.0f) Em2cTo(u, EM2C_SURFACE_TURN);
}

void Em2cCrawl(Em2c* u) {
  if (EmEnterStep(u)) {
    Em2cPlay(u, 40, 41, 10, kPlay5);
    if (u->routine[3] == 0) {
      // With routine[3] at 0 the crawl steers by headBearing; otherwise it makes for crawlPoint
      // for 60 to 119 frames first.
      u->stateAngle = u->headBearing;
      u->stateTimer = 0;
    } else {
      u->stateAngle = Em2cLocalBearing(u, u->crawlPoint);
      u->stateTimer = static_cast<int32_t>(60 + EmTypeRand() % 60);
    }
    u->stateTimer2 = static_cast<int32_t>(8 + (EmTypeRand() & 3));
  }
  u->typeFlags |= EM2C_CLINGING | EM2C_BUSY;
  EmFlagSet(u, 3);
  const Vec4 head = HeadLocal(u);
  float& toward = u->stateTimer == 0 ? u->headBearing : u->stateAngle;
  if (u->stateTimer > 0) --u->stateTimer;
  const float a = MathAngleStep(0.0f, toward, kPi / 32.0f);
  Em2cTurnBody(u, 'y', a);
  // The bearing is relative to the body, so what was just turned comes off it. From 0.3, steps of
  // at most 0.098 leave 0.202, 0.104, 0.005 and then 0.
  toward -= a;
  Em2cSurfaceAlign(u, 0.4f);
  const bool looped = EmCycled(EmTypeStep(u));
  bool check = !looped;
  if (looped) {
    if (u->stateTimer2 > 0) {
      --u->stateTimer2;
      check = true;
    } else if (OnWall(u)) {
      // When the 8 to 11 loops are used up, a unit on a wall crawls on; elsewhere it stops to
      // cling for 30 to 59.
      check = true;
    } else {
      u->actionWait = static_cast<int32_t>(30 + EmTypeRand() % 30);
      Em2cTo(u, EM2C_CLING);
    }
  }
  if (check && CrawlChecks(u, head)) return;
  ++u->walkFrames;
  // The checks or the rest may have changed the state this frame, and the crawl's sound must not
  // run on into it.
  if (u->routine[1] == EM2C_CRAWL) Em2cLoopSound(u);
}

void Em2cSurfaceBite(Em2c* u) {
  u->typeFlags |= EM2C_CLINGING;
  EmFlagSet(u, 3);
  if (EmEnterStep(u)) {
    Vec4 up;
    MtxApplyVector(&u->world, &kUp, &up);
    const bool upright = up.y > -0.6f;
    // Kept for the whole bite, because the alignment may tilt the body meanwhile and the joints
    // tested must match the motion started.
    u->routine[3] = upright ? 1 : 0;
    Em2cPlay(u, upright ? 128 : 72, upright ? 129 : 73, 10, kPlay1);
    u->walkFrames = 0;
    u->stateTimer = 10;
    u->attackLanded = 0;
    u->placeFlags &= ~EM2C_PLACE_LANDED;
  }
  Em2cSurfaceAlign(u, 0.4f);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) {
    const int joints[2][3] = {{7, 8, 9}, {11, 12, 13}};
    for (int j : joints[u->routine[3] ? 1 : 0]) Em2cAttackTest(u, EM2C_ATTACK_SURFACE_BITE, j);
  }
  if (!EmCycled(s)) return;
  // Half the draws let go whether or not the bite landed; the result matters for the other half.
  if (EmTypeRand() % 10 >= 5) return Em2cTo(u, EM2C_LET_GO);
  if (u->attackLanded) {
    u->actionWait = BiteWait();
    return Em2cTo(u, EM2C_CLING);
  }
  Em2cTo(u, EM2C_CRAWL);
}

void Em2cSurfaceTurn(Em2c* u) {
  if (EmEnterStep(u)) Em2cPlay(u, 70, 71, 5, 0);
  u->typeFlags |= EM2C_CLINGING | EM2C_BUSY;
  EmFlagSet(u, 3);
  const uint16_t s = EmTypeStep(u);
  if (u->motion.data) {
    Vec4 dp{}, dr{};
    MotBlendSample(u, &u->motion, 0, &dp, &dr);
    Mtx44 r, out;
    MtxMakeRotXYZ(&r, &dr);
    // The motion plays without root motion, so its turn is put into the matrix here, in the body's
    // own frame. The root delta then gets a zero rotation, or the turn would count twice.
    MtxMul(&u->world, &r, &out);
    u->world = out;
    const Vec4 still{};
    MotApplyRootDelta(u, &dp, &still);
  }
  Em2cSurfaceAlign(u, 0.4f);
  Em2cLoopSound(u);
  if (EmCycled(s)) Em2cTo(u, EM2C_CLING);
}

void Em2cLetGo(Em2c* u) {
  if (u->routine[2] < 4) u->typeFlags |= EM2C_AIRBORNE;
  u->typeFlags |= EM2C_BUSY;
  EmFlagSet(u, 3);
  if (EmEnterStep(u)) {
    Em2cPlay(u, 96, 97, 5, kPlay1);
    // From a wall or ceiling the unit is pushed off along the normal at 150. On a floor that would
    // send it straight up, so it hops 80 up and 80 forward in its own frame.
    if (u->surfaceNormal.y <= 0.9f) {
      const Vec4& n = u->surfaceNormal;
      u->fallVelocity = Vec4{n.x * 150.0f, n.y * 150.0f, n.z * 150.0f, 0.0f};
    } else {
      const Vec4 d{0.0f, 80.0f, 80.0f, 0.0f};
      MtxApplyVector(&u->world, &d, &u->fallVelocity);
      u->fallVelocity.w = 0.0f;
    }
    u->stateTimer = 6;
    Em2cStopBreath(u);
  }
  switch (u->routine[2]) {
    case 1:
      u->typeFlags |= EM2C_FALLING;
      EmHitSetTimer(&u->hitRecord, 0, 2);
      // For the first few frames the body still follows the surface; free fall starts with step 3.
      Em2cSurfaceAlign(u, 0.4f);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 2;
      return;
    case 2:
      Em2cPlay(u, 100, EM_NO_KEYS, 5, kPlay5);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->typeFlags |= EM2C_FALLING;
      EmHitSetTimer(&u->hitRecord, 0, 2);
      EmTypeStep(u);
      // Still in the air: each frame closes a fifth of the tilt that is left, and the landing
      // below clears the rest.
      if (!Em2cFallStep(u)) return Em2cRightUp(u);
      u->rotation.y = Em2cForwardHeading(u);
      u->rotation.x = u->rotation.z = 0.0f;
      Em2cPlay(u, 122, EM_NO_KEYS, 5, kPlay1);
      u->routine[2] = 4;
      return;
    case 4:
      // A step of its own, so that the landing sound plays once, on the frame after touching down.
      Em2cLandSound(u);
      u->surfaceNormal = kUp;
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (!EmCycled(EmTypeStep(u))) return;
      Em2cTo(u, Em2cHangingBack(u) ? EM2C_TURN_ABOUT : EM2C_WALK);
  }
}
