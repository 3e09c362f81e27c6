/*
 * Drives a huge water beast and the tools its states use: it takes hits, picks the next spot,
 * places the body for attacks and runs the water effects, spikes, sounds and shoved props. Each
 * frame Move takes the hit, finds the route point toward the player, runs the routine and then
 * works on the posed body, in that order, because later steps read the joints' places. Spots come
 * from the room's points or, when none fits, from a built-in list. Effects carry the beast's group
 * number, so that they can be cleared together when the body jumps elsewhere.
 */
#include "prog/em/em2f.h"

#include <cmath>

#include "prog/em/em2f_states.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/route/route.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

const char EM2F_MODULE_FILE[] = "rel\\em2f.rel";

namespace {

enum : uint32_t {
  kModel = 3, kTexture = 4, kModel1 = 5, kTexture1 = 6, kEffects = 7, kWaitMotion = 9,
  kSpikeModel = 46, kSpikeTexture = 47, kSpikeMotion = 48,
};
const char kDrawModel[] = "XFile\\Em\\em2f\\em2f00.pmd";
constexpr uint16_t kPlayInit = MOT_PLAY_ROOT_MOTION | MOT_PLAY_SMOOTH_ROOT;
constexpr uint16_t kPlayLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP | MOT_PLAY_SMOOTH_ROOT;

// The 80-entry joint remap table: the limbs 10 to 12 and 13 to 15, 17 to 19 and 20 to 22 exchanged.
constexpr EmMirrorTable<80> kRemap{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 10, 11, 12, 16, 20, 21, 22, 17, 18, 19};

const Vec4 kBuiltInSpots[EM2F_BUILT_IN_SPOTS] = {
    {-25230.0f, -2000.0f, 98080.0f, 1.0f}, {11390.0f, -2000.0f, 113600.0f, 1.0f},
    {49290.0f, -2000.0f, 18650.0f, 1.0f}, {95900.0f, -2000.0f, 18650.0f, 1.0f}};
constexpr float kDeathX = 40120.0f, kDeathZ = 38050.0f, kDeathYaw = -0.2951f;

// The damage by kind: 1 for the light kinds, 1 or 3 for kinds 7, 8 and 33 (the player within 6000 or
// beyond), 100 for kind 21, 1000 for every other.
constexpr float kNearShot2 = 6000.0f * 6000.0f;
enum : int { kLightDamage = 1, kFarDamage = 3, kKind21Damage = 100, kHeavyDamage = 1000 };

// The sound loops while key bit 4 is set, their periods; the spike sound's.
enum : int { kLoopA = 11, kLoopB = 12, kRoarLoop = 16, kSpikeSound = 18 };
enum : int32_t { kLoopAEvery = 90, kLoopBEvery = 57, kRoarEvery = 45, kSpikeEvery = 45 };
// The effect cadences and numbers of the water effects.
enum : int32_t { kDeepEvery = 2, kCrestEvery = 9, kWakeEvery = 3 };
enum : int { kDeepEffect = 2, kCrestEffect = 3, kWakeEffect = 6, kWakeAltEffect = 20 };
constexpr float kSurfaceReach = 2000.0f;
constexpr int kRippleJoints[] = {0, 4, 7, 24, 27};
// The spike props: prop type 10, model choice 4, on joints 29 to 34.
enum : int { kSpikePropType = 10, kSpikeModelChoice = 4, kSpikeJoint0 = 29 };
// The props shoved: room-object kind 28 within 40,000, met by joints 8, 3 and 25 within scale x 1800.
enum : uint8_t { kFloatingProp = 28 };
constexpr float kShoveRange = 40000.0f, kShoveReach = 1800.0f;
constexpr int kShoveJoints[] = {8, 3, 25};
// The bite-and-ram placements.
constexpr float kEmergeYawA = 2.45f, kEmergeYawB = -0.79f, kEmergeDistance = 100000.0f, kEmergeSide = 10000.0f;
constexpr float kEmergeDepth = 37894.84f + 4882.0f;

EnemyBase* Player() { return EmTypePlayer(); }

Vec4 Scaled(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 1.0f}; }

// Each sound loop restarted when its timer comes round; the handles kept.
void SoundLoops(Em2f* u) {
  // Without the key bit loops A and B are stopped by their handles. The roar keeps no handle, so
  // one already sounding is left alone here.
  if (!(EmTypeEvents(u) & EM2F_KEY_LOOPS)) {
    EmTypeSoundStop(&u->loopSoundA);
    EmTypeSoundStop(&u->loopSoundB);
    return;
  }
  if (EmTimerRepeat(u->loopTimerA, kLoopAEvery - 1)) u->loopSoundA = Em2fSound(u, kLoopA);
  if (EmTimerRepeat(u->loopTimerB, kLoopBEvery - 1)) u->loopSoundB = Em2fSound(u, kLoopB);
  if ((u->typeFlags & EM2F_ROAR_LOOP) && EmTimerRepeat(u->roarTimer, kRoarEvery - 1)) Em2fSound(u, kRoarLoop);
}

// A cadence: counted down, true in the frame it runs out (and restarted at the period).
bool Cadence(int32_t& timer, int32_t period) {
  // A crest timer starting at 3 with the period 9 fires in the third call and then in every ninth.
  if (--timer > 0) return false;
  timer = period;
  return true;
}

// The pending hit: bit 6, the damage of the kind; the kill recorded and counted once, when this hit takes
// the last hit point. The routine is the room's to change.
void TakeHit(Em2f* u) {
  // Cleared first, so that a hit from an earlier frame does not linger in the bit.
  u->typeFlags &= ~EM2F_HIT;
  if (!EmTypeTakeHit(u)) return;
  u->typeFlags |= EM2F_HIT;
  // Read before the damage: a beast already at 0 is not recorded and counted a second time when
  // hit again.
  const bool alive = u->hp > 0;
  EmApplyDamageEx(u, Em2fHitDamage(u->hitRecord.kind, u->playerDist2), 0, 0);
  if (u->hp > 0 || !alive) return;
  EmRecordKill(u);
  EmCountKill();
  EmFlagClear(u, 5);
}

// The route point toward the player and the yaw step to it (none at 0 hit points); the player counts as
// far while the beast is not built.
void SelectTarget(Em2f* u) {
  // At 0 hit points the last route point and yaw step stay as they were.
  if (u->hp <= 0) return;
  if (u->routine[0] == EM_ROUTINE_INIT) u->playerDist2 = 1.0e8f;
  if (const EnemyBase* player = Player()) {
    RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
    RouteNextPoint(agent, &player->position, &u->routePoint, 0, nullptr);
  }
  // With pi as the limit the step is the whole angle to the route point, not a slice of a turn.
  u->yawStep = MathYawStepTo(&u->position, &u->routePoint, u->rotation.y, kMathPi);
  u->yawStepAbs = std::fabs(u->yawStep);
  u->targetPoint = u->routePoint;
}

// The event bits of the key: key bit 0 the push, bit 7 the slack, bit 3 the close one.
uint32_t KeyEvents(uint8_t key) {
  uint32_t bits = 0;
  if (key & EM2F_KEY_STRIKE) bits |= EM2F_EVENT_PUSH;
  if (key & EM2F_KEY_SLACK) bits |= EM2F_EVENT_SLACK;
  if (key & EM2F_KEY_CLOSE) bits |= EM2F_EVENT_CLOSE;
  return bits;
}

void MoveDispatch(Em2f* u) {
  // The event bits last one frame: cleared before the state runs and set again after it from the
  // key the motion has then reached.
  u->placeFlags &= ~EM2F_EVENT_BITS;
  Em2fRunMove(u);
  u->placeFlags |= KeyEvents(EmTypeEvents(u));
}

// A built-in spot (a draw) with a drawn kind (a second draw).
uint8_t BuiltInSpot(Em2f* u) {
  // Only the spot is written; spotIndex keeps the last point of the room. The kind drawn is 0, 1
  // or 2.
  u->spot = kBuiltInSpots[EmTypeRand() & 3];
  return static_cast<uint8_t>(EmTypeRand() % 3);
}

bool SpotPoint(uint32_t n, EmiPoint* p) { return EmiPointGet(n, p) && p->kind == EM2F_SPOT_POINT; }

void Init(Em2f* u) {
  const bool second = u->variant == 1;
  if (!EmTypeSetBody(u, second ? kModel1 : kModel, second ? kTexture1 : kTexture, kDrawModel)) return;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{50000.0f, 50000.0f, 50000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 700.0f, 3500.0f, 3500, 2000.0f, 0, 2, 0);
  HitShapeInit(u, 0, -200, 0, 1200, 1000, 8, 5);
  HitShapeAdd(u, &u->shapes[0], 0, -200, 0, 1200, 1400, 1, 5);
  HitShapeAdd(u, &u->shapes[1], 0, -100, 0, 1400, 1400, 3, 5);
  HitShapeAdd(u, &u->shapes[2], 0, -200, 0, 1200, 700, 5, 5);
  HitShapeAdd(u, &u->shapes[3], 0, 0, 0, 700, 1400, 24, 5);
  HitShapeAdd(u, &u->shapes[4], 0, 0, 0, 900, 1000, 26, 5);
  HitShapeAdd(u, &u->shapes[5], 0, 0, 0, 700, 600, 27, 5);
  HitShapeAdd(u, &u->shapes[6], 0, 0, -600, 500, 600, 28, 5);
  EmTypeSetMirror(u, kRemap);
  // Taken at face value, the heavy damage kills in one hit and kind 21 in ten, while the light
  // kinds need a thousand.
  u->hp = u->hpMax = 1000;
  u->aimPart = 0;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  EmTypeRegisterEffects(u, kEffects);
  if (!EmPackSlot(u, kSpikeMotion))
    EmTypeReport(u, kSpikeMotion, "(the spike motion) is absent: the spikes stand still");
  else
    EmPackMotion(u, EmPackSlotOffset(kSpikeMotion), &u->spikeMotion);

  u->typeFlags = 0;
  // The placement height becomes both the water's surface and the base for depths, so the beast
  // must be placed at water level.
  u->baseY = u->waterY = u->position.y;
  u->deepFxTimer = 30, u->crestFxTimer = 3, u->wakeFxTimer = 3;
  u->attacksLeft = 1 + static_cast<int32_t>(EmTypeRand() % 3);
  u->ramToggle = static_cast<uint8_t>(EmTypeRand() & 1);
  for (UnitRef<ModelObject>& s : u->spikes) s.Clear();
  EmSharedGet();
  // This number tags the effects started through Em2fEffect, and Em2fKillEffects removes them by
  // it.
  u->fxGroup = static_cast<uint8_t>(EmEffectPortGet().EffIdAlloc());
  u->spotIndex = -1;
  u->spotKind = u->prevSpotKind = Em2fNextSpot(u);

  uint8_t sub = EM2F_WAIT;
  switch (u->startKind) {
    case EM2F_START_HIDDEN:
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      EmFlagSet(u, 5);
      u->scale = Vec4{2.0f, 2.0f, 2.0f, 1.0f};
      sub = EM2F_LURK;
      break;
    case EM2F_START_TRAP:
      u->scale = Vec4{2.0f, 2.0f, 2.0f, 1.0f};
      EmFlagSet(u, 3);
      EmTypeCollision(u, false);
      HitBodySetMode(&u->body, 1);
      sub = EM2F_TRAP;
      break;
    default:
      if (u->startKind != EM2F_START_WAIT) EmTypeReportKind(u, EM2F_START_TRAP);
      EmFlagSet(u, 5);
      break;
  }
  // The routine and sub-state must be set before MoveDispatch, which already runs the first state
  // in this frame, on a body posed by one motion step.
  EmSetRoutine(u, EM_ROUTINE_NORMAL, sub);
  EmTypePlay(u, kWaitMotion, EM_NO_KEYS, 0, kPlayInit);
  EmTypeStep(u);
  MoveDispatch(u);
}

// The spike props' blocks and motion, reported once when absent.
bool SpikeBlocks(Em2f* u, EmBlock* model, EmBlock* texture) {
  *model = EmPackSlot(u, kSpikeModel);
  *texture = EmPackSlot(u, kSpikeTexture);
  if (*model && *texture) return true;
  EmTypeReport(u, *model ? kSpikeTexture : kSpikeModel, "(a spike prop's block) is absent: the beast grows no spikes");
  return false;
}

// Point (x, y, z) of the frame at `at` (height `y0`) turned by `yaw`.
Vec4 FramePointAt(const Vec4& at, float y0, float yaw, float x, float y, float z) {
  return EmYawFramePoint(Vec4{at.x, y0, at.z, 1.0f}, yaw, x, y, z);
}

void PlaceAt(Em2f* u, const Vec4& at, float yaw) {
  // Both places are set, so the jump does not look like a move of one frame.
  u->position = u->prevPosition = at;
  u->rotation.y = MathWrapAngle(yaw);
  u->CalcMatrix();
}

// The ram's place 133,000 back in the frame at a point of the boat's (height: the water), turned a
// quarter turn less the offset from the boat's yaw, `depth` below the water.
void PlaceOffBoat(Em2f* u, const Vec4& boatPoint, float yawOffset, float depth) {
  const EnemyBase* boat = Em2fBoat();
  if (!boat) return;
  Em2fKillEffects(u);
  const Vec4 at = EmFramePoint(boat, boatPoint.x, boatPoint.y, boatPoint.z);
  // With the boat at yaw 0 and an offset of pi/32 this gives about -84 degrees; the beast then
  // lies 133,000 behind the point along that heading, facing it.
  const float yaw = boat->rotation.y - kMathPi / 2.0f + yawOffset;
  PlaceAt(u, FramePointAt(at, u->waterY, yaw, 0.0f, depth, -133000.0f), yaw);
}

}  // namespace

// ---- Hit intake, spots and the helpers ----------------------------------------------------------------

int Em2fHitDamage(uint8_t kind, float playerDist2) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 12: case 16: case 17:
    case 20: case 27: case 29: case 38: case 39: case 40: case 43:
      return kLightDamage;
    // 6000 itself still counts as near. At 7000 the square, 4.9e7, exceeds 3.6e7 and the damage is
    // 3.
    case 7: case 8: case 33: return playerDist2 <= kNearShot2 ? kLightDamage : kFarDamage;
    case 21: return kKind21Damage;
    default: return kHeavyDamage;
  }
}

// Takes the first fitting point after spotIndex and wraps to the first one of all when none is
// left. With points 2, 5 and 9 fitting, the calls give 2, 5, 9 and 2 again; a single point is
// given every time.
uint8_t Em2fNextSpot(Em2f* u) {
  const uint32_t count = EmiPointCount();
  int32_t first = -1, next = -1;
  EmiPoint p{}, chosen{};
  for (uint32_t n = 0; n < count && next < 0; ++n) {
    if (!SpotPoint(n, &p)) continue;
    if (first < 0) first = static_cast<int32_t>(n), chosen = p;
    if (static_cast<int32_t>(n) > u->spotIndex) next = static_cast<int32_t>(n), chosen = p;
  }
  if (first < 0) return BuiltInSpot(u);
  u->spotIndex = next >= 0 ? next : first;
  u->spot = Vec4{chosen.position.x, chosen.position.y, chosen.position.z, 1.0f};
  return chosen.subKind;
}

// Looks for the point that needs the smallest turn and is also reached along the way the beast is
// heading: the direction from the point before it must lie within 45 degrees of the yaw. A close
// point on a route running across or backwards is passed over.
void Em2fSpotAhead(Em2f* u) {
  const uint32_t count = EmiPointCount();
  float best = kMathPi;
  int32_t chosen = -1;
  EmiPoint chosenPoint{}, chosenPrev{};
  EmiPoint p{}, q{};
  for (uint32_t n = 0; n < count; ++n) {
    if (!SpotPoint(n, &p)) continue;
    const float size = std::fabs(MathYawStepTo(&u->position, &p.position, u->rotation.y, kMathPi));
    if (size > best) continue;
    // The kind-2 point before it, searching backwards and wrapping; a lone point has none.
    uint32_t m = n;
    bool found = false;
    for (uint32_t k = 1; k < count && !found; ++k) {
      // count is added first because the numbers are unsigned. With 5 points and n at 1 the search
      // goes 0, 4, 3, 2.
      m = (n + count - k) % count;
      found = SpotPoint(m, &q);
    }
    if (!found) continue;
    const float way = MathYawTo(&q.position, &p.position);
    if (std::fabs(MathWrapAngle(way - u->rotation.y)) > kMathPi / 4.0f) continue;
    best = size;
    chosen = static_cast<int32_t>(n), chosenPoint = p, chosenPrev = q;
  }
  // No point fits: the present kind becomes the previous one and a built-in spot is drawn.
  // spotIndex stays, so Em2fNextSpot goes on from the old point.
  if (chosen < 0) {
    u->prevSpotKind = u->spotKind;
    u->spotKind = BuiltInSpot(u);
    return;
  }
  u->spot = Vec4{chosenPoint.position.x, chosenPoint.position.y, chosenPoint.position.z, 1.0f};
  u->spotIndex = chosen;
  u->prevSpotKind = chosenPrev.subKind;
  u->spotKind = chosenPoint.subKind;
}

void Em2fWaterEffects(Em2f* u) {
  // With the water at 0 a body at -1500 is near enough (500 is above 0) and one at -2500 is deep.
  // Each side runs only its own timers; the others stand still meanwhile.
  if (u->position.y + kSurfaceReach > u->waterY) {
    for (int joint : kRippleJoints) {
      const ModelPart* part = ModelGetJoint(u, joint);
      const Vec4 at = part ? part->jointWorld : u->position;
      EmEffectPortGet().EffWaterRipple(&at, 0.3f + 0.3f * MathRandF());
    }
    if (Cadence(u->crestFxTimer, kCrestEvery)) Em2fEffect(u, kCrestEffect);
    if (Cadence(u->wakeFxTimer, kWakeEvery)) Em2fEffect(u, (u->typeFlags & EM2F_WAKE_ALT) ? kWakeAltEffect : kWakeEffect);
  } else if (Cadence(u->deepFxTimer, kDeepEvery)) {
    Em2fEffect(u, kDeepEffect);
  }
}

bool Em2fCheckRam(Em2f* u) {
  if (!StatFlagTest(EM2F_STAT_RAMS)) return false;
  // The ram to run is read before the toggle changes. The toggle flips three times in four, so one
  // time in four the same ram comes twice running.
  const bool wasA = u->ramToggle != 0;
  if ((EmTypeRand() & 3) != 0) u->ramToggle = wasA ? 0 : 1;
  EmSetMoveState(u, wasA ? EM2F_RAM_A : EM2F_RAM_B);
  return true;
}

void Em2fSpikes(Em2f* u) {
  // Both the key bit and the permission are needed. When either goes, the props are detached and
  // the references cleared, and the sound timer starts anew with the next growth.
  if (!(EmTypeEvents(u) & EM2F_KEY_SPIKES) || !(u->typeFlags & EM2F_SPIKES_ALLOWED)) {
    for (UnitRef<ModelObject>& s : u->spikes) {
      if (ModelObject* prop = s.Get()) EmObjectPortGet().ObjDetach(prop);
      s.Clear();
    }
    u->spikeSoundTimer = 0;
    return;
  }
  EmBlock model, texture;
  const bool blocks = SpikeBlocks(u, &model, &texture);
  // Spreads the starting frames over the loop so the spikes do not move in step: with 60 frames
  // and 6 spikes they start at 0, 10, 20 and so on to 50.
  const int stagger = (u->spikeMotion.frameWord & 0x3FFF) / EM2F_SPIKES;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; blocks && i < EM2F_SPIKES; ++i) {
    // Only missing spikes are made, so one that could not be created is tried again in the next
    // frame.
    if (u->spikes[i].Get()) continue;
    const Vec4 rotation{kMathPi / 2.0f, 0.0f, kMathPi * MathRandSF(), 0.0f};
    ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, kSpikeJoint0 + i, kSpikePropType,
                                                             kSpikeModelChoice, &zero, &rotation);
    u->spikes[i].Set(prop);
    if (prop && u->spikeMotion.base) EmObjectPortGet().ObjPlayMotion(prop, &u->spikeMotion, MOT_PLAY_LOOP, i * stagger);
  }
  if (EmTimerRepeat(u->spikeSoundTimer, kSpikeEvery - 1)) Em2fSound(u, kSpikeSound);
}

void Em2fShoveProps(Em2f* u) {
  const UnitPool* pool = g_RoomObjectPool;
  if (!pool) return;
  for (BaseObject* o = pool->LiveHead(); o; o = o->next) {
    auto* prop = static_cast<ModelObject*>(o);
    if (prop->id != kFloatingProp || prop->parent || !UnitIsLive(prop)) continue;
    if (EmFlatDist2(prop->position, u->position) >= kShoveRange * kShoveRange) continue;
    // Larger props are met from farther off: at scale 2 the reach is 3600.
    const float reach = prop->scale.x * kShoveReach;
    for (int joint : kShoveJoints) {
      const ModelPart* part = ModelGetJoint(u, joint);
      if (!part || EmDist2(part->jointWorld, prop->position) >= reach * reach) continue;
      EmObjectPortGet().ObjPropLaunch(prop, &part->jointWorld);
      break;
    }
  }
}

void Em2fEmergeFar(Em2f* u) {
  const EnemyBase* player = Player();
  // One of two fixed world yaws, varied by up to pi/64 (about 3 degrees), sets the side of the
  // player on which the beast comes up.
  float yaw = (EmTypeRand() & 1) ? kEmergeYawA : kEmergeYawB;
  yaw += kMathPi / 64.0f * MathRandSF();
  if (player) {
    const Vec4 at = EmYawFramePoint(player->position, yaw, 0.0f, 0.0f, kEmergeDistance);
    const Vec4 deep{at.x, u->baseY - kEmergeDepth, at.z, 1.0f};
    const float facing = MathYawTo(&deep, &player->position) + kMathPi;
    PlaceAt(u, EmYawFramePoint(deep, facing, kEmergeSide, 0.0f, 0.0f), facing);
  }
  Em2fKillEffects(u);
}

void Em2fPlaceBehindPair(Em2f* u) {
  const EnemyBase* boat = Em2fBoat();
  const EnemyBase* player = Player();
  // Both are needed for the middle point; if either is absent, the place, the effects and the
  // drawn flag stay untouched.
  if (!boat || !player) return;
  const float yaw = player->rotation.y;
  Em2fKillEffects(u);
  // Half the sum is the middle point; its height does not matter, as FramePointAt puts the water's
  // in.
  const Vec4 mid = Scaled(Vec4{player->position.x + boat->position.x, 0.0f, player->position.z + boat->position.z, 1.0f},
                          0.5f);
  PlaceAt(u, FramePointAt(mid, u->waterY, yaw, -5000.0f, -5000.0f, -40000.0f), yaw);
  u->flags |= EM_OBJ_DRAWN;
}

void Em2fPlaceAstern(Em2f* u) { PlaceOffBoat(u, Vec4{0.0f, 0.0f, 500.0f, 1.0f}, kMathPi / 32.0f, -5000.0f); }

void Em2fPlaceAbeam(Em2f* u) { PlaceOffBoat(u, Vec4{2000.0f, 0.0f, 0.0f, 1.0f}, kMathPi / 16.0f, 0.0f); }

void Em2fSwallowCamera(Em2f* u) {
  CamBlock& c = u->camera;
  VecLerp(&c.eye, &u->cameraEye, &c.eye, 0.1f);
  VecLerp(&c.target, &u->cameraTarget, &c.target, 0.1f);
  for (Vec4* v : {&c.eye, &c.target}) {
    v->x += 50.0f * MathRandSF();
    v->y += 50.0f * MathRandSF();
    v->z += 50.0f * MathRandSF();
    v->w = 1.0f;
  }
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Measured after the shake, so it matches the eye and target the view matrix is built from.
  c.distance = VecDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

void Em2fSetDeathSpot(Em2f* u) { PlaceAt(u, Vec4{kDeathX, u->waterY, kDeathZ, 1.0f}, kDeathYaw); }

void Em2fKillEffects(Em2f* u) { EmEffectKillGroup(u->fxGroup, u); }

void Em2fEffect(Em2f* u, int number) { EmTypeEffect(u, EM2F_BANK, number, 0, u->fxGroup); }

uint32_t Em2fSound(Em2f* u, int index, const Vec4* at) { return EmTypeSound(u, index, at); }

uint32_t Em2fFlagsA(const Em2f* u) {
  return (u->typeFlags & EM2F_MIRRORED) ? kPlayLoop | MOT_PLAY_MIRRORED : kPlayLoop;
}

// Null when no live boat is in the pool: the placements test for that before using it. Each call
// walks the pool anew.
EnemyBase* Em2fBoat() {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id == EM2F_BOAT_ID && UnitIsLive(e)) return e;
  }
  return nullptr;
}

int Em2fBodyTest(EnemyBase* beast, const Vec4* point, float radius, Vec4* out) {
  if (!dynamic_cast<Em2f*>(beast) || !point) return 0;
  return EmSphereTouchCapsules(beast, point, radius, out) ? 1 : 0;
}

// ---- The class ------------------------------------------------------------------------------------------

void Em2f::Move() {
  // In the init routine the hit points and shapes are not set up yet, so hits are taken only after
  // it.
  if (routine[0] != EM_ROUTINE_INIT) TakeHit(this);
  EmTimerDown(decisionDelay);
  typeFlags &= ~EM2F_FRAME_BITS;
  SelectTarget(this);
  static void (*const kRoutines[])(Em2f*) = {Init, MoveDispatch, Em2fRunDamage, Em2fRunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  Em2fShoveProps(this);
  SoundLoops(this);
  Em2fSpikes(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2f, EM2F_MODULE_FILE);
