// Type 0x2B: the body, its objects and props, the per-frame move, the senses and the damage intake.
#include "prog/em/em2b.h"

#include <cmath>
#include <cstdio>

#include "prog/em/em2b_attack.h"
#include "prog/em/em2b_decide.h"
#include "prog/em/em2b_grab.h"
#include "prog/em/em2b_weak.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

const char EM2B_MODULE_FILE[] = "rel\\em2b.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kEffects = 3, kSwingModel0 = 16, kSwingTexture0 = 17, kSwingModel3 = 18, kSwingTexture3 = 19 };
enum : uint32_t { kWeakModel = 213, kWeakTexture = 214, kBodyPropModel = 223, kBodyPropTexture = 224 };
enum : uint32_t { kWeakMotion = 217, kBodyPropMotion = 225 };
enum : int { kWeakJoint = 62, kWeakKind = 8, kWeakChoice = 6, kBodyPropJoint = 2, kBodyPropKind = 9 };
enum : uint32_t { kFallbackDust = 80, kFallbackBody = 81 };
enum : int { kNoHitKind16 = 17 };

// The model's mirror table: the sides swapped up to joint 58, the rest their own.
const EmMirrorTable<92> kMirror{0,  1,  2,  3,  4,  11, 12, 13, 14, 15, 16, 5,  6,  7,  8,  9,  10, 17, 22, 23,
                                24, 25, 18, 19, 20, 21, 26, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 27, 28, 29,
                                30, 31, 32, 33, 34, 35, 36, 47, 48, 50, 49, 51, 52, 54, 53, 56, 55, 58, 57};

// Package slots and model files of one variant. The body and the second model share the one
// texture slot.
struct Variant {
  uint32_t body, texture, second;
  const char* bodyModel;
  const char* secondModel;
};
const Variant kVariants[4] = {
    {4, 6, 5, "XFile\\Em\\em2b\\em2b00.pmd", "XFile\\Em\\em2b\\em2b01.pmd"},
    {7, 9, 8, "XFile\\Em\\em2b\\em2b00a.pmd", "XFile\\Em\\em2b\\em2b01a.pmd"},
    {10, 12, 11, "XFile\\Em\\em2b\\em2b00b.pmd", "XFile\\Em\\em2b\\em2b01b.pmd"},
    {13, 15, 14, "XFile\\Em\\em2b\\em2b00c.pmd", "XFile\\Em\\em2b\\em2b01c.pmd"},
};

// The capsules: offset, radius, length, joint + 1, kind (1 a shape along y, 3 along x, 0 the weak point
// switched on while its prop exists).
struct Shape {
  float x, y, z, radius, length;
  uint16_t joint, kind;
};
// Row 0 becomes the unit's own hitShape, which the intake treats as the head; row i + 1 goes to
// shapes[i]. The joint column is one higher than the joint, so the last row's 63 is joint 62, the
// one the weak point's prop hangs on.
const Shape kShapes[11] = {
    {0, -200, 0, 500, 400, 5, 1},     {0, -100, 0, 900, 1300, 2, 1},   {-80, -1600, 0, 500, 1600, 20, 1},
    {80, -1600, 0, 500, 1600, 24, 1}, {-1200, 0, 0, 400, 1600, 9, 3},  {0, 0, 0, 400, 1600, 15, 3},
    {-80, -1200, 0, 550, 1200, 19, 1}, {80, -1200, 0, 550, 1200, 23, 1}, {-1200, 0, 0, 480, 1200, 8, 3},
    {0, 0, 0, 480, 1200, 14, 3},      {0, 0, 0, 300, 800, 63, 0},
};
// The weak point is found by place: its row must stay the last of kShapes, and EM2B_SHAPES must
// stay one less than the number of rows.
HitShape* WeakShape(Em2b* u) { return &u->shapes[EM2B_SHAPES - 1]; }

// The body props: list position, local position, rotation and the y scale.
struct BodyProp {
  // Index into the unit's bodyProps, and also the prop's offset into the shared loop (see
  // Em2bSetBodyProps).
  int slot;
  Vec4 at, rotation;
  float s;
};
const BodyProp kBodyProps[6] = {
    {0, {-474.64f, 1089.79f, -718.95f, 1}, {-1.22173f, 0, 0, 0}, 1.5f},
    {2, {-193.15f, 750.07f, -833.08f, 1}, {-1.48245f, 0, 0, 0}, 0.8f},
    {5, {-190.33f, 1285.31f, -590.69f, 1}, {-1.74533f, 1.39626f, 0.349066f, 0}, 1.3f},
    {6, {578.94f, 1367.31f, -413.35f, 1}, {-1.309f, 0, 0, 0}, 0.9f},
    {8, {-88.42f, 1504.13f, -523.64f, 1}, {-1.22173f, 0, 0.523599f, 0}, 1.0f},
    {9, {176.79f, 1178.84f, -605.74f, 1}, {-0.698132f, 0, 0, 0}, 1.0f},
};

// The variant-1 chain on joints 64 to 73 and the swinging objects' chains: each joint's parent and tip
// along the chain; the weights are this type's own tuning.
const uint8_t kChainJoints[10] = {64, 65, 66, 67, 68, 69, 70, 71, 72, 73};
// The first joint has no parent and the last no tip, marked CHAIN_NONE. The four chain tables are
// read side by side, so an entry added to one is needed in all of them and in the count.
const uint8_t kChainParents[10] = {CHAIN_NONE, 64, 65, 66, 67, 68, 69, 70, 71, 72};
const uint8_t kChainTips[10] = {65, 66, 67, 68, 69, 70, 71, 72, 73, CHAIN_NONE};
const float kChainWeights[10] = {1.0f, 1.0f, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.7f, 0.6f, 0.6f};
const uint8_t kSwingJoints[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const uint8_t kSwingParents[8] = {255, 0, 1, 2, 3, 4, 5, 6};
const uint8_t kSwingChildren[8] = {1, 2, 3, 4, 5, 6, 7, 255};
const float kSwingWeights[8] = {1.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.75f, 0.7f, 0.65f};

// The description lives in the unit and points at the static tables above. Its count stays set
// afterwards, which is what lets Move update the chain each frame.
void SetUpChain(Em2b* u) {
  ChainDesc& c = u->chain;
  c = ChainDesc{};
  c.count = 10;
  c.joints = kChainJoints;
  c.parent = kChainParents;
  c.tip = kChainTips;
  c.bendLimitTable = kChainWeights;
  c.gravity = 20.0f;
  c.damping = 0.2f;
  c.stiffness = 0.0f;
  c.inertia = 0.1f;
  c.colliderModel = u;
  ChainSetup(u, &c, 100.0f);
}

void Swing(Em2b* u, int n, uint32_t model, uint32_t texture, const char* file, uint32_t joints, float length,
           float a, float b, int joint, const Vec4& offset) {
  const EmBlock m = EmPackSlot(u, model), t = EmPackSlot(u, texture);
  // Both blocks are needed. When both are absent the model is the one reported; either way the
  // giant goes on without this object.
  if (!m || !t) return EmTypeReport(u, m ? texture : model, "(a swinging object) is absent: it is not hung");
  ModelObject* swing = EmObjectPortGet().ObjCreateSwing(m, t, u);
  if (!swing) return;
  ModelPmdAttach(file, swing, nullptr, MODEL_PMD_CLASS_ROOM);
  // The description is kept in the unit, one for each object, because its address is handed to the
  // object port below.
  ObjSwingChain& c = u->swingChains[n];
  c = ObjSwingChain{};
  c.count = joints;
  c.joints = kSwingJoints;
  c.parents = kSwingParents;
  c.children = kSwingChildren;
  c.weights = kSwingWeights;
  c.lengthScale = length;
  c.coefficientA = a;
  c.coefficientB = b;
  c.owner = u;
  EmObjectPortGet().ObjSwingSetMotion(swing, &c, joint, &offset, 1);
  u->swingObjects[n].Set(swing);
}

void MakeObjects(Em2b* u) {
  if (u->variant == 0)
    Swing(u, 0, kSwingModel0, kSwingTexture0, "XFile\\Obj\\obm\\obm0700.pmd", 5, 20.0f, 0.8f, 0.1f, 3,
          Vec4{-290.0f, -162.95f, 655.0f, 1.0f});
  // Three objects on joints 59, 64 and 65: i = 0 takes 59, and 1 and 2 take 63 + i.
  if (u->variant == 3)
    for (int i = 0; i < 3; ++i)
      Swing(u, i, kSwingModel3, kSwingTexture3, "XFile\\Obj\\obm\\obm5f00.pmd", 8, 30.0f, 0.8f, 1.0f,
            i == 0 ? 59 : 63 + i, Vec4{0, 0, 0, 1});
  static const int kParts[6] = {19, 20, 21, 23, 24, 25};
  static const float kRadii[6] = {700, 600, 500, 700, 600, 500};
  const Vec4 zero{0, 0, 0, 1};
  // Made for every variant: three attached objects on parts 19 to 21 and three on 23 to 25, with
  // radii falling from 700 to 500 down each set.
  for (int i = 0; i < 6; ++i) EmObjectPortGet().ObjCreateAttached(u, kParts[i], &zero, kRadii[i], 1000.0f, 0);
}

// Picks the first state and motion. A kind above 3 is reported and then handled as 0, standing
// with motion 24. The effect at the end reads effectBank, so Em2bInit must have set that before.
void StartByKind(Em2b* u) {
  if (u->startKind > 3) EmTypeReportKind(u, 3);
  uint32_t motion = 24;
  uint8_t sub = EM2B_STAND;
  switch (u->startKind) {
    case 1: motion = 82, sub = EM2B_ROAR; break;
    case 2: motion = 88, sub = EM2B_POSE; break;
    case 3: motion = 88, sub = EM2B_WAIT; break;
    default: break;
  }
  EmSetMoveState(u, sub);
  EmTypePlay(u, motion, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION);
  EmTypeStep(u);
  Em2bEffect(u, 3);
}

// Builds the unit in its first routine. The order matters: the variant is brought into range
// before it indexes kVariants, the body model comes before the second model is added to it, and
// the effect bank is set before the start state spawns its effect.
void Em2bInit(Em2b* u) {
  if (u->variant > 3) {
    char text[96];
    std::snprintf(text, sizeof text, "variant %u of set %u is past the type's variants (0 to 3): variant 0",
                  u->variant, u->setNumber);
    ReadErrorPrint("enemy", EmTypeFileName(u), text);
    u->variant = 0;
  }
  const Variant& v = kVariants[u->variant];
  // Without a body nothing below is done, so this call sets neither the built nor the active bit.
  if (!EmTypeSetBody(u, v.body, v.texture, v.bodyModel)) return;
  const EmBlock second = EmPackSlot(u, v.second), texture = EmPackSlot(u, v.texture);
  if (!second) EmTypeReport(u, v.second, "(the second model) is absent: the body shows it not");
  else if (ModelData* node = ModelDataCreate(g_DataPool, second.data, second.length, texture.data, texture.length)) {
    ModelAddData(u, node);
    ModelPmdAttach(v.secondModel, u, node, MODEL_PMD_CLASS_ROOM);
  }
  u->shared = EmSharedGet();
  if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA) Em2bArenaSetup(u);
  EmTypeSetMirror(u, kMirror);
  if (u->variant == 1) SetUpChain(u);
  const Vec4 centre{0, 0, 0, 1}, size{10000, 10000, 10000, 1};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0, 0, 0, 1700, 1500, 1500, 3000, 1, 0x2000, 10);
  HitBodySetMode(&u->body, 1);
  HitShapeInit(u, kShapes[0].x, kShapes[0].y, kShapes[0].z, kShapes[0].radius, kShapes[0].length, kShapes[0].joint,
               kShapes[0].kind);
  // Adds the remaining capsules. Their order in the unit is the table's, which WeakShape and the
  // intake's range test rely on.
  for (uint32_t i = 0; i < EM2B_SHAPES; ++i) {
    const Shape& s = kShapes[i + 1];
    HitShapeAdd(u, &u->shapes[i], s.x, s.y, s.z, s.radius, s.length, s.joint, s.kind);
  }
  EmHitClear(&u->hitRecord);
  EmTypeRegisterEffects(u, kEffects, EM2B_BANK);
  const uint32_t dust = EmEffectPortGet().EffIdAlloc(), body = EmEffectPortGet().EffIdAlloc();
  // An allocation of 0 means no id was given, so a fixed one is used. Dust and body get separate
  // ids so that one group can be ended without the other.
  u->dustId = static_cast<uint8_t>(dust ? dust : kFallbackDust);
  u->bodyId = static_cast<uint8_t>(body ? body : kFallbackBody);
  u->chargeCooldown = u->midRangeWindow = 900;
  u->fadeScale = 1.0f;
  // The arena has its own effect bank; Em2bEffect and Em2bEffectAt go through this field so that
  // the states need not ask for the room.
  u->effectBank = g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA ? EM2B_ARENA_BANK : EM2B_BANK;
  u->playerPoint = u->pickupPoint = EM2B_NO_POINT;
  MakeObjects(u);
  EmFlagSet(u, EM2B_BIT_BUILT);
  EmFlagSet(u, EM2B_BIT_ACTIVE);
  StartByKind(u);
  // Runs the start state in the same frame, so the unit does not stand idle for one frame after it
  // is built.
  Em2bRunMove(u);
}

// ---- Senses ----------------------------------------------------------------------------------------

RouteAgent Agent(Em2b* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

// The result starts as the point itself, so a route search that writes nothing leaves the straight
// way.
Vec4 RouteToward(Em2b* u, const Vec4& point) {
  Vec4 out = point;
  RouteAgent agent = Agent(u);
  RouteNextPoint(agent, &point, &out, 0, nullptr);
  return out;
}

// Stores what the states turn to and measure against. The distance is passed in because it may
// belong to the unit while the point is only the next stop on the route: for a pole behind a
// corner, the turn is to the corner and the distance to the pole.
void FocusOn(Em2b* u, const Vec4& point, ModelObject* unit, float dist2) {
  u->focus = point;
  u->focusUnit.Set(unit);
  u->turnToFocus = MathYawStepTo(&u->position, &point, u->rotation.y, kPi);
  u->absTurnToFocus = std::fabs(u->turnToFocus);
  u->focusDist2 = dist2;
}

// The goal beside a far player: his frame's point 0.6 x the distance (at most 25,000) to his side,
// kept 350 off any wall between him and it.
Vec4 BesidePlayer(const EnemyBase* p, float dist) {
  // The cap bounds the detour: at 10,000 the point lies 6000 to his side, at 40,000 it lies
  // 15,000, as from 25,000.
  const float d = dist < 25000.0f ? dist : 25000.0f;
  Vec4 local{-0.6f * d, 500.0f, 0.0f, 1.0f}, point;
  MtxApplyPoint(&p->world, &local, &point);
  const Vec4 from = EmRaised(p->position, 500.0f);
  Vec4 hit, normal;
  if (HitCheckLine(&HitSysSat, &from, &point, &hit, &normal, 0, 0)) {
    // The direction from the wall back to the player is taken flat. When the hit lies right at him
    // it is the zero vector, and the goal then stays at the hit itself.
    Vec4 back{p->position.x - hit.x, 0.0f, p->position.z - hit.z, 0.0f}, unit;
    VecNormalizeOrZero(&back, &unit);
    point = Vec4{hit.x + 350.0f * unit.x, hit.y, hit.z + 350.0f * unit.z, 1.0f};
  }
  return point;
}

// Turns the head joint toward the hunted unit, or toward the player when there is no hunt. Without
// a target or with head turning off, the turn fades by a tenth a frame instead of snapping to the
// front.
void HeadLook(Em2b* u) {
  EnemyBase* look = (u->typeFlags & EM2B_HUNTING) ? u->lookTarget.Get() : nullptr;
  ModelObject* target = look ? static_cast<ModelObject*>(look) : g_PlayerUnit;
  if (target && (u->typeFlags & EM2B_HEAD_TURN)) {
    // Above the target's part (its place when it has no such part).
    const FrameObject* part = ModelGetPart(target, look ? 0 : 4);
    const Vec4 local{0, 250, 0, 1};
    Vec4 at = target->position;
    if (part) MtxApplyPoint(&part->world, &local, &at);
    // Nine tenths of the old turn and one tenth of the new, which is limited to 1.0467 (about 60
    // degrees). With a steady target at 1.0 the head goes 0.1, 0.19, 0.271 and so on.
    u->headTurn = 0.1f * MathYawStepTo(&u->position, &at, u->rotation.y, 1.0467f) + 0.9f * u->headTurn;
  } else {
    u->headTurn *= 0.9f;
  }
  // The rotation is written over and not added to, so it does not build up from frame to frame.
  if (ModelPart* head = ModelGetJoint(u, 3)) {
    head->extraRotation[0] = 0.0f;
    head->extraRotation[1] = u->headTurn;
    head->extraRotation[2] = 0.0f;
    head->partFlags |= PART_EXTRA_ROTATION;
  }
}

void Footsteps(Em2b* u) {
  const uint8_t cue = u->motion.current.soundCue;
  if (cue != 1 && cue != 2) return;
  const bool mirrored = Em2bMirrored(u);
  // Mirroring swaps the feet but not the cues: cue 1 is joint 21 in a plain motion and 25 in a
  // mirrored one, and cue 2 the other way round. The sound number still follows the cue.
  const bool first = (cue == 1) != mirrored;
  const Vec4 foot = Em2bPartAt(u, first ? 21 : 25);
  Em2bShake(foot);
  EmTypeSound(u, cue == 1 ? 0 : 1, &foot);
  Em2bEffectAt(u, 4, foot);
  if (u->typeFlags & EM2B_CHARGING) Em2bEffect(u, 15);
  if (u->variant == 3 && u->swingObjects[0].Get()) {
    const Vec4 root = Em2bPartAt(u, 0);
    EmTypeSoundOf(u, 6, 17, &root);
  }
  // The cue is used up here; left standing, it would make the same step shake and sound again next
  // frame.
  u->motion.current.soundCue = 0;
}

// The 0x21 hunt: the first live 0x21 unit with hit points becomes the look target.
void Find21Target(Em2b* u) {
  // A target that still resolves ends the search, so the giant does not switch between several
  // 0x21 units.
  if (u->lookTarget.Get()) return;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id != EM2B_ALLY_ID || e->hp <= 0 || !UnitIsLive(e)) continue;
    u->lookTarget.Set(e);
    u->typeFlags |= EM2B_HUNTING;
    u->huntTime = 900;
    u->huntCooldown = 0;
    return;
  }
}

// Every part matrix scaled by (1, s, 1) about its own place.
void FadeScaleParts(Em2b* u) {
  // The scale would also pull each part toward the world's origin: at 0.5 a part at y 1000 would
  // land at 500. The place is therefore kept aside and written back. Move calls this after the
  // part matrices are linked, since linking rebuilds them.
  const Vec4 scale{1.0f, u->fadeScale, 1.0f, 1.0f};
  for (ModelPart* p = u->parts; p; p = p->nextPart) {
    const float tx = p->world.at(3, 0), ty = p->world.at(3, 1), tz = p->world.at(3, 2);
    MtxMulScale(&p->world, &scale);
    p->world.at(3, 0) = tx, p->world.at(3, 1) = ty, p->world.at(3, 2) = tz, p->world.at(3, 3) = 1.0f;
  }
}

void Counters(Em2b* u) {
  EmTimerDown(u->pickupCooldown);
  EmTimerDown(u->attackCooldown);
  EmTimerDown(u->chargeCooldown);
  EmTimerDown(u->midRangeWindow);
  // The hunt ends in the frame its time reaches 0. The cooldown of 600 is set only when none is
  // running, so one already counting is not lengthened.
  if (u->huntTime > 0 && --u->huntTime == 0) {
    u->typeFlags &= ~EM2B_HUNTING;
    if (u->huntCooldown == 0) u->huntCooldown = 600;
  }
  EmTimerDown(u->huntCooldown);
  EmTimerDown(u->partnerCooldown);
  // These two bits last one frame: a state that wants them must set them again in its own run,
  // which comes later in Move.
  u->placeFlags &= ~(EM2B_PLACE_ATTACK | EM2B_PLACE_HOLD);
  // Drops a reference whose unit is gone.
  if (!u->lookTarget.Get()) u->lookTarget.Clear();
}

bool IsHead(const Em2b* u, const void* source) { return source == &u->hitShape; }

// The bookkeeping of a death: hit points to 0, the kill recorded and counted, and the active bit
// cleared so that other giants no longer count this one. The fall is the default ending, which
// Em2bDie replaces.
void Kill(Em2b* u) {
  u->hp = 0;
  EmTypeRecordKill(u);
  EmCountKill();
  EmFlagClear(u, EM2B_BIT_ACTIVE);
  EmSetRoutine(u, EM_ROUTINE_DYING, EM2B_FALL);
}

}  // namespace

// ---- Shared pieces -----------------------------------------------------------------------------------

void Em2bTo(Em2b* u, uint8_t sub, uint8_t subStep) { EmSetMoveState(u, sub, subStep); }
// The play flag alone is not enough: without a mirror table the motion counts as plain.
bool Em2bMirrored(const Em2b* u) { return u->mirrorTable && (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }
// Picks between the two sides of a motion pair. stride flips in Move when the motion wraps.
uint32_t Em2bByStride(const Em2b* u, uint32_t first, uint32_t other) { return u->stride == 1 ? first : other; }
void Em2bEffect(Em2b* u, int number, uint32_t effectId, uint32_t group) {
  EmTypeEffect(u, u->effectBank, number, effectId, group);
}
void Em2bEffectAt(Em2b* u, int number, const Vec4& at) { EmTypeEffectAt(u, u->effectBank, number, at); }

// A negative joint or an absent part gives the unit's own position, so the callers need no check.
Vec4 Em2bPartAt(Em2b* u, int joint) {
  const FrameObject* p = ModelGetPart(u, joint);
  return p && joint >= 0 ? p->jointWorld : u->position;
}
// Here a part that is the model itself also falls back to the model's position.
Vec4 Em2bJointAt(ModelObject* model, int joint) {
  const FrameObject* p = ModelGetPart(model, joint);
  return p && p != model ? p->jointWorld : model->position;
}
Vec4 Em2bPartPrev(Em2b* u, int joint) {
  const FrameObject* p = ModelGetPart(u, joint);
  return p && joint >= 0 ? p->jointPrev : u->prevPosition;
}

// Binds a prop's motion on first use. bound is 0 untried, 1 ready and 2 failed; it is set to 2
// before the attempt, so an absent motion is reported once and not tried again. The pointer
// returned leads into the unit and must not outlive it.
const MotionData* Em2bPropMotionOf(Em2b* u, uint32_t slot) {
  if (slot < EM2B_FIRST_PROP_MOTION || slot >= EM2B_FIRST_PROP_MOTION + EM2B_PROP_MOTIONS) return nullptr;
  Em2bPropMotion& m = u->propMotions[slot - EM2B_FIRST_PROP_MOTION];
  if (!m.bound) {
    m.bound = 2;
    if (!EmPackSlot(u, slot)) EmTypeReport(u, slot, "(a prop's motion) is absent: the prop stands still");
    else if (EmPackMotion(u, EmPackSlotOffset(slot), &m.data)) m.bound = 1;
  }
  return m.bound == 1 ? &m.data : nullptr;
}

void Em2bPropPlay(Em2b* u, ModelObject* prop, uint32_t slot, uint32_t flags, int start) {
  if (!prop) return;
  if (const MotionData* m = Em2bPropMotionOf(u, slot)) EmObjectPortGet().ObjPlayMotion(prop, m, flags, start);
}

// Binds a motion, and its key table if asked for, into the next place of the ring, and returns
// null if the motion cannot be had. The ring leaves the motion before it intact while the new one
// is played; a place is reused only after EM_TYPE_RING further calls.
const MotionData* Em2bBind(Em2b* u, Em2bDriven& ring, uint32_t motion, uint32_t keys, const MotFrameTable** keysOut) {
  if (keysOut) *keysOut = nullptr;
  const uint8_t at = ring.next;
  ring.next = static_cast<uint8_t>((at + 1) % EM_TYPE_RING);
  // Set before the checks and cleared only at the end, so each early return leaves the motion
  // marked missing. An absent key table does not count as missing.
  ring.missing = 1;
  if (!EmPackSlot(u, motion)) {
    EmTypeReport(u, motion, "(a motion) is absent: it counts as ended at once");
    return nullptr;
  }
  if (!EmPackMotion(u, EmPackSlotOffset(motion), &ring.motions[at])) return nullptr;
  if (keys != EM_NO_KEYS && keysOut) {
    if (!EmPackSlot(u, keys)) EmTypeReport(u, keys, "(a key table) is absent: the motion plays without one");
    else if (EmPackKeys(u, EmPackSlotOffset(keys), &ring.keys[at])) *keysOut = &ring.keys[at];
  }
  ring.missing = 0;
  return &ring.motions[at];
}

void Em2bPlayOn(Em2b* u, ModelObject* model, Em2bDriven& ring, uint32_t motion, uint32_t keys, uint32_t blend,
                uint32_t flags, int start) {
  if (!model) return;
  const MotFrameTable* table = nullptr;
  const MotionData* data = Em2bBind(u, ring, motion, keys, &table);
  // When the bind failed the model keeps its old motion, but Em2bStepOn then reports the end from
  // the ring's flag.
  if (data) MotSet(model, &model->motion, data, table, blend, flags, start);
}

uint16_t Em2bStepOn(ModelObject* model, const Em2bDriven& ring) {
  // Reporting the end without stepping lets a state that waits for this motion go on.
  if (!model || ring.missing) return MOT_STATUS_AT_END;
  return MotUpdate(model);
}

void Em2bRemoveWeakPoint(Em2b* u) {
  if (ModelObject* prop = u->weakPointProp.Get()) {
    // The effects are tied to the prop's pointer, so they are ended while the prop is still
    // attached.
    EmEffectKillGroup(u->dustId, prop);
    EmObjectPortGet().ObjDetach(prop);
  }
  u->weakPointProp.Clear();
}

// Removes the old prop first, so that there is at most one. The prop's presence also switches the
// weak point's capsule on, at the end of Move.
void Em2bMakeWeakPoint(Em2b* u, int start) {
  Em2bRemoveWeakPoint(u);
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(EmPackSlot(u, kWeakModel), EmPackSlot(u, kWeakTexture), u,
                                                           u, kWeakJoint, kWeakKind, kWeakChoice, &zero, &still);
  u->weakPointProp.Set(prop);
  if (!prop) return;
  Em2bPropPlay(u, prop, kWeakMotion, MOT_PLAY_ROOT_MOTION, start);
  EmEffectSpawn(prop, -1, nullptr, nullptr, u->effectBank, 30, 0, u->dustId, prop);
}

// Existing props are detached in both cases, so a call with make set rebuilds the whole group.
void Em2bSetBodyProps(Em2b* u, bool make) {
  for (auto& ref : u->bodyProps) {
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
    ref.Clear();
  }
  if (!make) return;
  const MotionData* motion = Em2bPropMotionOf(u, kBodyPropMotion);
  // The length is the low 14 bits of the frame word, or 0 without a motion.
  const int length = motion ? (motion->frameWord & 0x3FFF) : 0;
  const EmBlock model = EmPackSlot(u, kBodyPropModel), texture = EmPackSlot(u, kBodyPropTexture);
  for (const BodyProp& b : kBodyProps) {
    ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, kBodyPropJoint, kBodyPropKind, 0,
                                                             &b.at, &b.rotation);
    u->bodyProps[b.slot].Set(prop);
    if (!prop) continue;
    // Each prop starts a tenth of the loop further on for each step of its slot, so they do not
    // move in time: with a length of 60, slot 2 starts at frame 12 and slot 9 at 54.
    if (motion) EmObjectPortGet().ObjPlayMotion(prop, motion, MOT_PLAY_LOOP, b.slot * (length / 10));
    const Vec4 scale{1.5f, b.s, 1.5f, 1.0f};
    EmObjectPortGet().ObjEnemyPropSetScale(prop, &scale);
  }
}

EnemyBase* Em2bPlayer() { return EmTypePlayer(); }
bool Em2bPlayerFree() {
  const EnemyBase* p = Em2bPlayer();
  return p && g_SystemWork->game.playerHp > 0 && !EmHitIsActive(&p->hitRecord);
}
// Not the exact opposite of Em2bPlayerFree: this one also looks at the held flag, so a held player
// with no active hit is both free and busy.
bool Em2bPlayerBusy() {
  const EnemyBase* p = Em2bPlayer();
  return !p || StatFlagTest(EM2B_STAT_PLAYER_HELD) || EmHitIsActive(&p->hitRecord) || g_SystemWork->game.playerHp < 1;
}

// Holds or releases the world through two status flags, while the giant, its objects and the
// player are marked to run on. pauseHeld remembers it, so that Move and the destructor can release
// a pause whose state was left early.
void Em2bWorldPause(Em2b* u, bool on) {
  if (on) {
    StatFlagSet(EM2B_STAT_PAUSE);
    StatFlagSet(EM2B_STAT_PAUSE_B);
  } else {
    StatFlagClear(EM2B_STAT_PAUSE);
    StatFlagClear(EM2B_STAT_PAUSE_B);
  }
  u->pauseHeld = on ? 1 : 0;
  u->SetPauseRun(on ? 1 : 0);
  if (g_PlayerUnit) g_PlayerUnit->SetPauseRun(on ? 1 : 0);
}

// Kill sets the fall as its routine, so the wanted ending must be set after it.
void Em2bDie(Em2b* u, uint8_t die, bool collisionOff) {
  Kill(u);
  if (collisionOff) u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  EmSetRoutine(u, EM_ROUTINE_DYING, die);
}

// ---- The intake ----------------------------------------------------------------------------------------

int Em2bDamageOf(const Em2b* u, uint8_t kind, bool near, bool head) {
  // Kinds above 48 do a flat 10. A base of 100 on the head becomes 150, and in variants 1 and 3
  // that is 150 / 4 + 1 = 38; the added 1 keeps even a small hit from doing nothing there.
  int d = kind > 48 ? 10 : EmGetDamage(u, kind, near ? 1 : 0);
  if (head) d += d / 2;
  if (u->variant == 1 || u->variant == 3) d = d / 4 + 1;
  return d;
}

// Chooses up to two effects for the intake to spawn. Kind 7 shows the range: on the weak point 38
// near and 37 far, elsewhere 2 and 0 together with jitter when near, and 0 alone when far.
Em2bHitEffects Em2bHitEffectOf(uint8_t kind, bool weak, bool near) {
  Em2bHitEffects e;
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 14: case 16: case 17: case 20: case 21: case 38:
    case 40: case 43:
      e.first = weak ? 37 : 0;
      return e;
    case 7: case 8: case 33:
      if (weak) e.first = near ? 38 : 37;
      else if (near) e.first = 2, e.second = 0, e.jitter = true;
      else e.first = 0;
      return e;
    case 11: case 12: case 27: case 29: case 39: e.first = weak ? 37 : 1; return e;
    case 23: case 42: return e;
    default:
      if (weak) e.first = 38;
      else e.first = 2, e.second = 0, e.jitter = true;
      return e;
  }
}

// Takes this frame's hit, if there is one, and decides its damage, effects, sounds and reaction.
// Ordinary hits lower carryHp and build up toward a flinch, but leave hp alone; hp falls through
// the weak point or through kind 13. Death is settled before any reaction.
void Em2bDamageCheck(Em2b* u) {
  EmHitRecord& hit = u->hitRecord;
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = hit.kind;
  // These four kinds stop here: no damage, no effect and no change to the hunt.
  if (kind == 20 || kind == 25 || kind == 31 || kind == 32) return;
  // Each counted hit takes 30 frames off the hunt: 100 becomes 70, while 30 or less ends it and
  // starts the cooldown.
  if (u->huntTime > 30) {
    u->huntTime -= 30;
  } else {
    u->huntTime = 0;
    u->typeFlags &= ~EM2B_HUNTING;
    if (u->huntCooldown == 0) u->huntCooldown = 600;
  }
  EmHitSetTimer(&hit, 0, kind == 16 ? kNoHitKind16 : 1);
  const auto* shape = static_cast<const HitShape*>(hit.source);
  const bool weak = shape && shape == WeakShape(u);
  // The source is an untyped pointer, so it is compared with the unit's own shapes before its
  // distance is read. That distance is squared, hence 8000 times 8000.
  const bool near = shape && (shape == &u->hitShape || (shape >= u->shapes && shape < u->shapes + EM2B_SHAPES)) &&
                    shape->lastDistance[0] < 8000.0f * 8000.0f;
  const int d = Em2bDamageOf(u, kind, near, IsHead(u, shape));
  u->weakPointDamage += 2 * d;
  u->carryHp -= d;
  const Em2bHitEffects fx = Em2bHitEffectOf(kind, weak, near);
  if (fx.first >= 0) EmSpawnHitEffect(u, u->effectBank, fx.first, fx.jitter ? 1 : 0, 0, 0);
  if (fx.second >= 0) EmSpawnHitEffect(u, u->effectBank, fx.second, 1, 0, 0);
  if (kind == 13) u->hp = 0;
  if (weak) {
    EmTypeSound(u, 47);
    EmTypeSound(u, 45);
  } else {
    EmTypeSound(u, 8);
  }
  if (weak) {
    if (kind == 46) u->hp = 0;
    else if (kind != 23 && kind != 42) u->hp = static_cast<int16_t>(u->hp - 2 * d < 0 ? 0 : u->hp - 2 * d);
    // While the weak point is open and the giant survives, the only reaction is the burst, once
    // weakPointDamage has passed 400.
    if ((u->typeFlags & EM2B_WEAK_OPEN) && u->hp >= 1) {
      if (u->weakPointDamage > 400) EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2B_BURST);
      return;
    }
    // A surviving giant does not flinch or stagger from a weak point hit; a dead one goes on to
    // the kill below.
    if (u->hp >= 1) return;
  }
  if (u->hp < 1) {
    Kill(u);
    return;
  }
  // The damage stands but the state is not broken off. The intake runs before Counters, so the
  // hold bit seen here is the one set in the last frame.
  if ((u->placeFlags & EM2B_PLACE_HOLD) || (u->typeFlags & EM2B_LOCKED)) return;
  const bool heavy = kind == 23 || kind == 42;
  // Kinds 23 and 42 knock down a giant that is not already knocked. Everything else adds up: 600
  // and then 450 make 1050, past 999, so the giant flinches and the sum starts again from 0.
  if ((u->typeFlags & EM2B_KNOCKED) || !heavy) {
    u->flinchDamage += d;
    if (u->flinchDamage > 999) {
      u->flinchDamage = 0;
      EmSetRoutine(u, EM_ROUTINE_DAMAGE, u->heldPole.Get() ? EM2B_FLINCH_POLE : EM2B_FLINCH);
    } else if (kind == 13 || kind == 18 || kind == 19 || kind == 45) {
      EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2B_KNOCK_B);
    }
    return;
  }
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2B_KNOCK_A);
}

// ---- Several giants, the shake and the target --------------------------------------------------------

bool Em2bCounts(const EnemyBase* o, const Em2b* self) {
  // Another giant counts while it is live, has hit points and its active bit is set; Kill clears
  // that bit.
  return o != self && o->id == Em2b::kType && UnitIsLive(o) && o->hp > 0 && EmFlagTest(o, EM2B_BIT_ACTIVE);
}

bool Em2bOtherActive(const Em2b* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (Em2bCounts(static_cast<EnemyBase*>(o), u)) return true;
  return false;
}

// Keeps giants 3000 apart by moving only this one: at x 1000 beside another at x 0, it goes to x
// 3000. It also takes the other's height.
void Em2bSeparate(Em2b* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (!Em2bCounts(e, u)) continue;
    const float dx = u->position.x - e->position.x, dz = u->position.z - e->position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= 3000.0f) continue;
    // At one point there is no direction to part along: the facing's back.
    float ux = d > 1.0f ? dx / d : -std::sin(u->rotation.y), uz = d > 1.0f ? dz / d : -std::cos(u->rotation.y);
    u->position = Vec4{e->position.x + 3000.0f * ux, e->position.y, e->position.z + 3000.0f * uz, 1.0f};
    ModelFixRootOffset(u);
  }
}

void Em2bShake(const Vec4& at) {
  const float d2 = MathDistSq(&g_SystemWork->camera.eye, &at);
  if (d2 >= 4e8f) return;
  // The bounds are squared distances of 15,000, 10,000 and 5000 from the camera, and beyond 20,000
  // there is no shake. A step at 12,000 gives 1.44e8 and so amplitude 6.
  const float amplitude = d2 > 2.25e8f ? 4.0f : d2 > 1e8f ? 6.0f : d2 > 2.5e7f ? 8.0f : 10.0f;
  CamShakeStart(0, 0, 5, amplitude, 2);
}

// Sets two things: goal, which follows the player, and focus, which starts as the goal and may be
// taken over. The first match wins, in the order pole, pickup point, hunted unit, partner. Each
// returns early, so a new kind of target must be put at its proper rank.
void Em2bSelectTarget(Em2b* u) {
  if (u->hp < 1) return;
  EnemyBase* p = Em2bPlayer();
  if (!p) return;
  const float pd2 = u->playerDist2;
  Vec4 goal = p->position;
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room != EM2B_ROOM_ARENA_A && (u->placeFlags & EM2B_PLACE_BESIDE) && pd2 >= 8000.0f * 8000.0f)
    goal = BesidePlayer(p, std::sqrt(pd2));
  // A player more than 2000 above and within 6000 on the flat is aimed at directly; in other cases
  // the goal is the next point on the route.
  if (!(p->position.y - u->position.y > 2000.0f && pd2 < 6000.0f * 6000.0f)) goal = RouteToward(u, goal);
  u->goal = goal;
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->turnToGoal = u->absTurnToGoal = 0.0f;
    u->playerDist2 = 1e8f;
  } else {
    u->turnToGoal = MathYawStepTo(&u->position, &goal, u->rotation.y, kPi);
    u->absTurnToGoal = std::fabs(u->turnToGoal);
  }
  FocusOn(u, goal, p, u->playerDist2);
  if (EnemyBase* pole = u->poleTarget.Get()) {
    FocusOn(u, RouteToward(u, pole->position), pole, EmFlatDist2(u->position, pole->position));
    return;
  }
  u->poleTarget.Clear();
  EmiPoint point;
  // A point that cannot be fetched does not end the choice; the later targets are still tried.
  if (u->pickupPoint != EM2B_NO_POINT && EmiPointGet(static_cast<uint32_t>(u->pickupPoint), &point)) {
    FocusOn(u, point.position, nullptr, EmFlatDist2(u->position, point.position));
    return;
  }
  if ((u->typeFlags & EM2B_HUNTING) && u->lookTarget.Get()) {
    EnemyBase* t = u->lookTarget.Get();
    // The hunted unit is approached in a straight line, unlike the pole and the partner, which go
    // through the route.
    FocusOn(u, t->position, t, EmFlatDist2(u->position, t->position));
    return;
  }
  ModelObject* partner = g_PartnerUnit;
  if (partner && u->partnerCooldown == 0 && g_SystemWork->game.partnerHp >= 1) {
    // The partner has to be more than 3000 nearer than the player: at 4000 against 8000 she is
    // taken (7000 is less), at 6000 she is not.
    const float d = std::sqrt(EmFlatDist2(u->position, partner->position)) + 3000.0f;
    if (d * d < pd2) FocusOn(u, RouteToward(u, partner->position), partner, EmFlatDist2(u->position, partner->position));
  }
}

// ---- The class ---------------------------------------------------------------------------------------

Em2b::~Em2b() {
  // A giant removed during a squeeze or a counter-attack would otherwise leave the world paused
  // with nobody to release it.
  if (pauseHeld) Em2bWorldPause(this, false);
  EmKnifeRelease(this);
  EmObjectPort& objects = EmObjectPortGet();
  for (auto& ref : bodyProps)
    if (ModelObject* p = ref.Get()) objects.ObjReleaseOwn(p);
  if (ModelObject* p = weakPointProp.Get()) objects.ObjReleaseOwn(p);
  for (auto& ref : swingObjects)
    if (ModelObject* p = ref.Get()) objects.ObjReleaseOwn(p);
}

// Passes the mark on to the props and swinging objects so that they keep moving with the giant,
// and drops references to objects that are gone.
void Em2b::SetPauseRun(int on) {
  if (on) flags |= UNIT_PAUSE_RUNNER;
  else flags &= ~UNIT_PAUSE_RUNNER;
  const auto pass = [on](UnitRef<ModelObject>& ref) {
    if (ModelObject* p = ref.Get()) p->SetPauseRun(on);
    else ref.Clear();
  };
  pass(weakPointProp);
  for (auto& ref : bodyProps) pass(ref);
  for (auto& ref : swingObjects) pass(ref);
}

// Puts the unit at a point and starts it walking, with the pole walk if it holds one. Both
// positions are set so that the jump is not read as movement, and the matrices are rebuilt so that
// its parts are at the new place at once. A null point changes nothing.
void Em2b::PlaceAndWalk(const Vec4* point, float yaw) {
  if (!point) return;
  position = prevPosition = *point;
  position.w = prevPosition.w = 1.0f;
  rotation.y = yaw;
  if (heldPole.Get())
    EmTypePlay(this, Em2bByStride(this, 38, 48), Em2bByStride(this, 109, 119), 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  else
    EmTypePlay(this, 24, 97, 0, stride == 1 ? (MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP | MOT_PLAY_MIRRORED)
                                            : (MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP));
  CalcMatrix();
  EmTypeStep(this);
  ModelLinkPartMatrices(this);
  EmSetRoutine(this, EM_ROUTINE_NORMAL, EM2B_WALK, 0, 10);
}

// Goes straight to the end pose without Kill, so the hit points and the kill count are not touched
// here.
void Em2b::ForceDown() {
  Em2bDestroyPoles(this);
  EmSetRoutine(this, EM_ROUTINE_DYING, EM2B_END_POSE);
}

bool Em2b::HasWeakPointProp() { return weakPointProp.Get() != nullptr; }
bool Em2b::ArenaCheck() { return Em2bArenaCheck(this); }
bool Em2b::IsStaggered() { return (typeFlags & EM2B_STAGGERED) != 0; }

namespace {
// The squeeze's hold and the counter-attack's climb are the only states that keep the world paused.
bool Pausing(const Em2b* u) {
  // Steps 0 and 1 of the squeeze and 0 to 3 of the counter-attack; a change to the step numbers of
  // either state must be carried over here.
  if (u->routine[0] == EM_ROUTINE_NORMAL) return u->routine[1] == EM2B_SQUEEZE && u->routine[2] <= 1;
  return u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[1] == EM2B_COUNTER && u->routine[2] <= 3;
}
}  // namespace

void Em2b::Move() {
  // Taken before the routine runs, so a hit can change the state in the same frame. It is skipped
  // in the first frame, when the capsules are not set up yet.
  if (routine[0] != EM_ROUTINE_INIT) Em2bDamageCheck(this);
  // A way out of the pausing states that did not pass their own end (a room's placement, the forced
  // end pose, a death) ends the pause too.
  if (pauseHeld && !Pausing(this)) Em2bWorldPause(this, false);
  // Bits that hold for one frame are cleared before the states run and set again by whatever still
  // needs them.
  placeFlags &= ~EM2B_PLACE_CARRY;
  typeFlags &= ~EM2B_FRAME_BITS;
  Counters(this);
  Em2bSelectTarget(this);
  // Indexed by routine[0], so the order must match the routine numbers: init, normal, damage,
  // dying.
  static void (*const kRoutines[])(Em2b*) = {Em2bInit, Em2bRunMove, Em2bRunDamage, Em2bRunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  HeadLook(this);
  ModelLinkPartMatrices(this);
  if (routine[0] == EM_ROUTINE_DYING && routine[1] == EM2B_FADE) FadeScaleParts(this);
  const FrameObject* root = ModelGetPart(this, 0);
  // With the root part less than 2500 above the unit's position, as when the body is down, the
  // collision body drops by 2500: a root at 1800 over a position of 0 gives offset 0.
  body.offset[1] = (root && position.y + 2500.0f > root->jointWorld.y) ? 0.0f : 2500.0f;
  // Kept before the pushes and the background check, so that EmTypeBlocked can compare it with
  // where they left the unit.
  const Vec4 before = position;
  Em2bSeparate(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  // Comes after the pushes, so that a giant shoved into a wall by another unit is still checked
  // against the background in this frame.
  HitBodyCheckBg(&HitSysSat, this, 0);
  if (g_SystemWork->game.currentRoom == EM2B_ROOM_WALLS && (routine[0] == EM_ROUTINE_NORMAL || routine[0] == EM_ROUTINE_DAMAGE) &&
      position.y < -50.0f)
    position.y = -26.0f;
  if (EmTypeBlocked(this, before)) {
    ++stuck;
  } else {
    // The count may grow freely while blocked, but the first free frame cuts it to 45 and takes
    // one off: 200 becomes 44. A long block is thus forgotten within 45 free frames.
    if (stuck > 45) stuck = 45;
    if (stuck > 0) --stuck;
  }
  Footsteps(this);
  // Flipped after the footsteps, so they use the stride of the cycle just played.
  if (motion.status & MOT_STATUS_WRAPPED) stride ^= 1;
  if (variant == 1 && chain.count) ChainUpdate(this, &chain, false);
  Find21Target(this);
  // The carry bit outlasts the object: the last frame of holding leaves the timer at 89, so the
  // bit is set for 89 more frames.
  if (heldPole.Get() || carriedProp.Get()) carryTimer = 90;
  if (carryTimer > 0) {
    --carryTimer;
    placeFlags |= EM2B_PLACE_CARRY;
  }
  // Renewed each frame from the prop itself, so no state has to switch the capsule on or off. It
  // goes off with the last hit point too.
  WeakShape(this)->kind = weakPointProp.Get() && hp > 0 ? HIT_SHAPE_ACTIVE : 0;
  Em2bSwingPoleCount(this);
  if (EnemyBase* pole = thrownPole.Get()) {
    if (EmTimerRun(thrownPoleTimer)) {
      // The effect is spawned on the pole, so it has to come before the pole is removed.
      EmTypeEffect(pole, EM2B_ARENA_BANK, (typeFlags & EM2B_POLE_BROKEN) ? 14 : 13);
      EmObjemPortGet().Em59Remove(pole);
      thrownPole.Clear();
    }
  } else {
    thrownPole.Clear();
  }
  // Last, so that it covers the position changes made above.
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2b, EM2B_MODULE_FILE);
