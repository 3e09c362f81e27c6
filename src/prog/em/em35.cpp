/*
 * Runs a large creature in three variants: one on the ground, one that climbs a lattice of beams,
 * and a plain one. Each frame Em35::Move checks for damage, refreshes the bearings and distances
 * to the player, finds the climber's beam and only then runs the current routine, because the
 * choosing helpers read those values to set the next state. Head turn, pulse, part matrices and
 * chains follow in that order, then collision. The beam table ties the climbing helpers together:
 * they look up links from the current beam and check the way before a move is chosen.
 */
#include "prog/em/em35.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"

const char EM35_MODULE_FILE[] = "rel\\em35.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t {
  kModel0 = 3, kTextures = 4, kSecondModel = 5, kModel1 = 6, kModel2 = 7, kEffects = 8,
  kAttachedModel = 154, kAttachedTextures = 155,
};
const char kDraw0[] = "XFile\\Em\\em35\\em3500.pmd";
const char kDraw0b[] = "XFile\\Em\\em35\\em3501.pmd";
const char kDraw1[] = "XFile\\Em\\em35\\em3501a.pmd";
const char kDraw2[] = "XFile\\Em\\em35\\em3501b.pmd";
const char kAttachedDraw[] = "XFile\\Obj\\obm\\obm9b00.pmd";
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr float kRaised = 1000.0f;  // a player this far above stands on a raised area
constexpr float kLattice = -6000.0f;

// The mirror tables: identity but for the exchanged runs.
struct MirrorBuilder {
  // Entry i names the part whose track part i takes when a motion plays mirrored; an entry equal
  // to its index is unaffected.
  uint16_t t[EM35_MIRROR_ENTRIES];
  constexpr MirrorBuilder() : t() {
    for (int i = 0; i < EM35_MIRROR_ENTRIES; ++i) t[i] = static_cast<uint16_t>(i);
  }
  // Writes indices instead of exchanging contents, so the two runs must not overlap or touch
  // entries set before. Swap(15, 21, 6) pairs 15 with 21 and so on up to 20 with 26.
  constexpr void Swap(int a, int b, int n) {
    for (int i = 0; i < n; ++i) t[a + i] = static_cast<uint16_t>(b + i), t[b + i] = static_cast<uint16_t>(a + i);
  }
};
constexpr MirrorBuilder GroundMirror() {
  MirrorBuilder m;
  m.Swap(15, 21, 6);
  m.Swap(28, 32, 4);
  m.Swap(36, 42, 6);
  // Pairs of two side by side: for 48, entry 48 goes with 50 and 49 with 51.
  for (int a : {48, 53, 57, 61, 65, 69}) m.Swap(a, a + 2, 2);
  m.Swap(73, 76, 3);
  return m;
}
// Entry 34 takes 31 (not 21, which would leave part 31 without a track and drive 21 twice).
constexpr MirrorBuilder ClimberMirror() {
  MirrorBuilder m;
  m.Swap(5, 11, 6);
  // Amounts to Swap(30, 33, 3), written out entry by entry.
  const int ring[6][2] = {{30, 33}, {31, 34}, {32, 35}, {33, 30}, {34, 31}, {35, 32}};
  for (const auto& e : ring) m.t[e[0]] = static_cast<uint16_t>(e[1]);
  m.Swap(36, 42, 6);
  for (int a : {48, 53}) m.Swap(a, a + 2, 2);
  // These nine form one closed cycle, not pairs: 57 takes 64, 64 takes 59, and so on back to 57,
  // which Swap cannot express. Each index from 57 to 65 is still taken exactly once.
  const int cycle[9][2] = {{57, 64}, {58, 65}, {59, 61}, {60, 62}, {61, 63}, {62, 57}, {63, 58}, {64, 59}, {65, 60}};
  for (const auto& e : cycle) m.t[e[0]] = static_cast<uint16_t>(e[1]);
  return m;
}
constexpr MirrorBuilder kGround = GroundMirror();
constexpr MirrorBuilder kClimber = ClimberMirror();

// The mirror table as the motion reads it (16-bit little-endian).
struct MirrorBytes {
  uint8_t bytes[2 * EM35_MIRROR_ENTRIES];
};
// Splits the entries by hand, low byte first, so the layout does not depend on the machine: 21
// becomes the bytes 21, 0.
constexpr MirrorBytes Bytes(const MirrorBuilder& m) {
  MirrorBytes b{};
  for (int i = 0; i < EM35_MIRROR_ENTRIES; ++i)
    b.bytes[2 * i] = static_cast<uint8_t>(m.t[i] & 0xFF), b.bytes[2 * i + 1] = static_cast<uint8_t>(m.t[i] >> 8);
  return b;
}
// Kept at file scope because u->mirrorTable points straight into these bytes for the life of the
// creature.
constexpr MirrorBytes kGroundBytes = Bytes(kGround);
constexpr MirrorBytes kClimberBytes = Bytes(kClimber);

// joint counts from 0 here; SetupShapes adds 1 when it hands a row on.
struct ShapeRow {
  float x, y, z, radius, length;
  uint8_t joint, kind;
};
// The first row becomes the body's own shape and the other 26 fill u->shapes in order. The row
// count is repeated as a number in SetupShapes and has to change with the table.
constexpr ShapeRow kGroundShapes[27] = {
    {0, 0, 0, 300, 150, 0, 1},      {0, 0, 0, 200, 100, 9, 1},      {0, 0, 0, 200, 100, 2, 1},
    {0, 0, 0, 200, 100, 3, 1},      {0, 0, 0, 200, 100, 4, 1},      {0, 0, 0, 200, 100, 5, 1},
    {0, 0, 0, 300, 300, 6, 1},      {-300, 0, 0, 150, 400, 17, 3},  {-300, 0, 0, 170, 300, 18, 3},
    {20, -400, 0, 200, 400, 23, 1}, {0, 0, 0, 170, 300, 24, 3},     {-20, -300, 0, 220, 300, 28, 1},
    {-20, -400, 0, 200, 400, 29, 1}, {20, -300, 0, 220, 300, 32, 1}, {20, -400, 0, 200, 400, 33, 1},
    {20, 0, 0, 200, 50, 74, 1},     {20, 0, 0, 200, 50, 77, 1},     {0, 0, 0, 200, 200, 42, 1},
    {0, 0, 0, 200, 400, 43, 1},     {0, 0, 0, 200, 200, 44, 1},     {0, 0, 0, 200, 200, 45, 1},
    {0, 0, 0, 200, 400, 46, 1},     {0, 0, 0, 200, 200, 36, 1},     {0, 0, 0, 200, 400, 37, 1},
    {0, 0, 0, 200, 200, 38, 1},     {0, 0, 0, 200, 200, 39, 1},     {0, 0, 0, 200, 400, 40, 1},
};
constexpr ShapeRow kClimberShapes[23] = {
    {0, 0, 0, 300, 150, 0, 1},      {0, 0, 0, 200, 100, 4, 1},      {0, 0, 0, 200, 150, 17, 1},
    {0, 0, 0, 200, 150, 18, 1},     {0, 0, 0, 200, 150, 19, 1},     {0, 0, 0, 200, 150, 20, 1},
    {0, 0, 0, 300, 300, 1, 1},      {-300, 0, 0, 150, 400, 7, 3},   {-300, 0, 0, 170, 300, 8, 3},
    {20, -400, 0, 200, 400, 13, 1}, {0, 0, 0, 170, 300, 14, 3},     {20, 0, 0, 200, 50, 31, 1},
    {20, 0, 0, 200, 50, 34, 1},     {0, 0, 0, 200, 200, 42, 1},     {0, 0, 0, 200, 400, 43, 1},
    {0, 0, 0, 200, 200, 44, 1},     {0, 0, 0, 200, 200, 45, 1},     {0, 0, 0, 200, 400, 46, 1},
    {0, 0, 0, 200, 200, 36, 1},     {0, 0, 0, 200, 400, 37, 1},     {0, 0, 0, 200, 200, 38, 1},
    {0, 0, 0, 200, 200, 39, 1},     {0, 0, 0, 200, 400, 40, 1},
};

// The swinging chains' joints (parent to child; 255 none).
constexpr uint8_t kNone = 255;
// The three arrays run in parallel, one entry per link, and their length must match the count set
// in SetupChains. The descriptor keeps pointers to them, so they have to outlive it.
constexpr uint8_t kChainAJoints[6] = {18, 19, 20, 21, 22, 23};
constexpr uint8_t kChainAParents[6] = {kNone, 18, 19, 20, 21, 22};
constexpr uint8_t kChainATips[6] = {19, 20, 21, 22, 23, kNone};
constexpr uint8_t kChainB1Joints[2] = {25, 26}, kChainB1Parents[2] = {kNone, 25}, kChainB1Tips[2] = {26, kNone};
constexpr uint8_t kChainB0Joints[2] = {11, 12}, kChainB0Parents[2] = {kNone, 11}, kChainB0Tips[2] = {12, kNone};
constexpr float kChainBBend[2] = {0.3f, 0.4f}, kChainBDamping[2] = {0.8f, 0.8f};
enum : uint32_t { kChainBMode = 0x100 };

EnemyBase* Player() { return EmTypePlayer(); }

// False for a part number the loaded model does not have, which keeps the chains off a model too
// small for them.
bool Fits(const Em35* u, int joint) { return joint < u->partCount; }

// The climber gets both chains, the ground variant chain B alone and the plain one none. A ready
// flag is raised only after its chain is set up, and the per-frame updates depend on it.
void SetupChains(Em35* u) {
  if (u->variant == EM35_CLIMBER && Fits(u, 23)) {
    ChainDesc& a = u->chainA;
    a = ChainDesc{};
    a.count = 6, a.joints = kChainAJoints, a.parent = kChainAParents, a.tip = kChainATips;
    a.gravity = 15.0f, a.damping = 0.9f, a.inertia = 0.05f, a.colliderModel = u;
    ChainSetup(u, &a, 100.0f);
    u->chainAReady = 1;
  }
  const bool climber = u->variant == EM35_CLIMBER;
  // Tests the highest joint the chain uses, 26 or 12, so the lower ones are covered too.
  if ((climber || u->variant == EM35_GROUND) && Fits(u, climber ? 26 : 12)) {
    ChainDesc& b = u->chainB;
    b = ChainDesc{};
    b.count = 2;
    b.joints = climber ? kChainB1Joints : kChainB0Joints;
    b.parent = climber ? kChainB1Parents : kChainB0Parents;
    b.tip = climber ? kChainB1Tips : kChainB0Tips;
    b.bendLimitTable = kChainBBend, b.dampingTable = kChainBDamping;
    b.gravity = 15.0f, b.damping = 0.8f, b.inertia = 1.0f, b.iterations = 5, b.flags = kChainBMode;
    b.colliderModel = u;
    ChainSetup(u, &b, 100.0f);
    u->chainBReady = 1;
  }
}

void SetupShapes(Em35* u) {
  const bool climber = u->variant == EM35_CLIMBER;
  const ShapeRow* rows = climber ? kClimberShapes : kGroundShapes;
  const int count = climber ? 23 : 27;
  HitShapeInit(u, rows[0].x, rows[0].y, rows[0].z, rows[0].radius, rows[0].length, rows[0].joint + 1, rows[0].kind);
  for (int i = 1; i < count; ++i) {
    const ShapeRow& r = rows[i];
    HitShapeAdd(u, &u->shapes[i - 1], r.x, r.y, r.z, r.radius, r.length, static_cast<uint16_t>(r.joint + 1), r.kind);
  }
}

// The four attached models of variant 0, each following part 2 to 5.
void AttachObjects(Em35* u) {
  const EmBlock model = EmPackSlot(u, kAttachedModel), textures = EmPackSlot(u, kAttachedTextures);
  // Both blocks are needed; if the two are missing, the report names the model.
  if (!model || !textures) {
    EmTypeReport(u, model ? kAttachedTextures : kAttachedModel, "(an attached model's block) is absent: none is shown");
    return;
  }
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < EM35_ATTACHED; ++i) {
    ModelObject* o = EmObjectPortGet().ObjCreateModel(model, textures, &zero, &zero);
    // Stored before the test, so a failed creation leaves an empty reference that
    // Em35ShowAttachedObjects skips.
    u->attached[i].Set(o);
    if (!o) continue;
    ModelPmdAttach(kAttachedDraw, o, nullptr, MODEL_PMD_CLASS_ROOM);
    o->scale = Vec4{0.7f, 0.7f, 0.7f, 1.0f};
    o->volume.flags = 0x80;
    EmObjectPortGet().ObjSetOwner(o, u, i + 2);
    o->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  }
}

// Spawned with id 1 in the creature's group, which lets Em35KillEffects stop them by that id.
void PersistentEffects(Em35* u, int a, int b) {
  for (int n : {a, b}) EmEffectSpawn(u, -1, nullptr, nullptr, EM35_BANK, n, 1, u->effectGroup, u);
}

// Loads the variant's body, then chains, collision shapes, effects and counters, and last the
// starting state. A missing body ends it at once; a missing second model only costs that part.
void Init(Em35* u) {
  if (u->variant == EM35_CLIMBER) {
    if (!EmTypeSetBody(u, kModel1, kTextures, kDraw1)) return;
  } else if (u->variant == EM35_PLAIN) {
    if (!EmTypeSetBody(u, kModel2, kTextures, kDraw2)) return;
  } else {
    if (!EmTypeSetBody(u, kModel0, kTextures, kDraw0)) return;
    const EmBlock second = EmPackSlot(u, kSecondModel), textures = EmPackSlot(u, kTextures);
    if (!second) EmTypeReport(u, kSecondModel, "(the second model) is absent: the body goes without it");
    else if (ModelData* d = ModelDataCreate(g_DataPool, second.data, second.length, textures.data, textures.length)) {
      ModelAddData(u, d);
      ModelPmdAttach(kDraw0b, u, d, MODEL_PMD_CLASS_ROOM);
    }
  }
  SetupChains(u);
  // A model with more parts than the table has entries gets no table, since a lookup for the extra
  // parts would run past its end.
  u->mirrorTable = u->partCount <= EM35_MIRROR_ENTRIES
                       ? (u->variant == EM35_CLIMBER ? kClimberBytes.bytes : kGroundBytes.bytes)
                       : nullptr;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{5000.0f, 5000.0f, 5000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 800.0f, 700.0f, 700, 3000.0f, 0, 0x2000, 10);
  SetupShapes(u);
  u->aimPart = 0;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  EmTypeRegisterEffects(u, kEffects, EM35_BANK);
  // Has to come before PersistentEffects, which spawns into this group.
  u->effectGroup = static_cast<uint8_t>(EmEffectPortGet().EffIdAlloc());
  u->typeFlags = 0;
  u->headYaw = 0.0f;
  u->restTimer = 0;
  u->rushCooldown = 300;
  u->headDamage = u->hitDamage = 0;
  u->breathTimer = 60;
  u->pulsePhase = 0.0f;
  u->voice = 0;
  u->beam = EM35_NO_BEAM;
  if (u->variant == EM35_GROUND) AttachObjects(u);
  EmFlagSet(u, 5);
  EmFlagSet(u, 9);

  // The start depends on variant and start kind: a climber enters by script (motion 135) or clings
  // (71), the others begin as remains by script (69) or approach (9).
  const bool climber = u->variant == EM35_CLIMBER;
  uint8_t sub = EM35_APPROACH;
  uint32_t motion = 9;
  if (climber) {
    PersistentEffects(u, 4, 9);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    sub = u->startKind == EM35_START_SCRIPTED ? EM35_ENTRANCE : EM35_CLING_IDLE;
    motion = u->startKind == EM35_START_SCRIPTED ? 135 : 71;
  } else if (u->startKind == EM35_START_SCRIPTED) {
    EmFlagClear(u, 9);
    sub = EM35_REMAINS;
    motion = 69;
  } else {
    PersistentEffects(u, 3, 8);
  }
  EmSetRoutine(u, EM_ROUTINE_NORMAL, sub);
  EmTypePlay(u, motion, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(u);
  // The chosen state runs in the set-up frame, on a motion already stepped once.
  Em35RunMove(u);
}

// Chain A moves its joints after the part matrices are linked, so parts 53 to 65 are rebuilt here
// from their parents; without that they would keep the pose from before the swing. It is left out
// while the creature is held.
void UpdateChainParts(Em35* u) {
  if (u->variant != EM35_CLIMBER || (u->typeFlags & EM35_ACT_HELD) || !u->chainAReady) return;
  ChainUpdateC(u, &u->chainA);
  // Goes upward, so a parent inside the range must have a lower number than its child to be up to
  // date.
  for (int n = 53; n <= 65 && n < u->partCount; ++n) {
    ModelPart* part = ModelGetJoint(u, n);
    if (!part || !part->parent) continue;
    MtxMul(&part->parent->world, &part->local, &part->world);
    part->jointWorld = Vec4{part->world.m[12], part->world.m[13], part->world.m[14], 1.0f};
  }
}

// Counts down to a repeated cue while the creature lives: a sound each 60 frames on the ground, an
// effect at part 21 each 14 frames for the climber.
void Cadences(Em35* u) {
  if (u->hp <= 0) return;
  if (u->variant == EM35_GROUND) {
    if (u->breathTimer > 0) --u->breathTimer;
    if (u->breathTimer == 0) {
      Em35Sound(u, 8);
      u->breathTimer = 60;
    }
  } else if (u->variant == EM35_CLIMBER) {
    if (u->glowTimer > 0) --u->glowTimer;
    if (u->glowTimer == 0) {
      const Vec4 at = Em35PartPos(u, 21);
      EmTypeEffectAt(u, EM35_BANK, 5, at);
      u->glowTimer = 14;
    }
  }
}

void MoveDispatch(Em35* u) { Em35RunMove(u); }

// The foot of the raised area the player stands on, by his and the creature's place; false when the
// creature's condition fails.
bool RaisedFoot(const Vec4& p, const Vec4& c, Vec4* foot) {
  // The areas are tried in order and the last takes what the first two leave. A player at x 32000,
  // z -61000 falls in the first, which then asks for a creature below z -60000.
  if (p.x < 33000.0f && p.z > -61300.0f) {
    if (!(c.z < -60000.0f)) return false;
    *foot = Vec4{35686.0f, -8100.0f, -58425.0f, 1.0f};
  } else if (p.x > 38000.0f && p.z > -63000.0f) {
    if (!(c.x > 36500.0f)) return false;
    *foot = Vec4{37419.0f, -8100.0f, -61700.0f, 1.0f};
  } else {
    if (!(c.z > -61500.0f)) return false;
    *foot = Vec4{36391.0f, -8100.0f, -63645.0f, 1.0f};
  }
  return true;
}

Vec4 RouteToward(Em35* u, const Vec4& goal) {
  // Starts as the goal itself, so the result is a usable point even if the route search writes
  // nothing.
  Vec4 out = goal;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  RouteNextPoint(agent, &goal, &out, 0, nullptr);
  return out;
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------------------

const uint16_t Em35MirrorGround[EM35_MIRROR_ENTRIES] = {
#define E(i) kGround.t[i]
#define R10(b) E(b), E(b + 1), E(b + 2), E(b + 3), E(b + 4), E(b + 5), E(b + 6), E(b + 7), E(b + 8), E(b + 9)
    R10(0), R10(10), R10(20), R10(30), R10(40), R10(50), R10(60), R10(70), R10(80), R10(90), R10(100), R10(110),
#undef E
};
// Twelve rows of ten cover entries 0 to 119. R10 is the macro of the table above; it picks up the
// new E because macros expand where they are used.
const uint16_t Em35MirrorClimber[EM35_MIRROR_ENTRIES] = {
#define E(i) kClimber.t[i]
    R10(0), R10(10), R10(20), R10(30), R10(40), R10(50), R10(60), R10(70), R10(80), R10(90), R10(100), R10(110),
#undef E
#undef R10
};

const EmAttackParam Em35StrikeTable[EM35_STRIKES] = {
    {400.0f, 8, 800, 0, 0, 10}, {400.0f, 8, 800, 0, 0, 10}, {400.0f, 8, 800, 0, 0, 10}, {400.0f, 8, 0, 0, 0, 10},
    {500.0f, 8, 0, 0, 0, 10},   {300.0f, 8, 800, 0, 0, 10}, {300.0f, 8, 800, 0, 0, 10}, {500.0f, 8, 9999, 0, 0, 10},
    {500.0f, 8, 800, 0, 0, 10}, {500.0f, 8, 800, 0, 0, 10}, {500.0f, 8, 800, 0, 0, 10}, {500.0f, 8, 800, 0, 0, 10},
    {750.0f, 8, 800, 0, 0, 10},
};

#define N EM35_NO_BEAM
// Row 0 shows the layout: orientation 0 (along x), no beam above, beam 13 below, beam 1 as link 3
// (its neighbour at lower z), then ends A and B. Beams 0 to 12 lie at height -4000 and 13 to 16 at
// -8000. The vertical links must name each other, as 0 and 13 do.
const Em35Beam Em35BeamTable[EM35_BEAMS] = {
    {0, N, 13, {N, N, N, 1, N, N, N, 9}, {39071, -4000, -53163, 0}, {32050, -4000, -53163, 0}},
    {0, N, 14, {N, 4, 0, 2, N, 11, 9, N}, {39071, -4000, -58159, 0}, {32050, -4000, -58159, 0}},
    {0, N, 15, {7, 5, 1, 3, 11, 12, N, 10}, {39071, -4000, -63158, 0}, {32050, -4000, -63158, 0}},
    {0, N, N, {8, 6, 2, N, 12, N, 10, N}, {39071, -4000, -68158, 0}, {32050, -4000, -68158, 0}},
    {0, N, N, {1, N, N, 5, 9, N, N, N}, {32050, -4000, -58159, 0}, {29528, -4000, -58159, 0}},
    {0, N, N, {N, 2, 4, 6, N, 10, N, N}, {32050, -4000, -63158, 0}, {29528, -4000, -63158, 0}},
    {0, N, N, {3, N, 5, N, 10, N, N, N}, {32050, -4000, -68158, 0}, {29528, -4000, -68158, 0}},
    {0, N, N, {N, 2, N, 8, N, N, 11, 12}, {41589, -4000, -63158, 0}, {39071, -4000, -63158, 0}},
    {0, N, N, {N, 3, 7, N, N, N, 12, N}, {41489, -4000, -68158, 0}, {39071, -4000, -68158, 0}},
    {1, N, 16, {N, N, N, N, 0, 1, N, N}, {32050, -4000, -53163, 0}, {32050, -4000, -58159, 0}},
    {1, N, N, {N, N, N, N, 2, 3, 5, 6}, {32050, -4000, -63158, 0}, {32050, -4000, -68158, 0}},
    {1, N, N, {N, N, N, N, N, N, 1, 2}, {39071, -4000, -58159, 0}, {39071, -4000, -63158, 0}},
    {1, N, N, {N, N, N, N, N, N, 2, 3}, {39071, -4000, -63158, 0}, {39071, -4000, -68158, 0}},
    {0, 0, N, {N, N, N, 14, N, N, N, 16}, {39071, -8000, -53163, 0}, {32050, -8000, -53163, 0}},
    {0, 1, N, {N, N, 13, 15, N, N, 16, N}, {39071, -8000, -58159, 0}, {32050, -8000, -58159, 0}},
    {0, 2, N, {N, N, 14, N, N, N, N, N}, {39071, -8000, -63158, 0}, {32050, -8000, -63158, 0}},
    {1, 9, N, {N, N, N, N, 13, 14, N, N}, {32050, -8000, -53163, 0}, {32050, -8000, -58159, 0}},
};
#undef N

// The first three lie at the lower height, and Em35NearestFloorLair looks at those alone, so their
// order matters.
const Vec4 Em35LairPoints[EM35_LAIRS] = {
    {35560, -8000, -53163, 1}, {36720, -8000, -58159, 1}, {36720, -8000, -63158, 1},
    {30790, -4000, -68158, 1}, {40330, -4000, -68158, 1},
};

// ---- The body's helpers ------------------------------------------------------------------------------

bool Em35Coin() { return (EmTypeRand() & 1) != 0; }

bool Em35Mirrored(const Em35* u) { return (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }

// Carries the running motion's mirroring into the flags of the next one, so the creature does not
// switch sides between them.
uint32_t Em35KeepMirror(const Em35* u, uint32_t flags) {
  return Em35Mirrored(u) ? flags | MOT_PLAY_MIRRORED : flags;
}

uint32_t Em35Sound(Em35* u, int index) { return EmTypeSound(u, index); }

void Em35Effect(Em35* u, int number, ModelObject* on, uint32_t effectId, uint32_t group) {
  ModelObject* owner = on ? on : u;
  EmEffectSpawn(owner, -1, nullptr, nullptr, EM35_BANK, number, effectId, group, owner);
}

void Em35KillEffects(Em35* u, bool idOneOnly) {
  EmEffectPort& fx = EmEffectPortGet();
  // Either the effects with id 1, which include the persistent ones, or the all-ones id.
  const uint32_t id = idOneOnly ? 1u : 0xFFFFFFFFu;
  fx.EffKillParticles(id, u->effectGroup, u, u);
  fx.EffKill(id, u->effectGroup, u);
  fx.EffKillObjects(id, u->effectGroup, u);
}

Vec4 Em35PartPos(Em35* u, int part) {
  const ModelPart* p = ModelGetJoint(u, part);
  // Falls back to the creature's position when the model lacks the part, so callers need no test
  // of their own.
  return p ? p->jointWorld : u->position;
}

void Em35TurnToAim(Em35* u, float max) {
  // Turns toward aim, not target: for a player on a raised area the two can differ, and aim is the
  // way to walk.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->aim, u->rotation.y, max));
}

// The order sets the priority. A player 3000 away at 2.5 radians is too far for the sweep, so the
// creature turns; within 60 degrees it may charge and otherwise approaches.
void Em35CommonChoice(Em35* u, bool charge) {
  if (u->aimYawAbs > 2.0f * kPi / 3.0f && EmWithin(u->playerDist2, 2500.0f)) return EmSetMoveState(u, EM35_SWEEP);
  if (u->aimYawAbs > kPi / 3.0f) return EmSetMoveState(u, EM35_TURN);
  if (charge && Em35ChargeCheck(u)) return;
  EmSetMoveState(u, EM35_APPROACH);
}

// ---- Perception, head, pulse, the attached models ------------------------------------------------------

void Em35Perceive(Em35* u) {
  if (u->hp <= 0) return;
  EnemyBase* p = Player();
  if (!p) return;
  // A limit of pi yields the full signed turn, not a step of it.
  const auto toward = [&](const Vec4& goal, float* yaw, float* abs) {
    *yaw = MathYawStepTo(&u->position, &goal, u->rotation.y, kPi);
    *abs = std::fabs(*yaw);
  };
  // Stands for the climber and for a raised player; the level case sets it again after playerDist2
  // may have been changed.
  u->targetDist2 = u->playerDist2;
  if (u->variant == EM35_CLIMBER) {
    // The climber heads straight for the player and uses no route.
    u->target = u->aim = p->position;
    toward(u->target, &u->relYaw, &u->relYawAbs);
    u->aimYaw = u->relYaw, u->aimYawAbs = u->relYawAbs;
    return;
  }
  if (p->position.y - u->position.y <= kRaised) {
    u->target = RouteToward(u, p->position);
    toward(u->target, &u->relYaw, &u->relYawAbs);
    // In the set-up frame the player counts as dead ahead and 10000 away, so the first state run
    // by Init does not react to a real bearing or distance.
    if (u->routine[0] == EM_ROUTINE_INIT) {
      u->relYaw = u->relYawAbs = 0.0f;
      u->playerDist2 = 1.0e8f;
    }
    u->aim = u->target;
    u->aimYaw = u->relYaw, u->aimYawAbs = u->relYawAbs;
    u->targetDist2 = u->playerDist2;
    return;
  }
  u->target = u->aim = p->position;
  toward(u->target, &u->relYaw, &u->relYawAbs);
  Vec4 foot{};
  // When no foot applies, aim stays on the player and both pairs of angles come out alike.
  if (RaisedFoot(p->position, u->position, &foot)) u->aim = RouteToward(u, foot);
  toward(u->aim, &u->aimYaw, &u->aimYawAbs);
}

// Eases the head by a twentieth of the gap each frame, toward the player up to 60 degrees or back
// to 0. From 0 with the player far to one side it goes 0.052, 0.102 and on toward 1.047.
void Em35TurnHead(Em35* u) {
  const EnemyBase* p = Player();
  if ((u->typeFlags & EM35_ACT_LOOK) && p)
    u->headYaw = u->headYaw * 0.95f + 0.05f * MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi / 3.0f);
  else
    u->headYaw *= 0.95f;
  const auto turn = [&](int n, float yaw) {
    if (ModelPart* part = ModelGetJoint(u, n)) {
      part->extraRotation[0] = 0.0f, part->extraRotation[1] = yaw, part->extraRotation[2] = 0.0f;
      part->partFlags |= PART_EXTRA_ROTATION;
    }
  };
  if (u->variant == EM35_CLIMBER) return turn(3, u->headYaw);
  // The turn is shared out, a quarter to each of four parts, where the climber puts all of it on
  // part 3.
  for (int n : {2, 3, 4, 5}) turn(n, u->headYaw / 4.0f);
}

void Em35Pulse(Em35* u) {
  if (ModelPart* part = ModelGetJoint(u, 52)) {
    // Swings between 0.7 and 1.3. The phase grows by pi / 20 a frame, so a beat lasts 40 frames,
    // and at zero hit points it freezes where it is.
    const float s = 1.0f + 0.3f * std::sin(u->pulsePhase);
    // Scales the three axis rows only; the translation is left alone, so the part grows in place.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) part->world.m[4 * r + c] *= s;
    part->scale = Vec4{s, s, s, 1.0f};
  }
  if (u->hp <= 0) return;
  u->pulsePhase = MathWrapAngle(u->pulsePhase + 0.15707964f);
}

void Em35ShowAttachedObjects(Em35* u) {
  const bool shown = StatFlagTest(EM35_STAT_SHOW) && u->hp > 0;
  for (UnitRef<ModelObject>& a : u->attached) {
    ModelObject* o = a.Get();
    if (!o) continue;
    if (shown) o->flags |= EM_OBJ_DRAWN, o->modelKind = 0;
    else o->flags &= ~EM_OBJ_DRAWN, o->modelKind = 1;
  }
}

// ---- The lattice -------------------------------------------------------------------------------------

uint8_t Em35FindBeam(const Vec4& point, uint16_t orientation) {
  // Far larger than the lattice, so there is no real sideways limit: of the beams at the right
  // height that span the point, the nearest wins, and on a tie the later one.
  float best = 1.0e8f;
  uint8_t found = EM35_NO_BEAM;
  for (uint8_t b = 0; b < EM35_BEAMS; ++b) {
    const Em35Beam& r = Em35BeamTable[b];
    if (r.orientation != orientation || std::fabs(r.a[1] - point.y) > 500.0f) continue;
    // In the beam's frame (origin end A, z toward end B), in double so that equal offsets tie exactly.
    const double bx = double(r.b[0]) - r.a[0], bz = double(r.b[2]) - r.a[2];
    const double length = std::sqrt(bx * bx + bz * bz);
    if (length <= 0.0) continue;
    const double dx = double(point.x) - r.a[0], dz = double(point.z) - r.a[2];
    // Distance along the beam from end A. For beam 0 and a point at x 35000, z -53000 it is 4071
    // of 7021, with a sideways offset of 163.
    const double localZ = (dx * bx + dz * bz) / length;
    const float localX = static_cast<float>((dx * bz - dz * bx) / length);
    if (localZ < 0.0 || localZ > length) continue;
    if (std::fabs(localX) <= best) best = std::fabs(localX), found = b;
  }
  return found;
}

// Beams along x give 0 when facing +z and 1 when facing -z; beams along z give 3 toward +x and 2
// otherwise. 4 means no beam. Values 0 to 3 double as link indices in Em35CanShuffleOver.
int Em35BeamSide(uint8_t b, float yaw) {
  if (b >= EM35_BEAMS) return 4;
  if (Em35BeamTable[b].orientation == 1) return yaw > 0.0f ? 3 : 2;
  return (yaw < -kPi / 2.0f || yaw > kPi / 2.0f) ? 1 : 0;
}

// The squared distance to the end on the asked side. Facing about swaps the ends: on a beam along
// x, side 0 is end A when facing +z and end B when facing -z.
float Em35EndDistance(uint8_t b, const Vec4& position, float yaw, int side) {
  if (b >= EM35_BEAMS) return 0.0f;
  const Em35Beam& r = Em35BeamTable[b];
  const bool second = r.orientation == 1 ? yaw > 0.0f : std::fabs(yaw) > kPi / 2.0f;
  const bool toB = (side == 0 && second) || (side == 1 && !second);
  return EmFlatDist2(position, toB ? r.EndB() : r.EndA());
}

// -6000 is halfway between the two beam heights, so this tells the upper level from the lower one.
bool Em35OnLattice(const Em35* u) { return u->position.y >= kLattice; }

bool Em35CanGoUp(const Em35* u) {
  // The beam test must stay first, because EM35_NO_BEAM is no valid index into the table.
  return u->beam < EM35_BEAMS && !Em35OnLattice(u) && Em35BeamTable[u->beam].up != EM35_NO_BEAM;
}
bool Em35CanGoDown(const Em35* u) {
  return u->beam < EM35_BEAMS && Em35OnLattice(u) && Em35BeamTable[u->beam].down != EM35_NO_BEAM;
}

namespace {

bool Clear(Em35* u, float y, float z) {
  // Two parallel lines, 300 to each side of the centre, so the creature's width is allowed for;
  // one hit is enough to refuse.
  for (float x : {300.0f, -300.0f}) {
    const Vec4 from = EmFramePoint(u, x, y, 0.0f), to = EmFramePoint(u, x, y, z);
    Vec4 hit{};
    if (HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0x100800)) return false;
  }
  return true;
}

// The neighbour on the facing side (+6 for side 0, +7 for side 1), or on the other side.
uint8_t Neighbour(uint8_t b, float yaw, bool behind) {
  if (b >= EM35_BEAMS) return EM35_NO_BEAM;
  const int s = Em35BeamSide(b, yaw);
  // Beams along z have no neighbour to cross to, so sides 2 and 3 give none.
  if (s > 1) return EM35_NO_BEAM;
  // Facing +z and looking ahead, or facing -z and looking behind, both lead to link 2, the
  // neighbour at higher z.
  const bool plusZ = (s == 0) != behind;
  return Em35BeamTable[b].link[plusZ ? 2 : 3];
}

}  // namespace

bool Em35CanCrossAhead(Em35* u) {
  // The checked reach of 5500 covers the gap of about 5000 between neighbouring beams.
  return Neighbour(u->beam, u->rotation.y, false) != EM35_NO_BEAM && Clear(u, 1000.0f, 5500.0f);
}
bool Em35CanCrossBehind(Em35* u) {
  return Neighbour(u->beam, u->rotation.y, true) != EM35_NO_BEAM && Clear(u, 1000.0f, -5500.0f);
}
// For a player more than 10000 away. The first hop is checked for a clear way, the second by the
// links alone.
bool Em35CanCrossTwo(Em35* u) {
  if (!EmWithin(u->playerDist2, 10000.0f) && Em35CanCrossAhead(u)) {
    const uint8_t next = Neighbour(u->beam, u->rotation.y, false);
    return Neighbour(next, u->rotation.y, false) != EM35_NO_BEAM;
  }
  return false;
}
bool Em35CanLeapUp(Em35* u) {
  if (u->beam >= EM35_BEAMS || Em35OnLattice(u)) return false;
  const uint8_t above = Em35BeamTable[u->beam].up;
  // The landing is the neighbour of the beam above, so both links must exist, and the way is
  // checked 5000 higher than the creature stands.
  return above != EM35_NO_BEAM && Neighbour(above, u->rotation.y, false) != EM35_NO_BEAM && Clear(u, 5000.0f, 5500.0f);
}
bool Em35CanLeapDown(Em35* u) {
  if (u->beam >= EM35_BEAMS || !Em35OnLattice(u)) return false;
  const uint8_t below = Em35BeamTable[u->beam].down;
  return below != EM35_NO_BEAM && Neighbour(below, u->rotation.y, false) != EM35_NO_BEAM &&
         Clear(u, -3000.0f, 5500.0f);
}

bool Em35CanShuffleOver(uint8_t b, float yaw, int side) {
  if (b >= EM35_BEAMS) return false;
  int s = Em35BeamSide(b, yaw);
  // Flips 0 with 1 and 2 with 3, the opposite direction along the same beam.
  if (side == 1) s ^= 1;
  if (s > 3) return false;
  return Em35BeamTable[b].link[s] != EM35_NO_BEAM;
}

// Chooses by the room left on that side: over 3500 a long shuffle, over 1500 a short one, less
// than that a slide onto a linked beam. With 2000 left it is the short one. On false the state is
// untouched.
bool Em35PickShuffle(Em35* u, int side) {
  if (u->beam >= EM35_BEAMS) return false;
  const float x = Em35EndDistance(u->beam, u->position, u->rotation.y, side);
  uint8_t sub;
  if (x > 3500.0f * 3500.0f) sub = EM35_SHUFFLE_LONG;
  else if (x > 1500.0f * 1500.0f) sub = EM35_SHUFFLE_SHORT;
  else if (Em35CanShuffleOver(u->beam, u->rotation.y, side)) sub = EM35_SLIDE_ALONG;
  else return false;
  EmSetRoutine(u, EM_ROUTINE_NORMAL, sub, 0, static_cast<uint8_t>(side));
  return true;
}

bool Em35PlayerAims(Em35* u) {
  EnemyBase* p = Player();
  if (!p || p->routine[0] != 0 || p->routine[1] != 6 || u->playerDist2 > 1.44e8f) return false;
  if (g_SystemWork->game.weaponId == 16 || !EmPlayerPortGet().PlWeaponRoundsLoaded()) return false;
  if (std::fabs(MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi)) > kPi / 4.0f) return false;
  ModelPart* hand = ModelGetJoint(p, 10);
  if (!hand) return false;
  Mtx44 inv{};
  // Brings the creature's part 0 into the frame of the player's joint 10. It counts as aimed at
  // when it lies on the negative x side and within 500 of that axis both ways.
  MtxInverseAffine(&hand->world, &inv);
  const Vec4 at = Em35PartPos(u, 0);
  Vec4 local{};
  MtxApplyPoint(&inv, &at, &local);
  return local.x <= 0.0f && std::fabs(local.z) <= 500.0f && std::fabs(local.y) <= 500.0f;
}

int Em35NearestFloorLair(const Vec4& position) {
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = EmFlatDist2(position, Em35LairPoints[i]);
  if (d[0] > 1.0e12f) d[0] = 1.0e12f;
  // Point 2 must be strictly nearer than both others, and 1 strictly nearer than 0, so ties go to
  // the lower index except that 1 and 2 tied give 1.
  if (d[2] < d[0] && d[2] < d[1]) return 2;
  return d[1] < d[0] ? 1 : 0;
}

// The tests are in order of priority and the first to match sets the state. Leaving the height,
// dodging and close attacks come before turning, and turning before travel along the lattice.
void Em35ClimbDecide(Em35* u) {
  const EnemyBase* p = Player();
  const float py = p ? p->position.y : u->position.y, y = u->position.y;
  const float d2 = u->playerDist2, e = u->relYawAbs;
  const auto to = [&](uint8_t sub) { EmSetMoveState(u, sub); };
  if (py - y > 1000.0f) {
    if (Em35CanLeapUp(u) && Em35Coin()) return to(EM35_LEAP_UP);
    if (EmWithin(d2, 10000.0f) && Em35CanGoUp(u)) return to(EM35_CLIMB_UP);
  }
  if (y - py > 1000.0f) {
    if (Em35CanLeapDown(u) && Em35Coin()) return to(EM35_LEAP_DOWN);
    if (EmWithin(d2, 5000.0f) && Em35CanGoDown(u)) return to(EM35_DROP_DOWN);
  }
  // Two tosses must both come up, so about one aimed-at decision in four turns into a dodge,
  // provided there is a beam above or below.
  if (Em35PlayerAims(u) && Em35Coin() && u->beam != EM35_NO_BEAM && Em35Coin()) {
    if (Em35CanGoUp(u)) return to(EM35_CLIMB_UP);
    if (Em35CanGoDown(u)) return to(EM35_DROP_DOWN);
  }
  // Close attacks, narrow angles first. At 2500 and 0.5 radians the spin's 15 degrees are missed,
  // so a toss decides between the pounce and the wide sweep, which reaches to 55 degrees.
  if (EmWithin(d2, 5500.0f) && std::fabs(y - py) < 500.0f) {
    if (EmWithin(d2, 1500.0f)) return to(EM35_CLAW_NEAR);
    if (EmWithin(d2, 3000.0f) && e < kPi / 12.0f) return to(EM35_SPIN_STRIKE);
    if (EmWithin(d2, 3000.0f) && e < kPi / 3.0f && Em35Coin()) return to(EM35_POUNCE);
    if (EmWithin(d2, 3000.0f) && e > 2.0f * kPi / 3.0f && Em35Coin()) return to(EM35_POUNCE);
    if (e < 0.95993114f) return to(EM35_WIDE_SWEEP);
  }
  if (e > kPi / 2.0f) return to(EM35_TURN_AROUND);
  if (e > kPi / 4.0f) {
    // Shuffles to the player's side; if there is no room the choice goes on below.
    if (Em35PickShuffle(u, u->relYaw < 0.0f ? 1 : 0)) return;
  }
  if (Em35CanLeapUp(u) && Em35Coin()) return to(EM35_LEAP_UP);
  if (Em35CanLeapDown(u) && Em35Coin()) return to(EM35_LEAP_DOWN);
  if (Em35Coin() && g_SystemWork->game.rank > 1 && Em35CanCrossTwo(u)) return to(EM35_LEAP_ACROSS_TWO);
  if (Em35CanCrossAhead(u)) return to(EM35_LEAP_ACROSS);
  if (Em35PickShuffle(u, 1) || Em35PickShuffle(u, 0)) return;
  // The last resort is taken without asking for room, so the function never ends without setting a
  // state.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_SHUFFLE_SHORT, 0, u->relYaw < 0.0f ? 1 : 0);
}

// Gets away after a strike: a leap back first, then a change of level, then ahead. The shuffle
// side is the reverse of the one Em35ClimbDecide picks, so it leads away from the player.
void Em35ClimbAfterStrike(Em35* u) {
  if (Em35CanCrossBehind(u)) return EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_LEAP_BACK, 0, 1);
  if (u->beam != EM35_NO_BEAM) {
    if (Em35CanGoUp(u)) return EmSetMoveState(u, EM35_CLIMB_UP);
    if (Em35CanGoDown(u)) return EmSetMoveState(u, EM35_DROP_DOWN);
  }
  if (Em35CanCrossAhead(u)) return EmSetMoveState(u, EM35_LEAP_ACROSS);
  if (Em35PickShuffle(u, u->relYaw > 0.0f ? 1 : 0)) return;
  EmSetMoveState(u, EM35_CLING_IDLE);
}

// ---- The class -------------------------------------------------------------------------------------------

Em35::~Em35() {
  for (UnitRef<ModelObject>& a : attached) a.Clear();
}

void Em35::PlaceCorpse() {
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  // Both positions are set together, so the jump does not look like one frame's travel.
  position = prevPosition = Vec4{36817.0f, -7963.56f, -59757.32f, 1.0f};
  rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  EmTypePlay(this, 122, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(this);
  EmSetRoutine(this, EM_ROUTINE_DYING, EM35_DIE_CORPSE, 1, 0);
}

void Em35::Restart() {
  position = prevPosition = Vec4{36500.0f, -8000.0f, -58220.0f, 1.0f};
  rotation = Vec4{0.0f, kPi, 0.0f, 0.0f};
  EmTypePlay(this, 71, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(this);
  typeFlags &= ~EM35_ACT_HELD;
  // Marks the chains as displaced by the jump; Move clears the flag once its chain updates have
  // run.
  flags |= UNIT_CHAIN_RESEAT;
  EmSetMoveState(this, EM35_CLING_IDLE);
}

void Em35::Move() {
  // Left out in the set-up frame, before Init has built the body and its shapes.
  if (routine[0] != EM_ROUTINE_INIT) {
    if (variant == EM35_CLIMBER) Em35DamageCheckClimb(this);
    else Em35DamageCheck(this);
  }
  // The one-frame flags are dropped here, ahead of the routine that raises them and of the head
  // turn that reads its look flag.
  typeFlags &= ~EM35_ACT_FRAME;
  EmTimerDown(restTimer);
  EmTimerDown(rushCooldown);
  EmTimerDown(alertCooldown);
  Em35Perceive(this);
  // Found anew from the position before the routine runs, since the climbing choices index the
  // table by it. Only beams of orientation 0 are considered.
  if (variant == EM35_CLIMBER) beam = Em35FindBeam(position, 0);
  static void (*const kRoutines[])(Em35*) = {Init, MoveDispatch, Em35RunDamage, Em35RunDie};
  // A false return ends the frame, leaving parts, chains and collision as they were.
  if (!EmRunRoutine(this, kRoutines)) return;
  Em35TurnHead(this);
  Em35Pulse(this);
  // Comes after the head turn and pulse, which feed the parts, and before the chains, which work
  // on the linked matrices.
  ModelLinkPartMatrices(this);
  UpdateChainParts(this);
  if (chainBReady && variant != EM35_PLAIN) ChainUpdate(this, &chainB, false);
  flags &= ~UNIT_CHAIN_RESEAT;
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  Cadences(this);
  Em35ShowAttachedObjects(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em35, EM35_MODULE_FILE);
