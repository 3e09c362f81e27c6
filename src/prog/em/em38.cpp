/*
 * Drives a creature made of five units that share one class and differ by role. Each frame a unit
 * takes its pending hit, clears its frame bits, runs its timers and target, then goes through a
 * table of main routines: set-up, move, damage or death. After that it looks for its partners and
 * does the steps of its role. What differs between the roles lies in small lookups for shapes,
 * model and first state. The units act on each other through their links: the body's lid shields
 * the core, spin damage on the mount weakens an arm, and the core's death takes the body along.
 */
#include "prog/em/em38.h"

#include <cmath>
#include <cstdio>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

const char EM38_MODULE_FILE[] = "rel\\em38.rel";

// Indexed by the EM38_ATTACK_ values, so the order matters: row 3 is the bite, row 4 the head
// strike. Em38Strike refuses an index outside the table.
const EmAttackParam Em38Attacks[EM38_ATTACKS] = {
    {1000.0f, 8, 500, 0, 0, 10}, {1000.0f, 8, 0, 0, 0, 10},   {1000.0f, 8, 500, 0, 0, 10},
    {1800.0f, 8, 9999, 0, 0, 10}, {1800.0f, 8, 800, 0, 0, 10},
};

namespace {

constexpr float kPi = kMathPi;
// 0.69813174 is 40 degrees in radians, and 0.69813174 * 365.2606 gives 255. Em38Blended divides by
// 256, so a full lean stays just under a layer weight of 1.
constexpr float kLeanLimit = 0.69813174f, kLeanScale = 365.2606f;
enum : uint32_t { kTextures = 7, kSecondModel = 8, kSecondTextures = 9, kEffects = 10 };
const char kDrawBody[] = "XFile\\Em\\em38\\em3800.pmd";
const char kDrawSecond[] = "XFile\\Em\\em38\\em3800a.pmd";
const char kDrawArm[] = "XFile\\Em\\em38\\em3801.pmd";
const char kDrawCore[] = "XFile\\Em\\em38\\em3802.pmd";
const char kDrawMount[] = "XFile\\Em\\em38\\em3803.pmd";
enum : int { kMirrorEntries = 120 };
// Every joint its own: the arms' mirrored motions keep their joints.
const EmMirrorTable<kMirrorEntries> kIdentity{};
enum : uint8_t { kKindKeep16 = 16 };
enum : int { kEyeSound = 5, kSkinSound = 26, kArmSound = 5, kCoreSound = 27, kAmbient = 20 };
enum : int { kVoiceFirst = 46, kVoiceEye = 45, kVoiceHurt = 42, kVoiceCore = 35 };

enum : uint8_t { kAlongY = HIT_SHAPE_ACTIVE, kAlongX = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X };
enum : uint8_t { kAlongZ = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z, kBox = HIT_SHAPE_ACTIVE | HIT_SHAPE_BOX };
struct ShapeRow {
  float x, y, z, radius, length, second;
  uint8_t joint, kind;
};
// The shapes of the four kinds of unit.
struct Shapes {
  ShapeRow rows[EM38_MAX_SHAPES];
  int count = 0;
  // The rows are value-initialised because a constexpr constructor has to leave no member unset
  // before C++20.
  constexpr Shapes() : rows() {}
  constexpr void Add(ShapeRow r) { rows[count++] = r; }
};
// Fills exactly 27 rows: 4 for the trunk, 8 for joints 17 to 24, 1 for joint 25, 12 for the sides
// and 2 at the end. That is EM38_MAX_SHAPES, so one more row needs the constant raised with it.
constexpr Shapes BodyShapes() {
  Shapes s;
  s.Add({0, 0, 0, 1000, 1000, 0, 2, kAlongZ});
  s.Add({0, 0, 0, 1000, 1000, 0, 3, kAlongZ});
  s.Add({0, 0, 0, 1000, 500, 0, 4, kAlongZ});
  s.Add({0, -800, 1000, 1100, 1000, 0, 4, kAlongZ});
  for (uint8_t j = 17; j <= 24; ++j) s.Add({0, 0, 0, 500, 1000, 0, j, kAlongZ});
  s.Add({0, -100, 0, 650, 900, 0, 25, kAlongZ});
  // The sides: (y, z; radius, length, second size) for joints 5 to 16.
  const float sides[12][5] = {{-200, 0, 500, 200, 500},   {-200, 400, 500, 200, 1200}, {-100, 200, 500, 200, 900},
                              {-200, 0, 700, 200, 900},   {-200, 200, 700, 200, 1000}, {-100, 300, 700, 200, 700},
                              {-200, 0, 500, 200, 700},   {-200, 400, 500, 200, 1200}, {-100, 200, 500, 200, 900},
                              {-200, 0, 700, 200, 900},   {-200, 0, 700, 200, 1000},   {-100, 0, 700, 200, 700}};
  // The first six rows belong to joints 5 to 10 at x -500, the last six to joints 11 to 16 at x
  // 500. For example i = 7 gives joint 12 at (500, -200, 400) with the sizes 500, 200 and 1200.
  for (int i = 0; i < 12; ++i)
    s.Add({i < 6 ? -500.0f : 500.0f, sides[i][0], sides[i][1], sides[i][2], sides[i][3], sides[i][4],
           static_cast<uint8_t>(5 + i), kBox});
  s.Add({0, 0, 20, 320, 0, 0, EM38_EYE_JOINT, kAlongY});
  s.Add({300, -100, 600, 450, 900, 0, 26, kAlongZ});
  return s;
}
constexpr Shapes ArmShapes() {
  Shapes s;
  const float rows[17][2] = {{1000, 2000}, {950, 1900}, {900, 1800}, {860, 1700}, {820, 1600}, {800, 1500},
                             {760, 1400},  {720, 1300}, {680, 1200}, {640, 1100}, {600, 1000}, {560, 900},
                             {520, 800},   {480, 700},  {440, 600},  {400, 500},  {380, 400}};
  // Row i sits on joint i + 1, so the shapes taper along the arm from radius 1000 at joint 1 to
  // 380 at joint 17. Both arms use this table.
  for (int i = 0; i < 17; ++i) s.Add({0, 0, 0, rows[i][0], rows[i][1], 0, static_cast<uint8_t>(1 + i), kAlongZ});
  return s;
}
constexpr Shapes CoreShapes() {
  Shapes s;
  s.Add({0, 0, 0, 400, 200, 0, 1, kAlongY});
  s.Add({0, 0, 0, 400, 100, 0, 2, kAlongY});
  s.Add({0, 0, 0, 300, 200, 0, 5, kAlongY});
  for (uint8_t j = 10; j <= 12; ++j) s.Add({0, -300, 0, 150, 300, 0, j, kAlongY});
  s.Add({0, 0, 0, 200, 400, 0, 16, kAlongX});
  s.Add({0, 0, 0, 120, 400, 0, 17, kAlongX});
  s.Add({0, 0, 0, 150, 50, 0, 19, kAlongX});
  return s;
}
constexpr Shapes MountShapes() {
  Shapes s;
  s.Add({0, -2000, 0, 2000, 4000, 1500, 2, kBox});
  s.Add({0, 500, 0, 2800, 0, 0, 15, kAlongY});
  s.Add({0, 500, 0, 2800, 0, 0, 17, kAlongY});
  return s;
}
// The order here isn't that of the roles: two roles share the arm's entry. ShapesOf does the
// mapping, so don't index this by role.
const Shapes kShapes[4] = {BodyShapes(), ArmShapes(), CoreShapes(), MountShapes()};

const Shapes& ShapesOf(uint8_t role) {
  switch (role) {
    case EM38_BODY: return kShapes[0];
    case EM38_CORE: return kShapes[2];
    case EM38_MOUNT: return kShapes[3];
    default: return kShapes[1];
  }
}

// The first row goes into the unit's own shape and the others into u->shapes, one place lower,
// which is why that array has EM38_MAX_SHAPES - 1 entries. Joints are stored plus one, so that 0
// can mean none; HitJoint hands back that stored number and its users take the one off again.
void SetupShapes(Em38* u) {
  const Shapes& s = ShapesOf(Em38Role(u));
  const ShapeRow& f = s.rows[0];
  // Only the mount's first row is a box. Its box bit is removed for the Ex set-up call, while the
  // added boxes below pass their kind whole.
  if (f.kind & HIT_SHAPE_BOX)
    HitShapeInitEx(u, f.x, f.y, f.z, f.radius, f.length, f.second, f.joint + 1, static_cast<uint16_t>(f.kind & ~HIT_SHAPE_BOX));
  else
    HitShapeInit(u, f.x, f.y, f.z, f.radius, f.length, f.joint + 1, f.kind);
  for (int i = 1; i < s.count; ++i) {
    const ShapeRow& r = s.rows[i];
    const uint16_t joint = static_cast<uint16_t>(r.joint + 1);
    if (r.kind & HIT_SHAPE_BOX)
      HitShapeAddEx(u, &u->shapes[i - 1], r.x, r.y, r.z, r.radius, r.length, r.second, joint, r.kind);
    else
      HitShapeAdd(u, &u->shapes[i - 1], r.x, r.y, r.z, r.radius, r.length, joint, r.kind);
  }
}

struct Body {
  uint32_t model;
  const char* draw;
  uint32_t firstMotion, firstFlags;
  uint8_t firstState;
};
// Everything Init needs to tell the roles apart: the package numbers of the model and the first
// motion, the play flags and the first move state. Both arms share one entry; Init adds the mirror
// flag for the mirrored one.
Body BodyOf(uint8_t role) {
  switch (role) {
    case EM38_ARM_MIRRORED:
    case EM38_ARM: return {4, kDrawArm, 46, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, EM38_ARM_IDLE};
    case EM38_CORE: return {5, kDrawCore, 40, MOT_PLAY_ROOT_MOTION, EM38_CORE_IDLE};
    case EM38_MOUNT: return {6, kDrawMount, 79, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, EM38_MOUNT_IDLE};
    default: return {3, kDrawBody, 11, MOT_PLAY_ROOT_MOTION, EM38_BODY_IDLE};
  }
}

// Declared ahead because Init runs the first move state within its own frame.
void RunMove(Em38* u);

void Init(Em38* u) {
  const uint8_t role = Em38Role(u);
  const Body b = BodyOf(role);
  // When the body can't be set, nothing below runs, including the EmSetRoutine call that leaves
  // the set-up.
  if (!EmTypeSetBody(u, b.model, kTextures, b.draw)) return;
  if (role == EM38_MOUNT) {
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    ModelSetPos(u, &origin);
    u->prevPosition = origin;
    u->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  if (role == EM38_BODY) EmTypeAddModel(u, kSecondModel, kSecondTextures, kDrawSecond);
  u->flags |= UNIT_FIXED_BOUND;
  EmTypeSetMirror(u, kIdentity);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, EM38_VOLUME_PLAIN);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 800.0f, 700.0f, 700, 3000.0f, 0, 0x2000, 10);
  EmTypeCollision(u, false);
  SetupShapes(u);
  u->aimPart = 2;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  EmTypeRegisterEffects(u, kEffects, EM38_BANK);
  EmEffectPort& fx = EmEffectPortGet();
  // Both group ids have to exist before the body's effect is started, since Em38Effect tags it
  // with effectGroupBody and Em38KillEffects finds it by that id.
  u->effectGroupArm = static_cast<uint8_t>(fx.EffIdAlloc());
  u->effectGroupBody = static_cast<uint8_t>(fx.EffIdAlloc());
  if (role == EM38_BODY) Em38Effect(u, 4, u->effectGroupBody);
  u->voice = EmSoundHelperGet();
  u->typeFlags = 0;
  u->eyePitch = u->eyeYaw = 0.0f;
  u->eyeDamage = 0;
  u->blendWeight = 0.0f;
  u->mountTimer = 240, u->attackPause = 270;
  u->lidState = EM38_LID_START_CLOSING;
  u->firstVoiceDelay = 10;
  if (role == EM38_BODY) Em38EyeObjectSetup(u);
  if (role == EM38_MOUNT) Em38MountInit(u);
  if (role == EM38_BODY || role == EM38_CORE) EmFlagSet(u, EM38_BIT_ACTIVE);
  if (role == EM38_ARM || role == EM38_ARM_MIRRORED) u->hp = 200;
  // Set before RunMove below, which picks the state function and checks its owner by routine[1].
  EmSetRoutine(u, EM_ROUTINE_NORMAL, b.firstState);
  EmTypePlay(u, b.firstMotion, EM_NO_KEYS, 0, role == EM38_ARM_MIRRORED ? b.firstFlags | MOT_PLAY_MIRRORED : b.firstFlags);
  EmTypeStep(u);
  RunMove(u);
}

// The yaw step toward the next route point to the player (bit 0x1 when the way is blocked).
void Target(Em38* u) {
  if (u->hp <= 0) return;
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  // Starts as the player's own position, so the unit heads straight for him if the route call
  // leaves it untouched.
  Vec4 next = p->position;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  if (RouteNextPoint(agent, &p->position, &next, 0, nullptr) == 0) u->typeFlags |= EM38_BLOCKED;
  u->routePoint = next;
  u->targetYaw = MathYawStepTo(&u->position, &next, u->rotation.y, kPi);
  // Move calls this before Init, and Init runs the first state at once. That state therefore sees
  // a neutral target: no turn, and a squared distance of 1.0e8, which is 10000 units.
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->targetYaw = 0.0f;
    u->playerDist2 = 1.0e8f;
  }
  u->targetYawAbs = std::fabs(u->targetYaw);
}

// A sub-state of another unit's kind written into the unit: one line (once a unit), nothing runs.
void ReportOtherKind(Em38* u) {
  if (u->stateReported) return;
  u->stateReported = 1;
  char text[128];
  std::snprintf(text, sizeof text, "type 0x38 variant %u: sub-state %u belongs to another unit: nothing runs",
                u->variant, u->routine[1]);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

// Relies on the move states being numbered in blocks by unit: 12 is above EM38_BODY_SWALLOW (4)
// but not above EM38_ARM_THROW (13), so it is an arm's. A new state must go inside its unit's
// block. EM38_ARM stands for both arms here.
uint8_t OwnerOf(uint8_t sub) {
  if (sub <= EM38_BODY_SWALLOW) return EM38_BODY;
  if (sub <= EM38_ARM_THROW) return EM38_ARM;
  if (sub <= EM38_CORE_ALARM) return EM38_CORE;
  return EM38_MOUNT;
}
bool IsArm(uint8_t role) { return role == EM38_ARM || role == EM38_ARM_MIRRORED; }

void RunMove(Em38* u) {
  using P = EmStatePair<Em38>;
  // The place in the table is the sub-state number, so the order must match the EM38_ move states.
  // Only the bite (3) and the two reaches (10 and 11) have a check function in front of the state
  // itself.
  static const P kStates[EM38_MOVE_STATES] = {
      {nullptr, Em38BodyIdle},      {nullptr, Em38BodyRoar},       {nullptr, Em38BodyHeadStrike},
      {Em38BodyBiteCheck, Em38BodyBite}, {nullptr, Em38BodySwallow}, {nullptr, Em38ArmIdle},
      {nullptr, Em38ArmDown},       {nullptr, Em38ArmRevive},      {nullptr, Em38ArmKnockedOut},
      {nullptr, Em38ArmSweep},      {Em38ArmGrabCheck, Em38ArmReachLow}, {Em38ArmGrabCheck, Em38ArmReachHigh},
      {nullptr, Em38ArmSlam},       {nullptr, Em38ArmThrow},       {nullptr, Em38CoreIdle},
      {nullptr, Em38CoreAlarm},     {nullptr, Em38MountIdle},
  };
  const uint8_t sub = u->routine[1], role = Em38Role(u);
  if (sub < EM38_MOVE_STATES) {
    const uint8_t owner = OwnerOf(sub);
    // EM38_ARM as owner accepts either arm; the other owners must equal the role. Sub-state 14
    // written into an arm, for example, is reported and not run, as a core state would work on the
    // wrong kind of unit.
    if (owner == EM38_ARM ? !IsArm(role) : owner != role) return ReportOtherKind(u);
  }
  EmDispatchPairs(u, kStates);
}

void MoveDispatch(Em38* u) { RunMove(u); }
void DamageDispatch(Em38* u) {
  static void (*const kTable[EM38_DAMAGE_STATES])(Em38*) = {Em38BodyStunned, Em38CoreHurt};
  EmDispatchDamage(u, kTable);
}
void DieDispatch(Em38* u) {
  // Goes through the same dispatcher as the damage table, in the order of the die sub-states: body
  // 0, core 1.
  static void (*const kTable[EM38_DIE_STATES])(Em38*) = {Em38BodyDie, Em38CoreDie};
  EmDispatchDamage(u, kTable);
}

// The body's ambient sound and its first voice (through a linked core).
void BodyVoices(Em38* u) {
  if (u->hp <= 0) return;
  if (EmTimerRun(u->ambientTimer)) {
    u->ambientTimer = 60;
    EmTypeSound(u, kAmbient);
  }
  // The delay only counts while a core is linked, because Em38CoreVoice drops a voice that has no
  // core. From 10 the voice comes on the tenth such frame; then the delay stays 0 and it isn't
  // repeated.
  if (u->firstVoiceDelay == 0 || !Em38Link(u, EM38_CORE)) return;
  if (--u->firstVoiceDelay == 0) Em38CoreVoice(u, kVoiceFirst);
}

// ---- The damage intake ----------------------------------------------------------------------------------

enum class Impact { Light, Heavy, Deep, None };
Impact ImpactOf(uint8_t kind, bool near) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 14: case 16: case 17: case 38: case 43: return Impact::Light;
    // These three kinds are the only ones whose impact depends on the distance.
    case 7: case 8: case 33: return near ? Impact::Deep : Impact::Light;
    case 11: case 12: case 27: case 29: case 39: return Impact::Heavy;
    case 5: case 6: case 9: case 10: case 13: case 15: case 18: case 19: case 21: case 40: case 41: case 44: case 45:
      return Impact::Deep;
    default: return Impact::None;
  }
}

// The stored joint (joint + 1) of the shape the hit came from; 0 for none or a foreign one.
int HitJoint(const Em38* u) {
  const HitShape* s = EmTypeHitShape(u);
  return s ? s->joint : 0;
}

void HitEffect(Em38* u, int joint) {
  const uint8_t role = Em38Role(u);
  const Impact impact = ImpactOf(u->hitRecord.kind, EmTypeHitNear(u));
  // Back from the stored number to the real joint; -1 makes Em38SoundAt use the unit's position.
  const int part = joint > 0 ? joint - 1 : -1;
  if (role == EM38_BODY && joint == EM38_EYE_JOINT + 1) {
    Em38SoundAt(u, kEyeSound, EM38_EYE_JOINT);
    static const int kEye[3] = {9, 10, 11};
    if (impact != Impact::None) Em38EffectPlain(u, kEye[static_cast<int>(impact)], u);
    return;
  }
  // The body's skin and the mount's joint 2 show one fixed effect, even for a kind whose impact is
  // None.
  if (role == EM38_BODY || (role == EM38_MOUNT && part == 2)) {
    Em38SoundAt(u, kSkinSound, part);
    EmSpawnHitEffect(u, EM38_BANK, 3, 0, 0, 0);
    return;
  }
  Em38SoundAt(u, role == EM38_CORE ? kCoreSound : kArmSound, part);
  if (impact != Impact::None) EmSpawnHitEffect(u, EM38_BANK, static_cast<int>(impact), 0, 0, 0);
}

int Damage(Em38* u) {
  const uint8_t kind = u->hitRecord.kind;
  // A kind beyond the damage table costs a flat 20 and never reaches the lookup.
  if (kind >= EM_DAMAGE_KINDS) return 20;
  if (kind == EM_KIND_WEAPON_MODE) return EM_DAMAGE_SPECIAL;
  return EmGetDamage(u, kind, EmTypeHitNear(u) ? 1 : 0);
}

// A hit on the mount's spin joints costs the record's hit points; at 0 in its wind or coast the arm is
// beaten (1 HP). True when the hit was on a spin joint of a record with an arm.
bool SpinHit(Em38* u, int joint, int amount) {
  bool spun = false;
  for (int i = 0; i < EM38_SPINS; ++i) {
    Em38Spin& s = u->spins[i];
    Em38* arm = Em38SpinArm(u, i);
    // Shapes store their joint plus one, so this matches hits on jointA and on the joint right
    // after it. A record without a linked arm is passed over and loses nothing.
    if (!arm || (joint != s.jointA + 1 && joint != s.jointA + 2)) continue;
    spun = true;
    // Worked out as an int and held at 0 before it is narrowed to 16 bits, so a large hit can't
    // wrap around.
    const int left = s.hitPoints - amount;
    s.hitPoints = static_cast<int16_t>(left > 0 ? left : 0);
    // In the other spin states the record just stays at 0. A later hit during the wind or the
    // coast then passes this test at once, however small it is.
    if (s.hitPoints == 0 && (s.state == EM38_SPIN_WIND || s.state == EM38_SPIN_COAST)) {
      s.state = EM38_SPIN_START_UNWIND;
      arm->hp = 1;
    }
  }
  return spun;
}

// Ends the whole creature but counts a single kill, for the core. The body is put into its own
// death directly, not through a hit. Once both are in the dying routine, Em38TakeHit turns further
// hits away, so this can't run twice for one core.
void CoreDies(Em38* core) {
  EmRecordKill(core);
  EmCountKill();
  core->hp = 0;
  EmSetRoutine(core, EM_ROUTINE_DYING, EM38_CORE_DIE);
  if (Em38* body = Em38Link(core, EM38_BODY)) {
    body->hp = 0;
    EmSetRoutine(body, EM_ROUTINE_DYING, EM38_BODY_DIE);
  }
}

}  // namespace

// ---- The helpers of the module ------------------------------------------------------------------------------

uint8_t Em38Role(const Em38* u) { return u->variant < EM38_UNITS ? u->variant : uint8_t{EM38_BODY}; }

Em38* Em38Link(const Em38* u, uint8_t role) { return u && role < EM38_UNITS ? u->links[role].Get() : nullptr; }

void Em38LinkScan(Em38* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* other = dynamic_cast<Em38*>(static_cast<EnemyBase*>(o));
    if (!other || other == u || other->id != Em38::kType || !UnitIsLive(other)) continue;
    const uint8_t role = Em38Role(other);
    // A filled link is kept. With two live units of one variant, the first one in the pool's list
    // is taken and stays until its link is empty again.
    if (u->links[role].Get()) continue;
    u->links[role].Set(other);
  }
}

uint8_t Em38Rank() { return g_SystemWork->game.rank; }

// Em38Coin10(3) holds for 0, 1 and 2, so about three times in ten; 0 or less never holds and 10 or
// more always does.
bool Em38Coin10(int below) { return static_cast<int>(EmTypeRand() % 10) < below; }

void Em38Voice(Em38* u, int index) {
  if (u && u->voice) EmSoundHelperReplayExtra(u->voice, u, index);
}

// The sound plays on the core, but the pause goes to the unit that asked, so body and core keep
// separate pauses. Without a core nothing plays and no pause starts.
void Em38CoreVoice(Em38* u, int index) {
  Em38* core = Em38Role(u) == EM38_CORE ? u : Em38Link(u, EM38_CORE);
  if (!core) return;
  Em38Voice(core, index);
  u->voicePause = 180;
}

void Em38SoundAt(Em38* u, int index, int joint) {
  const Vec4 at = joint >= 0 ? Em38Joint(u, joint) : u->position;
  EmTypeSound(u, index, &at);
}

void Em38Effect(Em38* u, int number, uint8_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, EM38_BANK, number, 1, group, u);
}

void Em38EffectPlain(Em38* u, int number, ModelObject* on) {
  EmEffectSpawn(on, -1, nullptr, nullptr, EM38_BANK, number, 0, 0, on ? static_cast<const void*>(on) : u);
}

// Reaches what Em38Effect started, through the same id 1 and group. Effects from Em38EffectPlain
// carry group 0 and are left to run out.
void Em38KillEffects(Em38* u, uint8_t group) {
  EmEffectPort& fx = EmEffectPortGet();
  fx.EffKill(1, group, u);
  fx.EffKillParticles(1, group, u, u);
  fx.EffKillObjects(1, group, u);
}

bool Em38Strike(Em38* u, int record, int joint) {
  if (record < 0 || record >= EM38_ATTACKS) return false;
  const ModelPart* j = ModelGetJoint(u, joint);
  // Falls back to the unit's own two positions together, so the current and the previous point
  // always belong to the same thing.
  const Vec4 now = j ? j->jointWorld : u->position, before = j ? j->jointPrev : u->prevPosition;
  return (EmAttackPlayer(&Em38Attacks[record], &now, &before, 1) & 1) != 0;
}

void Em38ShakeAndRumble() {
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(11);
}

// Stops at the first joint that lands, so one call hits the player at most once even when several
// joints touch him.
bool Em38StrikeJoints(Em38* u, int record, int first, int last) {
  for (int j = first; j <= last; ++j) {
    if (!Em38Strike(u, record, j)) continue;
    Em38ShakeAndRumble();
    return true;
  }
  return false;
}

void Em38KnockDown(Em38* u) {
  u->attackLanded = 1;
  EmPlayerPortGet().PlSetFaceAnim(1);
  Em38HandPlayer(u, Em38PlKnockedDown);
}


float Em38YawToPlayer(Em38* u, int joint) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return 0.0f;
  const Vec4 from = Em38Joint(u, joint);
  // Measured from the joint's position but against the whole unit's yaw, so the result is a turn
  // for the unit and not for the joint.
  return MathYawStepTo(&from, &p->position, u->rotation.y, kPi);
}

// The sign is kept and picks the side motion in Em38Blended. A step of 0.2 gives about 73, a step
// of 1.0 is first cut to 0.698 and gives 255.
float Em38LeanTarget(float step) {
  const float s = step > kLeanLimit ? kLeanLimit : step < -kLeanLimit ? -kLeanLimit : step;
  return s * kLeanScale;
}

uint32_t Em38ArmFlags(const Em38* arm, uint32_t flags) {
  return Em38Role(arm) == EM38_ARM_MIRRORED ? flags | MOT_PLAY_MIRRORED : flags;
}

// ---- The blended motion --------------------------------------------------------------------------------------

namespace {

void BindSide(Em38* u, uint32_t slot, MotionData* out) {
  *out = MotionData{};
  // The output is cleared again on failure, so nothing half read remains. Em38Blended takes an
  // empty base as no side motion and plays the base motion alone.
  if (!EmPackSlot(u, slot) || !EmPackMotion(u, EmPackSlotOffset(slot), out)) {
    *out = MotionData{};
    EmTypeReport(u, slot, "(a side motion) is absent: the lean plays without it");
  }
}

}  // namespace

void Em38BlendStart(Em38* u, uint32_t base, uint32_t keys, uint32_t left, uint32_t right, uint32_t flags,
                    int32_t blendFrames) {
  // Only the low byte of the blend count reaches the player of motions, here and in Em38Blended;
  // the full count stays in blendFrames.
  EmTypePlay(u, base, keys, static_cast<uint32_t>(blendFrames) & 0xFF, flags);
  BindSide(u, left, &u->blendLeft);
  BindSide(u, right, &u->blendRight);
  u->blendFlags = flags;
  u->blendFrames = blendFrames;
  u->blendFrame = 0;
}

// Keeps its own frame count, because both motions are set anew on every call. Each call sets the
// base and one side to the same frame, lays the side over the base by the lean weight, lowers the
// blend count and steps. Both stay in time this way, and the side can change from one frame to the
// next. It relies on Em38BlendStart having filled the flags, counts and side motions.
bool Em38Blended(Em38* u) {
  // Without the package's own motions there is nothing to lay over, so the motion just steps as
  // usual.
  if (u->ownMissing || !u->motion.data) return EmCycled(EmTypeStep(u));
  const uint32_t blend = static_cast<uint32_t>(u->blendFrames) & 0xFF;
  const int frame = u->blendFrame & 0xFFFF;
  MotSet(u, &u->motion, u->motion.data, u->motion.table, blend, u->blendFlags, frame);
  // A weight of exactly 0 picks the left side, but with layer weight 0.
  const MotionData& side = u->blendWeight > 0.0f ? u->blendRight : u->blendLeft;
  if (side.base) {
    MotSet(u, &u->motion2, &side, nullptr, blend, u->blendFlags, frame);
    // Marked as a layer again on each call, after MotSet has set this motion up.
    u->motion2.stateFlags |= MOT_STATE_LAYER;
    u->motion2.layerWeight = std::fabs(u->blendWeight) / 256.0f;
    u->blendLayer = &u->motion2;
  }
  if (u->blendFrames > 0) --u->blendFrames;
  const int frames = static_cast<int>(MotGetFrameCount(&u->motion));
  // With 40 frames the counter runs from 0 to 39; the call that plays frame 39 raises it to 40,
  // sets it back to 0 and reports the end.
  const bool wrapped = ++u->blendFrame >= frames;
  if (wrapped) u->blendFrame = 0;
  return EmCycled(EmTypeStep(u)) || wrapped;
}

// ---- The damage intake -------------------------------------------------------------------------------------

void Em38TakeHit(Em38* u) {
  if (!(u->hitRecord.state & EM_HIT_PENDING)) return;
  // Cleared before any of the returns below, so a hit that is turned away is used up and doesn't
  // come back next frame.
  u->hitRecord.state = 0;
  const uint8_t kind = u->hitRecord.kind;
  if (kind == 25 || kind == 31 || kind == 32) return;
  // Kind 16 gets a much longer timer than the rest, 17 against 1.
  u->hitRecord.timer = kind == kKindKeep16 ? 17 : 1;
  const uint8_t role = Em38Role(u);
  // A dead core or body takes nothing more: the death is neither counted nor started again.
  if (u->routine[0] == EM_ROUTINE_DYING && (role == EM38_CORE || role == EM38_BODY)) return;
  Em38* body = Em38Link(u, EM38_BODY);
  // Behind a closed lid the core shows neither damage nor effect. Without a linked body there is
  // no lid to ask, and the hit counts.
  if (role == EM38_CORE && body && (body->typeFlags & EM38_LID_CLOSED)) return;
  const int amount = Damage(u);
  // EM_DAMAGE_KEEP_ONE leaves the last hit point, so death isn't decided here: the core's is
  // tested below as 1 or less.
  EmApplyDamageEx(u, amount, 0, EM_DAMAGE_KEEP_ONE);
  const int joint = HitJoint(u);
  HitEffect(u, joint);
  const bool eye = role == EM38_BODY && joint == EM38_EYE_JOINT + 1;
  // Added up before the busy test, so hits on the eye during a busy state still count toward the
  // stun. With 150 gathered that way, a later free hit of 60 makes 210, reaches the limit of 200
  // and starts the stun from 0 again.
  if (eye) u->eyeDamage += amount;
  // A hit on a spin joint ends here; SpinHit has already dealt with the record and its arm.
  if (role == EM38_MOUNT && SpinHit(u, joint, amount)) return;
  if (role == EM38_CORE && u->hp <= 1) return CoreDies(u);
  if (u->typeFlags & EM38_BUSY) return;
  if (role == EM38_BODY) {
    if (!(u->typeFlags & EM38_DAMAGED) && u->voicePause == 0) Em38CoreVoice(u, eye ? kVoiceEye : kVoiceHurt);
    if (eye && u->eyeDamage >= 200) {
      u->eyeDamage = 0;
      EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM38_BODY_STUNNED);
    }
    return;
  }
  if (role == EM38_CORE) {
    if (u->voicePause == 0) Em38Voice(u, kVoiceCore);
    EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM38_CORE_HURT);
  }
}

// ---- The class ----------------------------------------------------------------------------------------------

int Em38::IsBodyStunned() {
  return Em38Role(this) == EM38_BODY && routine[0] == EM_ROUTINE_DAMAGE && routine[1] == EM38_BODY_STUNNED;
}

void Em38::Move() {
  // Has to come before the frame bits are cleared: the hit is judged by the busy bit and the
  // body's lid bit, which are among those bits. A unit still in its set-up takes no hits.
  if (routine[0] != EM_ROUTINE_INIT) Em38TakeHit(this);
  typeFlags &= ~EM38_FRAME_BITS;
  EmTimerDown(mountTimer);
  EmTimerDown(attackPause);
  EmTimerDown(voicePause);
  // While the player's height is between 1000 and 3000 the pause is drawn anew each frame, from
  // 120 to 239. It can't run out until he leaves that range, and then at least 120 frames remain.
  if (const EnemyBase* p = EmTypePlayer(); p && p->position.y > 1000.0f && p->position.y < 3000.0f)
    attackPause = static_cast<int32_t>(120 + EmTypeRand() % 120);
  Target(this);
  static void (*const kRoutines[])(Em38*) = {Init, MoveDispatch, DamageDispatch, DieDispatch};
  // When the routine call returns false, the rest of the frame is skipped for this unit, the link
  // scan included.
  if (!EmRunRoutine(this, kRoutines)) return;
  // Runs after the routine, so the state started by Init still sees empty links in its first
  // frame.
  Em38LinkScan(this);
  const uint8_t role = Em38Role(this);
  if (role == EM38_BODY) {
    // Tested after the routine has run: a body that finished its set-up this frame already steps
    // its lid, one still in set-up doesn't.
    if (routine[0] != EM_ROUTINE_INIT) Em38EyeLid(this);
    Em38EyeTrack(this);
  }
  if (role == EM38_MOUNT) Em38MountSpin(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  if (role == EM38_MOUNT) Em38MountCommand(this);
  if (role == EM38_BODY) BodyVoices(this);
  // Written anew every frame, so the core's volume follows the status flag both ways and the value
  // from Init doesn't last.
  if (role == EM38_CORE) volume.flags = StatFlagTest(EM38_STAT_SHOW) ? EM38_VOLUME_SHOWN : EM38_VOLUME_PLAIN;
  if (role == EM38_BODY) Em38EyeObjectShow(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em38, EM38_MODULE_FILE);
