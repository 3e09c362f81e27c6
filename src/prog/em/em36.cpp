/*
 * Sets up one enemy type and runs it frame by frame. Em36::Move takes hits, drops the flags of the
 * last frame and lets Em36Perceive fill in the points, angles and distances the states steer by,
 * then runs the current routine, whose normal behaviour goes through the state table in
 * Em36RunMove. The pose is then corrected in a fixed order: tilt, part matrices, flattening,
 * collision, followed by shapes, pods, voices and glow. typeFlags carries requests from the states
 * to these later steps, and bits outside EM36_KEPT last until the next Move. The remaining
 * functions are shared helpers for sounds, effects, part models and pauses.
 */
#include "prog/em/em36.h"

#include <cmath>
#include <cstdio>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"

const char EM36_MODULE_FILE[] = "rel\\em36.rel";

const EmAttackParam Em36AttackTable[2] = {{400.0f, 8, 780, 0, 0, 10}, {1500.0f, 8, 780, 0, 0, 10}};

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t {
  // The part models fill the gaps between body and textures: from slot 4 for set A and 21 for set
  // B, in pairs of intact and damaged, as Em36SetPartModel computes them.
  kModelA = 3, kModelB = 20, kTexturesA = 18, kTexturesA1 = 19, kTexturesB = 35, kEffects = 36, kIdle = 37,
};
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint32_t { kTrackBuffer = 208, kLedgeMask = 0x1C2810 };

// The left and right halves of the skeleton exchanged.
const EmMirrorTable<120> kMirror{0,  1,  2,  3,  4,  11, 12, 13, 14, 15, 16, 5,  6,  7,  8,  9,  10, 17, 22, 23, 24, 25, 18,
                                 19, 20, 21, 27, 26, 28, 29, 30, 31, 35, 36, 37, 32, 33, 34, 38, 39, 40, 41, 42, 44, 43};

// The part is a joint index counted from 0, while the hit shape calls are given it plus 1. Row 0
// of the table becomes the unit's first shape, and row i + 1 becomes u->shapes[i], so the row
// order fixes the shape numbers.
struct ShapeRow {
  int part;
  float x, y, z, radius, length;
  bool axisX, active;
};
// The first shape, the five spares (the pods), body 1 to 8, head 1 to 3, the legs, the arms.
constexpr ShapeRow kShapes[EM36_SHAPES + 1] = {
    {1, 0, 30, 40, 190, 50, false, true},
    {0, 0, 0, 0, 100, 0, false, false}, {0, 0, 0, 0, 100, 0, false, false}, {0, 0, 0, 0, 100, 0, false, false},
    {0, 0, 0, 0, 100, 0, false, false}, {0, 0, 0, 0, 100, 0, false, false},
    {2, 35, -150, 70, 180, 50, false, true},  {2, -35, -150, 70, 180, 50, false, true},
    {2, 50, 0, 0, 180, 0, false, true},       {2, -50, 0, 0, 180, 0, false, true},
    {2, 70, 125, -60, 130, 0, false, true},   {2, -70, 125, -60, 130, 0, false, true},
    {17, 50, -100, 0, 180, 0, false, true},   {17, -50, -100, 0, 180, 0, false, true},
    {3, 0, 0, 0, 95, 100, false, true},       {4, 0, 10, 30, 110, 80, false, true},
    {4, 0, 50, -20, 110, 35, false, true},
    {18, -10, -300, 20, 130, 200, false, true}, {19, 0, -500, 0, 85, 550, false, true},
    {22, 10, -300, 20, 130, 200, false, true},  {23, 0, -500, 0, 85, 550, false, true},
    {6, -80, 0, 0, 95, 80, true, true},   {7, -110, 5, 0, 80, 130, true, true}, {8, -230, 5, 5, 78, 200, true, true},
    {9, -200, 10, 10, 60, 150, true, true}, {10, -50, -10, 15, 80, 0, true, true},
    {12, 0, 0, 0, 95, 80, true, true},    {13, -20, 5, 0, 80, 130, true, true}, {14, 30, 5, 5, 78, 200, true, true},
    {15, 50, 10, 10, 60, 150, true, true}, {16, 50, -10, 15, 80, 0, true, true},
};

// The glow's colour tables (x = y = z unless listed), one entry a part 46 to 59.
struct Rgb {
  float x, y, z;
};
// Entry i belongs to part 46 + i and gives the colour at full glow. Em36Glow blends towards it
// from a neutral 1.
constexpr Rgb kGlow1[EM36_GLOW_PARTS] = {{3, 3, 3}, {2, 2, 2}, {1.5f, 1.5f, 1.5f}, {4, 4, 4}, {4, 4, 4},
                                         {3, 3, 3}, {4, 4, 4}, {4, 4, 4}, {3, 3, 3}, {2, 1.5f, 2},
                                         {2, 1.5f, 2}, {2, 1.5f, 2}, {2, 1.5f, 2}, {4, 4, 4}};
// Twice the values of kGlow1, except for part 46, which has 8 instead of 6.
constexpr Rgb kGlow3[EM36_GLOW_PARTS] = {{8, 8, 8}, {4, 4, 4}, {3, 3, 3}, {8, 8, 8}, {8, 8, 8},
                                         {6, 6, 6}, {8, 8, 8}, {8, 8, 8}, {6, 6, 6}, {4, 3, 4},
                                         {4, 3, 4}, {4, 3, 4}, {4, 3, 4}, {8, 8, 8}};

void SetupShapes(Em36* u) {
  const ShapeRow& f = kShapes[0];
  HitShapeInit(u, f.x, f.y, f.z, f.radius, f.length, static_cast<uint16_t>(f.part + 1), HIT_SHAPE_ACTIVE);
  for (int i = 0; i < EM36_SHAPES; ++i) {
    const ShapeRow& r = kShapes[i + 1];
    // The spare rows are added without the active bit, so they are in the list but switched off
    // until a pod needs them.
    const uint16_t kind = static_cast<uint16_t>((r.active ? HIT_SHAPE_ACTIVE : 0) | (r.axisX ? HIT_SHAPE_AXIS_X : 0));
    HitShapeAdd(u, &u->shapes[i], r.x, r.y, r.z, r.radius, r.length, static_cast<uint16_t>(r.part + 1), kind);
  }
  // Pod k owns shapes[k]. This holds only while the spare rows come directly after the first row
  // of kShapes.
  for (int k = 0; k < EM36_PODS; ++k) u->pods[k].shape = k;
}

// The 208-byte extra-track buffer of the motion; without room the motion goes without it.
void TakeTrackBuffer(Em36* u) {
  void* block = MemAlloc(kTrackBuffer, "em36", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    EmTypeReport(u, kIdle, "(the motion's extra-track buffer) has no room: the motion goes without it");
    return;
  }
  u->trackBuffer = static_cast<uint8_t*>(block);
}

// The placement mode picks the first state, its motion and flag 5. IsAwake needs that flag, so a
// creature in one of the two entry modes does not count as awake until the flag is set elsewhere.
// Modes not listed fall back to idling.
void Start(Em36* u) {
  uint8_t sub = EM36_IDLE;
  uint32_t motion = kIdle, keys = EM_NO_KEYS, flags = kPlay5;
  switch (u->placementMode) {
    case EM36_MODE_POSE_A: sub = EM36_POSE_A; break;
    case EM36_MODE_POSE_C:
      Em36IdleEffects(u);
      sub = EM36_POSE_C;
      EmFlagSet(u, 5);
      break;
    case EM36_MODE_ENTRY:
      sub = EM36_ENTRY, motion = 150;
      EmFlagClear(u, 5);
      break;
    case EM36_MODE_ENTRY_LONG:
      // This replaces the default flags entirely, so the long entry plays without the loop and
      // root motion bits.
      sub = EM36_ENTRY_LONG, motion = 154, flags = MOT_PLAY_NO_CAMERA;
      EmFlagClear(u, 5);
      break;
    default:
      Em36IdleEffects(u);
      EmFlagSet(u, 5);
      break;
  }
  EmSetRoutine(u, EM_ROUTINE_NORMAL, sub);
  EmTypePlay(u, motion, keys, 0, flags);
  // The motion is stepped and the state run once right away, so the creature already has a pose
  // and a started state in its first frame.
  EmTypeStep(u);
  Em36RunMove(u);
}

void Init(Em36* u) {
  const bool second = Em36SecondSet(u);
  const uint32_t model = second ? kModelB : kModelA;
  const uint32_t textures = second ? kTexturesB : u->variant == 1 ? kTexturesA1 : kTexturesA;
  // Without a body nothing below is set up, and Start, which would switch to the normal routine,
  // is not reached.
  if (!EmTypeSetBody(u, model, textures, second ? "XFile\\Em\\em36\\em3610.pmd" : "XFile\\Em\\em36\\em3600.pmd"))
    return;
  for (int k = 0; k < EM36_PARTS; ++k) Em36SetPartModel(u, k, false);
  EmTypeSetMirror(u, kMirror);
  EmTypeRegisterEffects(u, kEffects, EM36_BANK);
  TakeTrackBuffer(u);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 400.0f, 300.0f, 300, 1000.0f, 1, 0x2000, 10);
  SetupShapes(u);
  Em36CreatePods(u);
  u->aimPart = 2;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  // Gives the groups 65 to 69. Effects spawned into a group can later be ended together through
  // Em36KillGroup.
  for (int i = 0; i < 5; ++i) u->effectGroup[i] = static_cast<uint8_t>(65 + i);
  u->typeFlags = 0;
  u->restTimer = 0;
  // The first attack pause is 150 to 299 and the first dash pause 450 to 1049. Move counts both
  // down only while the player is seen.
  u->attackPause = 150 + static_cast<int32_t>(EmTypeRand() % 150);
  u->dashPause = 450 + static_cast<int32_t>(EmTypeRand() % 600);
  u->flattenScale = 1.0f;
  u->noPushTimer = 0;
  for (int i = 0; i < EM36_GLOW_PARTS; ++i) u->glow[i] = 0.0f, u->glowColour[i] = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
  u->placementMode = u->startKind;
  Start(u);
}

void MoveDispatch(Em36* u) { Em36RunMove(u); }

RouteAgent AgentOf(EnemyBase* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

// A hit count of 0 means that nothing lies between the two points.
bool LineClear(HitSystem* system, const Vec4& a, const Vec4& b, uint32_t mask) {
  return HitCheckLine(system, &a, &b, nullptr, nullptr, 0, mask) == 0;
}

// Leans the body along the slope under it, easing in and out. Without EM36_TILT the target is 0,
// so an earlier lean fades instead of snapping back.
void Tilt(Em36* u) {
  float target = 0.0f;
  if (u->typeFlags & EM36_TILT) {
    const float reach = u->body.radius * u->scale.z - 100.0f;
    Vec4 ahead = EmFramePoint(u, 0.0f, 1000.0f, reach), behind = EmFramePoint(u, 0.0f, 1000.0f, -reach);
    const auto floor = [&](Vec4& p) {
      const float y = HitGetFloorY(&HitSysSat, &p, nullptr, 600.0f, 100000.0f, 0);
      // Where no floor is found the creature's own height is used, so a drop on one side does not
      // count as a huge slope.
      return y <= kHitNoFloor ? u->position.y : y;
    };
    float dy = floor(ahead) - floor(behind);
    if (dy > 1500.0f) dy = 1500.0f;
    if (dy < -1500.0f) dy = -1500.0f;
    // With the sample points 1000 apart, a height difference of 2000 is first cut to 1500 and
    // gives about -0.98 radians.
    target = -std::atan2(dy, EmPlanarDistance(ahead, behind));
    if (u->tiltHold > 0) --u->tiltHold;
  } else {
    // The counter waits at 30 while the tilt is off and runs down while it is on. The slide below
    // is fed only at values 1 to 29, so for 29 frames after a tilt begins.
    u->tiltHold = 30;
  }
  // Takes 5 percent of the way each frame: from 0 towards 0.4 the pitch goes 0.02, 0.039 and so
  // on.
  u->tiltPitch = 0.95f * u->tiltPitch + 0.05f * target;
  float shift = u->tiltPitch > 0.0f ? u->tiltPitch - 0.1f : u->tiltPitch + 0.1f;
  // Together with the line above this makes a dead zone of 0.1: a pitch of 0.3 leaves 0.2, while
  // 0.05 would become -0.05, changes sign and is set to 0.
  if ((u->tiltPitch > 0.0f) != (shift > 0.0f)) shift = 0.0f;
  if (u->tiltHold == 0 || u->tiltHold == 30) shift = 0.0f;
  // The smoothing settles at 150 times the shift, so a steady 0.2 leads to 30 units a frame.
  u->tiltShift = shift * 150.0f * 0.1f + 0.9f * u->tiltShift;
  if (u->tiltPitch == 0.0f && u->tiltShift == 0.0f) return;
  const Vec4 at = EmFramePoint(u, 0.0f, 0.0f, u->tiltShift);
  u->position = at;
  Mtx44 pitch{}, out{};
  MtxMakeRotAxis(&pitch, 0, u->tiltPitch);
  MtxMul(&pitch, &u->world, &out);
  u->world = out;
  // The world matrix was built before the slide, so the moved position has to be written into it,
  // or the model would be drawn where it stood.
  u->world.m[12] = u->position.x, u->world.m[13] = u->position.y, u->world.m[14] = u->position.z;
}

void Flatten(Em36* u) {
  if (!(u->typeFlags & EM36_FLATTEN)) return;
  EmTypeSquashJoints(u, u->flattenScale);
}

void Collide(Em36* u) {
  // Must be measured before the push and background checks, which can change the position.
  const float planned = EmPlanarDistance(u->prevPosition, u->position);
  const uint16_t saved = u->body.flags;
  if (EmTypeEvents(u) & EM36_EV_LEDGE) {
    // During ledge events the background bit is taken away and the rank bit set for this one
    // collision pass only. Both get their saved values back below.
    u->body.flags = static_cast<uint16_t>((u->body.flags | HIT_BODY_RANK2) & ~HIT_BODY_BACKGROUND);
  } else {
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK2);
  }
  UnitPushApart(u);
  HitBodyStep(&u->body);
  if (u->typeFlags & EM36_LEDGE_MASK) HitBodyCheckBgMask(&HitSysSat, u, kLedgeMask);
  else HitBodyCheckBg(&HitSysSat, u, 0);
  // Only these two bits are restored. Whatever else the collision step has changed in the flags is
  // kept.
  u->body.flags = static_cast<uint16_t>((u->body.flags & ~(HIT_BODY_RANK2 | HIT_BODY_BACKGROUND)) |
                                        (saved & (HIT_BODY_RANK2 | HIT_BODY_BACKGROUND)));
  const float left = EmPlanarDistance(u->prevPosition, u->position);
  // If less than half the planned way is left, the frame counts as stuck: 40 of 100 adds one, 60
  // of 100 resets the count. Standing still resets it as well.
  if (planned > 0.0f && left < planned * 0.5f) ++u->stuckFrames;
  else u->stuckFrames = 0;
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------------------

bool Em36SecondSet(const Em36* u) { return u->variant == 2 || u->variant == 3; }
bool Em36PlayerAlive() { return g_SystemWork->game.playerHp > 0; }

uint32_t Em36Sound(Em36* u, int index, const Vec4* at) { return EmTypeSound(u, index, at); }

void Em36Voice(Em36* u, int number) {
  // The one handle means one voice at a time, so the running one is stopped before its handle is
  // overwritten.
  EmTypeSoundStop(&u->voiceHandle);
  const Vec4 at = Em36PartPos(u, 3);
  u->voiceHandle = Em36Sound(u, number, &at);
  // Holds Em36Growl back for its next two calls.
  u->voiceTimer = 2;
}

void Em36MotionVoices(Em36* u) {
  uint8_t& cue = u->motion.current.soundCue;
  if ((cue >= 7 && cue <= 15) || cue == 57) {
    Em36Voice(u, cue - 1);
    // Clearing the cue keeps it from being voiced again on the next frame. Cues outside the tested
    // values are left in place. A cue of 7 plays voice 6.
    cue = 0;
  }
}

void Em36Growl(Em36* u) {
  if (u->voiceTimer != 0) {
    --u->voiceTimer;
    return;
  }
  // Gives 59 to 88 silent calls before the next growl.
  u->voiceTimer = static_cast<uint16_t>(59 + EmTypeRand() % 30);
  u->voiceHandle = Em36Sound(u, 31);
}

void Em36Effect(Em36* u, int number, uint32_t effectId, uint32_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, EM36_BANK, number, effectId, group, u);
}

void Em36IdleEffects(Em36* u) {
  // Both effects use id 1, the id that Em36KillGroup picks out when idOne is set.
  if (!Em36SecondSet(u)) Em36Effect(u, 8, 1, u->effectGroup[1]);
  Em36Effect(u, 9, 1, u->effectGroup[2]);
}

void Em36KillGroup(Em36* u, uint32_t group, bool idOne) {
  EmEffectPort& fx = EmEffectPortGet();
  const uint32_t id = idOne ? 1u : 0xFFFFFFFFu;
  fx.EffKillParticles(id, group, u, u);
  fx.EffKill(id, group, u);
  fx.EffKillObjects(id, group, u);
}

Vec4 Em36PartPos(Em36* u, int part) {
  const ModelPart* p = ModelGetJoint(u, part);
  // Callers get a usable point even when the joint does not exist.
  return p ? p->jointWorld : u->position;
}

void Em36SetPartModel(Em36* u, int k, bool damaged) {
  if (k < 0 || k >= EM36_PARTS) return;
  const bool second = Em36SecondSet(u);
  // Part 2 damaged is slot 4 + 4 + 1 = 9 in the first set and 21 + 4 + 1 = 26 in the second.
  const uint32_t slot = static_cast<uint32_t>((second ? 21 : 4) + 2 * k + (damaged ? 1 : 0));
  const uint32_t texSlot = second ? kTexturesB : u->variant == 1 ? kTexturesA1 : kTexturesA;
  const EmBlock model = EmPackSlot(u, slot), textures = EmPackSlot(u, texSlot);
  if (!model || !textures) {
    EmTypeReport(u, model ? texSlot : slot, "(a part model) is absent: the part keeps what it had");
    return;
  }
  ModelData* node = ModelDataCreate(g_DataPool, model.data, model.length, textures.data, textures.length);
  if (!node) return;
  char name[40];
  std::snprintf(name, sizeof name, "XFile\\Em\\em36\\em36%d%d%s.pmd", second ? 1 : 0, k + 1, damaged ? "a" : "");
  ModelData* old = u->partModels[k];
  // The old data is exchanged for the new node. If there was none, or the exchange fails, the node
  // is added instead.
  if (!old || !ModelRemoveData(u, old->block, node)) ModelAddData(u, node);
  ModelPmdAttach(name, u, node, MODEL_PMD_CLASS_ROOM);
  node->drawFlags |= 0x8;
  // Recorded last, so every early return above leaves the old model in place, and the next swap
  // knows what to replace.
  u->partModels[k] = node;
}

uint32_t Em36Mirror() { return (EmTypeRand() & 1) ? (MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED) : MOT_PLAY_ROOT_MOTION; }
bool Em36Mirrored(const Em36* u) { return (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }

void Em36RankPause(Em36* u) {
  // Ranks below 4 give a pause of 300 to 449, ranks 4 to 6 one of 150 to 299, and higher ranks one
  // of 90 to 239, so a higher rank attacks sooner.
  const uint8_t rank = g_SystemWork->game.rank;
  int32_t base = 150;
  if (rank < 4) base = 300;
  if (rank > 6) base = 90;
  u->attackPause = base + static_cast<int32_t>(EmTypeRand() % 150);
}

void Em36Perceive(Em36* u) {
  // A dead creature, or one without a player, keeps its last perceived values.
  if (u->hp <= 0) return;
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  const bool init = u->routine[0] == EM_ROUTINE_INIT;
  RouteAgent self = AgentOf(u);
  // Starts as the player's own position and is then given to the route search to update. The yaw
  // below is taken to this point, which need not be the player himself.
  u->playerPoint = p->position;
  RouteNextPoint(self, &p->position, &u->playerPoint, 0, nullptr);
  u->playerYaw = MathYawStepTo(&u->position, &u->playerPoint, u->rotation.y, kPi);
  u->playerYawAbs = std::fabs(u->playerYaw);
  if (init) u->playerYaw = u->playerYawAbs = 0.0f, u->playerDist2 = 1.0e8f;
  const uint32_t cleared = EM36_SEEN | EM36_CLEAR_LINE | EM36_SEEN_HIGH | EM36_PARTNER_SEEN | EM36_TARGET_PARTNER;
  // The results of the last look are cleared first, since the tests below only ever set bits.
  u->typeFlags &= ~cleared;
  if (LineClear(&HitSysEat, EmRaised(u->position, 1300.0f), EmRaised(p->position, 1300.0f), 0)) u->typeFlags |= EM36_SEEN;
  if (LineClear(&HitSysEat, EmRaised(u->position, 1300.0f), EmRaised(p->position, 1300.0f), 0x4000))
    u->typeFlags |= EM36_CLEAR_LINE;
  // Despite its name this bit comes from the lowest of the player's lines, 500 up instead of 1300,
  // and is checked against the other hit system.
  if (LineClear(&HitSysSat, EmRaised(u->position, 500.0f), EmRaised(p->position, 500.0f), 0))
    u->typeFlags |= EM36_SEEN_HIGH;
  u->playerRoute = RouteDistance(&u->position, &p->position);
  auto* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  if (partner) {
    RouteAgent other = AgentOf(partner);
    u->partnerPoint = partner->position;
    RouteNextToward(self, other, &u->partnerPoint, 0);
    u->partnerRoute = RouteDistance(&u->position, &partner->position);
    u->partnerFlat2 = EmFlatDist2(u->position, partner->position);
    u->partnerYaw = MathYawStepTo(&u->position, &u->partnerPoint, u->rotation.y, kPi);
    u->partnerYawAbs = std::fabs(u->partnerYaw);
    if (init) u->partnerYaw = u->partnerYawAbs = 0.0f, u->partnerFlat2 = 1.0e8f;
    if (LineClear(&HitSysEat, EmRaised(u->position, 1500.0f), EmRaised(partner->position, 1500.0f), 0))
      u->typeFlags |= EM36_PARTNER_SEEN;
  } else {
    u->partnerPoint = u->playerPoint;
    // Huge distances stand for an absent partner, so comparisons by distance pass over him.
    u->partnerRoute = 1.0e8f;
    u->partnerFlat2 = 1.0e16f;
    u->partnerYaw = u->partnerYawAbs = 0.0f;
  }
  u->targetPoint = u->playerPoint;
  u->targetYaw = u->playerYaw, u->targetYawAbs = u->playerYawAbs;
  u->targetDist2 = u->playerDist2;
  // The partner must be more than 1000 nearer by route. With the player at 5000, a partner at 4200
  // is passed over and one at 3900 is taken. At equal distances the player stays the target.
  if (partner && !StatFlagTest(EM36_STAT_IGNORE_PARTNER) && u->partnerRoute + 1000.0f < u->playerRoute) {
    u->targetPoint = u->partnerPoint;
    u->targetYaw = u->partnerYaw, u->targetYawAbs = u->partnerYawAbs;
    u->targetDist2 = EmDist2(u->position, partner->position);
    u->typeFlags |= EM36_TARGET_PARTNER;
  }
}

void Em36Glow(Em36* u) {
  if (!Em36SecondSet(u)) return;
  const uint32_t f = u->typeFlags;
  bool pulsed = false;
  for (int i = 0; i < EM36_GLOW_PARTS; ++i) {
    const int part = 46 + i;
    bool allowed = true;
    // The arm flags narrow the glow to three parts each. If both are set, the second test decides
    // and only parts 52 to 54 glow.
    if (f & EM36_GLOW_ARM_A) allowed = part >= 49 && part <= 51;
    if (f & EM36_GLOW_ARM_B) allowed = part >= 52 && part <= 54;
    u->glow[i] *= 0.8f;
    // Decay and gain together approach 1: 0.2, 0.36, 0.488. Without the gain the glow fades by a
    // fifth each frame.
    if ((f & EM36_GLOW) && allowed) u->glow[i] += 0.2f, pulsed = true;
    Rgb c = (f & EM36_GLOW_TABLE3) ? kGlow3[i] : kGlow1[i];
    if ((f & EM36_GLOW_TABLE2) && !(f & EM36_GLOW_TABLE3) && (part == 46 || part == 59)) c = Rgb{6, 6, 6};
    const float w = u->glow[i];
    // A weight of 0 gives the neutral 1 and a weight of 1 the table's colour. For a table value of
    // 4, a weight of 0.5 gives 2.5.
    u->glowColour[i] = Vec4{1.0f + (c.x - 1.0f) * w, 1.0f + (c.y - 1.0f) * w, 1.0f + (c.z - 1.0f) * w, 0.0f};
  }
  // EM36_GLOW_SOUND remembers that the start sound has played, so sounds 50 and 51 come once each
  // at the start and end. This needs the bit to be part of EM36_KEPT. The quiet flag drops the
  // memory without an end sound.
  if (f & EM36_GLOW_QUIET) {
    u->typeFlags &= ~EM36_GLOW_SOUND;
  } else if (pulsed && !(f & EM36_GLOW_SOUND)) {
    u->typeFlags |= EM36_GLOW_SOUND;
    Em36Sound(u, 50);
  } else if (!pulsed && (f & EM36_GLOW_SOUND)) {
    u->typeFlags &= ~EM36_GLOW_SOUND;
    Em36Sound(u, 51);
  }
}

// ---- The move table -------------------------------------------------------------------------------------------

void Em36RunMove(Em36* u) {
  // The rows are picked by state number, so their order has to match the EM36 state constants, and
  // a new state needs its row at the same place. The grab states also name a window function as
  // their first entry.
  static const EmStatePair<Em36> kMove[EM36_MOVE_STATES] = {
      {nullptr, Em36Idle},           {nullptr, Em36Chase},          {nullptr, Em36Dash},
      {nullptr, Em36TurnAround},     {nullptr, Em36Climb},          {nullptr, Em36Vault},
      {nullptr, Em36Roar},           {nullptr, Em36SideStep},       {nullptr, Em36Swipe},
      {nullptr, Em36Lunge},          {Em36GrabWindowFar, Em36GrabReach}, {nullptr, Em36GrabHold},
      {Em36GrabWindowAround, Em36LeapGrab}, {nullptr, Em36LeapHold}, {nullptr, Em36Slam},
      {Em36GrabWindowNear, Em36GrabOneArm}, {nullptr, Em36CrawlIdle}, {nullptr, Em36CrawlAdvance},
      {nullptr, Em36CrawlTurn},      {nullptr, Em36CrawlStrike},    {Em36GrabWindowNear, Em36CrawlLunge},
      {nullptr, Em36CrawlHold},      {nullptr, Em36StandUp},        {nullptr, Em36RegrowArms},
      {nullptr, Em36RegrowArmsDown}, {nullptr, Em36RegrowLegs},     {nullptr, Em36ScriptPoseA},
      {nullptr, Em36ScriptPoseB},    {nullptr, Em36ScriptPoseC},    {nullptr, Em36ScriptEntry},
      {nullptr, Em36ScriptEntryLong},
  };
  EmDispatchPairs(u, kMove);
}

// ---- The class --------------------------------------------------------------------------------------------------

Em36::~Em36() {
  for (Em36Pod& p : pods) p.object.Clear();
  for (auto& part : partProps)
    for (auto& prop : part) prop.Clear();
}

int Em36::StartAppearance() {
  EmSetRoutine(this, EM_ROUTINE_NORMAL, EM36_POSE_B, 0);
  return 0;
}

// Wake sets just one of the three conditions, so a woken creature still counts as asleep while
// flag 5 is clear or its HP is gone.
int Em36::IsAwake() const { return hp > 0 && EmFlagTest(this, 5) && (typeFlags & EM36_AWAKE) ? 1 : 0; }

void Em36::Wake() { typeFlags |= EM36_AWAKE; }

void Em36::Move() {
  // Skipped before Init has run, because the hit shapes do not exist until then.
  if (routine[0] != EM_ROUTINE_INIT) Em36TakeHits(this);
  // Comes after the hits, so a bit set by Em36TakeHits lasts into this frame only if it belongs to
  // EM36_KEPT.
  typeFlags &= EM36_KEPT;
  EmTimerDown(restTimer);
  EmTimerDown(alertPause);
  for (int32_t& t : regrowTimer) EmTimerDown(t);
  ++frameCount;
  if (noPushTimer > 0 && --noPushTimer == 0) body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK1);
  EmFlagClear(this, 3);
  Em36Perceive(this);
  // Both pauses stand still while the player is out of sight, so time spent hiding does not bring
  // the next attack or dash closer. Needs the fresh result of Em36Perceive.
  if (typeFlags & EM36_SEEN) {
    EmTimerDown(attackPause);
    EmTimerDown(dashPause);
  }
  static void (*const kRoutines[])(Em36*) = {Init, MoveDispatch, Em36RunDamage, Em36RunDie};
  // When the routine call returns false, the rest of the frame is skipped.
  if (!EmRunRoutine(this, kRoutines)) return;
  if (EmTypeEvents(this) & EM36_EV_STAND) {
    // Set before the Tilt call so that the lean takes effect in the same frame. The kept mask or
    // the flag clear above would otherwise drop a request made earlier.
    typeFlags |= EM36_CRIPPLED | EM36_TILT;
    EmFlagSet(this, 3);
  }
  Tilt(this);
  // The order matters: the part matrices are linked from the world matrix Tilt has just changed,
  // and Flatten then works on the linked joints.
  ModelLinkPartMatrices(this);
  Flatten(this);
  Collide(this);
  Em36ZoneShapes(this);
  Em36TrackPods(this);
  Em36RegrowTimers(this);
  Em36BurnParts(this);
  Em36MotionVoices(this);
  Em36Glow(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em36, EM36_MODULE_FILE);
