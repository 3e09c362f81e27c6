/*
 * Runs a creature made of two units of one class, a walker and a rider attached to it, told apart
 * by variant. Each frame Move takes hits, counts timers down, finds the route and angles to the
 * player and runs the set-up, move, damage or die routine; afterwards the walker links its own
 * parts and steps its eyes and chains, while the rider is attached instead. The units reach each
 * other through references that set-up leaves empty, and the walker steers the rider by writing
 * its sub-state. One table holds both variants' states, the rider's from EM31_RIDER_WAIT up.
 */
#include "prog/em/em31.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"

const char EM31_MODULE_FILE[] = "rel\\em31.rel";

// Each entry holds the number of its counterpart on the other side, and every swap must stand in
// both directions: entry 2 holds 8 and entry 8 holds 2. Entries on the middle line hold their own
// number.
const EmMirrorTable<EM31_MIRROR_ENTRIES> Em31WalkerMirror{
    0,  1,  8,  9,  10, 11, 12, 13, 2,  3,  4,  5,  6,  7,  20, 21, 22, 23, 24, 25, 14, 15, 16, 17, 18,
    19, 26, 27, 28, 29, 30, 31, 32, 33, 34, 46, 47, 48, 38, 39, 40, 41, 42, 43, 44, 45, 35, 36, 37};
const EmMirrorTable<EM31_MIRROR_ENTRIES> Em31RiderMirror{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 29, 30, 31, 32, 33, 34, 35, 36,
    37, 38, 39, 40, 41, 42, 43, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

const EmAttackParam Em31Attacks[EM31_ATTACKS] = {
    {1200.0f, 8, 1100, 0, 0, 10}, {1200.0f, 8, 1100, 0, 0, 10}, {1500.0f, 8, 2000, 0, 0, 10},
    {1500.0f, 8, 800, 0, 0, 10},  {1000.0f, 8, 1100, 0, 0, 10}, {1000.0f, 8, 800, 0, 0, 10},
    {1000.0f, 8, 800, 0, 0, 10},  {500.0f, 8, 400, 0, 0, 10},
};

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kWalkerModel = 3, kSecondModel = 4, kTextures = 6, kRiderModel = 7, kEffects = 8 };
const char kDrawWalker[] = "XFile\\Em\\em31\\em3100.pmd";
const char kDrawSecond[] = "XFile\\Em\\em31\\em3102.pmd";
const char kDrawRider[] = "XFile\\Em\\em31\\em3101.pmd";
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
// The walker's own part bits (0x40 and 0x400), set on every part at set-up.
constexpr uint32_t kWalkerPartBits = 0x440;
enum : uint32_t { kCameraBlock = 208 };
// TakeCameraBlock builds the record in a raw block of this fixed size, so a record that outgrew it
// has to stop the build rather than write past the end.
static_assert(sizeof(MotCameraRecord) <= kCameraBlock, "the camera record fits its block");

// Joints are stored here without the offset of 1 that SetupShapes adds. Row 0 goes into the unit's
// own hitShape and row i into shapes[i - 1].
struct ShapeRow {
  float x, y, z, radius, length;
  uint8_t joint, kind;
};
enum : uint8_t { kOff = 0, kAlongY = HIT_SHAPE_ACTIVE, kAlongX = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X };
enum : uint8_t { kAlongZ = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z };

// The walker: the body, the four eyes, the five of the hanging strand and five on each leg.
struct WalkerShapes {
  // The constructor fills 1 + 4 + 5 + 20 = 30 rows at compile time. One row too many fails to
  // compile, but one too few goes unnoticed and leaves a zeroed row, so the count constant must
  // change together with the rows.
  ShapeRow rows[EM31_WALKER_SHAPES];
  constexpr WalkerShapes() : rows() {
    int n = 0;
    rows[n++] = {0, 0, 0, 250, 100, 1, kAlongY};
    for (uint8_t j : {26, 28, 30, 32}) rows[n++] = {0, 0, 0, 250, 0, j, kAlongY};
    for (uint8_t j = 51; j <= 55; ++j) rows[n++] = {0, -200, 0, 250, 200, j, kAlongY};
    const float radii[5] = {150, 200, 200, 150, 150}, lengths[5] = {200, 1000, 1000, 1000, 3000};
    for (uint8_t first : {2, 8, 14, 20}) {
      // Legs 2 and 14 are the mirror partners of 8 and 20, and their shapes start at minus their
      // length along x. The second shape of leg 2 sits on joint 3 at x = -1000, that of leg 8 on
      // joint 9 at x = 0.
      const bool offset = first == 2 || first == 14;
      for (int i = 0; i < 5; ++i)
        rows[n++] = {offset ? -lengths[i] : 0.0f, 0, 0, radii[i], lengths[i], static_cast<uint8_t>(first + i), kAlongX};
    }
  }
};
// The rider: its weak point (off until a state opens it), the shape it covers, the body and the limbs.
struct RiderShapes {
  // The first two rows must keep their places: Em31WeakPoint switches them by position, as
  // hitShape and shapes[0]. The rest may be reordered, 27 rows in all.
  ShapeRow rows[EM31_RIDER_SHAPES];
  constexpr RiderShapes() : rows() {
    int n = 0;
    rows[n++] = {0, 0, 0, 300, 0, 11, kOff};
    rows[n++] = {0, 0, 0, 200, 0, 12, kAlongY};
    rows[n++] = {0, 0, 0, 150, 500, 1, kAlongY};
    for (uint8_t j = 2; j <= 8; ++j) rows[n++] = {0, 0, 0, 150, 300, j, kAlongY};
    rows[n++] = {0, 0, 0, 170, 300, 9, kAlongY};
    rows[n++] = {0, 0, 0, 200, 300, 10, kAlongY};
    for (uint8_t j = 16; j <= 20; ++j) rows[n++] = {-200, 0, 0, 150, 200, j, kAlongX};
    for (uint8_t j = 31; j <= 35; ++j) rows[n++] = {0, 0, 0, 150, 200, j, kAlongX};
    for (uint8_t j = 46; j <= 50; ++j) rows[n++] = {0, 0, 0, 150, 200, j, kAlongZ};
  }
};
constexpr WalkerShapes kWalkerShapes;
constexpr RiderShapes kRiderShapes;

// The two swinging chains: strands of joints (parent 255 at a strand's root, child 255 at its end).
struct ChainTables {
  uint8_t joints[18], parent[18], tip[18];
  float weights[18];
  uint32_t count;
};
constexpr ChainTables Strands(std::initializer_list<std::pair<int, int>> runs, std::initializer_list<float> weights) {
  ChainTables t{};
  uint32_t n = 0;
  // Each run is one strand of consecutive joints. The run {49, 50} gives joint 49 no parent and
  // tip 50, then joint 50 parent 49 and no tip, so neighbouring runs stay unconnected even when
  // their numbers follow on, as 50 and 51 do in chain A.
  for (const auto& [first, last] : runs)
    for (int j = first; j <= last; ++j, ++n) {
      t.joints[n] = static_cast<uint8_t>(j);
      t.parent[n] = j == first ? uint8_t{CHAIN_NONE} : static_cast<uint8_t>(j - 1);
      t.tip[n] = j == last ? uint8_t{CHAIN_NONE} : static_cast<uint8_t>(j + 1);
    }
  t.count = n;
  // Listed weights fill the first entries and 0.5 the remainder. Chain A lists none, so its 15
  // joints get 0.5; chain B lists all 18, which is also the size of the arrays.
  uint32_t i = 0;
  for (float w : weights) t.weights[i++] = w;
  for (; i < n; ++i) t.weights[i] = 0.5f;
  return t;
}
constexpr ChainTables kChainA = Strands({{38, 45}, {49, 50}, {51, 55}}, {});
constexpr ChainTables kChainB = Strands({{56, 59}, {60, 66}, {67, 68}, {69, 73}},
                                        {0.3f, 0.6f, 0.9f, 1.0f, 0.3f, 0.6f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f,
                                         0.3f, 0.6f, 0.9f, 1.0f, 1.0f});

void SetupChain(Em31* u, ChainDesc* d, const ChainTables& t) {
  *d = ChainDesc{};
  d->count = t.count, d->joints = t.joints, d->parent = t.parent, d->tip = t.tip, d->dampingTable = t.weights;
  d->gravity = 30.0f, d->damping = 0.5f, d->inertia = 1.0f, d->flags = CHAIN_NO_SWAY, d->colliderModel = u;
  ChainSetup(u, d, 100.0f);
}

void SetupShapes(Em31* u) {
  const bool walker = u->variant != EM31_RIDER;
  const ShapeRow* rows = walker ? kWalkerShapes.rows : kRiderShapes.rows;
  const int count = walker ? EM31_WALKER_SHAPES : EM31_RIDER_SHAPES;
  HitShapeInit(u, rows[0].x, rows[0].y, rows[0].z, rows[0].radius, rows[0].length, rows[0].joint + 1, rows[0].kind);
  for (int i = 1; i < count; ++i) {
    const ShapeRow& r = rows[i];
    HitShapeAdd(u, &u->shapes[i - 1], r.x, r.y, r.z, r.radius, r.length, static_cast<uint16_t>(r.joint + 1), r.kind);
  }
}

void TakeCameraBlock(Em31* u) {
  void* block = MemAlloc(kCameraBlock, "em31", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    EmTypeReport(u, u->variant == EM31_RIDER ? kRiderModel : kWalkerModel,
                 "(the body) has no room for its 208-byte camera record: its motions drive no camera");
    return;
  }
  u->motionCamera = new (block) MotCameraRecord();
  u->motion.camera = u->motionCamera;
}

void Init(Em31* u) {
  const bool walker = u->variant != EM31_RIDER;
  if (walker) {
    if (!EmTypeSetBody(u, kWalkerModel, kTextures, kDrawWalker)) return;
    EmTypeAddModel(u, kSecondModel, kTextures, kDrawSecond);
    EmTypeSetMirror(u, Em31WalkerMirror);
    for (ModelPart* p = u->parts; p; p = p->nextPart) p->partFlags |= kWalkerPartBits;
  } else {
    if (!EmTypeSetBody(u, kRiderModel, kTextures, kDrawRider)) return;
    EmTypeSetMirror(u, Em31RiderMirror);
  }
  EmFlagSet(u, 3);
  // Chain B reaches joint 73, so the model needs at least 74 parts. With fewer, chainsReady is not
  // set here and UpdateChains returns at once.
  if (walker && u->partCount > 73) {
    SetupChain(u, &u->chainA, kChainA);
    SetupChain(u, &u->chainB, kChainB);
    u->chainsReady = 1;
  }
  TakeCameraBlock(u);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 2000.0f, 700.0f, 700, 3000.0f, 0, 0x2000, 10);
  // The rider is placed by Em31RiderAttach, not by its own walking, so its body's on bit is taken
  // away again after HitBodyInit.
  if (!walker) u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  SetupShapes(u);
  EmTypeRegisterEffects(u, kEffects, EM31_BANK);
  // This id marks the unit's grouped effects. It must exist before a state first runs, because
  // Em31Effect hands it out and Em31KillEffects kills by it.
  u->effectId = static_cast<uint8_t>(EmEffectPortGet().EffIdAlloc());
  u->typeFlags = 0;
  u->walker.Clear(), u->rider.Clear(), u->carriedObject.Clear();
  u->attackCooldown = u->decisionCooldown = u->stunTimer = u->weakPointDamage = 0;
  u->raiseCooldown = 450;
  Em31MarkerSetup(u);
  if (walker) {
    Em31EyeSetup(u);
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM31_AWAKEN);
    EmTypePlay(u, 63, EM_NO_KEYS, 0, kPlay1);
  } else {
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM31_RIDER_WAIT);
    EmTypePlay(u, 91, EM_NO_KEYS, 0, kPlay1);
  }
  EmTypeStep(u);
  Em31RunMove(u);
}

// The route toward the player from the point 250 up and 500 behind, and the turns toward it.
void Perceive(Em31* u) {
  if (u->hp <= 0) return;
  EnemyBase* p = Em31Player();
  if (!p) return;
  // The player's own position is the starting value, so the target is still a usable point if the
  // route query leaves it unchanged.
  Vec4 next = p->position;
  RouteAgent agent{EmFramePoint(u, 0.0f, 250.0f, -500.0f), u->body.flags, u->id, &u->route};
  if (RouteNextPoint(agent, &p->position, &next, 0, nullptr) == 0) u->typeFlags |= EM31_DETOUR;
  u->routePoint = next;
  u->moveTarget = next;
  // With a limit of pi nothing is clamped: this is the full signed turn still needed, and the
  // states choose how much of it to take.
  u->targetYaw = MathYawStepTo(&u->position, &u->moveTarget, u->rotation.y, kPi);
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->targetYaw = 0.0f;
    u->playerDist2 = 1.0e8f;
  }
  u->targetYawAbs = std::fabs(u->targetYaw);
  u->turnYaw = u->targetYaw, u->turnYawAbs = u->targetYawAbs;
}

// Chain A, the parts of chain B from their parents, then chain B (held still under its flag).
void UpdateChains(Em31* u) {
  if (!u->chainsReady) return;
  ChainUpdate(u, &u->chainA, false);
  // Chain B's parts are rebuilt from their parents so that its strands start from where those now
  // are. Ascending order lets joint 57 use the matrix just made for joint 56. While chain B is
  // held still this is all that moves it, and the parts follow their parents rigidly.
  for (int n = 56; n <= 73 && n < u->partCount; ++n) {
    ModelPart* part = ModelGetJoint(u, n);
    if (!part || !part->parent) continue;
    MtxMul(&part->parent->world, &part->local, &part->world);
    part->jointWorld = Vec4{part->world.m[12], part->world.m[13], part->world.m[14], 1.0f};
  }
  if (!(u->typeFlags & EM31_CHAIN_B_STILL)) ChainUpdate(u, &u->chainB, false);
}

void MoveDispatch(Em31* u) { Em31RunMove(u); }

// A sub-state of the other variant written into the unit: one line (once a unit), nothing runs.
void ReportOtherVariant(Em31* u) {
  if (u->stateReported) return;
  u->stateReported = 1;
  char text[128];
  std::snprintf(text, sizeof text, "type 0x31 variant %u: sub-state %u belongs to the other variant: nothing runs",
                u->variant, u->routine[1]);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

}  // namespace

// ---- The body's helpers ------------------------------------------------------------------------------

EnemyBase* Em31Player() { return EmTypePlayer(); }

// Em31Coin10(3) passes on remainders 0, 1 and 2, about three draws in ten; 10 passes on all of
// them.
bool Em31Coin10(int below) { return static_cast<int>(EmTypeRand() % 10) < below; }

uint8_t Em31Rank() { return g_SystemWork->game.rank; }

Em31* Em31RiderOf(const Em31* walker) { return walker ? walker->rider.Get() : nullptr; }
Em31* Em31WalkerOf(const Em31* rider) { return rider ? rider->walker.Get() : nullptr; }

void Em31RiderTo(Em31* rider, uint8_t sub, uint8_t argument, uint8_t step) {
  if (!rider || rider->variant != EM31_RIDER || !UnitIsLive(rider)) return;
  if (sub < EM31_RIDER_WAIT || sub >= EM31_MOVE_STATES) return;
  // EmSetRoutine takes the step before the argument, the reverse of this function's own parameter
  // order.
  EmSetRoutine(rider, EM_ROUTINE_NORMAL, sub, step, argument);
}

void Em31Command(Em31* walker, uint8_t sub, uint8_t argument) { Em31RiderTo(Em31RiderOf(walker), sub, argument); }


void Em31Effect(Em31* u, int number, ModelObject* on, bool grouped) {
  ModelObject* owner = on ? on : u;
  // Grouped effects carry group 1 and the unit's id, the pair Em31KillEffects names. Ungrouped
  // ones carry 0 and 0, so that call does not name them.
  EmEffectSpawn(owner, -1, nullptr, nullptr, EM31_BANK, number, grouped ? 1u : 0u, grouped ? u->effectId : 0u, owner);
}

void Em31EffectAt(Em31* u, int number, const Vec4& at) { EmTypeEffectAt(u, EM31_BANK, number, at); }

void Em31KillEffects(Em31* u) {
  EmEffectPort& fx = EmEffectPortGet();
  fx.EffKillParticles(1, u->effectId, u, u);
  fx.EffKill(1, u->effectId, u);
  fx.EffKillObjects(1, u->effectId, u);
}

bool Em31Mirrored(const Em31* u) { return (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }

// One of the two shapes is active at a time: opening the weak point also removes the shape
// covering it. Writing the whole kind loses no axis bit, since both rows use the plain active
// kind.
void Em31WeakPoint(Em31* rider, bool open) {
  rider->hitShape.kind = open ? HIT_SHAPE_ACTIVE : 0;
  rider->shapes[0].kind = open ? 0 : HIT_SHAPE_ACTIVE;
}

bool Em31WeakPointOpen(const Em31* rider) { return (rider->hitShape.kind & HIT_SHAPE_ACTIVE) != 0; }

void Em31ResetScales(Em31* u) {
  for (ModelPart* p = u->parts; p; p = p->nextPart) p->scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

void Em31PlaceAt(Em31* u, const Vec4& at, float yaw) {
  ModelSetPos(u, &at);
  // The previous position is moved too, so the jump does not look like a distance travelled in one
  // frame.
  u->prevPosition = at;
  u->rotation.y = yaw;
}

void Em31AttackCooldownByRank(Em31* u) {
  const uint8_t rank = Em31Rank();
  // Later tests override earlier ones, so their order matters: rank 1 is first given 90, then 120.
  // The result is 120 for ranks 0 and 1, 90 for 2 and 3, 60 for 4 to 6, 30 for 7 to 9 and 0 from
  // 10 up.
  int32_t c = 60;
  if (rank < 4) c = 90;
  if (rank < 2) c = 120;
  if (rank > 6) c = 30;
  if (rank > 9) c = 0;
  u->attackCooldown = c;
}

int32_t Em31WatchWaitByRank(bool redraw) {
  // The draw adds 0 to 59 frames and is made even when rank 10 discards it. Rank 5 waits 90 to 149
  // frames, rank 1 150 to 209 and rank 8 45 to 104; a redraw uses 90 to 149 at every rank.
  const uint32_t r = EmTypeRand() % 60;
  if (redraw) return static_cast<int32_t>(90 + r);
  const uint8_t rank = Em31Rank();
  int32_t wait = static_cast<int32_t>(90 + r);
  if (rank < 4) wait = static_cast<int32_t>(120 + r);
  if (rank < 2) wait = static_cast<int32_t>(150 + r);
  if (rank > 6) wait = static_cast<int32_t>(45 + r);
  if (rank >= 10) wait = 0;
  return wait;
}

// ---- The class -------------------------------------------------------------------------------------------

void Em31::Move() {
  // This bit is cleared ahead of the hit intake and the frame bits after it, so a bit the intake
  // sets for the routine to read must not belong to EM31_FRAME_BITS.
  typeFlags &= ~EM31_WEAK_HIT;
  if (routine[0] != EM_ROUTINE_INIT) {
    if (variant == EM31_RIDER) Em31RiderTakeHits(this);
    else Em31WalkerTakeHits(this);
  }
  typeFlags &= ~EM31_FRAME_BITS;
  EmTimerDown(attackCooldown);
  EmTimerDown(decisionCooldown);
  if (!(typeFlags & EM31_REARED)) EmTimerDown(raiseCooldown);
  // A pending hit on the player sets the cooldown to 60 whatever it held. Even at rank 10, where
  // Em31AttackCooldownByRank gives 0, the count then starts again from 60.
  if (const EnemyBase* p = Em31Player(); p && (p->hitRecord.state & EM_HIT_PENDING)) attackCooldown = 60;
  EmTimerDown(flashTimer);
  Perceive(this);
  static void (*const kRoutines[])(Em31*) = {Init, MoveDispatch, Em31RunDamage, Em31RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  const bool isWalker = variant != EM31_RIDER;
  if (isWalker) {
    Em31EyeStep(this);
    ModelLinkPartMatrices(this);
  } else {
    Em31RiderAttach(this);
  }
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  // The chains wait until the parts are linked and the collision steps are done, because they work
  // from the linked matrices.
  if (isWalker) {
    UpdateChains(this);
    if (hp > 0) Em31Effect(this, 29);
    Em31PropsStep(this);
  }
  Em31Footfalls(this);
  if (!isWalker) Em31RiderCryCut(this);
  Em31MarkerStep(this);
  EmTypeKeepFinite(this);
}

// ---- The move table -------------------------------------------------------------------------------------

void Em31RunMove(Em31* u) {
  using P = EmStatePair<Em31>;
  // The sub-state is the index, so a new state must stand at its number's place. Only the two
  // reach states have a check beside them, and the rider's states share one function, which has to
  // tell them apart itself.
  static const P kStates[EM31_MOVE_STATES] = {
      {nullptr, Em31Awaken},       {nullptr, Em31Watch},        {nullptr, Em31Walk},
      {nullptr, Em31HeavyWalk},    {nullptr, Em31Turn},         {nullptr, Em31Rear},
      {nullptr, Em31Lower},        {nullptr, Em31Cross},        {nullptr, Em31Charge},
      {nullptr, Em31Swipe},        {nullptr, Em31Sweep},        {Em31CatchCheckLow, Em31ReachLow},
      {nullptr, Em31HoldLow},      {Em31CatchCheckHigh, Em31ReachHigh}, {nullptr, Em31HoldHigh},
      {nullptr, Em31StrikeStance}, {nullptr, Em31StrikeStanceNear},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
      {nullptr, Em31RiderState},   {nullptr, Em31RiderState},   {nullptr, Em31RiderState},
  };
  // A walker runs only its own states and a rider only its own: another sub-state runs nothing.
  const bool rider = u->variant == EM31_RIDER;
  // The two sides differ exactly when variant and sub-state disagree: a rider with sub-state 1
  // gives true against false and is reported instead of run.
  if (u->routine[1] < EM31_MOVE_STATES && rider != (u->routine[1] >= EM31_RIDER_WAIT))
    return ReportOtherVariant(u);
  EmDispatchPairs(u, kStates);
}

EM_TYPE_MODULE(Em31, EM31_MODULE_FILE);
