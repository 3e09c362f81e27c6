/*
 * Moves a thrown projectile and tests the segment from prevPosition to position against characters
 * and then the world. The character tests come first, so a projectile that reaches a character and
 * a wall in one frame hurts the one and still ends on the other. Sweep and TestAttack each clear
 * their own control bit after a hit and let the projectile fly on; a world hit or a spent lifetime
 * releases it. The setters fill in flight, effects and sound after creation, and until then it
 * hangs still with no time limit.
 */
#include "prog/object/debris/obj_debris.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr Vec4 kVolume{1000.0f, 1000.0f, 0.0f, 0.0f};
constexpr float kMinRadius = 1.0f;
constexpr uint32_t kSweepTargets = 3;
constexpr float kFloorNormalY = 0.7f;
constexpr float kFloorLift = 10.0f;
constexpr float kHeightClamp = 0.7f;
constexpr uint32_t kVibration = 7;
constexpr uint32_t kWallMask = HIT_ATTR_4000;
// The core package's invisible model and its textures.
constexpr uint32_t kCoreSlotHiddenModel = 7, kCoreSlotHiddenTextures = 8;
enum : int { kWall = 0, kFloor = 1, kHit = 2 };

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

}  // namespace

ObjDebris* ObjCreateDebris(ModelObject* owner, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                           uint32_t textureLength, const Vec4* position, const Vec4* rotation, uint32_t flagWord,
                           const EmAttackParam* attack) {
  auto* o = static_cast<ObjDebris*>(g_ObjPool.Create(OBJ_KIND_PROJECTILE));
  if (!o) return nullptr;
  const bool hidden = model == nullptr;
  if (hidden) {
    model = const_cast<uint8_t*>(CoreDataSlot(kCoreSlotHiddenModel, &modelLength));
    textures = const_cast<uint8_t*>(CoreDataSlot(kCoreSlotHiddenTextures, &textureLength));
  }
  if (!ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  if (hidden) o->flags &= ~OBJ_FLAG_DRAWN;
  ObjSetUp(o, kVolume, OBJ_VOLUME_THROWN, position, rotation);
  o->owner.Set(owner);
  // The pointer itself is kept, so the record has to outlive the projectile.
  o->attack = attack;
  o->control = (flagWord & OBJ_DEBRIS_FLAG_SWEEP) ? uint32_t{OBJ_DEBRIS_SWEEP} : 0u;
  if (flagWord & OBJ_DEBRIS_FLAG_ATTACK) o->control |= OBJ_DEBRIS_ATTACK;
  // For example 0xC0000007 sets both control bits and leaves hit kind 7. With kind 0 Move skips
  // the sweep even if its bit is set.
  o->hitKind = static_cast<uint16_t>(flagWord & 0xFFFFu);
  return o;
}

void ObjDebrisSetMotion(ModelObject* object, const Vec4* velocity, float gravity, float sweepRadius, int32_t lifetime) {
  auto* o = ObjAs<ObjDebris>(object, OBJ_KIND_PROJECTILE);
  if (!o) return;
  o->velocity = *velocity;
  o->gravity = gravity;
  o->sweepRadius = std::max(sweepRadius, kMinRadius);
  o->lifetime = lifetime;
}

void ObjDebrisSetEffects(ModelObject* object, int32_t spare1, int32_t spare2, int32_t wallBank, uint32_t wallNumber,
                         int32_t floorBank, uint32_t floorNumber, int32_t hitBank, uint32_t hitNumber, int32_t attach) {
  auto* o = ObjAs<ObjDebris>(object, OBJ_KIND_PROJECTILE);
  if (!o) return;
  o->spare[0] = spare1, o->spare[1] = spare2;
  o->banks[kWall] = wallBank, o->banks[kFloor] = floorBank, o->banks[kHit] = hitBank;
  o->numbers[kWall] = wallNumber, o->numbers[kFloor] = floorNumber, o->numbers[kHit] = hitNumber;
  o->attachEffect = attach;
}

void ObjDebrisSetPair(ModelObject* object, uint16_t soundCategory, uint16_t soundIndex) {
  auto* o = ObjAs<ObjDebris>(object, OBJ_KIND_PROJECTILE);
  if (!o) return;
  o->soundCategory = soundCategory, o->soundIndex = soundIndex;
}

int ObjDebris::OwnerId() const {
  const ModelObject* thrower = owner.Get();
  return thrower ? thrower->id : 0;
}

void ObjDebris::HitSound(const Vec4* at) const {
  if (soundCategory == OBJ_DEBRIS_NO_SOUND) return;
  ObjSound(soundCategory, soundIndex, at, OwnerId());
}

void ObjDebris::HitEffect(ModelObject* unit, const HitShape* shape) {
  HitSound(&position);
  const int bank = banks[kHit], number = static_cast<int>(numbers[kHit] & 0xFFu);
  if (attachEffect) {
    ObjEffect(unit, -1, nullptr, nullptr, bank, number);
    return;
  }
  Vec4 at = unit->position;
  float height = 0.0f, radius = 0.0f;
  if (shape) {
    if (const FrameObject* part = shape->joint ? ModelGetPart(unit, shape->joint - 1) : nullptr) at = part->jointWorld;
    height = shape->length, radius = shape->radius;
  }
  // The effect follows the projectile's height by at most 0.7 of the shape's length: for length
  // 1000 and a projectile 900 above, it rises 700. It then moves half the radius towards the
  // projectile.
  const float reach = kHeightClamp * height;
  at.y += std::clamp(position.y - at.y, -reach, reach);
  const float yaw = MathYawTo(&at, &position);
  const Vec4 place{at.x + std::sin(yaw) * radius * 0.5f, at.y, at.z + std::cos(yaw) * radius * 0.5f, 1.0f};
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ObjEffect(nullptr, -1, &place, &turn, bank, number);
}

void ObjDebris::Sweep() {
  const Vec4 d = Sub(position, prevPosition);
  // The box is at least one radius long, so a slow projectile keeps its reach: a step of 200 with
  // radius 500 sweeps 500.
  const float length = std::max(MathSqrt(d.x * d.x + d.y * d.y + d.z * d.z), sweepRadius);
  const float r = sweepRadius;
  Vec4 box[8];
  // Bit 0 of i picks the x side, bit 1 the far end and bit 2 the top, so corner 6 is (-r, r,
  // length).
  for (int i = 0; i < 8; ++i)
    box[i] = Vec4{(i & 1) ? r : -r, (i & 4) ? r : -r, (i & 2) ? length : 0.0f, 1.0f};
  const Vec4 angles{-std::atan2(d.y, length), std::atan2(d.x, d.z), 0.0f, 0.0f};
  Vec4 volume[8];
  MathTransformCorners(box, volume, &prevPosition, &angles);
  EmHit hits[kSweepTargets];
  const int count = EmHitTestNearest(volume, &prevPosition, hits, kSweepTargets, hitKind);
  for (int i = 0; i < count; ++i) {
    EmHitSet(&hits[i].unit->hitRecord, 0, EM_HIT_POST_TIMER, hitKind & 0xFFu, &position,
             static_cast<int32_t>(hits[i].shape->lastDistance[0]), hits[i].shape);
    // The hit sound is played inside HitEffect, so a sweep without a character effect hurts
    // silently. TestAttack differs: it plays the sound itself in that case and adds a vibration.
    if (banks[kHit] && numbers[kHit]) HitEffect(hits[i].unit, hits[i].shape);
  }
  // Cleared after the loop, so up to three characters can be hurt by the one sweep.
  if (count > 0) control &= ~OBJ_DEBRIS_SWEEP;
}

void ObjDebris::TestAttack() {
  const int hit = EmAttackPlayer(attack, &position, &prevPosition, 0);
  if (!hit) return;
  const bool effect = banks[kHit] && numbers[kHit];
  ModelObject* const targets[2] = {g_PlayerUnit, g_PartnerUnit};
  // Bit 0 of the result is the player and bit 1 the partner; 3 means both were hit.
  for (int i = 0; i < 2; ++i)
    if ((hit & (1 << i)) && targets[i] && effect) HitEffect(targets[i], &targets[i]->hitShape);
  if (!effect) {
    HitSound(&position);
    ObjVibrate(kVibration);
  }
  control &= ~OBJ_DEBRIS_ATTACK;
}

bool ObjDebris::HitWorld() {
  Vec4 point, normal;
  if (!HitCheckLine(&HitSysEat, &prevPosition, &position, &point, &normal, 0, kWallMask)) return false;
  HitSound(&position);
  if (normal.y > kFloorNormalY) {
    // A floor hit with no floor effect stays without one; it does not fall back to the wall
    // effect.
    if (banks[kFloor] && numbers[kFloor]) {
      const Vec4 at{point.x, point.y + kFloorLift, point.z, 1.0f}, turn{0.0f, rotation.y, 0.0f, 0.0f};
      ObjEffect(nullptr, -1, &at, &turn, banks[kFloor], static_cast<int>(numbers[kFloor] & 0xFFu));
    }
  } else if (banks[kWall] && numbers[kWall]) {
    // Turns the effect's z axis into the surface by using the reversed normal: a wall with normal
    // (0, 0, -1) gives pitch 0 and yaw 0.
    const Vec4 turn{-std::atan2(-normal.y, MathSqrt(normal.x * normal.x + normal.z * normal.z)),
                    std::atan2(-normal.x, -normal.z), 0.0f, 0.0f};
    ObjEffect(nullptr, -1, &point, &turn, banks[kWall], static_cast<int>(numbers[kWall] & 0xFFu));
  }
  ObjReleaseOwn(this);
  return true;
}

void ObjDebris::Move() {
  if (lifetime == 0) {
    // Running out of time borrows the wall effect, at the projectile's own place and rotation and
    // without the hit sound.
    if (banks[kWall] && numbers[kWall])
      ObjEffect(nullptr, -1, &position, &rotation, banks[kWall], static_cast<int>(numbers[kWall] & 0xFFu));
    ObjReleaseOwn(this);
    return;
  }
  --lifetime;
  velocity.y -= gravity;
  position = Vec4{position.x + velocity.x, position.y + velocity.y, position.z + velocity.z, 1.0f};
  if ((control & OBJ_DEBRIS_SWEEP) && hitKind) Sweep();
  // Once the thrower is gone its attack is no longer tested, while a sweep goes on without it.
  if ((control & OBJ_DEBRIS_ATTACK) && owner.Get() && attack) TestAttack();
  // The projectile has been released by then, so its matrices must not be built.
  if (HitWorld()) return;
  CalcMatrix();
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
}
