/*
 * Runs a breakable furniture unit that carries its own collision boxes. Each Move takes the
 * pending hit, runs the handler for the state in routine[1], then rebuilds the boxes from the
 * resulting hp and position. Hits, pushes and collapses choose a state and a direction byte in
 * routine[3]; Broken then does the hiding, effect, sound and record mark once. An hp of 0 or less
 * means it no longer blocks, and EmTopplerCreate reads the record mark back to start a destroyed
 * one broken.
 */
#include "prog/objem/toppler/em_toppler.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/room_tint.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = 3.1415927f;
// 0.4 pi, or 72 degrees: the lean past which toppling ends as broken.
constexpr float kToppled = 1.2566371f;
constexpr float kFar2 = 225000000.0f;  // 15000
constexpr float kBlastNear2 = 36000000.0f;
constexpr float kWobble = 0.0245437f;
constexpr uint32_t kStatusNoHits = 31;  // status word bit 31, numbered from the top

struct KindRow {
  float height, width, depth;
  uint16_t shapeKind;
};
KindRow Row(int kind) {
  switch (kind) {
    case 1: return {2000.0f, 700.0f, 400.0f, 1};
    case 2: return {1500.0f, 750.0f, 750.0f, 65};
    case 3: return {4100.0f, 600.0f, 600.0f, 65};
    case 4: return {2250.0f, 1650.0f, 1400.0f, 65};
    case 5: return {2400.0f, 600.0f, 600.0f, 65};
    default: return {1000.0f, 700.0f, 400.0f, 1};
  }
}

// Null for a null pointer, a unit that is not live or another class; queries and changes share
// this check.
EmToppler* TopplerOf(const EnemyBase* u) {
  return u && UnitIsLive(u) ? dynamic_cast<EmToppler*>(const_cast<EnemyBase*>(u)) : nullptr;
}

bool StatusNoHits() { return (g_SystemWork->game.status1 & (0x80000000u >> kStatusNoHits)) != 0; }

// Switches the boxes off and places them again on each call, so they follow a pushed toppler and
// vanish once hp reaches 0.
void Boxes(EmToppler* t) {
  t->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  for (HitObject* b : t->boxes) ObjemBoxOff(b);
  if (t->hp <= 0) return;
  t->body.flags |= HIT_BODY_PUSH;
  // Far from the player the boxes stay off, though the push flag set above remains. The first
  // placement ignores distance because boxes[0] is still null.
  if (t->boxes[0] && t->playerDist2 > kFar2) return;
  const float w = t->width - 100.0f, d = t->depth - 100.0f;
  // Kind 1 stacks three boxes, 0 to 1000, 1000 to 1500 and 1500 to 2000, reaching its full height;
  // other kinds use one.
  const int layers = t->variant == 1 ? 3 : 1;
  for (int i = 0; i < layers; ++i) {
    const float y = i == 0 ? 0.0f : i == 1 ? 1000.0f : 1500.0f;
    const float h = i == 0 ? (t->variant == 1 ? 1000.0f : t->height) : 500.0f;
    const Vec4 quad[4] = {{-w, y, -d, 1.0f}, {w, y, -d, 1.0f}, {w, y, d, 1.0f}, {-w, y, d, 1.0f}};
    t->boxes[i] = ObjemBoxPlace(t->boxes[i], &HitSysEat, t->position, t->rotation, quad, h, 0x400000u);
  }
}

void Break(EmToppler* t, uint8_t direction) {
  t->hp = 0;
  ObjemSetState(t, TOPPLER_BROKEN, direction);
}

void TakeHit(EmToppler* t) {
  if ((t->variant == 0 || t->variant == 1) && t->hp > 0 && !StatusNoHits() && ObjemBlastAlert(t->position))
    return Break(t, TOPPLE_FROM_BEHIND);
  uint8_t kind = 0;
  // The hit is fetched before the status bit is read, so one arriving while hits are off is
  // dropped, not postponed.
  if (!ObjemTakePending(t, &kind) || StatusNoHits() || ObjemIgnoredKind(kind)) return;
  t->hitRecord.timer = kind == 16 ? 17 : 1;
  const Vec4& at = t->hitRecord.position;
  if (t->variant == 2 || t->variant == 3 || t->variant == 5) return ObjemEffect(t, t->effectBank, 1, &at);
  switch (kind) {
    case 0: return EmTopplerPushFrom(t, &at);
    case 1: case 2: case 3: case 4: case 11: case 16: case 17: case 27: case 29: case 38: case 39: case 40: case 43:
      ObjemEffect(t, t->effectBank, 1, &at);
      t->hp = static_cast<int16_t>(t->hp - 100);
      if (t->hp <= 0) Break(t, TOPPLE_FROM_BEHIND);
      return;
    // Near means under 6000: a squared distance of 25000000 (5000) counts, 49000000 (7000) does
    // not. Without a shape, the record's value serves as the distance.
    case 7: case 8: case 33: {
      const auto* shape = static_cast<const HitShape*>(t->hitRecord.source);
      const float distance2 = shape ? shape->lastDistance[0] : static_cast<float>(t->hitRecord.value);
      const bool near = distance2 < kBlastNear2;
      if (near && t->blastGuard <= 0.0f) return Break(t, TOPPLE_SIDE_B);
      // On a guarded toppler, a near blast on a jointed shape removes that part alone and leaves
      // the guard unspent. Joint numbers here count from 1, with 0 for none, hence the minus 1.
      if (near && shape && shape->joint != 0) {
        ObjEffect(t, shape->joint - 1, nullptr, nullptr, t->effectBank, 6, 0, 0, t);
        ObjemRoomSound(t, 54);
        if (ModelPart* p = ModelGetJoint(t, 1)) p->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        const_cast<HitShape*>(shape)->kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
        return;
      }
      // A near blast elsewhere spends kind 1's guard, so the next near one breaks it.
      if (near) t->blastGuard = 0.0f;
      ObjemEffect(t, t->effectBank, 2, &at);
      return;
    }
    default: return Break(t, TOPPLE_SIDE_A);
  }
}

float& ToppleAngle(EmToppler* t, ModelPart* p) {
  const uint8_t dir = t->routine[3];
  return dir <= TOPPLE_FROM_FRONT ? p->rotation.x : p->rotation.z;
}

// Tips joint 0 with growing speed. From upright, the lean after n frames is 0.01 * n * (n - 1) /
// 2: 1.20 at frame 16, 1.36 at frame 17, which passes kToppled.
void Toppling(EmToppler* t) {
  // Clearing hp on the first frame ends the boxes and pushing while it still falls.
  if (t->routine[2] == 0) t->toppleSpeed = 0.0f, t->hp = 0, t->routine[2] = 1;
  if (ModelPart* p = ModelGetJoint(t, 0)) {
    float& a = ToppleAngle(t, p);
    const bool grows = t->routine[3] == TOPPLE_FROM_BEHIND || t->routine[3] == TOPPLE_SIDE_A;
    a += grows ? t->toppleSpeed : -t->toppleSpeed;
    t->toppleSpeed += 0.01f;
    if (std::fabs(a) > kToppled) ObjemSetState(t, TOPPLER_BROKEN, TOPPLE_FROM_FRONT);
  } else {
    ObjemSetState(t, TOPPLER_BROKEN, TOPPLE_FROM_FRONT);
  }
  t->Update();
}

// brokenOnce keeps later frames, or another hit on the wreck, from repeating the effect, sound and
// record mark.
void Broken(EmToppler* t) {
  if (t->brokenOnce) return;
  t->flags &= ~OBJEM_FLAG_DRAWN;
  t->hp = 0;
  ObjemRecordMark(t->record, OBJEM_RECORD_DESTROYED);
  const uint8_t dir = t->routine[3];
  // Directions 1, 2 and 3 pick effects 5, 0 and 4; silent picks none; 0 and 5 both pick 3.
  const int number = dir == 1 ? 5 : dir == 2 ? 0 : dir == 3 ? 4 : dir == TOPPLE_SILENT ? -1 : 3;
  if (t->variant != 2 && t->variant != 3 && t->variant != 5 && number >= 0 && t->effectBank != OBJEM_BANK_NONE) {
    if (t->variant == 4)
      ObjEffect(nullptr, -1, &t->position, &t->rotation, t->effectBank, number, 0, 0, nullptr);
    else
      ObjEffect(t, -1, nullptr, nullptr, t->effectBank, number, 0, 0, t);
  }
  if (t->variant != 2 && t->variant != 3 && t->variant != 5 && number >= 0) ObjemRoomSound(t, 51);
  t->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  for (HitObject* b : t->boxes) ObjemBoxOff(b);
  ++t->brokenOnce;
}

void Shaken(EmToppler* t) {
  if (t->routine[2] == 0) {
    t->shake = 7;
    // Shaking wears it down without breaking it: 30 hp becomes 1, not -20.
    t->hp = static_cast<int16_t>(std::max(1, t->hp - 50));
    ObjemRoomSound(t, 95);
    t->routine[2] = 1;
  }
  ModelPart* p = ModelGetJoint(t, t->variant == 0 ? 1 : 0);
  if (p) {
    p->rotation.x = 0.0f;
    if (g_SystemWork->game.frameCounter & 1u) p->rotation.x = kWobble + kWobble * MathRandF();
  }
  if (--t->shake <= 0) {
    if (p) p->rotation.y = 0.0f;
    ObjemSetState(t, TOPPLER_STANDING);
  }
  t->Update();
}

void Standing(EmToppler* t) {
  if (MotCheckFrame(&t->motion, 2.0f) && t->effectBank != OBJEM_BANK_NONE)
    ObjEffect(t, -1, nullptr, nullptr, t->effectBank, t->variant == 1 ? 7 : 5, 0, 0, t);
  t->Update();
}

}  // namespace

EnemyBase* EmTopplerCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                           int instance) {
  auto* t = static_cast<EmToppler*>(ObjemTake(OBJEM_TOPPLER, false, data, position, rotation));
  if (!t) return nullptr;
  t->record = static_cast<uint8_t>(instance);
  EtcApplyTint(t, 8);
  t->effectBank = OBJEM_BANK_NONE;
  t->variant = static_cast<uint8_t>(kind);
  const KindRow r = Row(kind);
  t->height = r.height, t->width = r.width, t->depth = r.depth;
  t->hp = t->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&t->volume, 0, 0, &centre, &size, 16);
  EmFlagSet(t, OBJEM_STATE_HITTABLE), EmFlagSet(t, OBJEM_STATE_OBJECT);
  t->flags &= ~OBJEM_FLAG_CLEARED;
  HitBodyInit(&t->body, 0.0f, t->height / 2.0f, 0.0f, t->width - 100.0f, t->depth - 100.0f,
              static_cast<int32_t>(t->depth - 100.0f), t->height / 2.0f, 0, 2, 0);
  HitBodySetMode(&t->body, 3);
  t->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  HitShapeInitEx(t, 0.0f, 0.0f, 0.0f, t->width, t->height, t->depth, 0, r.shapeKind);
  if (kind == 1) {
    HitShapeAddEx(t, &t->extraShapes[0], 0.0f, 1800.0f, 0.0f, 700.0f, 200.0f, 400.0f, 0, 1);
    HitShapeAddEx(t, &t->extraShapes[1], -600.0f, 0.0f, 0.0f, 100.0f, t->height, 400.0f, 0, 1);
    HitShapeAddEx(t, &t->extraShapes[2], 600.0f, 0.0f, 0.0f, 100.0f, t->height, 400.0f, 0, 1);
    HitShapeAddEx(t, &t->extraShapes[3], 0.0f, 1000.0f, 0.0f, 500.0f, 800.0f, 450.0f, 2, 1);
  }
  t->blastGuard = kind == 1 ? 1.0f : 0.0f;
  const uint16_t* word = ObjemRecordWord(instance);
  // A toppler destroyed earlier starts broken, and the silent direction skips the effect and
  // sound.
  if (word && (*word & OBJEM_RECORD_DESTROYED)) t->hp = 0;
  if (t->hp > 0)
    ObjemSetState(t, TOPPLER_STANDING);
  else
    ObjemSetState(t, TOPPLER_BROKEN, TOPPLE_SILENT);
  Boxes(t);
  return t;
}

// Hits come first so that a state they set is handled in the same frame; boxes come last so that
// they use the position left by the pushing.
void EmToppler::Move() {
  TakeHit(this);
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, TOPPLER_STANDING);
  if (routine[0] == EM_ROUTINE_SHARED) MotUpdate(this);
  if (routine[0] == EM_ROUTINE_NORMAL) switch (routine[1]) {
      case TOPPLER_STANDING: Standing(this); break;
      case TOPPLER_TOPPLING: Toppling(this); break;
      case TOPPLER_BROKEN: Broken(this); break;
      case TOPPLER_SHAKEN: Shaken(this); break;
      default: break;
    }
  if (hp > 0) {
    UnitPushApart(this);
    HitBodyStep(&body);
  }
  Boxes(this);
}

void EmTopplerSetEffectBank(EnemyBase* toppler, int bank) {
  if (EmToppler* t = TopplerOf(toppler)) t->effectBank = static_cast<uint8_t>(bank);
}

// The zone is anchored to the position and yaw held at this moment, so call it before the toppler
// is pushed. Negative limits become 0.
void EmTopplerSetZone(EnemyBase* toppler, float a, float b, float c, float d) {
  EmToppler* t = TopplerOf(toppler);
  if (!t) return;
  t->zonePosition = t->position;
  t->zoneYaw = t->rotation.y;
  t->zone[0] = std::max(0.0f, a), t->zone[1] = std::max(0.0f, b);
  t->zone[2] = std::max(0.0f, c), t->zone[3] = std::max(0.0f, d);
  t->zoneFlags |= TOPPLER_ZONE_SET;
}

// The zone test on a side (0: z not below -c, 1: x not above b, 2: z not above a, 3: x not below -d):
// outside, the toppler is put back on that edge.
bool EmTopplerInZone(EnemyBase* toppler, int side) {
  EmToppler* t = TopplerOf(toppler);
  if (!t || !(t->zoneFlags & TOPPLER_ZONE_SET)) return false;
  // In the zone's own frame the limits are plain comparisons: with a at 500, side 2 and z at 620,
  // z returns to 500. A corner needs a call per side.
  Vec4 p = EmToYawFrame(t->zonePosition, t->zoneYaw, t->position);
  bool out = false;
  switch (side) {
    case 0: out = p.z < -t->zone[2]; if (out) p.z = -t->zone[2]; break;
    case 1: out = p.x > t->zone[1]; if (out) p.x = t->zone[1]; break;
    case 2: out = p.z > t->zone[0]; if (out) p.z = t->zone[0]; break;
    case 3: out = p.x < -t->zone[3]; if (out) p.x = -t->zone[3]; break;
    default: break;
  }
  if (!out) return false;
  const Vec4 w = EmYawFramePoint(t->zonePosition, t->zoneYaw, p.x, p.y, p.z);
  t->position.x = w.x, t->position.y = w.y, t->position.z = w.z;
  return true;
}

bool EmTopplerToppled(const EnemyBase* toppler) { return toppler && toppler->hp <= 0; }

// Sorts the signed turn from the toppler's facing to the point: under 45 degrees is front, over
// 135 behind, the rest split by sign, so -100 degrees is side B. hp is left for the state handlers
// to clear.
void EmTopplerPushFrom(EnemyBase* toppler, const Vec4* position) {
  EmToppler* t = TopplerOf(toppler);
  if (!t || t->hp <= 0 || !position) return;
  const float turn = MathYawStepTo(&t->position, position, t->rotation.y, kPi);
  const float size = std::fabs(turn);
  uint8_t dir = turn < 0.0f ? TOPPLE_SIDE_B : TOPPLE_SIDE_A;
  if (size < kPi / 4.0f) dir = TOPPLE_FROM_FRONT;
  if (size > 3.0f * kPi / 4.0f) dir = TOPPLE_FROM_BEHIND;
  if (t->variant == 1 && dir == TOPPLE_FROM_BEHIND)
    ObjemSetState(t, TOPPLER_TOPPLING, TOPPLE_FROM_BEHIND);
  else
    ObjemSetState(t, TOPPLER_BROKEN);
}

void EmTopplerShake(EnemyBase* toppler) {
  if (EmToppler* t = TopplerOf(toppler)) ObjemSetState(t, TOPPLER_SHAKEN);
}

void EmTopplerCollapse(EnemyBase* toppler, const Vec4*) {
  if (EmToppler* t = TopplerOf(toppler)) ObjemSetState(t, TOPPLER_BROKEN, t->variant == 4 ? TOPPLE_COMMAND : 0);
}

// A unit that is not a live toppler yields its own position eight times, so the pointer itself
// must not be null.
void EmTopplerFootprint(const EnemyBase* toppler, Vec4 out[8]) {
  const EmToppler* t = TopplerOf(toppler);
  if (!t) {
    for (int i = 0; i < 8; ++i) out[i] = toppler->position;
    return;
  }
  const float w = t->width, d = t->depth;
  const float xs[8] = {-w, w, w, -w, 0.0f, w, 0.0f, -w};
  const float zs[8] = {-d, -d, d, d, -d, 0.0f, d, 0.0f};
  for (int i = 0; i < 8; ++i) out[i] = EmYawFramePoint(t->position, t->rotation.y, xs[i], 0.0f, zs[i]);
}

// Testing in each toppler's own frame makes the footprint hold at any yaw. One match ends the
// walk; a null point counts as clear.
bool EmPointClearOfTopplers(const Vec4* point) {
  if (!point) return true;
  return !EmForEachUnitOfId(OBJEM_TOPPLER, [&](EnemyBase* t) {
    const EmToppler* s = TopplerOf(t);
    if (!s || s->hp <= 0) return false;
    const Vec4 p = EmToYawFrame(t->position, t->rotation.y, *point);
    return std::fabs(p.x) <= s->width && std::fabs(p.z) <= s->depth && p.y >= -500.0f && p.y <= s->height;
  });
}
