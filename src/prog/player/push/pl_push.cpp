/*
 * Finds a prop ahead of the player, lines the player up with one of its sides and moves it until
 * something stops it. PlPushFind stores the prop and the side in the finder, and the start, align,
 * step and stop calls work from that record. The prop is looked up again through its reference on
 * each call, and a missing one is handled everywhere. Geometry is done in yaw-only frames: Turn
 * goes from a frame to the world and Local comes back, so heights are compared separately.
 */
#include "prog/player/push/pl_push.h"

#include <cmath>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kSearchAhead = 300.0f;
constexpr float kSearchHeight = 500.0f;
constexpr float kSightLift = 300.0f;
// 15 degrees in radians, the most the player turns in one PlPushAlign call.
constexpr float kAlignTurn = 0.2617994f;
constexpr float kAlignMargin = 400.0f, kAlignSlack = 40.0f, kAlignStep = 40.0f;
constexpr float kLeadGap = 10.0f, kLeadProbe = 200.0f;
constexpr float kEdgeHeight = 100.0f;
// Indexed by side: the yaw, relative to the prop, that points from the player into the prop. A
// player in front stands at positive z and pushes toward negative z, hence pi. PL_SIDE_NONE is 4
// and lies outside the array, so callers test for it first.
constexpr float kSideOffsets[4] = {kMathPi, kMathHalfPi, 0.0f, 4.712389f};

// A point of a frame turned by the yaw around the origin.
Vec4 Turn(const Vec4& origin, float yaw, float x, float y, float z) {
  // With yaw at half pi, a point 300 along z lands 300 along world x.
  const float s = std::sin(yaw), c = std::cos(yaw);
  return Vec4{origin.x + x * c + z * s, origin.y + y, origin.z - x * s + z * c, 1.0f};
}
// A world point in the frame of (origin, yaw): x across, z along the yaw.
void Local(const Vec4& origin, float yaw, const Vec4& p, float* x, float* z) {
  const float dx = p.x - origin.x, dz = p.z - origin.z, s = std::sin(yaw), c = std::cos(yaw);
  *x = dx * c - dz * s;
  *z = dx * s + dz * c;
}

// In mirrored mode each side becomes its opposite. The extents keep their width and depth, as
// opposite faces match, and only the facing turns by half a circle.
int32_t Mapped(const PlPushFinder* f) {
  const int32_t k = f->pushSide;
  if (!(f->pushMode & 1)) return k;
  switch (k) {
    case PL_SIDE_LEFT: return PL_SIDE_RIGHT;
    case PL_SIDE_BACK: return PL_SIDE_FRONT;
    case PL_SIDE_RIGHT: return PL_SIDE_LEFT;
    default: return PL_SIDE_BACK;
  }
}

// The player's push cylinder against the prop's box (half sizes r across, p along) in the prop's
// frame.
bool Overlaps(const PlayerBase* player, const EnemyBase* prop) {
  float x, z;
  Local(prop->position, prop->rotation.y, player->position, &x, &z);
  // The box is widened by the player's radius on both axes, so the corners stay square and accept
  // slightly more than a true circle would.
  const float reach = player->body.pushRadius;
  return std::fabs(x) < prop->body.radius + reach && std::fabs(z) < prop->body.pushRadius + reach;
}

// How far the characters other than the prop and the pusher reach into the leading band (from the
// prop's centre to lead along the side frame's z, within half width w); 0 when none does.
float CharacterPenetration(const EnemyBase* prop, const PlayerBase* pusher, float yaw, float w, float lead) {
  float worst = 0.0f;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    const EnemyBase* e = static_cast<const EnemyBase*>(u);
    if (e == prop || e == pusher || !(e->body.flags & HIT_BODY_PUSH) || e->body.pushRadius <= 0.0f) continue;
    if (std::fabs(e->position.y - prop->position.y) > kSearchHeight) continue;
    float x, z;
    Local(prop->position, yaw, e->position, &x, &z);
    const float r = e->body.pushRadius;
    // Characters behind the prop's centre or wholly beside the band do not count.
    if (z <= 0.0f || std::fabs(x) >= w + r) continue;
    // The character's near edge is z - r. With lead 500, z 600 and radius 200 the edge is at 400,
    // a depth of 100.
    const float depth = lead - (z - r);
    if (depth > worst) worst = depth;
  }
  return worst;
}

void MoveBack(EnemyBase* prop, float yaw, float distance) {
  prop->position.x -= std::sin(yaw) * distance;
  prop->position.z -= std::cos(yaw) * distance;
}

}  // namespace

void PlPushInit(PlPushFinder* f, PlayerBase* owner) {
  *f = PlPushFinder{};
  f->owner = owner;
}

EnemyBase* PlPushProp(const PlPushFinder* f) { return f->pushProp.Get(); }

// The two blocks exclude each other, so at most one side is set. With r 300 and p 200, the offset
// (350, 0) is right, while (350, 250) lies off a corner and gives none, as does a point inside the
// box or on its border.
int32_t PlPushSideOf(float x, float z, float r, float p) {
  int32_t side = PL_SIDE_NONE;
  if (-p < z && z < p) {
    if (x > r) side = PL_SIDE_RIGHT;
    if (x < -r) side = PL_SIDE_LEFT;
  }
  if (-r < x && x < r) {
    if (z > p) side = PL_SIDE_FRONT;
    if (z < -p) side = PL_SIDE_BACK;
  }
  return side;
}

bool PlPushFind(PlPushFinder* f) {
  PlayerBase* player = f->owner;
  if (!player) return false;
  const Vec4 saved = player->position;
  // The player is moved 300 ahead for the search, because Overlaps and the side test read
  // player->position. Nothing may return before the position is put back below.
  player->position = Turn(saved, player->rotation.y, 0.0f, 0.0f, kSearchAhead);
  const Vec4 eye = PlPartPosition(player, 0);
  EnemyBase* found = nullptr;
  for (uint32_t i = 0; i < g_EnemyPool.Capacity() && !found; ++i) {
    BaseObject* unit = g_EnemyPool.UnitAt(i);
    if (!unit || !UnitIsLive(unit)) continue;  // a free slot holds no character
    EnemyBase* e = static_cast<EnemyBase*>(unit);
    if (e->id != PL_PROP_ID || e->variant == PL_PROP_VARIANT_FIXED || e->hp <= 0) continue;
    if (std::fabs(e->position.y - saved.y) > kSearchHeight) continue;
    const Vec4 sight{e->position.x, e->position.y + kSightLift, e->position.z, 1.0f};
    if (HitCheckLine(&HitSysSat, &eye, &sight, nullptr, nullptr, HIT_QUERY_SAT_800, 0)) continue;
    // The first match in pool order wins, not the nearest.
    if (Overlaps(player, e)) found = e;
  }
  bool result = false;
  if (found) {
    float x, z;
    Local(found->position, found->rotation.y, player->position, &x, &z);
    f->pushSide = PlPushSideOf(x, z, found->body.radius, found->body.pushRadius);
    // If the chosen prop fails here the search fails; no other prop is tried.
    if (f->pushSide != PL_SIDE_NONE && !EmObjemPortGet().EmTopplerToppled(found)) {
      f->pushProp.Set(found);
      f->pushState = 0;
      result = true;
    }
  }
  player->position = saved;
  // A failed search also drops the prop of an earlier one.
  if (!result) f->pushProp.Clear();
  return result;
}

void PlPushStart(PlPushFinder* f, uint8_t mode) {
  f->pushMode = mode;
  if (EnemyBase* prop = PlPushProp(f)) PlPlayPair(prop, PlDataPair(PL_PUSH_MOTION_SLOT, PL_PACKAGE_SLOTS), 0, 0, 5);
}

void PlPushStop(PlPushFinder* f) {
  if (EnemyBase* prop = PlPushProp(f)) MotSet(prop, &prop->motion, nullptr, nullptr, 0, 0, 0);
}

PlPushExtents PlPushSideExtents(const PlPushFinder* f) {
  PlPushExtents e;
  const EnemyBase* prop = PlPushProp(f);
  if (!prop) return e;
  const int32_t k = Mapped(f);
  const float r = prop->body.radius, p = prop->body.pushRadius;
  if (k < PL_SIDE_NONE) {
    e.valid = true;
    // Width is measured across the push and depth along it. With r 300 and p 500, a push from the
    // left has half-width 500 and half-depth 300.
    e.halfWidth = (k == PL_SIDE_FRONT || k == PL_SIDE_BACK) ? r : p;
    e.halfDepth = (k == PL_SIDE_FRONT || k == PL_SIDE_BACK) ? p : r;
    e.facing = MathWrapAngle(prop->rotation.y + kSideOffsets[k]);
  } else {
    e.facing = MathWrapAngle(prop->rotation.y);
  }
  return e;
}

// A half-width of 600 gives 240; at 400 or less the limit stays at 40.
float PlPushLateralLimit(float halfWidth) { return std::fmax(halfWidth - kAlignMargin, 0.0f) + kAlignSlack; }

bool PlPushAlign(PlPushFinder* f) {
  PlayerBase* player = f->owner;
  EnemyBase* prop = PlPushProp(f);
  if (!player || !prop || f->pushSide == PL_SIDE_NONE) return false;
  const PlPushExtents e = PlPushSideExtents(f);
  if (!e.valid) return false;
  player->rotation.y = MathWrapAngle(player->rotation.y + MathAngleStep(player->rotation.y, e.facing, kAlignTurn));
  const float limit = PlPushLateralLimit(e.halfWidth);
  float x, z;
  Local(prop->position, prop->rotation.y, player->position, &x, &z);
  // The coordinate that runs along the pushed face; as a reference, it changes x or z itself. The
  // limit is at least 40, so a step of 40 cannot carry the player past the face's centre.
  float& lateral = (f->pushSide == PL_SIDE_LEFT || f->pushSide == PL_SIDE_RIGHT) ? z : x;
  if (lateral > limit)
    lateral -= kAlignStep;
  else if (lateral < -limit)
    lateral += kAlignStep;
  const Vec4 back = Turn(prop->position, prop->rotation.y, x, 0.0f, z);
  player->position.x = back.x, player->position.z = back.z;
  return true;
}

bool PlPushStep(PlPushFinder* f) {
  EnemyBase* prop = PlPushProp(f);
  PlayerBase* player = f->owner;
  // Without a prop, an owner or a side the answer is to stop, so a push cannot run on with nothing
  // to move.
  if (!prop || !player || f->pushSide == PL_SIDE_NONE) return true;
  const int32_t side = f->pushSide;
  const float offset = kSideOffsets[side];
  // The prop is turned to the pushed side only while its motion advances, so the motion's travel
  // follows the push; the turn is then undone and the distance covered stays.
  prop->rotation.y = MathWrapAngle(prop->rotation.y + offset);
  prop->Update();
  MotUpdate(prop);
  prop->rotation.y = MathWrapAngle(prop->rotation.y - offset);

  const bool zone = EmObjemPortGet().EmTopplerInZone(prop, side);
  const Vec4 before = prop->position;
  UnitPushApart(prop);
  // UnitPushApart reports nothing here, so a changed x or z is taken as the sign of a collision.
  const bool collided = zone || before.x != prop->position.x || before.z != prop->position.z;

  const PlPushExtents e = PlPushSideExtents(f);
  const float yaw = e.facing;  // the side frame: z along the push
  const float w = e.halfWidth, lead = e.halfDepth + kLeadGap;
  bool a = false;
  // Ahead: a character within 200 of the leading face blocks.
  if (CharacterPenetration(prop, player, yaw, w, lead + kLeadProbe) > 0.0f) {
    a = true;
  } else {
    // The two ends of the leading edge against the walls: a probe from inside the prop out to the
    // face; a wall on it means the face went in, and the prop moves back by as much.
    float depth = 0.0f;
    for (float x : {-w, w}) {
      const Vec4 from = Turn(prop->position, yaw, x, kEdgeHeight, 0.0f);
      const Vec4 to = Turn(prop->position, yaw, x, kEdgeHeight, lead);
      Vec4 hit, normal;
      if (!HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, HIT_QUERY_SAT_800, 0)) continue;
      float hx, hz;
      Local(prop->position, yaw, hit, &hx, &hz);
      // The deeper of the two ends counts. With lead 310 and a wall hit at 250, the prop goes back
      // 60.
      depth = std::fmax(depth, lead - hz);
    }
    if (depth > 0.0f) {
      MoveBack(prop, yaw, depth);
      a = true;
    }
  }
  bool b = false;
  if (prop->body.flags & HIT_BODY_PUSH) {
    prop->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    const float depth = CharacterPenetration(prop, player, yaw, w, lead);
    prop->body.flags |= HIT_BODY_PUSH;
    if (depth > 0.0f) {
      MoveBack(prop, yaw, depth);
      b = true;
    }
  }
  // Brings the prop up to date with its restored yaw and any move back.
  prop->Update();
  if (a || b || collided) MotSet(prop, &prop->motion, nullptr, nullptr, 0, 0, 0);
  return b || a || collided;
}
