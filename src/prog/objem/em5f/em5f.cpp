/*
 * Runs a projectile as a state machine stepped once a frame: a posted hit is taken in first, then
 * the handler for routine[1] runs. The flight handlers move it by its velocity, test the swept
 * segment against characters, then against the level and water, and pass it to a stuck, sunk,
 * falling or exploding state. Em5fExplode plays the effect and sound and picks a blast state; the
 * damaging shot is fired by that state after its wait, and removal hands the slot back. Handlers
 * use routine[2] as their "already started" mark and count on finding it 0 when a state is
 * entered. While stuck in a character, position is local to the struck joint and world holds the
 * real place.
 */
#include "prog/objem/em5f/em5f.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.1415927f;
enum : int { kHitKindDart = 14, kHitKindBolt = 28, kBlastKind = 19, kHitPostTimer = 2 };
enum : uint32_t { kLineMask = 0x404000, kAttrExplodes = 0x40, kRowWater = 2 };
enum : uint32_t { kStatNoise = 8, kStatBlast = 34 };
enum : int { kSoundPlayer = 1, kSoundWeapon = 2, kSoundFoot = 5, kSoundRoom = 6 };
enum : int { kHomingDelay = 3 };
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f, kFloorLift = 50.0f;
constexpr float kNearSearch = 15000.0f, kTurnSphere = 2900.0f, kTurnSphereSide = 3000.0f;
// In radians: about 0.1 degree, about 145 degrees and 22.5 degrees.
constexpr float kMinTurn = 0.1f * kPi / 180.0f, kMaxTurnAngle = 2.5307274f, kTurnStep = kPi / 8.0f;
// Model space, 250 along negative z. Orient turns positive z along the flight, so this point lies
// on the trailing side.
const Vec4 kTip{0.0f, 0.0f, -250.0f, 1.0f};

const char* const kModels[4] = {"XFile\\Em\\bal\\bal05.pmd", "XFile\\Em\\bal\\bal05.pmd", "XFile\\Obj\\obm\\obm6800.pmd",
                                "XFile\\Obj\\obm\\obm9f00.pmd"};
// Tumble points in the projectile's own frame: two on its long axis and one off it, because two
// points alone would leave the roll undefined.
constexpr float kPoints[3][3] = {{0.0f, 0.0f, 600.0f}, {0.0f, 0.0f, -600.0f}, {300.0f, 0.0f, 0.0f}};

// The liveness test stands before the cast, since dynamic_cast reads the object itself and must
// not be given a released one. Null also comes back for a unit of another class.
Em5f* Of(ModelObject* o) { return o && UnitIsLive(o) ? dynamic_cast<Em5f*>(o) : nullptr; }
// Relies on the order of the variants: both darts are numbered below both bolts.
bool Dart(const Em5f* p) { return p->variant <= EM5F_HOMING_DART; }

// Taken from world, so the matrix has to be current; position would be wrong for a projectile
// stuck in a character.
Vec4 Tip(const Em5f* p) {
  Vec4 t{};
  MtxApplyPoint(&p->world, &kTip, &t);
  t.w = 1.0f;
  return t;
}
Vec4 Along(const Vec4& p, const Vec4& n, float d) { return Vec4{p.x + n.x * d, p.y + n.y * d, p.z + n.z * d, 1.0f}; }

void Sound(const Em5f* p, int category, int index, const Vec4* at = nullptr) {
  ObjSound(category, index, at ? at : &p->position, 0);
}
void Effect(Em5f* p, int bank, int number) { ObjEffect(nullptr, -1, &p->position, &p->rotation, bank, number); }
// Tagged with the projectile's group and owner, which is what KillEffects selects by. Effect
// passes neither, so impacts and explosions are not tied to the projectile.
void Attach(Em5f* p, int bank, int number) { ObjEffect(p, -1, nullptr, nullptr, bank, number, 0, p->effectGroup, p); }
void KillEffects(Em5f* p) { ObjEffectsKill(0, p->effectGroup, p); }
void Hide(Em5f* p) { p->flags &= ~OBJEM_FLAG_DRAWN; }

// The units a homing dart never takes: ids 24, 33, 36, 38 to 42, 46, 59, 61 (and 62 in its search) and
// the common family's variant 6.
bool Untargeted(const EnemyBase* u, bool search) {
  const uint8_t id = u->id;
  if (id == 24 || id == 33 || id == 36 || (id >= 38 && id <= 42) || id == 46 || id == 59 || id == 61) return true;
  // Id 62 is barred from the dart's own search, yet a player's lock on it is accepted, since
  // Em5fCreate passes false here.
  if (search && id == 62) return true;
  return EmIsCommonFamily(id) && u->variant == 6;
}

Vec4 FirstPart(EnemyBase* u) { return u->parts ? ObjemMatrixPoint(u->parts->world) : u->position; }

bool ClearLine(const Vec4& from, const Vec4& to) {
  return HitCheckLine(&HitSysEat, &from, &to, nullptr, nullptr, 0, kLineMask) == 0;
}

// Pitch and yaw come from the direction and roll is zero: d = (0, 100, 100) gives a pitch of -45
// degrees and a yaw of 0. The unit's matrix is built before those of its parts, which depend on
// it.
void Orient(Em5f* p, const Vec4& d) {
  p->rotation = Vec4{-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f, 0.0f};
  p->CalcMatrix();
  ModelCalcPartMatrices(p);
  ModelLinkPartMatrices(p);
}

// The live, drawn unit (id 16 to 79) ahead of the flight nearest its line, with a clear line to it;
// the near search within 15000 only.
EnemyBase* FindTarget(Em5f* p, bool near) {
  // A living target is kept without a new search, so the 15000 limit applies to new picks and not
  // to one already held.
  if (EnemyBase* t = p->target.Get(); t && t->hp > 0) return t;
  Vec4 ahead{};
  VecNormalizeOrZero(&p->velocity, &ahead);
  EnemyBase* best = nullptr;
  float bestCos = -1.0f;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (u == p || u->hp <= 0 || u->id < 16 || u->id > 79 || !(u->flags & OBJEM_FLAG_DRAWN) || Untargeted(u, true))
      continue;
    const Vec4 at = FirstPart(u);
    if (near && MathDistSq(&at, &p->position) > kNearSearch * kNearSearch) continue;
    Vec4 d{at.x - p->position.x, at.y - p->position.y, at.z - p->position.z, 0.0f};
    VecNormalizeOrZero(&d, &d);
    const float c = d.x * ahead.x + d.y * ahead.y + d.z * ahead.z;
    // c is the cosine of the angle off the flight line: a unit 30 degrees off (0.87) beats one 60
    // degrees off (0.5), however far away each is. Anything behind is refused and a tie keeps the
    // earlier unit. The line test comes last because it then runs just for a unit that would
    // become the best.
    if (c < 0.0f || c <= bestCos || !ClearLine(p->position, at)) continue;
    best = u, bestCos = c;
  }
  p->target.Set(best);
  return best;
}

// Toward the target about the common normal by at most pi/8 a frame; a target out of sight, or inside
// the two spheres beside the flight too tight to turn into, is dropped.
void Steer(Em5f* p) {
  EnemyBase* t = p->target.Get();
  if (!t) return;
  const Vec4 at = FirstPart(t);
  // The target is let go, not the homing: FindTarget runs ahead of Steer in the next flight step
  // and may pick another.
  if (!(t->flags & OBJEM_FLAG_DRAWN) || t->hp <= 0 || !ClearLine(p->position, at)) return p->target.Clear();
  Vec4 ahead{}, to{at.x - p->position.x, at.y - p->position.y, at.z - p->position.z, 0.0f};
  VecNormalizeOrZero(&p->velocity, &ahead);
  Vec4 side{};
  const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
  // Horizontal and square to the flight. In vertical flight the product is zero, so both sphere
  // centres fall on the projectile and a target within 2900 is dropped.
  VecCross(&up, &ahead, &side);
  VecNormalizeOrZero(&side, &side);
  // A target 3000 straight to one side sits on a sphere's centre and is dropped. One 1000 straight
  // ahead is about 3162 from both centres, outside the 2900 radius, and is kept.
  for (const float s : {kTurnSphereSide, -kTurnSphereSide}) {
    const Vec4 centre = Along(p->position, side, s);
    if (MathDistSq(&centre, &at) < kTurnSphere * kTurnSphere) return p->target.Clear();
  }
  const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  // This close the dart flies straight on and keeps its target.
  if (distance < 100.0f) return;
  Vec4 dir{};
  VecNormalizeOrZero(&to, &dir);
  const float angle = VecAngleBetween(&ahead, &dir);
  // Near zero the cross product below gives no usable axis. From about 145 degrees up no turn is
  // made, though the target stays set.
  if (angle <= kMinTurn || angle >= kMaxTurnAngle) return;
  Vec4 normal{};
  VecCross(&ahead, &dir, &normal);
  const float axis[3] = {normal.x, normal.y, normal.z};
  Mtx44 turn;
  // The smaller of the two angles prevents overshoot: 30 degrees off turns by 22.5 now and leaves
  // 7.5 for the next frame. A rotation leaves the speed unchanged.
  MtxMakeRotAxisAngle(&turn, axis, std::fmin(angle, kTurnStep));
  Vec4 v{};
  MtxApplyVector(&turn, &p->velocity, &v);
  v.w = 0.0f;
  p->velocity = v;
}

// Into a character the shot test found: the hit posted (but by an explosive bolt), the projectile set
// at the struck point in the struck part's frame, stuck there.
void StuckUnit(Em5f* p);
// True means the state has already changed and position is now joint-local, so a caller must not
// go on with its level test.
bool HitUnit(Em5f* p) {
  const uint32_t kind = Dart(p) ? kHitKindDart : kHitKindBolt;
  EmHit hits[1] = {};
  Vec4 point{}, normal{};
  uint32_t wall = 0;
  if (EmHitTestShot(&p->prevPosition, &p->position, hits, 1, 1, &point, &normal, &wall, kind, 0) <= 0 || !hits[0].unit)
    return false;
  EnemyBase* u = hits[0].unit;
  HitShape* s = hits[0].shape;
  // The hit's value is the struck shape's squared distance from the segment's start.
  const int32_t value = s ? static_cast<int32_t>(std::fmin(s->lastDistance[0], 2.0e9f)) : 0;
  // An explosive bolt posts nothing here because its damage comes from the shot that Blast fires.
  if (p->variant != EM5F_EXPLOSIVE_BOLT) EmHitSet(&u->hitRecord, 0, kHitPostTimer, kind, &p->prevPosition, value, s);
  // Shape joints count from 1: joint 5 is part 4. Joint 0, or no shape, falls back to part 0.
  const int part = s && s->joint > 0 ? s->joint - 1 : 0;
  ModelPart* joint = u->parts ? ModelGetJoint(u, part) : nullptr;
  // Fallback when there is no shot shape or joint: the projectile sits at the part's origin,
  // unturned.
  p->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  p->rotation = Vec4{};
  if (s && (s->kind & HIT_SHAPE_SHOT) && joint) {
    // The struck point is brought into the joint's frame, so the projectile can follow the joint
    // as it moves.
    Mtx44 inverse;
    MtxInverseRigid(&joint->world, &inverse);
    Vec4 local{};
    MtxApplyPoint(&inverse, &s->lastHit, &local);
    const float l = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    // Pulled 50 toward the joint's origin so that it sits inside the surface: a point 200 away
    // gets k = 0.75 and ends 150 away. Within 50 it goes to the origin itself.
    const float k = l > 50.0f ? (l - 50.0f) / l : 0.0f;
    p->position = Vec4{local.x * k, local.y * k, local.z * k, 1.0f};
    const uint8_t id = u->id;
    const bool keepsFlight = id == 62 || id == 80 || id == 81 || (id >= 83 && id <= 94) || id == 96 || id == 97;
    // Points at the joint's origin by default. For the listed ids the flight direction is used
    // instead, turned into the joint's frame because rotation is local here.
    Vec4 d{-p->position.x, -p->position.y, -p->position.z, 0.0f};
    if (keepsFlight) MtxApplyVector(&inverse, &p->velocity, &d);
    p->rotation = Vec4{-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f, 0.0f};
  }
  p->scale = Vec4{2.0f, 2.0f, 2.0f, 1.0f};
  if (u->id == 42 || u->id == 62 || (u->id >= 80 && u->id <= 97))
    Sound(p, kSoundPlayer, 80);
  else if (!Dart(p))
    Sound(p, kSoundPlayer, 84);
  p->stuckUnit.Set(u);
  p->stuckPart = part;
  ObjemSetState(p, EM5F_STUCK_UNIT);
  // The stuck state's first step runs at once so that world is rebuilt from the host in this
  // frame. FlyBolt may call Em5fExplode right afterwards, and that reads its place from world.
  StuckUnit(p);
  return true;
}

// The water's impact: row 2's effect and pair, else 0/58 and (0, 57); the splash and the muffled blast.
void WaterImpact(Em5f* p) {
  const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, kRowWater);
  if (row) {
    Effect(p, row->pairs[0][0], row->pairs[0][1]);
    // Kept for Em5fExplode, which may run much later, when the surface is no longer known.
    p->explosionEffect = Em5fPair{uint8_t(row->pairs[0][0]), uint8_t(row->pairs[0][1])};
  } else {
    Effect(p, 0, 58);
    p->explosionEffect = Em5fPair{0, 57};
  }
  Sound(p, kSoundFoot, 36);
  p->explosionSound = Em5fPair{kSoundPlayer, 23};
}

// False where there is no water, and then surface must not be used. A point exactly on the surface
// counts as under it.
bool UnderWater(const Vec4& at, float* surface) { return ObjWaterHeight(&at, surface) && *surface >= at.y; }

// Position is raised to the surface first, as the impact's effect and sound are placed by it.
void Sink(Em5f* p, float surface) {
  p->position.y = surface;
  WaterImpact(p);
  KillEffects(p);
  ObjemSetState(p, EM5F_SUNK);
}

// The surface row's impact effect (unless bank 214 with number 1).
void RowImpact(Em5f* p, const HitSurfaceRow* row) {
  if (!(row->lead & 1u)) return;
  if (row->pairs[0][0] == HIT_ROW_NO_EFFECT_BANK && row->pairs[0][1] == 1) return;
  Effect(p, row->pairs[0][0], row->pairs[0][1]);
}

void FlyDart(Em5f* p) {
  if (p->routine[2] == 0) {
    Attach(p, 0, 56);
    // The count drops before the test, so the dart explodes on its 210th step. The first of these
    // runs inside Em5fCreate.
    p->fuse = EM5F_FLIGHT;
    p->routine[2] = 1;
  }
  if (--p->fuse <= 0) return Em5fExplode(p);
  if (p->variant == EM5F_HOMING_DART) {
    // With a delay of 3 the first three steps fly straight and steering begins on the fourth.
    if (p->homingDelay > 0) {
      --p->homingDelay;
    } else {
      FindTarget(p, true);
      Steer(p);
    }
  }
  // Start of the segment that both the character test and the level test sweep, so a fast
  // projectile does not step over a thin target.
  p->prevPosition = p->position;
  p->position = Vec4{p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z, 1.0f};
  if (HitUnit(p)) return KillEffects(p);
  Vec4 point{}, normal{};
  p->stuckFlag = 0;
  const uint32_t attr = HitCheckLine(&HitSysEat, &p->prevPosition, &p->position, &point, &normal, 0, kLineMask);
  float surface = 0.0f;
  if (!attr) {
    if (UnderWater(p->position, &surface)) return Sink(p, surface);
    return Orient(p, p->velocity);
  }
  KillEffects(p);
  // stuckFlag is still 0 here, so Em5fExplode goes off on the spot without the step out from a
  // wall.
  if (attr & kAttrExplodes) return Em5fExplode(p);
  p->stuckFlag = 1;
  p->position = point;
  p->contactNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
  // Just the translation is replaced, so the dart stays turned as it flew in.
  MtxSetTrans(&p->world, &p->position);
  ModelLinkPartMatrices(p);
  if (const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attr))) {
    RowImpact(p, row);
    p->explosionEffect = Em5fPair{uint8_t(row->pairs[0][0]), uint8_t(row->pairs[0][1])};
    if (row->lead & 1u) {  // a soft surface: it sinks in
      p->explosionSound = Em5fPair{kSoundPlayer, 23};
      // Cleared so that the later explosion happens where the dart sank instead of being moved out
      // along the normal.
      p->stuckFlag = 0;
      Sound(p, kSoundFoot, 36);
      return ObjemSetState(p, EM5F_SUNK);
    }
    p->explosionSound = Em5fPair{kSoundPlayer, 20};
    Sound(p, kSoundWeapon, 20);
    return ObjemSetState(p, EM5F_STUCK_SURFACE);
  }
  // Reached when the surface has no row. The contact point may still be under water, which takes
  // precedence over sticking.
  if (UnderWater(p->position, &surface)) return Sink(p, surface);
  p->explosionEffect = Em5fPair{0, 54};
  p->explosionSound = Em5fPair{kSoundPlayer, 20};
  Sound(p, kSoundWeapon, 20);
  ObjemSetState(p, EM5F_STUCK_SURFACE);
}

void Removal(Em5f* p) {
  // Guards against a second release of the same slot.
  if (p->routine[2] != 0) return;
  p->routine[2] = 1;
  Hide(p);
  p->hp = 0;
  KillEffects(p);
  g_EnemyPool.Release(p);
}
// Asks for removal without releasing: the slot goes back when Dispatch next runs Removal, so
// callers may still touch the projectile until then.
void Remove(Em5f* p) {
  Hide(p);
  p->hp = 0;
  ObjemSetState(p, EM5F_REMOVAL);
}

void Fall(Em5f* p) {
  p->motion.data = nullptr;
  // Three separate random velocities, roughly 50 upward, make the points move apart differently,
  // which sets the bolt spinning.
  for (Vec4& v : p->tumble.velocity) v = Vec4{10.0f * MathRandSF(), 50.0f + 10.0f * MathRandSF(), 10.0f * MathRandSF(), 0.0f};
  p->stuckUnit.Clear();
  p->target.Clear();
  p->hp = 0;
  p->gravity = 15.0f;
  p->inWater = 0;
  // A bolt stuck in a character holds a joint-local position, so the world place and angles are
  // read back from the matrix before it falls.
  p->position = ObjemMatrixPoint(p->world);
  MtxToEulerXYZ(&p->world, &p->rotation);
  ObjemSetState(p, EM5F_FALL);
}

void FlyBolt(Em5f* p) {
  if (p->routine[2] == 0) {
    Attach(p, 0, 76);
    p->fuse = EM5F_FLIGHT;
    p->routine[2] = 1;
  }
  // A bolt that strikes nothing is removed quietly, even an explosive one, where a dart would
  // explode.
  if (--p->fuse <= 0) return Remove(p);
  const bool explosive = p->variant == EM5F_EXPLOSIVE_BOLT;
  p->prevPosition = p->position;
  p->position = Vec4{p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z, 1.0f};
  if (HitUnit(p)) {
    KillEffects(p);
    // HitUnit has just rebuilt world from the host, so the explosion is placed at the struck part.
    if (explosive) Em5fExplode(p);
    return;
  }
  Vec4 point{}, normal{};
  const uint32_t attr = HitCheckLine(&HitSysEat, &p->prevPosition, &p->position, &point, &normal, 0, kLineMask);
  float surface = 0.0f;
  if (attr & kAttrExplodes) {
    KillEffects(p);
    return explosive ? Em5fExplode(p) : Fall(p);
  }
  if (attr) {
    KillEffects(p);
    p->position = point;
    p->contactNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
    MtxSetTrans(&p->world, &p->position);
    if (const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attr))) {
      p->stuckFlag = 1;
      RowImpact(p, row);
      // A surface row carries a second effect pair, used for the explosive bolt.
      const int pair = explosive ? 1 : 0;
      p->explosionEffect = Em5fPair{uint8_t(row->pairs[pair][0]), uint8_t(row->pairs[pair][1])};
      // Tells Em5fExplode to leave the pair from the row alone; without the bit it would choose
      // one of its own.
      if (explosive) p->surfaceEffect |= 1u;
      if (!(row->lead & 1u)) {
        Sound(p, kSoundPlayer, 80);
        return explosive ? Em5fExplode(p) : ObjemSetState(p, EM5F_STUCK_SURFACE);
      }
      Sound(p, kSoundFoot, 36);
      return explosive ? Em5fExplode(p) : Remove(p);
    }
  }
  // Contact gets this far just when its surface has no row. The water test is repeated inside
  // because a contact short-circuits it here.
  if (attr || UnderWater(p->position, &surface)) {
    if (UnderWater(p->position, &surface)) {
      WaterImpact(p);
      return explosive ? Em5fExplode(p) : Remove(p);
    }
    p->stuckFlag = 1;
    p->explosionEffect = Em5fPair{0, 54};
    p->explosionSound = Em5fPair{kSoundPlayer, 20};
    Sound(p, kSoundPlayer, 80);
    return explosive ? Em5fExplode(p) : ObjemSetState(p, EM5F_STUCK_SURFACE);
  }
  Orient(p, p->velocity);
}

void Beep(Em5f* p) {
  // The dart test comes first, so a bolt's countdown is left alone. Starting from 1 with a first
  // interval of 17, beeps fall on steps 1, 18, 34, 49, 63, 76 and 88 of the 90-step fuse.
  if (!Dart(p) || --p->beepCountdown > 0) return;
  p->beepCountdown = p->beepInterval;
  if (p->beepInterval > EM5F_BEEP_LAST) --p->beepInterval;
  const Vec4 tip = Tip(p);
  ObjEffect(p, -1, nullptr, nullptr, 0, 55);  // on the dart, no group
  Sound(p, kSoundPlayer, 5, &tip);
}

void StuckStart(Em5f* p) {
  if (p->routine[2] != 0) return;
  p->hp = Dart(p) ? 1 : 0;
  p->fuse = EM5F_FUSE;
  // One, so that Beep sounds in the same step.
  p->beepCountdown = 1;
  p->beepInterval = EM5F_BEEP_FIRST;
  p->routine[2] = 1;
}

void FuseOut(Em5f* p) { Dart(p) ? Em5fExplode(p) : Fall(p); }

void StuckSurface(Em5f* p) {
  StuckStart(p);
  Beep(p);
  if (--p->fuse <= 0) FuseOut(p);
}

void StuckUnit(Em5f* p) {
  StuckStart(p);
  EnemyBase* host = p->stuckUnit.Get();
  // The host no longer exists, so there is no joint to follow and the projectile goes without
  // exploding.
  if (!host) return Remove(p);
  // A host that is not drawn ends the fuse in this same step.
  if (!(host->flags & OBJEM_FLAG_DRAWN)) p->fuse = 0;
  // The matrix is rebuilt before Beep, which places its sound by the tip in world.
  ObjemCarryMatrix(p, host, p->stuckPart, false);
  ModelCalcPartMatrices(p);
  ModelLinkPartMatrices(p);
  Beep(p);
  if (host->hp < 1) {
    if (Dart(p)) return Em5fExplode(p);
    // Shortens and does not extend: 70 steps left become 30, while 12 stay 12.
    if (p->fuse > EM5F_HOST_DEATH) p->fuse = EM5F_HOST_DEATH;
  }
  if (--p->fuse <= 0) FuseOut(p);
}

// Reached by darts alone. The dart is hidden and silent, and explodes when the fuse runs out.
void Sunk(Em5f* p) {
  if (p->routine[2] == 0) {
    p->hp = Dart(p) ? 1 : 0;
    p->fuse = EM5F_FUSE;
    Hide(p);
    p->routine[2] = 1;
  }
  if (--p->fuse <= 0) Em5fExplode(p);
}

void OffsetBlast(Em5f* p, int wait) {
  if (p->routine[2] == 0) p->counter = wait, p->routine[2] = 1;
  // A wait of 4 returns on four steps and acts on the fifth; 0 acts at once.
  if (p->counter-- > 0) return;
  p->position = Along(ObjemMatrixPoint(p->world), p->contactNormal, EM5F_WALL_OFFSET);
  MtxSetTrans(&p->world, &p->position);
  // Must be cleared before the call: with it set Em5fExplode would send the projectile back to
  // this state and it would not explode.
  p->stuckFlag = 0;
  Em5fExplode(p);
}

void Blast(Em5f* p, int wait) {
  if (p->routine[2] == 0) {
    Hide(p);
    p->hp = 0;
    p->counter = wait;
    p->routine[2] = 1;
  }
  // Tested before it is lowered, so a wait of 2 fires on the third step and 0 on the first.
  if (p->counter-- > 0) return;
  const Vec4 tip = Tip(p);
  // Both ends of the shot are the same point, so its effect comes from the reach, set by the
  // firepower stored at launch.
  ObjShoot(nullptr, &tip, &tip, kBlastKind, 0, Em5fBlastReach(p->firepower));
  Remove(p);
}

void Tumble(Em5f* p) {
  const float floor = HitGetFloorY(&HitSysEat, &p->position, nullptr, kFloorUp, kFloorDown, 0) + kFloorLift;
  if (p->routine[2] == 0) {
    ObjemTumbleStart(&p->tumble, p->world, kPoints);
    p->routine[2] = 1;
  }
  // The points are moved, their velocities corrected for contact, and the matrix rebuilt from
  // them, in that order; position then follows the matrix for the next floor lookup.
  bool contact[3];
  ObjemTumbleMove(&p->tumble, p->gravity, floor, contact);
  for (int i = 0; i < 3; ++i) {
    const float keep = contact[i] ? 0.5f + 0.2f * MathRandF() : 0.0f;
    const float bounce = contact[i] ? 0.5f + 0.2f * MathRandF() : 0.0f;
    ObjemTumbleVelocity(&p->tumble, i, contact[i], keep, bounce, p->gravity);
  }
  ObjemTumbleMatrix(p->tumble, kPoints[0], &p->world);
  p->position = ObjemMatrixPoint(p->world);
  ModelLinkPartMatrices(p);
  float surface = 0.0f;
  // The mark makes the splash sound play once per fall.
  if (!p->inWater && UnderWater(p->position, &surface)) {
    Sound(p, kSoundRoom, 23);
    p->inWater = 1;
  }
  if (ObjemTumbleEnergy(p->tumble) < OBJEM_TUMBLE_REST) Remove(p);
}

void Dispatch(Em5f* p) {
  // Em5fCreate chooses a flight state before its first Dispatch, so a unit still in the init
  // routine was not launched and is cleared away.
  if (p->routine[0] == EM_ROUTINE_INIT) return ObjemSetState(p, EM5F_REMOVAL);
  if (p->routine[0] != EM_ROUTINE_NORMAL) return;
  switch (p->routine[1]) {
    case EM5F_FLY_DART: return FlyDart(p);
    case EM5F_FLY_BOLT: return FlyBolt(p);
    case EM5F_STUCK_SURFACE: return StuckSurface(p);
    case EM5F_SUNK: return Sunk(p);
    case EM5F_STUCK_UNIT: return StuckUnit(p);
    case EM5F_OFFSET_BLAST: return OffsetBlast(p, 4);
    case EM5F_BLAST: return Blast(p, 2);
    case EM5F_FALL: return Tumble(p);
    case EM5F_REMOVAL: return Removal(p);
    case EM5F_OFFSET_BLAST_NOW: return OffsetBlast(p, 0);
    case EM5F_BLAST_NOW: return Blast(p, 0);
    default: return;
  }
}

void HitIntake(Em5f* p) {
  uint8_t kind = 0;
  if (!ObjemTakePending(p, &kind)) return;
  // A dart's hit detonates the projectile even if its kind is among the ignored ones.
  if (kind != kHitKindDart && ObjemIgnoredKind(kind)) return;
  EmFlagSet(p, OBJEM_STATE_HITTABLE);
  p->hp = 0;
  Em5fExplode(p);
}

}  // namespace

void Em5f::Move() {
  // Taken in before Dispatch, so the blast state a hit brings on gets its first step in the same
  // frame.
  HitIntake(this);
  Dispatch(this);
}

void Em5f::Reserved1(uintptr_t) { g_EnemyPool.Release(this); }

float Em5fBlastReach(int firepower) { return firepower <= 0 ? 2000.0f : firepower == 1 ? 4000.0f : 6000.0f; }

EnemyBase* Em5fCreate(const uint8_t* model, uint32_t modelLength, const uint8_t* textures, uint32_t textureLength,
                      const Vec4* position, const Vec4* velocity, int kind) {
  const PlacementData data{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(textures), textureLength};
  auto* p = static_cast<Em5f*>(ObjemTake(OBJEM_PROJECTILE, true, data, position, nullptr));
  if (!p) return nullptr;
  p->prevPosition = p->position;
  // The mask keeps the index inside the four models: kind 5 is treated as 1.
  ModelPmdAttach(kModels[kind & 3], p, nullptr, MODEL_PMD_CLASS_ROOM);
  p->firepower = static_cast<uint8_t>(EmFirepowerLevel());
  p->variant = static_cast<uint8_t>(kind & 3);
  // Done after the model is attached, which is harmless because both darts use the same one.
  if (p->variant == EM5F_DART && p->firepower > EM5F_HOMING_LEVEL) p->variant = EM5F_HOMING_DART;
  HitShapeInit(p, 0.0f, 0.0f, -100.0f, 300.0f, 10.0f, 1, HIT_SHAPE_ACTIVE);
  HitBodyInit(&p->body, 0.0f, 0.0f, 0.0f, 150.0f, 150.0f, 150, 300.0f, 1, 0x2000, 10);
  p->hp = 1, p->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 4);
  p->flags &= ~OBJEM_FLAG_CLEARED;
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmFlagSet(p, OBJEM_STATE_HITTABLE);
  EmFlagSet(p, OBJEM_STATE_OBJECT);
  p->homingDelay = kHomingDelay;
  if (velocity) {
    // Homing darts start at half speed, including those promoted by the firepower level.
    const float k = p->variant == EM5F_HOMING_DART ? 0.5f : 1.0f;
    p->velocity = Vec4{velocity->x * k, velocity->y * k, velocity->z * k, 0.0f};
  } else {
    p->velocity = Vec4{20.0f + 10.0f * MathRandSF(), 75.0f + 10.0f * MathRandSF(), 350.0f + 10.0f * MathRandSF(), 0.0f};
  }
  Orient(p, p->velocity);
  if (p->variant == EM5F_HOMING_DART) {
    // The player's lock is preferred and is not tested for distance or sight here, though Steer
    // drops it later if the line is blocked. Otherwise the search has no distance limit; it reads
    // velocity, which must be set by now.
    auto* player = dynamic_cast<PlayerBase*>(static_cast<EnemyBase*>(g_PlayerUnit));
    EnemyBase* locked = player ? player->lockTarget.Get() : nullptr;
    if (locked && !Untargeted(locked, false))
      p->target.Set(locked);
    else
      FindTarget(p, false);
  }
  if (p->variant >= EM5F_BOLT) {
    p->hp = 0;
    ObjemSetState(p, EM5F_FLY_BOLT);
  } else {
    ObjemSetState(p, EM5F_FLY_DART);
  }
  // The first flight step is taken in the frame of creation. It may already strike something or
  // ask for removal, but the release itself waits for a later Dispatch, so the returned pointer
  // still refers to the projectile.
  Dispatch(p);
  return p;
}

void Em5fExplode(EnemyBase* projectile) {
  Em5f* p = Of(projectile);
  if (!p) return;
  p->hp = 0;
  // A dart or plain bolt in a surface first waits in OffsetBlast, is moved out along the normal
  // and comes back here with stuckFlag cleared.
  if (p->variant <= EM5F_BOLT && p->stuckFlag) return ObjemSetState(p, EM5F_OFFSET_BLAST);
  if (p->variant == EM5F_EXPLOSIVE_BOLT && !(p->surfaceEffect & 1u)) {
    // A normal this upright means ground within about 11 degrees of level; the effect then depends
    // on whether the camera is within 2000.
    if (p->stuckFlag && p->contactNormal.y > 0.98f) {
      const Vec4 eye = g_SystemWork->camera.eye, first = FirstPart(p);
      p->explosionEffect = Em5fPair{0, uint8_t(MathDistSq(&eye, &first) < 2000.0f * 2000.0f ? 112 : 113)};
    } else {
      if (p->stuckFlag) {
        // On a wall or slope the matrix is moved 500 out, before the tip and position are read
        // from it below.
        const Vec4 out = Along(ObjemMatrixPoint(p->world), p->contactNormal, 500.0f);
        MtxSetTrans(&p->world, &out);
      }
      p->explosionEffect = Em5fPair{0, 114};
    }
  }
  const Vec4 tip = Tip(p);
  // Effect places itself by position, which may be joint-local until this line.
  p->position = ObjemMatrixPoint(p->world);
  Effect(p, p->explosionEffect.a, p->explosionEffect.b);
  if (p->variant == EM5F_EXPLOSIVE_BOLT && p->explosionEffect.a == 0 && p->explosionEffect.b == 21) Effect(p, 0, 40);
  Sound(p, p->explosionSound.a, p->explosionSound.b, &tip);
  KillEffects(p);
  StatFlagSet(kStatNoise);
  StatFlagSet(kStatBlast);
  g_ObjNoisePoint.position = tip;
  g_ObjNoisePoint.set = 1;
  Hide(p);
  ObjemSetState(p, p->variant == EM5F_EXPLOSIVE_BOLT ? EM5F_BLAST_NOW : EM5F_BLAST);
}
