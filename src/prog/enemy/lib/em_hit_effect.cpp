/*
 * Turns the hit posted in a unit's record into a world point and rotation, and spawns effects
 * there or at a computed point on the player's or partner's body. EmGetHitPos does the geometry
 * for the hit-based spawns, which show nothing when it returns 0; the forms that take a point
 * place a local offset in a frame turned toward it instead. Spawns all end in EmEffectSpawn, which
 * calls the effect port first and then reports to the one observer, if set.
 */
#include "prog/enemy/lib/em_hit_effect.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

void (*g_observer)(const EmEffectCall&) = nullptr;

enum : uint8_t { kCostumeUntouchable = 2 };

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }

// Whether the shape is one of the unit's own chain.
bool InChain(const EnemyBase* unit, const void* source) {
  // Compares addresses only, so a source that is not a shape is never read as one.
  for (const HitShape* s = &unit->hitShape; s; s = s->next)
    if (s == source) return true;
  return false;
}

// Only yaw is filled in: effects stay upright even when the blow comes from above or below.
Vec4 Rotation(const Vec4& reference, const Vec4& toward) {
  return Vec4{0.0f, MathYawTo(&reference, &toward), 0.0f, 0.0f};
}

void Spawn(const Vec4& position, const Vec4& rotation, int bank, int number, uint32_t id, uint32_t group,
           const void* tag) {
  EmEffectSpawn(nullptr, -1, &position, &rotation, bank, number, id, group, tag);
}

// The default rule of the player's and the partner's forms.
void DefaultEffects(const Vec4& at, const Vec4& rotation, int kind, int bank, int number) {
  // Either marker alone is enough: bank 255 with number 7 still gives the common effects, and the
  // 7 is ignored.
  if (bank == EM_EFFECT_DEFAULT_BANK || number == EM_EFFECT_DEFAULT_NUMBER) {
    if (kind == 1) {
      Spawn(at, rotation, EM_EFFECT_BANK_COMMON, 1, 0, 0, nullptr);
      Spawn(at, rotation, EM_EFFECT_BANK_COMMON, 2, 0, 0, nullptr);
    } else {
      Spawn(at, rotation, EM_EFFECT_BANK_COMMON, 0, 0, 0, nullptr);
    }
    return;
  }
  Spawn(at, rotation, bank, number, 0, 0, nullptr);
}

// The listed kinds get the light form of EmSpawnBloodBurst, the others the burst of four effects.
bool SmallBloodKind(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 11: case 12: case 16: case 17: case 27: case 29: case 38: case 39: case 43:
      return true;
    default: return false;
  }
}

// The local point in the frame turned toward point about y and placed at origin.
Vec4 TowardFrame(const Vec4& origin, const Vec4& point, const Vec4& local, float* yaw) {
  *yaw = MathYawTo(&origin, &point);
  // The rotation is built first and the translation set into it, so local is turned about origin
  // and then moved. A local z of 100 ends 100 units from origin toward point, while local y stays
  // plain height.
  Mtx44 m;
  MtxMakeRotAxis(&m, 'y', *yaw);
  MtxSetTrans(&m, &origin);
  Vec4 out;
  MtxApplyPoint(&m, &local, &out);
  out.w = 1.0f;
  return out;
}

}  // namespace

void EmEffectSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                   uint32_t effectId, uint32_t group, const void* tag) {
  EmEffectPortGet().EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, nullptr);
  if (g_observer) {
    // A missing position is reported as zeros with placed false, which tells it apart from an
    // effect placed at the world origin.
    EmEffectCall call{owner, bank, number, position ? *position : Vec4{}, rotation ? *rotation : Vec4{},
                      position != nullptr, effectId, group, tag};
    g_observer(call);
  }
}

void EmEffectDataRegister(const EmBlock& block, int bank) {
  EmEffectPortGet().EffDataRegister(block.data, block.length, bank, 0);
  if (g_observer) g_observer(EmEffectCall{nullptr, bank, -1, Vec4{}, Vec4{}, false, 0, 0, block.data});
}

void EmEffectKillGroup(uint32_t group, const void* tag) {
  // The same group and tag must be given as at the spawn. The observer is not told of kills.
  EmEffectPortGet().EffKillParticles(0, group, tag, nullptr);
  EmEffectPortGet().EffKill(0, group, tag);
  EmEffectPortGet().EffKillObjects(0, group, tag);
}

// A new observer replaces the old one, and null ends the reports.
void EmEffectObserve(void (*observer)(const EmEffectCall&)) { g_observer = observer; }

int EmGetHitPos(EnemyBase* unit, Vec4* outPosition, Vec4* outRotation) {
  // On every return of 0 both outputs are left unwritten, so callers must test the result before
  // using them.
  if (!unit || !SysIsValidPtr(unit->hitRecord.source)) return 0;
  const Vec4& posted = unit->hitRecord.position;
  const void* source = unit->hitRecord.source;
  if (!InChain(unit, source)) {
    // An attacker's blow: the posted point, turned from the attacker.
    const auto* attacker = static_cast<const BaseObject*>(source);
    // Pool membership is checked before liveness, because the source may be an address that holds
    // no character.
    if (!g_EnemyPool.Holds(attacker) || !UnitIsLive(attacker)) return 0;
    const auto* a = static_cast<const EnemyBase*>(attacker);
    *outPosition = Vec4{posted.x, posted.y, posted.z, 1.0f};
    *outRotation = Rotation(a->position, posted);
    return 1;
  }
  const auto* shape = static_cast<const HitShape*>(source);
  // The shot flag selects the way: shot tests set it and store lastHit, while the volume and area
  // tests clear it because they leave lastHit alone, and then the point is worked out on the
  // shape's surface.
  Vec4 reference;
  if (shape->kind & HIT_SHAPE_SHOT) {
    *outPosition = Vec4{shape->lastHit.x, shape->lastHit.y, shape->lastHit.z, 1.0f};
    reference = *outPosition;
  } else {
    Vec4 a, b;
    float r = 0.0f;
    const Mtx44* joint = EmShapeMatrix(unit, shape);
    if (!joint || !EmShapeEnds(unit, shape, &a, &b, &r)) return 0;
    reference = Vec4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
    // The shape's own space: the joint's frame with the offset's world point as origin.
    Mtx44 frame = *joint;
    // b is the end at the shape's offset, so along the axis the local coordinate runs from 0 at b
    // to length at the far end.
    frame.at(3, 0) = b.x, frame.at(3, 1) = b.y, frame.at(3, 2) = b.z;
    Mtx44 inverse;
    MtxInverseAffine(&frame, &inverse);
    Vec4 local;
    MtxApplyPoint(&inverse, &posted, &local);
    // Box is tested before the axis flags, and y is the default, in the same order as EmShapeEnds;
    // the two must agree or the clamp would run along the wrong axis.
    const int axis = (shape->kind & HIT_SHAPE_BOX) ? 1 : (shape->kind & HIT_SHAPE_AXIS_X) ? 0 : (shape->kind & HIT_SHAPE_AXIS_Z) ? 2 : 1;
    float c[3] = {local.x, local.y, local.z};
    // The posted point may lie past an end: with length 400, a coordinate of 520 becomes 400.
    c[axis] = std::clamp(c[axis], 0.0f, shape->length);
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    float pu = c[u], pv = c[v];
    const float l = std::sqrt(pu * pu + pv * pv);
    // The other two coordinates are pushed out to the radius: (30, 40) has length 50, so with
    // radius 100 it becomes (60, 80). A point exactly on the axis has no direction, so one is
    // chosen to avoid dividing by zero.
    if (l > 0.0f)
      pu /= l, pv /= l;
    else
      pu = 1.0f, pv = 0.0f;
    c[u] = pu * shape->radius;
    c[v] = pv * shape->radius;
    const Vec4 surface{c[0], c[1], c[2], 1.0f};
    MtxApplyPoint(&frame, &surface, outPosition);
    outPosition->w = 1.0f;
  }
  *outRotation = Rotation(reference, posted);
  return 1;
}

namespace {
int SpawnAtHit(EnemyBase* unit, int bank, int number, int jitter, uint32_t effectId, uint32_t group, bool ownRotation) {
  Vec4 p, r;
  if (!EmGetHitPos(unit, &p, &r)) return 0;
  if (jitter) {
    p.x += MathRandSF() * 50.0f;
    p.y += MathRandSF() * 50.0f;
    p.z += MathRandSF() * 50.0f;
  }
  // The unit is passed as the tag, so EmEffectKillGroup with the same group and unit can end the
  // effect later.
  EmEffectSpawn(nullptr, -1, &p, ownRotation ? &unit->rotation : &r, bank, number, effectId, group, unit);
  return 1;
}
}  // namespace

int EmSpawnHitEffect(EnemyBase* unit, int bank, int number, int jitter, uint32_t effectId, uint32_t group) {
  return SpawnAtHit(unit, bank, number, jitter, effectId, group, false);
}

int EmSpawnHitEffectOwnRot(EnemyBase* unit, int bank, int number, int jitter, uint32_t effectId, uint32_t group) {
  return SpawnAtHit(unit, bank, number, jitter, effectId, group, true);
}

void EmSpawnBloodBurst(EnemyBase* unit) {
  Vec4 p, r;
  if (!EmGetHitPos(unit, &p, &r)) return;
  if (SmallBloodKind(unit->hitRecord.kind)) {
    Spawn(p, r, EM_EFFECT_BANK_COMMON, 0, 0, 0, unit);
    // The first failed draw ends the loop, so the second extra effect needs both draws to succeed:
    // with even odds that is none in 1/2, one in 1/4 and two in 1/4 of the hits.
    for (int i = 0; i < 2; ++i) {
      if (!(MathRand() & 1u)) break;
      const Vec4 q{p.x + MathRandSF() * 150.0f, p.y + MathRandSF() * 150.0f, p.z + MathRandSF() * 150.0f, 1.0f};
      Spawn(q, r, EM_EFFECT_BANK_COMMON, 2, 0, 0, unit);
    }
    return;
  }
  Spawn(p, r, EM_EFFECT_BANK_COMMON, 1, 0, 0, unit);
  struct Spread {
    float x, y, yLift, z;
  };
  // Height uses MathRandF and then the lift: a draw of 0.5 gives 0.5 * 200 + 200 = 300 above the
  // hit for the first entry and 0.5 * 150 - 150 = 75 below it for the others.
  static const Spread kSpreads[3] = {{200, 200, 200, 200}, {250, 150, -150, 150}, {150, 150, -150, 250}};
  for (const Spread& s : kSpreads) {
    const float x = p.x + MathRandSF() * s.x;
    const float y = p.y + MathRandF() * s.y + s.yLift;
    const float z = p.z + MathRandSF() * s.z;
    Spawn(Vec4{x, y, z, 1.0f}, r, EM_EFFECT_BANK_COMMON, 2, 0, 0, unit);
  }
}

void PlSpawnHitEffect(int kind, int bank, int number) {
  Vec4 p, r;
  // A null player needs no check here, since EmGetHitPos returns 0 for it.
  if (!EmGetHitPos(static_cast<EnemyBase*>(g_PlayerUnit), &p, &r)) return;
  DefaultEffects(p, r, kind, bank, number);
}

void PlSpawnHitEffectToward(const Vec4* point, int kind, int bank, int number) {
  ModelObject* player = g_PlayerUnit;
  if (!player || !point) return;
  const Vec4 j = EmRootJointPosition(player);
  const float h = player->body.height;
  // Keeps the effect on the body when the point is far above or below: with height 1000, a point
  // 900 above the root joint gives 500, one 900 below gives -700.
  const float e = std::clamp(point->y - j.y, -0.7f * h, 0.5f * h);
  const ModelPart* root = ModelGetJoint(player, 0);
  const Vec4 radial{0.0f, 0.0f, player->body.radius, 1.0f};
  Vec4 turned = radial;
  if (root) MtxApplyVector(&root->world, &radial, &turned);
  // The radius is turned by the root's matrix and measured again, so a scaled root scales the
  // reach too. Half of it is used, which puts the effect inside the body's radius.
  const float reach = std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
  float yaw = 0.0f;
  const Vec4 at = TowardFrame(j, *point, Vec4{MathRandSF() * 50.0f, e + MathRandSF() * 50.0f, reach * 0.5f, 1.0f}, &yaw);
  DefaultEffects(at, Vec4{0.0f, yaw, 0.0f, 0.0f}, kind, bank, number);
}

void PartnerSpawnHitEffect(const Vec4* point, int kind, int bank, int number) {
  ModelObject* partner = g_PartnerUnit;
  if (!partner || !point || g_SystemWork->game.costumeChoice == kCostumeUntouchable) return;
  const ModelPart* root = ModelGetJoint(partner, 0);
  // The base point is the first hit shape's offset carried by the root joint, or by the model's
  // own matrix when there is no root joint.
  const Vec4 offset{partner->hitShape.offset[0], partner->hitShape.offset[1], partner->hitShape.offset[2], 1.0f};
  Vec4 q = offset;
  MtxApplyPoint(root ? &root->world : &partner->world, &offset, &q);
  q.w = 1.0f;
  const float h = partner->body.height;
  const float e = std::clamp(point->y - q.y, -0.7f * h, 0.7f * h);
  float yaw = 0.0f;
  const Vec4 at = TowardFrame(q, *point, Vec4{0.0f, e, partner->body.radius * 0.5f, 1.0f}, &yaw);
  DefaultEffects(at, Vec4{0.0f, yaw, 0.0f, 0.0f}, kind, bank, number);
}

bool EmInWaterAtJoint(ModelObject* unit, int joint) {
  if (!unit) return false;
  float surface = 0.0f;
  if (!EmEffectPortGet().EffWaterHeight(&unit->position, &surface) || unit->position.y > surface) return false;
  if (joint != 0) {
    const ModelPart* part = ModelGetJoint(unit, joint);
    // Fails only for a joint more than 300 below the surface: with the surface at 1000, a joint at
    // 600 fails and one at 750 passes, as does one above the water.
    if (!part || part->jointWorld.y + 300.0f < surface) return false;
  }
  return true;
}

Vec4* EmGetRootOffsetPos(Vec4* out, float scale, ModelObject* unit) {
  if (!unit) unit = g_PlayerUnit;
  if (!out) return out;
  if (!unit) {
    *out = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
  }
  // Without a root joint the offset stays zero and the result is the unit's position, whatever the
  // scale.
  Vec4 offset{0.0f, 0.0f, 0.0f, 1.0f};
  if (const ModelPart* root = ModelGetJoint(unit, 0)) {
    // The root's reference: its bind position in the model's frame, moved to the world.
    Mtx44 bind;
    MtxInverseAffine(&root->inverseBind, &bind);
    const Vec4 local{bind.at(3, 0), bind.at(3, 1), bind.at(3, 2), 1.0f};
    Vec4 reference;
    MtxApplyPoint(&unit->world, &local, &reference);
    offset = Sub(root->jointWorld, reference);
  }
  *out = Vec4{unit->position.x + offset.x * scale, unit->position.y + offset.y * scale,
              unit->position.z + offset.z * scale, 1.0f};
  return out;
}
