/*
 * Simulates hanging chains of model joints, such as a row of linked parts that swings after its
 * model. ChainSetup records lengths and rest directions once; each update then runs the shared
 * solver: move the tips, limit bends, pull links toward their lengths, and finally turn the joints
 * onto the resulting bones. An element's tip is chain.position and its base is jointWorld, which
 * follows the parent element's tip. The state lives in the model's parts, while the wind and the
 * collider list are shared by all chains. Elements are worked in list order, so parents belong
 * before their children.
 */
#include "prog/world/chain/chain.h"

#include <algorithm>
#include <cmath>

#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_enemy_port.h"

// The same values as ChainSetWind(0, 1, 1) gives: 20 units along z and a step of a third of pi.
ChainWindState ChainWind{{0.0f, 0.0f, 20.0f, 0.0f}, kMathPi / 3.0f};

namespace {

constexpr float kNearlyReversed = 3.1315928f;  // pi - 0.01 as a float: bends beyond are left alone
constexpr float kTurnMin = 0.01f;
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f, kFloorLift = 30.0f;
// Stands in when the floor test is off; it is so low that the clamp has no effect at ordinary
// heights.
constexpr float kNoFloor = -100000.0f;
constexpr float kHitDampingShare = 0.3f;
// The first status word's bit that lets the room's wind sway the chains.
constexpr uint32_t kStatusWindOn = STATUS1_ROOM_LOADED;

// One list serves every chain: each successful build overwrites it, so a returned pointer is good
// only until the next build.
ChainColliderList g_colliders;

// Full adds collision, clamps and pins after every side link, and only clamps links C and D. Exact
// corrects the whole error of a pair at once, Relaxed only the stiffness share; neither collides.
enum class Variant { Full, Exact, Relaxed };

// Sums are treated as points (w 1), differences and scaled vectors as directions (w 0).
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Scale(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec4& a) { return std::sqrt(Dot(a, a)); }
bool IsZero(const Vec4& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// A zero vector stays zero instead of dividing by zero, so callers test with IsZero where they
// need a real direction.
Vec4 Normalised(const Vec4& a) {
  const float l = Length(a);
  return l > 0.0f ? Scale(a, 1.0f / l) : Vec4{0, 0, 0, 0};
}
Vec4 Point(const Vec4& a) { return Vec4{a.x, a.y, a.z, 1.0f}; }

// The direction r turned toward c by the angle, in the plane of the two (r and c unit vectors).
Vec4 TurnToward(const Vec4& r, const Vec4& c, float angle) {
  // The part of c at right angles to r. If the two are parallel it is zero and the result is just
  // r times the cosine, no longer a unit vector for most angles, so callers must rule that case
  // out.
  Vec4 w = Sub(c, Scale(r, Dot(r, c)));
  w = Normalised(w);
  return Add(Scale(r, std::cos(angle)), Scale(w, std::sin(angle)));
}

// Gives null for an unused slot or a joint index beyond the model's parts; the solver loops skip
// such elements. A description's own part table takes precedence over the model's joints.
ModelPart* PartOf(ModelObject* model, const ChainDesc* d, uint8_t joint) {
  if (joint == CHAIN_NONE || joint >= model->partCount) return nullptr;
  if (d->partTable) return d->partTable[joint];
  return ModelGetJoint(model, joint);
}

ModelPart* Element(ModelObject* model, const ChainDesc* d, uint32_t i) {
  return d->joints ? PartOf(model, d, d->joints[i]) : nullptr;
}
ModelPart* Parent(ModelObject* model, const ChainDesc* d, uint32_t i) {
  return d->parent ? PartOf(model, d, d->parent[i]) : nullptr;
}
ModelPart* Link(ModelObject* model, const ChainDesc* d, int k, uint32_t i) {
  return d->links[k] ? PartOf(model, d, d->links[k][i]) : nullptr;
}

struct Solve {
  ModelObject* model;
  ChainDesc* d;
  Variant variant;
  float floor;
};

// Bit 0 marks a pinned tip. Calling this after a clamp or pull lets the target win over both.
void Pin(ModelPart* p) {
  if (p && (p->chain.pin & 1)) p->chain.position = p->chain.target;
}

// The floor clamp; with the jitter test a tip right above or below its parent's gets a random shift
// so that the chain never stacks on the floor.
void Floor(const Solve& s, ModelPart* p, const ModelPart* parent, bool jitter) {
  Vec4& q = p->chain.position;
  // The jitter below is reached only by a tip that has just been clamped, so chains in the air are
  // not disturbed.
  if (q.y >= s.floor) return;
  q.y = s.floor;
  if (jitter && parent && parent->chain.position.x == q.x && parent->chain.position.z == q.z) {
    q.x += MathRandSF();
    q.z += MathRandSF();
  }
}

// Moves both ends along their difference by factor (each end by factor x the difference).
void PullBoth(Vec4* p, Vec4* q, float factor) {
  // The difference is taken before either end moves, so both ends shift by the same amount. With
  // ends at 0 and 10, a factor of 0.25 gives 2.5 and 7.5; a negative factor pushes them apart.
  const Vec4 delta = Sub(*q, *p);
  *p = Add(*p, Scale(delta, factor));
  *q = Sub(*q, Scale(delta, factor));
  p->w = q->w = 1.0f;
}

void SideLinks(const Solve& s, uint32_t i, ModelPart* p, ModelPart* parent) {
  static constexpr int kFullOrder[CHAIN_LINKS] = {2, 3, 0, 1};  // C, D, A, B
  static constexpr int kPlainOrder[CHAIN_LINKS] = {0, 1, 2, 3};
  const int* order = s.variant == Variant::Full ? kFullOrder : kPlainOrder;
  for (int n = 0; n < CHAIN_LINKS; ++n) {
    const int k = order[n];
    ModelPart* q = Link(s.model, s.d, k, i);
    if (!q) continue;
    const bool pull = s.variant != Variant::Full || k < 2;  // the full solver's C and D only clamp
    if (pull) {
      const float dist = MathDistance(&p->chain.position, &q->chain.position);
      if (dist > 0.0f) {
        // linkHalf is half the rest distance. At rest distance 6 and current distance 10, Exact
        // gets (5 - 3) / 10 = 0.2, so each end moves 2 and the distance becomes 6.
        const float half = p->chain.linkHalf[k];
        const float factor = s.variant == Variant::Exact ? (0.5f * dist - half) / dist
                                                         : (0.5f * dist - half) * s.d->stiffness / dist;
        PullBoth(&p->chain.position, &q->chain.position, factor);
      }
    }
    // Clamping and pinning here lets the next link work from corrected positions. The other
    // variants wait for ParentLink to do it.
    if (s.variant == Variant::Full) {
      Floor(s, p, parent, true);
      Floor(s, q, nullptr, false);
      Pin(p);
      Pin(q);
    }
  }
}

void ParentLink(const Solve& s, ModelPart* p, ModelPart* parent) {
  Vec4& pos = p->chain.position;
  // An element without a parent hangs from its own joint, which does not give way.
  const Vec4 anchor = parent ? parent->chain.position : p->jointWorld;
  const float dist = MathDistance(&pos, &anchor);
  if (dist > 0.0f) {
    // For length 8 and distance 10 the error is 2 and the Exact factor 0.1: a pair moves 1 at each
    // end and is back at 8, while a lone tip moves 1 and still has 1 to go, so it needs more
    // passes.
    const float error = dist - p->chain.length;
    // Exact: each end takes half the error (a lone tip half of it toward its anchor); relaxed: the
    // stiffness share of half the error.
    const float factor = s.variant == Variant::Exact ? error * 0.5f / dist : error * s.d->stiffness * 0.5f / dist;
    if (parent) {
      PullBoth(&pos, &parent->chain.position, factor);
    } else {
      pos = Add(pos, Scale(Sub(anchor, pos), factor));
    }
  }
  Floor(s, p, parent, true);
  if (s.variant == Variant::Full && parent) Floor(s, parent, nullptr, false);
  // Pins come last, so a target below the floor is still kept.
  Pin(p);
  Pin(parent);
}

float GravityOf(const ChainDesc* d, uint32_t i) { return d->gravityTable ? d->gravityTable[i] : d->gravity; }
float DampingOf(const ChainDesc* d, uint32_t i) { return d->dampingTable ? d->dampingTable[i] : d->damping; }

// The bone of the element as a unit vector (the rest direction when it has no length).
Vec4 BoneDirection(const ModelPart* p) {
  const Vec4 c = Sub(p->chain.position, p->jointWorld);
  return IsZero(c) ? p->chain.restDirection : Normalised(c);
}

void Run(ModelObject* model, ChainDesc* d, Variant variant, bool collide) {
  if (!model || !d || d->count == 0 || !d->joints) return;
  ModelPart* root = ModelGetJoint(model, 0);
  if (!root) return;
  Solve s{model, d, variant, kNoFloor};
  if (!(d->flags & CHAIN_NO_FLOOR)) {
    // The floor is sampled once, at the root joint, so the whole chain shares one flat height even
    // over stairs or ledges.
    const float y = HitGetFloorY(&HitSysSat, &root->jointWorld, nullptr, kFloorUp, kFloorDown, 0);
    s.floor = y + kFloorLift;
  }
  // The reset also makes the root's previous position equal to its current one, so the movement
  // taken below is zero and the chain does not whip after a jump.
  if (model->flags & UNIT_CHAIN_RESEAT) ChainResetPose(model, d);
  const ChainColliderList* list = nullptr;
  if (!(d->flags & CHAIN_NO_COLLIDER_LIST))
    list = ChainColliderBuild(d->colliders, d->colliderCount, d->colliderModel ? d->colliderModel : model);
  // The phase advances by a random share of the step, once per run, and is wrapped so that it does
  // not grow without end.
  if (!(d->flags & CHAIN_NO_SWAY)) d->swayAngle = MathWrapAngle(d->swayAngle + MathRandF() * ChainWind.swayStep);
  for (uint32_t i = 0; i < d->count; ++i)
    if (ModelPart* p = Element(model, d, i)) p->chain.hit = 0;

  // Integration.
  if (!(d->flags & CHAIN_NO_INTEGRATION)) {
    Vec4 move = Sub(root->jointWorld, root->jointPrev);
    if (!(model->flags & UNIT_CHAIN_UNSCALED_MOVE)) move = Scale(move, d->inertia);
    Vec4 explicitMove;
    // A movement supplied by the port replaces the measured one after scaling, so inertia does not
    // apply to it.
    if (WorldEnemyPortGet().EmChainMovement(model, &explicitMove)) move = explicitMove;
    const bool sway = (g_SystemWork->game.status1 & kStatusWindOn) && !(d->flags & CHAIN_NO_SWAY) && d->amplitudeTable;
    const bool drag = variant == Variant::Exact && (d->flags & CHAIN_MOVEMENT_DRAG) && d->amplitudeTable;
    float dragSpeed = 0.0f;
    // Horizontal speed is capped at 100, giving at most 5; a speed of 40 gives 2. With the
    // unscaled-move flag it stays 0 and drag adds nothing.
    if (drag && !(model->flags & UNIT_CHAIN_UNSCALED_MOVE)) {
      const Vec4 v = Sub(root->jointWorld, root->jointPrev);
      dragSpeed = std::min(std::sqrt(v.x * v.x + v.z * v.z), 100.0f) * 0.05f;
    }
    for (uint32_t i = 0; i < d->count; ++i) {
      ModelPart* p = Element(model, d, i);
      if (!p) continue;
      PartChain& c = p->chain;
      c.position = Add(c.position, move);
      // Taken after the carried movement, so the velocity worked out in the final pass holds only
      // the chain's own motion. Taken earlier, the model's movement would be added again on the
      // next run.
      c.previous = c.position;
      c.velocity.y -= GravityOf(d, i);
      c.position = Add(c.position, c.velocity);
      // Runs from 0 to 2, so the wind only pushes along its direction and never pulls back.
      // Without a phase table it is 0 and sway has no effect, while drag uses 1 instead.
      const float wave = d->phaseTable ? std::sin(MathWrapAngle(d->phaseTable[i] + d->swayAngle)) + 1.0f : 0.0f;
      if (sway) c.position = Add(c.position, Scale(ChainWind.wind, wave * d->amplitudeTable[i]));
      if (drag) {
        Vec4 r = Sub(c.position, root->jointWorld);
        r.y = 0.0f;
        const float s2 = d->phaseTable ? wave : 1.0f;
        if (r.x != 0.0f && r.z != 0.0f)
          c.position = Add(c.position, Scale(Normalised(r), dragSpeed * s2 * s2 * d->amplitudeTable[i]));
      }
      Floor(s, p, Parent(model, d, i), true);
      Pin(p);
    }
  }

  // Bend limits.
  if (!(d->flags & CHAIN_NO_BEND_LIMIT) && d->bendLimitTable) {
    for (uint32_t i = 0; i < d->count; ++i) {
      ModelPart* p = Element(model, d, i);
      if (!p || (p->chain.pin & 1)) continue;
      ModelPart* q = Parent(model, d, i);
      Vec4 reference;
      if (q) {
        // The base moves to the parent's tip before the bend is measured. A parent earlier in the
        // list has already been limited, so its correction carries down the chain.
        p->jointWorld = Point(q->chain.position);
        const Vec4 qb = Sub(q->chain.position, q->jointWorld);
        reference = IsZero(qb) ? p->chain.restDirection : Normalised(qb);
      } else {
        Vec4 r;
        MtxApplyVector(&p->world, &p->chain.restDirection, &r);
        // Without a parent bone to compare with, the bend is measured from the rest direction
        // turned by the joint's own matrix.
        reference = Normalised(r);
      }
      const Vec4 bone = Sub(p->chain.position, p->jointWorld);
      const float length = Length(bone);
      const Vec4 c = IsZero(bone) ? p->chain.restDirection : Normalised(bone);
      const float angle = MathAcosClamped(Dot(reference, c));
      const float limit = d->bendLimitTable[i];
      if (limit < angle && angle < kNearlyReversed && !IsZero(reference)) {
        // Keeps a fifth of the excess to avoid a hard stop: with limit 0.5 and angle 1.0 the new
        // angle is 0.2 + 0.4 = 0.6. Near pi the plane of the turn is ill-defined, hence the upper
        // bound in the test.
        const Vec4 turned = TurnToward(reference, c, 0.2f * angle + 0.8f * limit);
        p->chain.position = Add(Scale(turned, length), p->jointWorld);
      }
    }
  }

  // Constraint passes.
  if (!(d->flags & CHAIN_NO_CONSTRAINTS))
    for (uint32_t pass = 0; pass < d->iterations; ++pass)
      for (uint32_t i = 0; i < d->count; ++i) {
        // Positions change in place, so later elements see earlier corrections in the same pass.
        // Fixing one link disturbs its neighbours, and repeated passes spread the error out.
        ModelPart* p = Element(model, d, i);
        if (!p) continue;
        ModelPart* q = Parent(model, d, i);
        if (!(d->flags & CHAIN_NO_SIDE_LINKS)) SideLinks(s, i, p, q);
        ParentLink(s, p, q);
      }

  // Final pass: lengths, collision, velocities and the joints turned onto their bones.
  for (uint32_t i = 0; i < d->count; ++i) {
    ModelPart* p = Element(model, d, i);
    if (!p) continue;
    ModelPart* q = Parent(model, d, i);
    PartChain& c = p->chain;
    // The parent's tip may have moved since the constraints, so the base is taken again before the
    // length is restored.
    if (q) p->jointWorld = Point(q->chain.position);
    if (!(d->flags & CHAIN_NO_LENGTH_RESTORE)) {
      const Vec4 bone = Sub(c.position, p->jointWorld);
      const Vec4 dir = IsZero(bone) ? c.restDirection : Normalised(bone);
      // Only this tip moves, not the parent's, so a bone already finished keeps its length.
      c.position = Add(p->jointWorld, Scale(dir, c.length));
    }
    if (variant == Variant::Full && collide && !(d->flags & CHAIN_NO_COLLISION) && list &&
        ChainCollide(list, &c.position, &p->jointWorld))
      c.hit |= 1;
    // Floor and pin follow the length restore and may stretch or shorten the bone again; staying
    // above the floor or on the target matters more than length here.
    Floor(s, p, q, true);
    Pin(p);
    const float damping = DampingOf(d, i) * ((c.hit & 1) ? kHitDampingShare : 1.0f);
    // The velocity is the distance really covered, with every correction included. A move of 10 at
    // damping 0.9 gives 9, or 2.7 after a collision (0.9 x 0.3).
    c.velocity = Scale(Sub(c.position, c.previous), damping);
    // The reference keeps the joint's world scale: a scaled joint turns by acos of the scaled cosine.
    Vec4 reference;
    MtxApplyVector(&p->world, &c.restDirection, &reference);
    const Vec4 bone = BoneDirection(p);
    const float angle = MathAcosClamped(Dot(reference, bone));
    // For very small or nearly reversed angles the cross product is close to zero and gives no
    // dependable axis, so the joint keeps its orientation.
    if (kTurnMin < angle && angle < kNearlyReversed) {
      Vec4 axis;
      VecCross(&reference, &bone, &axis);
      Mtx44 turn, world;
      MtxMakeRotAxisAngle(&turn, &axis.x, angle);
      MtxMul(&turn, &p->world, &world);  // the joint's matrix first, then the turn
      p->world = world;
    }
    // The turn is about the world origin and also swings the translation, so the joint's place is
    // written back afterwards.
    MtxSetTrans(&p->world, &p->jointWorld);
  }
}

}  // namespace

// Sets each element's length and rest pose from its tip joint, else from its parent element, else
// from the length argument, which is used in that last case alone. The joints' world matrices and
// positions must be current when this is called.
void ChainSetup(ModelObject* model, ChainDesc* d, float length) {
  if (!model || !d || !d->joints) return;
  for (uint32_t i = 0; i < d->count; ++i) {
    ModelPart* p = Element(model, d, i);
    if (!p) continue;
    p->partFlags |= PART_NO_BLEND_B | PART_NO_KEY_CACHE;
    PartChain& c = p->chain;
    ModelPart* t = d->tip ? PartOf(model, d, d->tip[i]) : nullptr;
    ModelPart* q = Parent(model, d, i);
    if (t) {
      c.position = Point(t->jointWorld);
      c.length = MathDistance(&p->jointWorld, &t->jointWorld);
      c.restVector = Point(Sub(t->jointWorld, p->jointWorld));
      c.restDirection = IsZero(c.restVector) ? Vec4{0, 0, 0, 0} : Normalised(c.restVector);
    } else if (q) {
      // Copies what the parent element was given in this same loop, so the parent must come
      // earlier in the list.
      c.length = q->chain.length;
      c.restVector = q->chain.restVector;
      c.restDirection = q->chain.restDirection;
      Vec4 turned;
      MtxApplyVector(&model->world, &c.restVector, &turned);
      c.position = Add(p->jointWorld, turned);
    } else {
      // With neither tip nor parent the bone points down the joint's own y axis.
      c.restVector = Vec4{0, -length, 0, 1};
      c.length = length;
      c.restDirection = Vec4{0, -1, 0, 0};
      MtxApplyPoint(&p->world, &c.restVector, &c.position);
      c.position.w = 1.0f;
    }
    c.velocity = Vec4{0, 0, 0, 0};
    c.previous = c.position;
  }
  // A second loop, because a link may lead to an element later in the list, whose tip must be
  // placed before the distance is measured. A distance of 12 is stored as 6.
  for (uint32_t i = 0; i < d->count; ++i) {
    ModelPart* p = Element(model, d, i);
    if (!p) continue;
    for (int k = 0; k < CHAIN_LINKS; ++k)
      if (ModelPart* q = Link(model, d, k, i)) p->chain.linkHalf[k] = 0.5f * MathDistance(&p->chain.position, &q->chain.position);
  }
}

// The point is copied and holds until cleared, so a moving target has to be set again each time it
// moves.
void ChainSetJointTarget(ModelObject* model, ChainDesc* d, uint32_t i, const Vec4* point) {
  if (!model || !d || i >= d->count) return;
  if (ModelPart* p = Element(model, d, i)) {
    p->chain.target = Point(*point);
    p->chain.pin |= 1;
  }
}

void ChainClearJointTarget(ModelObject* model, ChainDesc* d, uint32_t i) {
  if (!model || !d || i >= d->count) return;
  // Only the pin bit goes; the tip stays where it is and swings on from there at the next update.
  if (ModelPart* p = Element(model, d, i)) p->chain.pin &= ~1;
}

void ChainUpdate(ModelObject* model, ChainDesc* d, bool collide) { Run(model, d, Variant::Full, collide); }
void ChainUpdateB(ModelObject* model, ChainDesc* d) { Run(model, d, Variant::Exact, false); }
void ChainUpdateC(ModelObject* model, ChainDesc* d) { Run(model, d, Variant::Relaxed, false); }

// Yaw turns the z axis about y, strength scales the push (1 is 20 units) and speed scales the sway
// step. The change reaches every chain that sways.
void ChainSetWind(float yaw, float strength, float speed) {
  const Vec4 forward{0, 0, 1, 0}, angles{0, yaw, 0, 0};
  Vec4 w;
  VecRotateXYZ(&forward, &angles, &w);
  const float k = strength * 20.0f;
  ChainWind.wind = Vec4{w.x * k, w.y * k, w.z * k, w.w * k};
  ChainWind.swayStep = kMathPi / 3.0f * speed;
}

// Places the colliders by the joints' current matrices, so the list must be rebuilt after the
// model moves. Each becomes a single sphere, and one with an absent joint takes up no slot in the
// limited list.
const ChainColliderList* ChainColliderBuild(const ChainCollider* colliders, uint32_t count, ModelObject* model) {
  if (!colliders || count == 0 || !model) return nullptr;
  g_colliders.count = 0;
  for (uint32_t i = 0; i < count && g_colliders.count < CHAIN_MAX_COLLIDERS; ++i) {
    const ChainCollider& e = colliders[i];
    const ModelPart* a = ModelGetJoint(model, e.jointA);
    const ModelPart* b = ModelGetJoint(model, e.jointB);
    if (!a || !b) continue;  // a joint the model does not have
    Vec4 pa, pb;
    MtxApplyPoint(&a->world, &e.pointA, &pa);
    MtxApplyPoint(&b->world, &e.pointB, &pb);
    ChainSphere& s = g_colliders.entries[g_colliders.count++];
    if (e.kind == CHAIN_COLLIDER_CAPSULE) {
      s.centre = Point(pa);
    } else {
      VecLerp(&pb, &pa, &s.centre, e.blend);
      s.centre.w = 1.0f;
    }
    s.radius = e.radius;
  }
  return &g_colliders;
}

// Swings the tip out of each sphere around the anchor, so the bone keeps its length. Spheres are
// handled in turn, and leaving a later one may bring the tip back into an earlier one.
bool ChainCollide(const ChainColliderList* list, Vec4* tip, const Vec4* anchor) {
  if (!list) return false;
  bool hit = false;
  const uint32_t n = std::min<uint32_t>(list->count, CHAIN_MAX_COLLIDERS);
  for (uint32_t k = 0; k < n; ++k) {
    const ChainSphere& s = list->entries[k];
    if (MathDistSq(tip, &s.centre) >= s.radius * s.radius) continue;
    hit = true;
    const float bone = MathDistance(tip, anchor);
    const Vec4 v = Sub(s.centre, *anchor);
    const float dist = Length(v);
    // With the anchor at the centre or a bone of no length there is no angle to solve for; the tip
    // drops onto the anchor and still counts as a hit.
    if (dist == 0.0f || bone == 0.0f) {
      *tip = Point(*anchor);
      continue;
    }
    // The law of cosines gives the angle at the anchor that puts the tip on the surface: radius 5,
    // bone 10 and distance 10 give 0.875, about 0.51 radians. If the sphere swallows the whole
    // bone the value falls below -1, and the clamp points the bone straight away from the centre.
    const float cosPhi = std::clamp((s.radius * s.radius - bone * bone - dist * dist) / (-2.0f * dist * bone), -1.0f, 1.0f);
    const float phi = std::acos(cosPhi);
    const Vec4 toCentre = Scale(v, 1.0f / dist);
    Vec4 old = Normalised(Sub(*tip, *anchor));
    if (IsZero(Sub(old, Scale(toCentre, Dot(old, toCentre))))) {
      // The old bone points at the centre: any side will do.
      const Vec4 side = std::fabs(toCentre.y) < 0.9f ? Vec4{0, 1, 0, 0} : Vec4{1, 0, 0, 0};
      old = side;
    }
    *tip = Add(*anchor, Scale(TurnToward(toCentre, old, phi), bone));
  }
  return hit;
}

// Rebuilds the joints from their local position, rotation and scale and lays the chain in its rest
// pose at zero velocity. Each joint uses its parent's world matrix, so parents must come first in
// the list.
void ChainResetPose(ModelObject* model, ChainDesc* d) {
  if (!model || !d || !d->joints) return;
  for (uint32_t i = 0; i < d->count; ++i) {
    ModelPart* p = Element(model, d, i);
    if (!p) continue;
    const FrameObject* up = p->parent ? p->parent : model;
    Mtx44 local;
    MtxMakeRotXYZ(&local, &p->rotation);
    MtxSetTrans(&local, &p->position);
    MtxMulScale(&local, &p->scale);
    MtxMul(&up->world, &local, &p->world);  // local first, then the parent's
    MtxApplyPoint(&up->world, &p->position, &p->jointWorld);
    p->jointWorld.w = 1.0f;
    MtxApplyPoint(&p->world, &p->chain.restVector, &p->chain.position);
    p->chain.position.w = 1.0f;
    p->chain.previous = p->chain.position;
    p->chain.velocity = Vec4{0, 0, 0, 0};
  }
  // Forgets the root's past positions, so the next run sees no movement from before the reset.
  if (ModelPart* root = ModelGetJoint(model, 0)) root->jointPrev = root->jointOlder = root->jointWorld;
}
