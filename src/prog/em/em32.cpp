/*
 * Builds the creature from its package, places it for the room script, and runs its step and the
 * helpers its states share. Init is routine 0: it loads the meshes, hit shapes, chains and idle
 * layer, then hands over to the move states. From then on each Move takes hits, clears the
 * per-frame bits, counts timers down and senses the player before the current routine acts on the
 * results. Pose layers, head, part matrices, collision, chains, sounds and fade follow the
 * routine, because they work on what the state has just set. The states steer these later steps
 * through typeFlags and phase.
 */
#include "prog/em/em32.h"

#include <cmath>
#include <new>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"

const char EM32_MODULE_FILE[] = "rel\\em32.rel";

const EmAttackParam Em32AttackTable[EM32_ATTACKS] = {
    {400.0f, 8, 1100, 0, 0, 10}, {400.0f, 8, 0, EM_ATTACK_KEEP_ONE, 0, 10}, {400.0f, 8, 1100, 0, 0, 10},
    {1200.0f, 8, 0, EM_ATTACK_KEEP_ONE, 0, 10}, {600.0f, 8, 1100, 0, 0, 10}, {600.0f, 8, 1100, 0, 0, 10},
    {600.0f, 8, 1100, 0, 0, 10},
};

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kModel = 3, kTextures = 4, kSecond = 5, kThird = 6, kEffects = 7, kIdleLayer = 172 };
enum : uint32_t { kModelBlock = 208, kIdleLayerBytes = 236, kFadeBit = 0x10 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;

struct ShapeRow {
  int joint;
  float x, y, z, radius, length;
  uint16_t kind;
};
// kind 5: active along z; 3: along x; 1: along y; 0: inactive until a state turns it on.
constexpr uint16_t kZ = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z, kX = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X,
                   kY = HIT_SHAPE_ACTIVE;
// Row 0 becomes the unit's own hitShape and row n + 1 becomes shapes[n]. So shapes[25], shapes[26]
// and shapes[27] sit on joints 85, 86 and 87, the ones that start inactive. Code that picks a
// shape by index, as Em32Shield does, depends on this order.
constexpr ShapeRow kShapes[EM32_SHAPES + 1] = {
    {1, 0, 0, 0, 300, 200, kZ},      {2, 0, 0, 0, 250, 200, kZ},      {3, 0, 0, 0, 320, 200, kZ},
    {5, 0, 0, 0, 200, 100, kZ},      {26, 0, 0, -200, 350, 200, kZ},  {27, 0, 0, -200, 350, 200, kZ},
    {28, 0, 0, -200, 500, 200, kZ},  {29, 0, 0, -200, 500, 200, kZ},  {30, 0, 0, -200, 400, 200, kZ},
    {31, 0, 50, -150, 350, 150, kZ}, {8, -450, 0, 0, 130, 450, kX},   {9, -500, 0, 0, 115, 500, kX},
    {11, -150, 0, 0, 150, 150, kX},  {17, 0, 0, 0, 150, 450, kX},     {18, 0, 0, 0, 150, 300, kX},
    {19, 0, 0, 0, 150, 300, kX},     {20, 0, 0, 0, 150, 250, kX},     {21, 0, 0, 0, 130, 250, kX},
    {33, 0, -500, 0, 150, 600, kY},  {34, 0, -800, 0, 150, 800, kY},  {39, 0, -500, 0, 150, 600, kY},
    {40, 0, -800, 0, 150, 800, kY},  {45, 0, -500, 0, 150, 600, kY},  {46, 0, -800, 0, 150, 800, kY},
    {51, 0, -500, 0, 150, 600, kY},  {52, 0, -800, 0, 150, 800, kY},  {85, 0, 0, 0, 250, 300, 0},
    {86, 0, 0, 0, 250, 300, 0},      {87, 0, 0, 0, 250, 300, 0},
};

// The long tentacle (18 to 25) and the short one (61 to 64).
constexpr uint8_t kNone = 255;
// Three parallel arrays describe both tentacles at once. Parents and tips are joint numbers, not
// indices: entry 1 is joint 19 with parent 18 and tip 20. A parent of kNone starts a chain, so
// entry 8 (joint 61) begins the second one, and a tip of kNone ends a chain.
constexpr uint8_t kChainJoints[12] = {18, 19, 20, 21, 22, 23, 24, 25, 61, 62, 63, 64};
constexpr uint8_t kChainParents[12] = {kNone, 18, 19, 20, 21, 22, 23, 24, kNone, 61, 62, 63};
constexpr uint8_t kChainTips[12] = {19, 20, 21, 22, 23, 24, 25, kNone, 62, 63, 64, kNone};

void SetupShapes(Em32* u) {
  const ShapeRow& f = kShapes[0];
  HitShapeInit(u, f.x, f.y, f.z, f.radius, f.length, static_cast<uint16_t>(f.joint), f.kind);
  for (int i = 0; i < EM32_SHAPES; ++i) {
    const ShapeRow& r = kShapes[i + 1];
    HitShapeAdd(u, &u->shapes[i], r.x, r.y, r.z, r.radius, r.length, static_cast<uint16_t>(r.joint), r.kind);
  }
}

void SetupChains(Em32* u) {
  // Joint 64 is the highest one the chains use, so the model needs at least 65 parts. With fewer,
  // chainReady stays 0 and Em32UpdateChains does nothing.
  if (u->partCount <= 64) return;
  ChainDesc& c = u->chain;
  c = ChainDesc{};
  c.count = 12, c.joints = kChainJoints, c.parent = kChainParents, c.tip = kChainTips;
  c.gravity = 40.0f, c.damping = 0.6f, c.inertia = 0.05f, c.colliderModel = u;
  ChainSetup(u, &c, 100.0f);
  u->chainReady = 1;
}

// The idle layer: a motion work of its own (236 bytes of the current area) that plays slot 172 over
// the body; without room or without the slot the body goes without it.
void TakeIdleLayer(Em32* u) {
  if (!EmPackMotion(u, EmPackSlotOffset(kIdleLayer), &u->idleMotion)) {
    EmTypeReport(u, kIdleLayer, "(the idle layer's motion) is absent: the body goes without it");
    return;
  }
  constexpr uint32_t layerBytes = kIdleLayerBytes;
  // The larger of the two sizes is taken, so the MotWork built in the block fits even if it grows
  // past 236 bytes.
  constexpr uint32_t bytes = sizeof(MotWork) > layerBytes ? static_cast<uint32_t>(sizeof(MotWork)) : layerBytes;
  void* block = MemAllocClear(bytes, "em32", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    EmTypeReport(u, kIdleLayer, "(the idle layer) has no room: the body goes without it");
    return;
  }
  u->idleLayer = new (block) MotWork();
}

// The body is the one piece that is required: without it the function returns before anything else
// is set up or the idle state is chosen. A missing per-model block or idle layer is only reported,
// so users of those pointers must allow for null.
void Init(Em32* u) {
  if (!EmTypeSetBody(u, kModel, kTextures, "XFile\\Em\\em32\\em3200.pmd")) return;
  EmTypeAddModel(u, kSecond, kTextures, "XFile\\Em\\em32\\em3201.pmd");
  EmTypeAddModel(u, kThird, kTextures, "XFile\\Em\\em32\\em3202.pmd");
  u->flags |= 0x1000000;
  EmTypeRegisterEffects(u, kEffects, EM32_BANK);
  Em32LoadRemains(u);
  SetupChains(u);
  for (int joint : {33, 39, 45, 51})
    if (ModelPart* p = ModelGetJoint(u, joint)) p->partFlags |= 0x1000;
  void* block = MemAllocClear(kModelBlock, "em32", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) EmTypeReport(u, kModel, "(the per-model block) has no room: the body goes without it");
  u->modelBlock = static_cast<uint8_t*>(block);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 800.0f, 700.0f, 700, 1500.0f, 0, 0x2000, 10);
  HitBodySetMode(&u->body, 1);
  SetupShapes(u);
  u->typeFlags = 0;
  u->headYaw = 0.0f;
  u->decideTimer = 0;
  // Gives 600 to 749 steps before the pause runs out: a remainder of 0 to 149 on top of 600. Move
  // counts it down.
  u->climbPause = static_cast<int32_t>(EmTypeRand() % 150) + 600;
  u->lungePause = 600;
  u->startMode = 0;
  u->landTag = EM32_NO_TAG;
  u->reactTotal = 0;
  u->loopTimer = 59;
  u->loopSound = 0;
  EmEffectPort& fx = EmEffectPortGet();
  // The ids are kept as bytes, and 0 stands for a failed one, which Em32KillGroup refuses to end.
  u->effGroupA = static_cast<uint8_t>(fx.EffIdAlloc());
  u->effGroupB = static_cast<uint8_t>(fx.EffIdAlloc());
  u->effGroupC = static_cast<uint8_t>(fx.EffIdAlloc());
  Em32Effect(u, 4, u->effGroupA);
  u->phase = 0;
  TakeIdleLayer(u);
  // A scale of zero collapses joint 83, so whatever hangs on it does not show.
  if (ModelPart* p = ModelGetJoint(u, 83)) p->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  u->hp = 500;
  // The routine is set first because Em32RunMove below dispatches on it. Playing, stepping and
  // running the idle state here gives the creature a pose and a first decision within the set-up
  // step.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_IDLE);
  EmTypePlay(u, 8, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(u);
  Em32RunMove(u);
  if (u->idleLayer) {
    u->idleLayer->speed = 1.0f;
    MotSet(u, u->idleLayer, &u->idleMotion, nullptr, 0, MOT_PLAY_LOOP, 0);
  }
}

void MoveDispatch(Em32* u) { Em32RunMove(u); }

void ScaleParts(Em32* u) {
  if (u->typeFlags & EM32_STRETCH) EmTypeSquashJoints(u, u->stretch);
}

// The timer starts at 0, so the first step that passes the test sounds at once, then one sound
// follows every 59 steps. While the creature is dead, undrawn or fading in, the timer stands still
// instead of running on.
void Breathe(Em32* u) {
  if (u->hp <= 0 || !(u->flags & EM_OBJ_DRAWN) || (u->typeFlags & EM32_FADE_IN)) return;
  if (u->stepSoundTimer > 0) --u->stepSoundTimer;
  if (u->stepSoundTimer == 0) {
    u->stepSoundTimer = 59;
    Em32Sound(u, 48);
  }
}

bool LoopStopCue(uint8_t cue) {
  switch (cue) {
    case 5: case 6: case 8: case 9: case 10: case 14: case 15: case 16: case 17: case 18: case 33: case 36: return true;
    default: return (cue >= 22 && cue <= 30) || (cue >= 39 && cue <= 48);
  }
}

// The byte moves by 8 a step and takes 32 steps from end to end. The limits are tested before the
// sum, since 248 + 8 would wrap to 0 in a byte. EM32_FADE persists but EM32_FADE_IN is cleared at
// each step, so a state must set it again every step or the byte falls.
void Fade(Em32* u) {
  if (!(u->typeFlags & EM32_FADE)) {
    u->flags &= ~kFadeBit;
    return;
  }
  u->flags |= kFadeBit;
  if (u->typeFlags & EM32_FADE_IN) u->fade = static_cast<uint8_t>(u->fade > 247 ? 255 : u->fade + 8);
  else u->fade = static_cast<uint8_t>(u->fade < 8 ? 0 : u->fade - 8);
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------------------

uint32_t Em32Sound(Em32* u, int index) { return EmTypeSound(u, index); }

void Em32Effect(Em32* u, int number, uint32_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, EM32_BANK, number, 0, group, u);
}

void Em32KillGroup(Em32* u, uint32_t group) {
  // Group 0 (a failed id) is every effect of the room: it is never ended through the creature.
  if (group == 0) return;
  EmEffectKillGroup(group, u);
}

// A model without the joint yields the unit's own position, so callers always get a usable point.
Vec4 Em32PartPos(Em32* u, int part) {
  const ModelPart* p = ModelGetJoint(u, part);
  return p ? p->jointWorld : u->position;
}

void Em32Shield(Em32* u, bool on) {
  // Shape 27 (joint 87) is switched on whether the shield is raised or lowered. The table leaves
  // it inactive, so the first call of either kind brings it into play.
  u->shapes[27].kind |= HIT_SHAPE_ACTIVE;
  const auto set = [&](HitShape& s) {
    if (on) s.kind |= 0x4000;
    else s.kind &= static_cast<uint16_t>(~0x4000);
  };
  set(u->hitShape);
  for (HitShape& s : u->shapes) set(s);
}

uint32_t Em32IdleSlot(const Em32* u) { return u->phase == 0 ? 8 : u->phase == 1 ? 61 : 9; }

void Em32Drawn(Em32* u, bool on) {
  if (on) u->flags |= EM_OBJ_DRAWN;
  else u->flags &= ~EM_OBJ_DRAWN;
}

void Em32Collisions(Em32* u, bool on) { EmTypeCollision(u, on); }

void Em32To(Em32* u, uint8_t sub, uint8_t argument) { EmSetRoutine(u, EM_ROUTINE_NORMAL, sub, 0, argument); }

// ---- Per-frame services ------------------------------------------------------------------------------------

void Em32Perceive(Em32* u) {
  // A dead creature keeps its last route values, while the sight bits stay clear because Move has
  // already wiped them.
  if (u->hp <= 0) return;
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  // The point is taken under part 28 but at the root's height, so a raised or lowered body does
  // not tilt the route or the sight lines.
  Vec4 eye = Em32PartPos(u, 28);
  eye.y = u->position.y;
  // The player's own place is the default goal, kept when the route call puts no detour point in
  // its stead.
  u->routePoint = p->position;
  RouteGetDetour(&eye, &p->position, &u->routePoint);
  const Vec4 a = EmRaised(eye, 1500.0f), b = EmRaised(p->position, 1500.0f);
  // A bit is set only when the line hits nothing. Both ends are raised by 1500, so anything lower
  // than that between them does not block sight.
  if (!HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0x4000)) u->typeFlags |= EM32_SEES;
  if (!HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0)) u->typeFlags |= EM32_SEES_ANY;
  u->routeYaw = MathYawStepTo(&eye, &u->routePoint, u->rotation.y, kPi);
  u->routeYawAbs = std::fabs(u->routeYaw);
  if (u->routine[0] == EM_ROUTINE_INIT) u->routeYaw = u->routeYawAbs = 0.0f, u->playerDist2 = 1.0e16f;
  u->moveTarget = u->routePoint;
  // Copied without taking a root, so compare playerDist on the same scale as playerDist2.
  u->playerDist = u->playerDist2;
}

// Fills the aim values from a point led ahead of the player, apart from the route values of
// Em32Perceive, so the walk can follow the route while attacks aim elsewhere. The stored aimDist2
// is a squared flat distance. Without a player the old values stay.
void Em32PredictPlayer(Em32* u) {
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  Vec4 out = p->position;
  EmGetRootOffsetPos(&out, 18.0f, p);
  out.w = 1.0f;
  u->predicted = out;
  u->aimYaw = MathYawStepTo(&u->position, &out, u->rotation.y, kPi);
  u->aimYawAbs = std::fabs(u->aimYaw);
  u->aimDist2 = EmFlatDist2(u->position, out);
}

void Em32TurnHead(Em32* u) {
  // In phase 2 the head does not follow the player; dropping the bit sends it back to the centre
  // through the branch below.
  if (u->phase == 2) u->typeFlags &= ~EM32_LOOK;
  EnemyBase* p = EmTypePlayer();
  if ((u->typeFlags & EM32_LOOK) && p) {
    const Vec4 target = EmTypeJointPoint(p, 4, 0.0f, 250.0f, 0.0f);
    // Each step takes a tenth of the wanted yaw, limited to 60 degrees either way, and nine tenths
    // of the old one. With the target at the limit, a centred head goes to 6 degrees, then 11.4,
    // and so on. EM32_LOOK lasts one step, so a state must keep setting it.
    u->headYaw = MathYawStepTo(&u->position, &target, u->rotation.y, 1.0471976f) * 0.1f + u->headYaw * 0.9f;
  } else {
    u->headYaw *= 0.9f;
  }
  // The yaw is only stored on the part here; the matrix link that follows in Move turns it into a
  // pose, so this must run before it.
  if (ModelPart* part = ModelGetJoint(u, 3)) {
    part->partFlags |= PART_EXTRA_ROTATION;
    part->extraRotation[0] = 0.0f, part->extraRotation[1] = u->headYaw, part->extraRotation[2] = 0.0f;
  }
}

// Must run after the matrix link in Move, since it writes world matrices directly. Joints 81 and
// 82 then copy joints 22 and 23, so they follow the tentacle where the chain step has left it.
void Em32UpdateChains(Em32* u) {
  if (u->phase != 2 || (u->typeFlags & EM32_CHAINS_FROZEN) || !u->chainReady) return;
  ChainUpdateC(u, &u->chain);
  ModelPart* from[2] = {ModelGetJoint(u, 22), ModelGetJoint(u, 23)};
  ModelPart* to[2] = {ModelGetJoint(u, 81), ModelGetJoint(u, 82)};
  for (int i = 0; i < 2; ++i)
    if (from[i] && to[i]) to[i]->world = from[i]->world, to[i]->jointWorld = from[i]->jointWorld;
}

// Only the first two slots are played here; the other two are just kept in blendSlots. Clearing
// turnRate makes a new walk start turning from rest instead of inheriting the last one's swing.
void Em32StartBlend(Em32* u, const uint32_t slots[4], uint32_t flags, bool atOnce) {
  for (int i = 0; i < 4; ++i) u->blendSlots[i] = slots[i];
  u->blendFlags = flags;
  u->blendFrames = atOnce ? 0 : 10;
  u->walkFrame = 0;
  u->turnRate = 0.0f;
  EmTypePlay(u, slots[0], slots[1], static_cast<uint32_t>(u->blendFrames), flags);
}

void Em32BlendWalk(Em32* u) {
  // The signed route yaw as perception took it (the prediction keeps its own).
  float yaw = u->routeYaw;
  if (yaw > kPi / 4.0f) yaw = kPi / 4.0f;
  if (yaw < -kPi / 4.0f) yaw = -kPi / 4.0f;
  // The factor is 255 divided by a quarter of pi, so a yaw of 45 degrees asks for the full 255. A
  // tenth of that is taken in each step: from rest the first step gives 25.5, a turn of about 0.56
  // degrees, and the rate climbs to at most 5.625 degrees a step.
  u->turnRate = yaw * 324.6761f * 0.1f + u->turnRate * 0.9f;
  if (u->turnRate > 255.0f) u->turnRate = 255.0f;
  if (u->turnRate < -255.0f) u->turnRate = -255.0f;
  u->rotation.y = MathWrapAngle(u->rotation.y + u->turnRate / 255.0f * (kPi / 32.0f));
  if (u->blendFrames > 0) --u->blendFrames;
  ++u->walkFrame;
}

// A state calls this on each step it wants the sound. The sound restarts every 59 calls, and its
// handle is kept so that Em32StopLoopSound can end it.
void Em32LoopSound(Em32* u) {
  if (u->loopTimer > 0) --u->loopTimer;
  if (u->loopTimer == 0) {
    u->loopTimer = 59;
    u->loopSound = Em32Sound(u, 51);
  }
}

void Em32StopLoopSound(Em32* u) {
  EmTypeSoundStop(&u->loopSound);
  // The short count makes the sound return on the second call after a stop rather than after a
  // full 59.
  u->loopTimer = 2;
}

int Em32PlayerBlocked(Em32* u) {
  EnemyBase* p = EmTypePlayer();
  if (!p) return 0;
  const Vec4 a = EmRaised(u->position, 500.0f), b = EmRaised(p->position, 500.0f);
  if (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0)) return 1;
  return HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0) ? 1 : 0;
}

void Em32RunMove(Em32* u) {
  static void (*const kNop)(Em32*) = nullptr;
  // The order must match the EM32_ sub-state numbers, because the table is indexed by them. Entry
  // 16, EM32_LASH_GRAB, pairs Em32GrabCheck with Em32LashGrab; a pair without a contact check has
  // kNop first. A new state needs its row, its number and EM32_MOVE_STATES changed together.
  static const EmStatePair<Em32> kMove[EM32_MOVE_STATES] = {
      {kNop, Em32PhaseOne},  {kNop, Em32PhaseTwo},    {kNop, Em32Emerge},       {kNop, Em32CeilingWait},
      {kNop, Em32Show},      {kNop, Em32ScriptWait},  {kNop, Em32Idle},         {kNop, Em32Watch},
      {kNop, Em32Run},       {kNop, Em32Walk},        {kNop, Em32Recover},      {kNop, Em32Sweep},
      {kNop, Em32Turn},      {kNop, Em32Threat},      {kNop, Em32SideLash},     {kNop, Em32Lash},
      {Em32GrabCheck, Em32LashGrab},  {kNop, Em32Grab},        {kNop, Em32Lunge},        {kNop, Em32Leap},
      {kNop, Em32LeapLand},  {kNop, Em32LeapRecover}, {kNop, Em32Perch},        {kNop, Em32ClimbUp},
      {kNop, Em32ComeDown},  {kNop, Em32CeilingHide}, {Em32DropCheck, Em32Drop},         {kNop, Em32CeilingGrab},
      {kNop, Em32Bite},      {Em32DevourCheck, Em32Snap},        {kNop, Em32Devour},       {kNop, Em32Ambush},
      {kNop, Em32Smash},
  };
  EmDispatchPairs(u, kMove);
}

// ---- The class ----------------------------------------------------------------------------------------------

Em32::~Em32() {
  // The remains belong to the creature, so they are released with it. Either may be absent, hence
  // the test before the release.
  EmObjectPort& objects = EmObjectPortGet();
  for (UnitRef<ModelObject>* r : {&remainsBody, &remainsHead}) {
    if (ModelObject* o = r->Get()) objects.ObjReleaseOwn(o);
    r->Clear();
  }
  Em32DropEscapeKnife(this);
}

void Em32::SetMode(uint32_t mode) {
  if (mode > 7) return;
  // Mode 3 only refills hit points, and not in phase 2. It returns before the placement, so the
  // creature stays where it is and its row in kPlaces goes unused.
  if (mode == 3) {
    if (phase != 2) hp = 500;
    return;
  }
  struct Place {
    float x, y, z, yaw;
  };
  // Indexed by mode. Modes 2 and 4 have zero rows too, but they do use them: the creature is put
  // at the origin facing yaw 0.
  static const Place kPlaces[8] = {
      {-2216.05f, 0, 1314.91f, kPi}, {9393, 6000, 4016, kPi / 4.0f}, {0, 0, 0, 0},        {0, 0, 0, 0},
      {0, 0, 0, 0},                  {50810, 4315, 9845, 0.88f},     {-2261.05f, 0, 1041.91f, kPi},
      {10189, 0, 4379, kPi / 4.0f},
  };
  const Place& p = kPlaces[mode];
  const Vec4 at{p.x, p.y, p.z, 1.0f};
  ModelSetPos(this, &at);
  rotation.y = p.yaw;
  // The motion is stepped and the matrices linked at once, so the new place and pose hold before
  // the next Move. prevPosition is brought along so that it does not keep the place from before
  // the jump.
  EmTypePlay(this, 16, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(this);
  ModelLinkPartMatrices(this);
  prevPosition = position;
  startMode = mode;
  Em32Drawn(this, true);
  opacity = 1.0f;
  curPoint = EM32_NO_POINT;
  // Modes 0, 1 and 6 leave phase as it was, while the others set phase 1. Hit points are set in
  // each case except the last, which keeps the current ones.
  switch (mode) {
    case 0:
      hp = 500;
      return Em32To(this, EM32_EMERGE);
    case 1:
      hp = 1500;
      return Em32To(this, EM32_CEILING_WAIT);
    case 2:
      phase = 1, hp = hpMax;
      Em32Collisions(this, false);
      return Em32To(this, EM32_SHOW);
    case 4:
      phase = 1, hp = hpMax;
      Em32Collisions(this, false);
      // A release request left over from earlier is dropped, so the waiting state does not end on
      // it at once.
      placeFlags &= ~EM32_RELEASE;
      typeFlags |= EM32_HALF_PHASE;
      return Em32To(this, EM32_SCRIPT_WAIT);
    case 5:
      phase = 1, hp = hpMax;
      Em32Collisions(this, false);
      placeFlags &= ~EM32_RELEASE;
      typeFlags |= EM32_HALF_PHASE | EM32_FADE;
      return Em32To(this, EM32_THREAT, 1);
    case 6:
      hp = hpMax;
      Em32Collisions(this, false);
      placeFlags &= ~EM32_RELEASE;
      return Em32To(this, EM32_THREAT, 1);
    // Only mode 7 arrives here, as higher modes and mode 3 have already returned.
    default:
      phase = 1, decideTimer = 10;
      Em32KillGroup(this, effGroupB);
      return Em32To(this, EM32_IDLE, 1);
  }
}

void Em32::Move() {
  // Hits come before the bits are cleared, so the intake still sees what the last step's state
  // set, such as EM32_NO_REACT and EM32_GUARDED. Clearing first would strip those guards from the
  // hits they are meant for.
  if (routine[0] != EM_ROUTINE_INIT) Em32TakeHits(this);
  typeFlags &= ~static_cast<uint32_t>(EM32_FRAME_BITS);
  EmTimerDown(decideTimer);
  EmTimerDown(climbPause);
  EmTimerDown(lungePause);
  EmTimerDown(hitPause);
  // Set again after the countdown on every such step, so neither timer can run out while a
  // creature of phase 0 or 1 is down to its last hit point.
  if (phase != 2 && hp <= 1) decideTimer = lungePause = 30;
  // The tags last one step: a state sets them during the routine below, and they can be read until
  // the next Move.
  landTag = leapTag = EM32_NO_TAG;
  if (routine[0] != EM_ROUTINE_INIT) Em32Perceive(this);
  Em32PredictPlayer(this);
  static void (*const kRoutines[])(Em32*) = {Init, MoveDispatch, Em32Damage, Em32Die};
  if (routine[0] == EM_ROUTINE_DAMAGE || routine[0] == EM_ROUTINE_DYING) typeFlags |= EM32_IN_DAMAGE;
  // A false result ends the step here, with no linking, collision, chains or fade.
  if (!EmRunRoutine(this, kRoutines)) return;
  // Laid over the pose the routine has just made and before the link, so the matrices include it.
  // A state holds it off with EM32_NO_IDLE_LAYER, which must be set on each step.
  if (idleLayer && !(typeFlags & EM32_NO_IDLE_LAYER)) {
    MotApplyPose(this, idleLayer);
    MotAdvanceFrame(idleLayer);
  }
  Em32TurnHead(this);
  ModelLinkPartMatrices(this);
  ScaleParts(this);
  // Taken after the state's own movement, so the comparison below sees only what the push and the
  // walls changed. blockedFrames counts such steps in a row and returns to 0 on the first free
  // one.
  const Vec4 before = position;
  UnitPushApart(this);
  HitBodyStep(&body);
  if (!(typeFlags & EM32_NO_BG)) HitBodyCheckBg(&HitSysSat, this, 0);
  blockedFrames = EmTypeBlocked(this, before) ? blockedFrames + 1 : 0;
  Em32UpdateChains(this);
  Breathe(this);
  if (motion.data && LoopStopCue(motion.current.soundCue)) Em32StopLoopSound(this);
  Fade(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em32, EM32_MODULE_FILE);
