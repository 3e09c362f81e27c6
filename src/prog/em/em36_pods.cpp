// Type 0x36's pods, its part damage and regrowth, the hit intake with its reaction tables, the damage
// states and the deaths.
#include <cmath>
#include <cstring>

#include "prog/em/em36.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

// Radians throughout; the one place that needs degrees, the spray's rotation, converts with
// kDegrees.
constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
enum : uint32_t { kPodModel = 128, kPodTextures = 129, kPodMotion = 130, kPropModel = 140, kPropTextures = 141,
                  kPropMotion = 142 };
// First indices into the unit's shape array. The five pods start at 0, and the other entries start
// the runs that Em36ZoneShapes switches: two shapes for the body, three for the head, four for an
// arm and one for a leg.
enum : int { kShapeSpare = 0, kShapeBody1 = 5, kShapeHead1 = 13, kShapeLegALower = 17, kShapeLegBLower = 19,
             kShapeArmA2 = 21, kShapeArmB2 = 26 };
// A squared distance, 4000 * 4000, because it is compared with a squared value and saves the root.
constexpr float kNearDamage2 = 1.6e7f;  // a shot from within 4000 does near damage

// The effect data's layout as the spray writes it: a 48-byte definition header (its element count the
// first 16-bit word) and 300-byte elements (the kind byte 1, the joint byte 7, the position at 12 and
// the rotation in degrees at 88).
enum : uint32_t { kDefHeader = 48, kElement = 300, kElKind = 1, kElJoint = 7, kElPos = 12, kElRot = 88 };
constexpr float kDegrees = 57.29578f;

// Where a pod sits: the model part it is attached to, its offset from that part and its turn about
// X in radians.
struct PodPlace {
  int part;
  float x, y, z, rotX;
};
// The index is the pod number k, which also selects the pod's bit in placeFlags, so reordering the
// rows would change which pod a saved bit brings back.
constexpr PodPlace kPodPlaces[EM36_PODS] = {
    {3, -129, -59, 146, -0.4712389f}, {2, 121, -30, 234, 0.0f}, {45, -130, 43, 214, 0.17453294f},
    {0, 138, -65, 190, 0.17453294f}, {2, 97, -65, -182, 0.0f},
};

// What a struck zone does when it breaks and while it grows back. A wound of -1 means no second
// effect, and the body's growthJoint is -1 because GrowthProps is called for parts 1 to 5 alone.
struct Zone {
  int part;
  uint32_t bit;
  int wound[2];
  int growthJoint;
  int growth[3];  // above 300 frames, at most 300, at 300
};
// Indexed both by the zone from Em36Zone and by part number, so a row's part must equal its index.
constexpr Zone kZones[6] = {
    {0, EM36_PART_BODY, {1, 59}, -1, {42, 33, 34}}, {1, EM36_PART_HEAD, {18, -1}, 4, {41, 32, 31}},
    {2, EM36_PART_ARM_A, {27, 53}, 7, {37, 20, 19}}, {3, EM36_PART_ARM_B, {28, 54}, 13, {38, 22, 21}},
    {4, EM36_PART_LEG_A, {29, 55}, 19, {39, 24, 23}}, {5, EM36_PART_LEG_B, {30, 56}, 23, {40, 26, 25}},
};
// Must keep the order of kZones: breaking a part sets the bit from there, while Damaged and Regrow
// test and clear the bit from here.
constexpr uint32_t kPartBits[6] = {EM36_PART_BODY, EM36_PART_HEAD, EM36_PART_ARM_A, EM36_PART_ARM_B, EM36_PART_LEG_A,
                                   EM36_PART_LEG_B};

uint8_t Rank() { return g_SystemWork->game.rank; }
// Pod bits run downward: pod 0 has EM36_POD_ALIVE0 itself and pod 4 the bit four places below it.
uint32_t PodBit(int k) { return EM36_POD_ALIVE0 >> k; }

// The placement entry's flag word written from the unit's.
void WriteEntryFlags(Em36* u) {
  // A unit without a placement entry keeps its flags in its own record alone. Call this after a
  // change to placeFlags, or the entry keeps the old pod bits.
  if (uint8_t* e = EmGetSetEntry(u)) std::memcpy(e + EM_SET_ENTRY_FLAGS, &u->placeFlags, 4);
}

const HitShape* Struck(const Em36* u) { return EmTypeHitShape(u); }
// With no struck shape the hit counts as one on the body, zone 0, so the result can index kZones
// directly.
int StruckZone(const Em36* u) {
  const HitShape* s = Struck(u);
  return s ? Em36Zone(s->joint) : 0;
}

void SetActive(HitShape* s, bool on) {
  if (on) s->kind |= HIT_SHAPE_ACTIVE;
  else s->kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
}

// A part number outside 0 to 5 reads as undamaged, which keeps the table access in range.
bool Damaged(const Em36* u, int part) { return part >= 0 && part < 6 && (u->damagedParts & kPartBits[part]); }

// The hit's spray: effect definition 3 or 4 of the bank, its emitter entries aimed at the struck shape.
void Spray(Em36* u, int number) {
  const HitShape* s = Struck(u);
  const uint8_t* end = nullptr;
  const uint8_t* def = EmEffectPortGet().EffDataFind(EM36_BANK, number, &end);
  if (s && def && end && end - def >= static_cast<ptrdiff_t>(kDefHeader)) {
    // Shape joints count one above the model's joints here; a shape joint of 0 falls back to joint
    // 0.
    const int joint = s->joint > 0 ? s->joint - 1 : 0;
    Mtx44 inv{};
    const ModelPart* part = ModelGetJoint(u, joint);
    // The hit position stays in world space if the joint is absent or its matrix has no inverse;
    // otherwise it is moved into the joint's frame, where the shape's offset is also given.
    Vec4 local = u->hitRecord.position;
    if (part && MtxInverseRigid(&part->world, &inv)) MtxApplyPoint(&inv, &u->hitRecord.position, &local);
    const float dx = local.x - s->offset[0], dy = local.y - s->offset[1], dz = local.z - s->offset[2];
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    // A shape lying along X gets a pitch, another shape a yaw. With dy = 10, dx = 10 and dz = 0
    // the pitch is -45 degrees; with dx = 10 and dz = 0 the yaw is 90 degrees.
    if (s->kind & HIT_SHAPE_AXIS_X) rotation[0] = -std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kDegrees;
    else rotation[1] = std::atan2(dx, dz) * kDegrees;
    // Bounded by the bytes the definition may use, whatever its count says.
    const uint32_t room = static_cast<uint32_t>((end - def - kDefHeader) / kElement);
    // The stated count is read low byte first. If it says 5 but 700 bytes follow the header, room
    // is 2 and two elements are patched.
    const uint32_t stated = static_cast<uint32_t>(def[0] | (def[1] << 8));
    const uint32_t count = stated < room ? stated : room;
    for (uint32_t i = 0; i < count; ++i) {
      auto* e = const_cast<uint8_t*>(def + kDefHeader + kElement * i);
      e[kElJoint] = static_cast<uint8_t>(joint);
      // Twelve bytes are x, y and z; w is left out because the element has no place for it here.
      std::memcpy(e + kElPos, &local.x, 12);
      // Elements of kind 22 keep the rotation they were authored with.
      if (e[kElKind] != 22) std::memcpy(e + kElRot, rotation, 12);
    }
  }
  // Runs even when there was nothing to patch, so a hit without a shape still shows the effect
  // with the data as it stands.
  Em36Effect(u, number, 1, u->effectGroup[3]);
}

// Turns the hit kind into one of six categories, then spawns the effects for it. Kind 9 gives
// category 0 and blood; kind 16 gives category 3, one effect without a spray; kind 20 gives
// category 4 and shows nothing. Kinds from 49 up lie past the table and take category 5.
void HitEffect(Em36* u) {
  const uint32_t kind = u->hitRecord.kind;
  static const uint8_t kCategory[49] = {
      5, 5, 5, 5, 5, 0, 0, 1, 1, 0, 0, 2, 2, 0, 5, 0, 3, 5, 0, 0, 4, 0, 4, 4, 0,
      4, 3, 2, 0, 2, 5, 4, 4, 1, 5, 5, 5, 5, 5, 2, 0, 0, 4, 5, 0, 0, 5, 5, 5,
  };
  const int c = kind < 49 ? kCategory[kind] : 5;
  const auto blood = [&] {
    EmSpawnHitEffect(u, EM36_BANK, 10, 0, 0, 0);
    Spray(u, 3);
  };
  switch (c) {
    case 0: blood(); break;
    case 1:
      // The same kinds draw blood from near but leave the plain effect and spray 4 from farther
      // away.
      if (EmTypeHitNear(u)) blood();
      else EmSpawnHitEffect(u, EM36_BANK, 0, 0, 0, 0), Spray(u, 4);
      break;
    case 2:
      EmSpawnHitEffect(u, EM36_BANK, 2, 0, 0, 0);
      Spray(u, 4);
      // An extra effect at the hit position when the two low random bits are zero, one draw in
      // four.
      if ((EmTypeRand() & 3) == 0) EmTypeEffectAt(u, EM36_BANK, 6, u->hitRecord.position);
      break;
    case 3: EmSpawnHitEffect(u, EM36_BANK, 2, 0, 0, 0); break;
    case 4: break;
    default:
      EmSpawnHitEffect(u, EM36_BANK, 0, 0, 0, 0);
      Spray(u, 4);
      break;
  }
}

// Returns the amount the caller still has to subtract, but may already have changed the unit's and
// a pod's hit points. Kinds past the table cost a flat 100.
int HitDamage(Em36* u, bool near) {
  const uint32_t kind = u->hitRecord.kind;
  int amount = kind >= 49 ? 100 : EmGetDamage(u, kind, near ? 1 : 0);
  // Under status flag 37 these kinds burst a live pod in one hit.
  if ((kind == 9 || kind == 10 || kind == 40) && StatFlagTest(EM36_STAT_PODS)) {
    const HitShape* s = Struck(u);
    for (int k = 0; k < EM36_PODS; ++k) {
      // A pod is recognised by the address of its shape. Pods already at 0 are skipped, so one pod
      // is not charged to the unit twice.
      if (!s || s != &u->shapes[kShapeSpare + u->pods[k].shape] || u->pods[k].hp <= 0) continue;
      u->pods[k].hp = 0;
      // Clearing the bit in the placement entry as well keeps the pod gone when Em36CreatePods
      // rebuilds the unit from its flags.
      u->placeFlags &= ~PodBit(k);
      WriteEntryFlags(u);
      // The pod's whole share is taken from the unit here, so amount goes to 0 and EmApplyDamageEx
      // does not charge the same hit again.
      u->hp = static_cast<int16_t>(u->hp - EM36_POD_HP);
      amount = 0;
    }
    int sum = 0;
    for (const Em36Pod& p : u->pods) sum += p.hp;
    // Once the pods hold no hit points together the unit dies, whatever remained of its own total.
    if (sum <= 0) u->hp = 0, amount = 0;
  }
  return amount;
}

// Whether the struck shape is a live pod's shape under status flag 37 (the pod reaction's test, taken
// before the hit's damage bursts it).
bool StruckPod(const Em36* u) {
  if (!StatFlagTest(EM36_STAT_PODS)) return false;
  const HitShape* s = Struck(u);
  for (int k = 0; k < EM36_PODS; ++k)
    if (s && s == &u->shapes[kShapeSpare + u->pods[k].shape] && u->pods[k].hp > 0) return true;
  return false;
}

void Damage(Em36* u, uint8_t sub) { EmSetRoutine(u, EM_ROUTINE_DAMAGE, sub); }
void Die(Em36* u, uint8_t sub) { EmSetRoutine(u, EM_ROUTINE_DYING, sub); }

// Decides what follows a hit after its damage is applied: a death, a damage state or just an
// effect. It relies on near and podStruck having been taken from the hit beforehand.
void Outcome(Em36* u, bool near, bool podStruck) {
  if (u->hp <= 0) {
    EmTypeRecordKill(u);
    EmCountKill();
    // A unit in the recoil mode plays its recoil first even when killed; Recoil then sees the
    // empty hit points and goes on to the lying death.
    if (u->typeFlags & EM36_RECOIL_ON_HIT) return Damage(u, EM36_RECOIL);
    return Die(u, (u->typeFlags & EM36_CRIPPLED) ? EM36_DIE_DOWN : EM36_DIE);
  }
  // During a state that may not be interrupted the hit still costs hit points and shows its
  // effect, but breaks no part.
  if (u->typeFlags & EM36_NO_REACTION) return HitEffect(u);
  // The recoil flag wins over the crippled one: table 0 for recoil, 1 for a crippled unit, 2 for
  // the rest.
  const int table = (u->typeFlags & EM36_RECOIL_ON_HIT) ? 0 : (u->typeFlags & EM36_CRIPPLED) ? 1 : 2;
  const uint32_t kind = u->hitRecord.kind;
  const uint8_t action = Em36Reaction(table, kind);
  // A part that breaks brings its own wound effects, so the ordinary hit effect is shown just when
  // nothing broke.
  const auto breakOr = [&] {
    const int broke = Em36BreakPart(u);
    if (!broke) HitEffect(u);
    return broke;
  };
  // Tables 0 and 1 react to each hit that gets this far, even one whose action is nothing; the
  // cases below change react for table 2, and a struck pod replaces the state for tables 1 and 2.
  bool react = table != 2;
  uint8_t sub = table == 0 ? EM36_RECOIL : EM36_FLINCH_DOWN;
  switch (action) {
    case EM36_ACT_E:
      HitEffect(u);
      if (table == 2) {
        // Kind 14 shows its effect on a standing unit but does not stagger it.
        react = kind != 14;
        sub = EM36_STAGGER;
      }
      break;
    case EM36_ACT_B:
      breakOr();
      if (table == 2) react = true, sub = EM36_FLINCH;
      break;
    case EM36_ACT_B10:
      // One draw in ten tries to break the part. A standing unit then flinches just if the part
      // really broke; one already damaged gives the effect alone.
      if (EmTypeRand() % 10 == 5) {
        const int broke = breakOr();
        if (table == 2) react = broke != 0, sub = EM36_FLINCH;
      } else {
        HitEffect(u);
        if (table == 2) react = false;
      }
      break;
    case EM36_ACT_BNEAR:
      if (near) {
        breakOr();
        if (table == 2) react = true, sub = EM36_FLINCH;
      } else if (table == 2) {
        react = false;
      }
      break;
    case EM36_ACT_P:
      // podStruck is the answer from before the damage, since by now the pod's hit points are 0
      // and the test would fail.
      if (podStruck) {
        HitEffect(u);
        sub = table == 1 ? EM36_POD_BURST_DOWN : EM36_POD_BURST;
        react = true;
      } else {
        breakOr();
        if (table == 2) react = true, sub = EM36_FLINCH;
      }
      break;
    default:
      if (table == 2) react = false;
      break;
  }
  if (react) Damage(u, sub);
}

// The bit goes first, which also lets Em36ZoneShapes turn the part's hit shapes on again at its
// next run.
void Regrow(Em36* u, int part) {
  u->damagedParts &= ~kPartBits[part];
  Em36SetPartModel(u, part, false);
  Em36ReleaseProps(u, part);
}

// Attaches the growing props to the joint of a regrowing head, arm or leg. If the model or
// textures are absent it reports the slot and the regrowth goes on without them.
void GrowthProps(Em36* u, int zone) {
  const Zone& z = kZones[zone];
  const EmBlock model = EmPackSlot(u, kPropModel), textures = EmPackSlot(u, kPropTextures);
  if (!model || !textures) {
    EmTypeReport(u, model ? kPropTextures : kPropModel, "(a growth prop) is absent: the wound grows none");
    return;
  }
  if (!u->propMotion.base) EmPackMotion(u, EmPackSlotOffset(kPropMotion), &u->propMotion);
  // The low 14 bits are taken as the frame count, and a quarter of it spaces the props' motions so
  // they do not move in step: with 120 frames they get 0, 30 and 60.
  const int n = (u->propMotion.frameWord & 0x3FFF) / 4;
  static const Vec4 kHead[3] = {{0, 0, 50, 1}, {-50, 0, 0, 1}, {50, 0, 0, 1}};
  static const Vec4 kLeg[3] = {{0, 0, 20, 1}, {-20, 0, 0, 1}, {20, 0, 0, 1}};
  const Vec4 zero{0, 0, 0, 1};
  for (int i = 0; i < EM36_PROPS; ++i) {
    // A slot that still holds a prop is left alone, so a repeated call adds no duplicates.
    if (u->partProps[z.part][i].Get()) continue;
    const Vec4& offset = zone == 1 ? kHead[i] : zone >= 4 ? kLeg[i] : zero;
    // Turns about Z: a quarter turn one way for arm A, the other way for arm B, a half turn for
    // the legs and none for the head.
    const Vec4 rotation{0.0f, 0.0f, zone == 2 ? kPi / 2.0f : zone == 3 ? -kPi / 2.0f : zone >= 4 ? kPi : 0.0f, 0.0f};
    ModelObject* prop =
        EmObjectPortGet().ObjCreateEnemyProp(model, textures, u, u, z.growthJoint, 17, 8, &offset, &rotation);
    u->partProps[z.part][i].Set(prop);
    if (prop && u->propMotion.base) EmObjectPortGet().ObjPlayMotion(prop, &u->propMotion, 4, i * n);
  }
}

// The random glow of the staggers and the deaths.
void RandomGlow(Em36* u) {
  switch (EmTypeRand() % 6) {
    case 0: u->typeFlags |= EM36_GLOW; break;
    case 1: u->typeFlags |= EM36_GLOW | EM36_GLOW_TABLE2; break;
    case 2: u->typeFlags |= EM36_GLOW | EM36_GLOW_TABLE3; break;
    case 3: u->typeFlags |= EM36_GLOW | EM36_GLOW_ARM_B; break;
    case 4: u->typeFlags |= EM36_GLOW | EM36_GLOW_ARM_A; break;
    default: u->typeFlags &= ~EM36_GLOW; break;
  }
}

void SecondSetCry(Em36* u) {
  if (Em36SecondSet(u)) Em36Sound(u, 54);
}

// ---- Damage states ----

void Flinch(Em36* u) {
  const int zone = u->routine[3];
  if (EmEnterStep(u)) {
    const int z = StruckZone(u);
    u->routine[3] = static_cast<uint8_t>(z);
    const Vec4 at = u->hitRecord.position;
    // Front means the hit position lies less than a quarter turn from the unit's facing, to either
    // side.
    const bool front = std::fabs(MathYawStepTo(&u->position, &at, u->rotation.y, kPi)) < kPi / 2.0f;
    const uint32_t m = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
    struct Pick {
      uint32_t motion, keys, flags;
    };
    // One row per zone. The B side limbs reuse the A side motions mirrored.
    static const Pick kFront[6] = {{90, EM_NO_KEYS, kPlay1}, {87, EM_NO_KEYS, kPlay1}, {73, EM_NO_KEYS, kPlay1},
                                   {73, EM_NO_KEYS, m},      {75, 76, kPlay1},          {75, 76, m}};
    static const Pick kBack[6] = {{91, 92, kPlay1}, {88, 89, kPlay1}, {74, EM_NO_KEYS, kPlay1},
                                  {74, EM_NO_KEYS, m}, {77, 78, kPlay1}, {77, 78, m}};
    const Pick& p = (front ? kFront : kBack)[z];
    EmTypePlay(u, p.motion, p.keys, 3, p.flags);
    return;
  }
  // A leg flinch cannot be interrupted, so the unit is sure to reach the step below that leaves it
  // crippled and crawling.
  if (zone >= 4) u->typeFlags |= EM36_NO_REACTION;
  if (!EmCycled(EmTypeStep(u))) return;
  if (zone >= 4) {
    u->typeFlags |= EM36_CRIPPLED;
    return EmSetMoveState(u, EM36_CRAWL_IDLE, 10);
  }
  Em36AfterDash(u, 10);
}

// Shared by the stagger and both pod bursts. The first step starts motion, voice and cry; the
// following ones glow at random for 60 frames and wait for the motion to cycle. With down set the
// unit stays crippled and ends on the ground.
void Stagger(Em36* u, uint32_t motion, uint32_t keys, bool down) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, motion, keys, 3, Em36Mirror());
    Em36Voice(u, 56);
    SecondSetCry(u);
    u->holdCounter = 60;
    return;
  }
  u->typeFlags |= EM36_GLOW_QUIET;
  if (down) u->typeFlags |= EM36_CRIPPLED | EM36_WALKING;
  if (u->holdCounter > 0) --u->holdCounter, RandomGlow(u);
  if (!EmCycled(EmTypeStep(u))) return;
  // With a leg still damaged it cannot stand, so it crawls; otherwise it gets up.
  if (down) return EmSetMoveState(u, (u->damagedParts & EM36_LEGS) ? EM36_CRAWL_IDLE : EM36_STAND_UP);
  Em36AfterDash(u, 10);
}

void StaggerState(Em36* u) {
  u->typeFlags |= EM36_STAGGERED;
  // The random draw is taken on the entry step alone, where the motion is chosen; later steps pass
  // 71, which Stagger does not use then.
  const uint32_t motion = u->routine[2] == 0 && (EmTypeRand() & 1) ? 72 : 71;
  Stagger(u, motion, EM_NO_KEYS, false);
}
void PodBurst(Em36* u) { Stagger(u, 146, 147, false); }
void PodBurstDown(Em36* u) { Stagger(u, 95, 96, true); }

void FlinchDown(Em36* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 93, EM_NO_KEYS, 3, Em36Mirror());
    EmTypeSoundStop(&u->voiceHandle);
    return;
  }
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING;
  if (EmCycled(EmTypeStep(u))) EmSetMoveState(u, (u->damagedParts & EM36_LEGS) ? EM36_CRAWL_IDLE : EM36_STAND_UP);
}

void Recoil(Em36* u) {
  if (EmEnterStep(u)) return EmTypePlay(u, 79, 80, 3, kPlay1);
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING;
  if (!EmCycled(EmTypeStep(u))) return;
  // The second half of a kill that Outcome sent here: death waits until the recoil has played.
  if (u->hp <= 0) return Die(u, EM36_DIE_DOWN);
  // Three draws in ten answer with an attack at once, the strike for the second set and the lunge
  // for the first.
  if (EmTypeRand() % 10 < 3) return EmSetMoveState(u, Em36SecondSet(u) ? EM36_CRAWL_STRIKE : EM36_CRAWL_LUNGE);
  EmSetMoveState(u, EM36_CRAWL_IDLE);
}

// ---- Deaths ----

void DieState(Em36* u, uint32_t motion, uint32_t keys) {
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, motion, keys, 30, kPlay1);
      Em36Effect(u, 60);
      Em36Voice(u, 56);
      SecondSetCry(u);
      u->routine[2] = 1;
      break;
    case 1: {
      u->typeFlags |= EM36_GLOW_QUIET;
      const uint16_t s = EmTypeStep(u);
      // The event may be reported again, so dieCounter lets the model change, the stopped effects
      // and the released props happen once.
      if (EmTypeEvents(u) & EM36_EV_HIT && u->dieCounter == 0) {
        Em36SetPartModel(u, 6, true);
        for (int k = 0; k < 4; ++k)
          if (u->partModels[k]) u->partModels[k]->drawFlags &= static_cast<uint8_t>(~0x8);
        for (int g = 1; g <= 3; ++g) Em36KillGroup(u, u->effectGroup[g], true);
        Em36KillGroup(u, u->effectGroup[4], false);
        Em36Sound(u, 37);
        for (int part : {1, 0, 2, 3, 4, 5}) Em36ReleaseProps(u, part);
        u->dieCounter = 1;
        // 151 is lowered to 150 further down in this same frame, so the first hiss comes at once
        // and then every 30 frames, at 150, 120, 90, 60, 30 and 0, while the motion lasts.
        u->hissTimer = 151;
      }
      if (u->dieCounter == 0) RandomGlow(u);
      if (u->hissTimer > 0 && --u->hissTimer % 30 == 0) Em36Sound(u, 39);
      if (EmCycled(s)) {
        EmFlagClear(u, 5);
        EmFlagSet(u, 8);
        EmDropItem(u);
        // Collision ends with the motion, before the sinking, and the item drops here because this
        // step is passed once.
        EmTypeCollision(u, false);
        u->routine[2] = 2;
      }
      break;
    }
    case 2:
      Em36Effect(u, 71);
      Em36Sound(u, 63);
      u->typeFlags |= EM36_FLATTEN;
      u->flattenScale = 1.0f;
      // From here the counter times the sinking instead of marking the event.
      u->dieCounter = 0;
      u->routine[2] = 3;
      break;
    case 3:
      // After 150 frames the scale is down to about 0.55 and the unit has sunk 900.
      u->flattenScale -= 0.003f;
      if (u->flattenScale < 0.1f) u->flattenScale = 0.1f;
      u->position.y -= 6.0f;
      // The height is also written to the world matrix's translation, so position and matrix agree
      // within this frame.
      u->world.m[13] = u->position.y;
      if (++u->dieCounter > 150) {
        // From frame 151 on the factor drops by 0.1 a frame; at zero the unit is left inert and
        // the state ends.
        u->factors[0] -= 0.1f;
        if (u->factors[0] <= 0.0f) {
          u->factors[0] = 0.0f;
          EmTypeLeaveInert(u);
          u->routine[2] = 4;
        }
      }
      break;
    default: break;
  }
}

void Die0(Em36* u) { DieState(u, 85, 86); }
void Die1(Em36* u) { DieState(u, 136, 137); }

}  // namespace

// ---- Zones and reactions ----------------------------------------------------------------------------------

int Em36Zone(uint16_t joint) {
  if (joint == 4 || joint == 5) return 1;
  if (joint >= 7 && joint <= 11) return 2;
  if (joint >= 13 && joint <= 17) return 3;
  if (joint == 19 || joint == 20) return 4;
  if (joint == 23 || joint == 24) return 5;
  return 0;
}

// Maps a hit kind to an action, where the order of the tests matters. Table 0 treats an unlisted
// kind up to 45 as EM36_ACT_E, while tables 1 and 2 treat it as nothing. Kind 9 gives EM36_ACT_B
// in table 0 and the pod action in the others; kind 28 matters to table 2 alone.
uint8_t Em36Reaction(int table, uint32_t kind) {
  const auto in = [&](std::initializer_list<uint32_t> kinds) {
    for (uint32_t k : kinds)
      if (k == kind) return true;
    return false;
  };
  const bool nothing = in({22, 24, 25, 26, 30, 31, 32, 34, 35, 36, 37}) || kind > 45;
  const bool bnear = in({7, 8, 33});
  if (table == 0) {
    if (in({5, 6, 9, 10, 15, 40, 44})) return EM36_ACT_B;
    if (bnear) return EM36_ACT_BNEAR;
    if (nothing || in({23, 28, 42})) return EM36_ACT_N;
    return EM36_ACT_E;
  }
  const bool b10 = in({0, 1, 2, 3, 4, 11, 12, 16, 17, 20, 21, 27, 29, 38, 39, 43});
  if (b10) return EM36_ACT_B10;
  if (bnear) return EM36_ACT_BNEAR;
  if (in({9, 10, 40})) return EM36_ACT_P;
  if (table == 1) {
    if (in({5, 6, 15, 44})) return EM36_ACT_B;
    if (in({13, 14, 18, 19, 41, 45})) return EM36_ACT_E;
    return EM36_ACT_N;
  }
  if (in({5, 6, 15, 28, 44})) return EM36_ACT_B;
  if (in({13, 18, 19, 23, 41, 42, 45, 14})) return EM36_ACT_E;
  return EM36_ACT_N;
}

// ---- Pods ---------------------------------------------------------------------------------------------------

void Em36CreatePods(Em36* u) {
  const uint32_t r1Draw = EmTypeRand() & 3, r2Draw = EmTypeRand() & 3;
  uint32_t r1 = r1Draw, r2 = r2Draw;
  // r1 and r2 are the pods to leave out. Making them equal leaves out just one, which happens on
  // half the draws and always above rank 7.
  if (EmTypeRand() % 10 >= 5 || Rank() > 7) r2 = r1;
  // Comes after the copy above, so below rank 3 r2 can still hold the first draw and two different
  // pods may be left out.
  if (Rank() < 3) r1 = 2 + (EmTypeRand() % 10 >= 5 ? 1 : 0);
  uint32_t& flags = u->placeFlags;
  const bool laid = (flags & EM36_PODS_LAID) != 0;
  uint32_t any = 0;
  for (int k = 0; k < EM36_PODS; ++k) any |= flags & PodBit(k);
  // If every pod of a laid unit has burst, pod 4 is brought back, since otherwise the total below
  // would be 0 and the unit would start without hit points.
  if (laid && !any) flags |= PodBit(4);
  const EmBlock model = EmPackSlot(u, kPodModel), textures = EmPackSlot(u, kPodTextures);
  if (!model || !textures) EmTypeReport(u, model ? kPodTextures : kPodModel, "(the pod) is absent: the pods go unseen");
  MotionData& podMotion = u->podMotion;  // the pods play it from the unit's record
  if (model && textures && !podMotion.base) EmPackMotion(u, EmPackSlotOffset(kPodMotion), &podMotion);
  int total = 0;
  const bool firstSet = u->variant <= 1;
  for (int k = 0; k < EM36_PODS; ++k) {
    if (laid) {
      if (!(flags & PodBit(k))) continue;
    } else {
      flags &= ~PodBit(k);
      // With r1 = 1, r2 = 3 and rank 5, pods 1, 3 and 4 are skipped and 0 and 2 are made. Variants
      // above 1 get all five.
      if (firstSet && (k == static_cast<int>(r1) || k == static_cast<int>(r2) || (k == 4 && Rank() < 10))) continue;
    }
    const PodPlace& p = kPodPlaces[k];
    ModelObject* o = nullptr;
    if (model && textures) {
      const Vec4 at{p.x, p.y, p.z, 1.0f}, rot{p.rotX, 0.0f, 0.0f, 0.0f};
      o = EmObjectPortGet().ObjCreateModel(model, textures, &at, &rot);
    }
    if (o) {
      ModelPmdAttach("XFile\\Obj\\obm\\obm6600.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
      o->volume.flags = 0x80;
      EmObjectPortGet().ObjSetOwner(o, u, p.part);
      if (podMotion.base) EmObjectPortGet().ObjPlayMotion(o, &podMotion, 4, 0);
      // The pod's own body is off because hits on it are taken through the unit's shape, which
      // Em36TrackPods keeps in place.
      HitBodySwitch(&o->body, false);
    }
    // Without a model the reference is empty, yet the pod still counts its hit points and its
    // shape is active.
    u->pods[k].object.Set(o);
    u->pods[k].hp = EM36_POD_HP;
    SetActive(&u->shapes[kShapeSpare + k], true);
    flags |= PodBit(k);
    total += EM36_POD_HP;
  }
  flags |= EM36_PODS_LAID;
  WriteEntryFlags(u);
  // Maximum and current hit points are the pods' sum: two pods make 2 * EM36_POD_HP.
  u->hp = u->hpMax = static_cast<int16_t>(total);
}

// Moves each pod's hit shape to where its model now stands, expressed in the frame of joint 0. If
// that joint has no usable matrix, the shapes keep their last offsets but are still switched.
void Em36TrackPods(Em36* u) {
  const ModelPart* body = ModelGetJoint(u, 0);
  Mtx44 inv{};
  const bool frame = body && MtxInverseRigid(&body->world, &inv);
  for (int k = 0; k < EM36_PODS; ++k) {
    Em36Pod& p = u->pods[k];
    ModelObject* o = p.object.Get();
    if (!o) continue;
    HitShape& s = u->shapes[kShapeSpare + p.shape];
    if (frame) {
      Vec4 local{};
      MtxApplyPoint(&inv, &o->position, &local);
      s.offset[0] = local.x, s.offset[1] = local.y, s.offset[2] = local.z;
    }
    // One condition drives both the model and the shape, so a pod that cannot be seen cannot be
    // hit either.
    const bool shown = StatFlagTest(EM36_STAT_PODS) && p.hp > 0 && u->hp > 0;
    EmTypeShowModel(o, shown);
    SetActive(&s, shown);
  }
}

// A damaged part's shapes are switched off until it has grown back, so shots pass through the gap.
void Em36ZoneShapes(Em36* u) {
  const auto set = [&](int first, int count, bool on) {
    for (int i = 0; i < count; ++i) SetActive(&u->shapes[first + i], on);
  };
  set(kShapeHead1, 3, !Damaged(u, 1));
  // The body also owns the unit's main shape, which lies outside the array and has to be switched
  // with the other two.
  SetActive(&u->hitShape, !Damaged(u, 0));
  set(kShapeBody1, 2, !Damaged(u, 0));
  set(kShapeArmA2, 4, !Damaged(u, 2));
  set(kShapeArmB2, 4, !Damaged(u, 3));
  SetActive(&u->shapes[kShapeLegALower], !Damaged(u, 4));
  SetActive(&u->shapes[kShapeLegBLower], !Damaged(u, 5));
}

// ---- Part damage, burning and regrowth ----------------------------------------------------------------------

void Em36ReleaseProps(Em36* u, int part) {
  if (part < 0 || part >= EM36_PARTS) return;
  for (auto& ref : u->partProps[part]) {
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
    // Cleared even when the prop is already gone, so GrowthProps finds the slot free next time.
    ref.Clear();
  }
}

// Breaks the struck zone's part and returns 1, or returns 0 and changes nothing if it is already
// damaged. Outcome uses the result to choose between wound and hit effect.
int Em36BreakPart(Em36* u) {
  const int zone = StruckZone(u);
  const Zone& z = kZones[zone];
  if (u->damagedParts & z.bit) return 0;
  u->damagedParts |= z.bit;
  Em36SetPartModel(u, z.part, true);
  for (int w : z.wound)
    if (w >= 0) Em36Effect(u, w, 0, u->effectGroup[4]);
  Em36Sound(u, 24);
  // Em36RegrowTimers hisses at 91, 61, 31 and 1, four times in all.
  u->hissTimer = 91;
  u->regrowTimer[z.part] = EM36_REGROW;
  // The head's running effects stop with it; Em36RegrowTimers starts them again for the first set
  // when the head is back.
  if (zone == 1) Em36KillGroup(u, u->effectGroup[1], true);
  if (zone == 0) u->bodyTint = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
  return 1;
}

// Shows each damaged part's regrowth by its timer: above EM36_GROW_PROPS_AT the waiting effect on
// every third frame, from there down the burning one, and at exactly that value the growth sound,
// effect and props.
void Em36BurnParts(Em36* u) {
  if (u->hp <= 0) return;
  bool burning = false;
  const bool third = u->frameCount % 3 == 0;
  for (int part = 0; part < 6; ++part) {
    if (!Damaged(u, part)) continue;
    const Zone& z = kZones[part];
    const int32_t t = u->regrowTimer[part];
    if (t > EM36_GROW_PROPS_AT) {
      if (third) Em36Effect(u, z.growth[0], 0, u->effectGroup[4]);
      continue;
    }
    burning = true;
    // The body burns with two effects of its own, one of them on every frame, in place of its
    // growth[1] entry.
    if (part == 0) {
      Em36Effect(u, 33, 0, u->effectGroup[4]);
      if (third) Em36Effect(u, 35, 0, u->effectGroup[4]);
    } else if (third) {
      Em36Effect(u, z.growth[1], 0, u->effectGroup[4]);
    }
    if (t == EM36_GROW_PROPS_AT) {
      Em36Sound(u, 19);
      u->burnTimer = 29;
      Em36Effect(u, z.growth[2], 0, u->effectGroup[4]);
      if (part >= 1) GrowthProps(u, part);
    }
  }
  if (!burning) return;
  // One timer serves all burning parts, so the sound repeats every 29 frames however many burn at
  // once.
  if (u->burnTimer > 0) --u->burnTimer;
  if (u->burnTimer == 0) {
    u->burnTimer = 29;
    Em36Sound(u, 20);
  }
}

// Restores the head and body as soon as their timers reach 0. Arms and legs are left out because
// RegrowState restores them on its motion's events.
void Em36RegrowTimers(Em36* u) {
  if (u->hp <= 0) return;
  if (Damaged(u, 1)) {
    if (u->regrowTimer[1] == 9) Em36Effect(u, 57, 0, u->effectGroup[4]);
    if (u->regrowTimer[1] == 0) {
      Regrow(u, 1);
      Em36Sound(u, 23);
      if (!Em36SecondSet(u)) Em36Effect(u, 8, 1, u->effectGroup[1]);
    }
  }
  if (Damaged(u, 0)) {
    if (u->regrowTimer[0] <= 45) {
      // Each frame pulls x and y toward 0.05, the value where 0.92 * 0.05 + 0.004 gives 0.05
      // again. From 1.0 the first step gives 0.924; z keeps its value.
      u->bodyTint.x = 0.92f * u->bodyTint.x + 0.004f;
      u->bodyTint.y = 0.92f * u->bodyTint.y + 0.004f;
    }
    if (u->regrowTimer[0] == 9) Em36Effect(u, 58, 0, u->effectGroup[4]);
    if (u->regrowTimer[0] == 0) {
      Regrow(u, 0);
      Em36Sound(u, 23);
    }
  }
  if (u->hissTimer != 0) {
    // Tested before the decrement, so the last hiss comes at 1 and the timer then rests at 0.
    if (u->hissTimer % 30 == 1) Em36Sound(u, 39);
    --u->hissTimer;
  }
}

// ---- Hit intake ---------------------------------------------------------------------------------------------

void Em36TakeHits(Em36* u) {
  // The scripted entries wait at 0 hit points: nothing reaches them before their release.
  if (u->hp <= 0 && u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] >= EM36_ENTRY) {
    EmHitClear(&u->hitRecord);
    return;
  }
  if (Em36AvoidAlert(u)) return;
  const bool pending = (u->hitRecord.state & EM_HIT_PENDING) != 0;
  if (u->hp > 0 && !pending && u->hitRecord.timer == 0) {
    if (EmTypeAlertKills(u) && u->alertPause == 0 && u->hp > 0) {
      // The pause keeps a lasting alert from taking a pod's worth of hit points on every frame.
      u->alertPause = 120;
      u->typeFlags |= EM36_AWAKE;
      EmApplyDamageEx(u, EM36_POD_HP, 0, 0);
      // No shot was recorded for this damage, so neither nearness nor a struck pod is passed on.
      if (u->hp <= 0) return Outcome(u, false, false);
      if (u->typeFlags & EM36_NO_REACTION) return;
      if (u->typeFlags & EM36_RECOIL_ON_HIT) return Damage(u, EM36_RECOIL);
      return Damage(u, (u->typeFlags & EM36_CRIPPLED) ? EM36_FLINCH_DOWN : EM36_STAGGER);
    }
    return;
  }
  // Kinds 25, 31 and 32 leave it untouched (not even the no-hit time is kept, which would wake it).
  if (!EmTypeTakeHarmfulHit(u)) return;
  const uint32_t kind = u->hitRecord.kind;
  u->typeFlags |= EM36_AWAKE;
  const bool near = EmTypeHitNear(u);
  const HitShape* s = Struck(u);
  // Two separate tests: this distance selects the damage amount, while near above selects the
  // reaction.
  const bool close = s && s->lastDistance[0] < kNearDamage2;
  const bool podStruck = StruckPod(u);
  EmApplyDamageEx(u, HitDamage(u, close), 0, 0);
  Em36Sound(u, 28);
  // These kinds kill outright. Setting this after the damage and before Outcome lets the death
  // follow in the same frame.
  if (kind == 13 || kind == 18) u->hp = 0;
  Outcome(u, near, podStruck);
}

// ---- The routines 2 and 3 and the regrowth states ------------------------------------------------------------

void Em36RunDamage(Em36* u) {
  // The order must match the EM36 damage state numbers, since Damage stores such a number and it
  // is used to pick the function.
  static void (*const kDamage[EM36_DAMAGE_STATES])(Em36*) = {Flinch, StaggerState, PodBurst, FlinchDown, PodBurstDown,
                                                             Recoil};
  EmDispatchDamage(u, kDamage);
}

void Em36RunDie(Em36* u) {
  static void (*const kDie[EM36_DIE_STATES])(Em36*) = {Die0, Die1};
  EmDispatchDamage(u, kDie);
}

// First set only, with the player seen, no pause running and a distance between 5000 and 10000;
// the limits are these numbers squared.
bool Em36DashTest(const Em36* u) {
  return u->variant <= 1 && !(u->typeFlags & EM36_TARGET_PARTNER) && u->dashPause == 0 && (u->typeFlags & EM36_SEEN) &&
         u->playerDist2 > 2.5e7f && u->playerDist2 < 1.0e8f;
}

void Em36AfterDash(Em36* u, uint8_t subStep) {
  if (Em36DashTest(u)) return EmSetMoveState(u, EM36_DASH);
  EmSetMoveState(u, EM36_CHASE, subStep);
}

namespace {

// A regrowth state: both sides damaged or one, the motion's two events restore a side each.
void RegrowState(Em36* u, uint32_t sideA, uint32_t sideB, int partA, int partB, const uint32_t both[3],
                 const uint32_t one[3], int effectA, int effectB, uint32_t flags) {
  u->typeFlags |= flags;
  if (EmEnterStep(u)) {
    const bool a = u->damagedParts & sideA, b = u->damagedParts & sideB;
    if (a && b) {
      EmTypePlay(u, both[0], both[1], 5, kPlay1);
      Em36Effect(u, static_cast<int>(both[2]), 0, u->effectGroup[4]);
    } else if (b) {
      // The one-sided motion is made for side A, so side B plays it mirrored.
      EmTypePlay(u, one[0], one[1], 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED);
      if (effectB >= 0) Em36Effect(u, effectB, 0, u->effectGroup[4]);
    } else {
      EmTypePlay(u, one[0], one[1], 5, kPlay1);
      if (effectA >= 0) Em36Effect(u, effectA, 0, u->effectGroup[4]);
    }
    return;
  }
  const uint16_t s = EmTypeStep(u);
  const uint8_t ev = EmTypeEvents(u);
  const bool mirrored = Em36Mirrored(u);
  if (ev & EM36_EV_HIT) {
    // Mirroring swaps the sides: the first event restores B in a mirrored motion and A otherwise,
    // and the second event the other one. The damage test skips a side that was whole.
    const int part = mirrored ? partB : partA;
    if (Damaged(u, part)) Regrow(u, part);
  }
  if (ev & EM36_EV_SECOND) {
    const int part = mirrored ? partA : partB;
    if (Damaged(u, part)) Regrow(u, part);
  }
  if (EmCycled(s)) u->routine[2] = 2;
}

}  // namespace

void Em36RegrowArms(Em36* u) {
  static const uint32_t kBoth[3] = {83, 84, 17}, kOne[3] = {81, 82, 0};
  RegrowState(u, EM36_PART_ARM_A, EM36_PART_ARM_B, 2, 3, kBoth, kOne, 13, 14, EM36_WALKING | EM36_NO_REACTION);
  if (u->routine[2] == 2) Em36AfterDash(u);
}

void Em36RegrowArmsDown(Em36* u) {
  static const uint32_t kBoth[3] = {109, 110, 63}, kOne[3] = {107, 108, 0};
  RegrowState(u, EM36_PART_ARM_A, EM36_PART_ARM_B, 2, 3, kBoth, kOne, 62, 61,
              EM36_WALKING | EM36_NO_REACTION | EM36_TILT);
  // Damaged legs are regrown next, before it tries to stand.
  if (u->routine[2] == 2) EmSetMoveState(u, (u->damagedParts & EM36_LEGS) ? EM36_REGROW_LEGS : EM36_STAND_UP);
}

void Em36RegrowLegs(Em36* u) {
  static const uint32_t kBoth[3] = {113, 114, 64}, kOne[3] = {111, 112, 0};
  RegrowState(u, EM36_PART_LEG_A, EM36_PART_LEG_B, 4, 5, kBoth, kOne, 15, 16,
              EM36_WALKING | EM36_NO_REACTION | EM36_TILT);
  if (u->routine[2] != 2) return;
  // Goes on to the arms just when one is damaged and both timers have run out; if an arm is still
  // waiting, the unit stands up without it.
  if ((u->damagedParts & EM36_ARMS) && u->regrowTimer[2] == 0 && u->regrowTimer[3] == 0)
    return EmSetMoveState(u, EM36_REGROW_ARMS_DOWN);
  EmSetMoveState(u, EM36_STAND_UP);
}
