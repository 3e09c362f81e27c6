/*
 * Runs a boat whose hull is a bow and a stern point kept a fixed distance apart. Each Move runs
 * the handler of the current sub-state. A handler usually turns the frame's drive request into
 * stern velocity, lets the physics step move both points and rebuild the position and yaw from
 * them, then picks the next sub-state. While towed, the rope has to be set up again before each
 * physics step, because that step releases it. Hull hits overwrite the point velocities, which the
 * next physics step carries out. Riders are moved along by setting their ride step together with
 * the boat's sub-state.
 */
#include "prog/player/ride/lake_boat.h"

#include <cmath>
#include <new>

#include "prog/enemy/chain/swing_chain.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

// LakeBoatCreate constructs the boat in place in a slot it is handed, so a new field that pushes
// the class past the slot size has to fail here.
static_assert(sizeof(LakeBoat) <= ENEMY_UNIT_SIZE);

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kBank = 15;
constexpr uint32_t kGroupBoat = 53;
enum : uint32_t { kStatRiding = 74, kStatAiming = 72, kStatHideRope = 76 };
enum : int { kCueEngine = 10, kCueStopLong = 11, kCueTurn = 12, kCueStopShort = 16, kCueIdle = 17, kCueRumble = 18,
             kCueKnock = 23 };
enum : uint16_t { kRoomNoSprayA = 0x10d, kRoomNoSprayB = 0x10e, kRoomRopeHead = 0x10b };
enum : int { kPromptBoard = 35, kPromptKind = 5, kPromptBucket = 2, kPromptMode = 1 };
enum : uint8_t { kKindRoamingProp = 28 };

// Each boat's Move advances it once, and the spray intervals are taken from its remainder.
int g_frames = 0;  // the spray's frame counter, shared by every boat

// The rope's chain: thirty links, joint n + 1 hanging from joint n; the link the rope head holds.
constexpr uint32_t kRopeLinks = 30, kRopeHeldLink = 28;
struct RopeTables {
  uint8_t joints[kRopeLinks], parents[kRopeLinks], children[kRopeLinks];
};
// Builds one unbranched chain at compile time. Link 0 gets joint 1, no parent and child 2; link 29
// gets joint 30, parent 29 and no child.
constexpr RopeTables MakeRopeTables() {
  RopeTables t{};
  for (uint32_t i = 0; i < kRopeLinks; ++i) {
    t.joints[i] = static_cast<uint8_t>(i + 1);
    t.parents[i] = i ? static_cast<uint8_t>(i) : uint8_t{CHAIN_NONE};
    t.children[i] = i + 1 < kRopeLinks ? static_cast<uint8_t>(i + 2) : uint8_t{CHAIN_NONE};
  }
  return t;
}
// Init stores pointers into these tables in the boat's chain, so they need static storage that
// outlives every boat.
constexpr RopeTables kRope = MakeRopeTables();
// Where on the rope head the held link is pulled to, in the head's frame.
constexpr Vec4 kRopeHeadGrip{0.0f, 1000.0f, 0.0f, 1.0f};

PlayerBase* Player() { return PlPlayer(); }
bool NoSprayRoom() {
  const uint16_t r = g_SystemWork->game.currentRoom;
  return r == kRoomNoSprayA || r == kRoomNoSprayB;
}
// Zeroing routine[2] is what makes Enter return true once in the new sub-state, even when the boat
// re-enters the sub-state it is already in.
void Routine(LakeBoat* b, uint8_t sub) {
  b->routine[0] = EM_ROUTINE_NORMAL, b->routine[1] = sub, b->routine[2] = b->routine[3] = 0;
}
// True only on the first call after Routine, so one-time set-up goes behind it while the rest of
// the handler runs each frame.
bool Enter(LakeBoat* b) {
  if (b->routine[2] != 0) return false;
  b->routine[2] = 1;
  return true;
}
uint32_t Cue(LakeBoat* b, int cue, float lift = 0.0f) {
  const Vec4 at{b->position.x, b->position.y + lift, b->position.z, 1.0f};
  return SndSeRequest(8, cue, &at.x, b->id, 0, &b->flags);
}
void Effect(LakeBoat* b, int number, uint32_t group) {
  PlEffectPortGet().EffSpawn(b, -1, nullptr, nullptr, kBank, number, 0, group, b, nullptr);
}
bool Aiming() { return StatFlagTest(kStatAiming); }

EnemyBase* Creature(const LakeBoat* b) { return b->monster.Get(); }
// Gives 0 without a creature, so every flag test on the result reads as not set.
uint32_t CreatureFlags(const LakeBoat* b) {
  const EnemyBase* m = Creature(b);
  return m ? m->placeFlags : 0;
}

// Turns a direction by the yaw: the frame's origin is zero, so nothing is added to the rotated
// vector.
Vec4 Rotated(float yaw, const Vec4& local) { return RideFramePoint(Vec4{0, 0, 0, 1}, yaw, local.x, local.y, local.z); }

// Does nothing unless BOAT_ENGINE is set, so handlers can call it each frame. A run of up to 60
// frames ends with the short stop cue, a longer one with the long cue. The stop cue's handle
// replaces the engine's, so starting the engine again cuts it off.
void EngineStop(LakeBoat* b) {
  if (!(b->targetFlags & BOAT_ENGINE)) return;
  SndSeStop(b->engineSound);
  b->engineSound = Cue(b, b->engineFrames <= 60 ? kCueStopShort : kCueStopLong, 500.0f);
  b->targetFlags &= ~BOAT_ENGINE;
  b->engineFrames = 0;
}

// ---- The spray -----------------------------------------------------------------------------------------

void Spray(LakeBoat* b) {
  if (NoSprayRoom()) return;
  const RideAttitude& a = b->attitude;
  // 2.443461 radians is 140 degrees: this effect belongs to a boat moving nearly opposite to its
  // heading, and it comes before the speed test because it needs only a speed above 30.
  if (a.headingDiffAbs > 2.443461f && a.moveSpeed > 30.0f && g_frames % 4 == 0) Effect(b, 29, kGroupBoat);
  if (a.moveSpeed < 150.0f || (b->targetFlags & BOAT_NO_SPRAY)) return;
  // A turn counts between 11.25 and 120 degrees of heading difference. Its effect and cue fire
  // once and are armed again only when the difference leaves that range, so a long turn does not
  // repeat them.
  const bool turning = a.headingDiffAbs > kPi / 16.0f && a.headingDiffAbs < 2.0f * kPi / 3.0f;
  if (turning && b->turnSprayArmed) {
    Effect(b, a.headingDiff < 0.0f ? 3 : 4, kGroupBoat);
    Cue(b, kCueTurn);
    b->turnSprayArmed = 0;
  } else if (!turning) {
    b->turnSprayArmed = 1;
  }
  if (g_frames % 2 == 0) Effect(b, 0, kGroupBoat);
  if (a.headingDiffAbs < 2.0f * kPi / 3.0f) Effect(b, 1, kGroupBoat), Effect(b, 2, kGroupBoat);
  if (g_frames % 20 == 0) Effect(b, 9, kGroupBoat), Cue(b, kCueRumble);
  if (Aiming()) {
    // Stops at 255 because the counter is a byte and would wrap to 0, which would read as not
    // aiming. Effect 5 starts on the sixth aimed frame, and effect 8 closes it only if it had
    // started.
    if (b->aimSprayFrames < 255) ++b->aimSprayFrames;
    if (b->aimSprayFrames > 5) Effect(b, 5, kGroupBoat);
  } else if (b->aimSprayFrames) {
    if (b->aimSprayFrames > 5) Effect(b, 8, kGroupBoat);
    b->aimSprayFrames = 0;
  }
}

// ---- The sub-states ---------------------------------------------------------------------------------------

void CloseOrBump(LakeBoat* b, bool* left) {
  const EnemyBase* m = Creature(b);
  if (m && (m->placeFlags & CREATURE_CLOSE) && MathDistSqXZ(&m->position, &b->position) < 30000.0f * 30000.0f) {
    RidePlayerStep(BOAT_STEP_HOLD_ON);
    Routine(b, BOAT_CLOSE);
    *left = true;
  } else if (LakeBoatHullHit(b)) {
    RidePlayerStep(BOAT_STEP_HOLD_ON);
    Routine(b, BOAT_BUMP);
    *left = true;
  }
}

void Moored(LakeBoat* b);

void Driven(LakeBoat* b) {
  b->lockView = 0;
  // Thrust goes in before the physics step that integrates it. The hull test comes last, on the
  // moved points, so its push acts from the next step.
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  PlPadFlags();
  ModelLinkPartMatrices(b);
  bool left = false;
  CloseOrBump(b, &left);
}

// Lasts a single frame: it seats the riders, starts the idle cue, runs one normal step and hands
// over to BOAT_DRIVEN.
void StartAboard(LakeBoat* b) {
  if (Enter(b)) BoatRiderStart(b, BOAT_STEP_STEER);
  b->targetFlags |= BOAT_RIDDEN;
  b->engineSound = Cue(b, kCueIdle, 500.0f);
  if (g_PartnerUnit) PartnerSetExtRoutine(b, BoatPartnerSeated);
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  Routine(b, BOAT_DRIVEN);
}

void Bump(LakeBoat* b) {
  if (Enter(b)) {
    UnitPackPlay(&b->pack, b, nullptr, 28, 0, 0, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
    Cue(b, kCueKnock);
    PlVibrate(11);
  }
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  if (PlMotionEnded(MotUpdate(b))) return Routine(b, BOAT_DRIVEN);
}

void Struck(LakeBoat* b) {
  // Set on every call, since Move clears both bits before it runs the sub-state.
  b->targetFlags |= BOAT_NO_SPRAY | BOAT_ROPE_HIDDEN;
  if (Enter(b)) {
    UnitPackPlay(&b->pack, b, nullptr, 30, 0, 0, MOT_PLAY_ROOT_MOTION, 0);
    Effect(b, 11, 0);
    EmApplyDamageEx(b, 100, 0, 1);
    if (ModelPart* tiller = ModelGetJoint(b, 1)) tiller->rotation.y = 0.0f;
    b->stateTimer = 60;
  }
  if (b->stateTimer > 0) {
    --b->stateTimer;
    const int hp = b->hp;
    // For 60 frames both points keep their direction but get a fixed speed, so the physics damping
    // cannot slow the throw. The fewer hit points are left the faster it is: 300 from 700 up, 350
    // from 400, 400 from 1, and 450 at 0. A point at rest stays at rest.
    const float length = hp >= 700 ? 300.0f : hp >= 400 ? 350.0f : hp >= 1 ? 400.0f : 450.0f;
    for (BoatPoint& p : b->points) {
      Vec4 d = p.vel;
      VecNormalizeOrZero(&d, &d);
      p.vel = Vec4{d.x * length, d.y * length, d.z * length, 0.0f};
    }
  }
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  if (PlMotionEnded(MotUpdate(b))) Routine(b, BOAT_MOORED);
}

// LakeBoatDrive is not called here, so the engine adds no thrust while the motion plays; the hull
// only coasts until BOAT_TOWED takes over.
void Shaken(LakeBoat* b) {
  b->targetFlags |= BOAT_NO_SPRAY;
  if (Enter(b)) {
    UnitPackPlay(&b->pack, b, nullptr, 33, 0, 0, MOT_PLAY_ROOT_MOTION, 0);
    Effect(b, 12, 0);
    Cue(b, kCueKnock);
    b->stateTimer = 60;
  }
  LakeBoatPhysics(b);
  if (PlMotionEnded(MotUpdate(b))) Routine(b, BOAT_TOWED);
}

void Towed(LakeBoat* b) {
  if (Enter(b)) {
    b->lockView = 1;
    b->stateTimer = 30;
  }
  // The order matters: the tow ties the bow and sets the rope length, the drive adds thrust, and
  // the physics applies both and then unties the bow.
  LakeBoatTow(b);
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  EnemyBase* m = Creature(b);
  // A dead creature ends the tow. Its reference is dropped, which also makes RopeStep hide the
  // rope, and the boat goes back to free driving.
  if (m && m->hp < 1) {
    b->monster.Clear();
    b->lockView = 0;
    return Routine(b, BOAT_DRIVEN);
  }
  if (m && (m->placeFlags & CREATURE_CLOSE) && MathDistSqXZ(&m->position, &b->position) < 30000.0f * 30000.0f) {
    RidePlayerStep(BOAT_STEP_HOLD_ON);
    return Routine(b, BOAT_CLOSE);
  }
  // Hull contacts are ignored for the first 30 frames after each entry, so a boat coming back from
  // BOAT_CLOSE is not hit again at once. The closeness test above is not held back.
  if (b->stateTimer > 0) {
    --b->stateTimer;
    return;
  }
  if (!LakeBoatHullHit(b)) return;
  // A contact at a speed above 200, or with the creature's push-away flag, throws the player
  // overboard and drops the harpoon. A slower one only makes him hold on.
  if (b->attitude.moveSpeed > 200.0f || (CreatureFlags(b) & CREATURE_PUSH_AWAY)) {
    RidePlayerStep(BOAT_STEP_OVERBOARD);
    if (PlayerBase* p = Player()) BoatHarpoonDrop(p);
    Routine(b, BOAT_STRUCK);
    b->lockView = 1;
  } else {
    RidePlayerStep(BOAT_STEP_HOLD_ON);
    Routine(b, BOAT_CLOSE);
  }
}

// Keeps the tow running under the knock motion, then returns to BOAT_TOWED whichever sub-state it
// came from.
void Close(LakeBoat* b) {
  if (Enter(b)) {
    UnitPackPlay(&b->pack, b, nullptr, 28, 0, 0, MOT_PLAY_ROOT_MOTION, 0);
    Cue(b, kCueKnock);
  }
  LakeBoatTow(b);
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  if (PlMotionEnded(MotUpdate(b))) Routine(b, BOAT_TOWED);
}

// timer is how many frames the engine pushes forward and arrive how many the whole approach takes.
// The yaw and position are handed to the player for the landing.
struct Arrival {
  uint8_t step;
  int32_t timer, arrive;
  float yaw, x, y, z;
};
const Arrival kArrivals[3] = {{BOAT_STEP_FERRY_A, 45, 75, 1.47f, -500.0f, -2280.0f, -16870.0f},
                              {BOAT_STEP_FERRY_B, 65, 95, 1.568879f, 38250.0f, -15000.0f, 52360.0f},
                              {BOAT_STEP_FERRY_C, 65, 95, 1.57f, -46610.0f, -15000.0f, 39280.0f}};

void Arrive(LakeBoat* b) {
  // The arrival sub-states are 8, 10 and 12, so the halved offset gives rows 0, 1 and 2;
  // BOAT_ARRIVAL_B is (10 - 8) / 2 = 1.
  const Arrival& a = kArrivals[(b->routine[1] - BOAT_ARRIVAL_A) / 2];
  if (Enter(b)) {
    BoatRiderStart(b, a.step);
    if (g_PartnerUnit) PartnerSetExtRoutine(b, BoatPartnerSeated);
    b->stateTimer = a.timer;
    b->arriveTimer = a.arrive;
  }
  if (g_frames % 2 == 0) PlEffectPortGet().EffSpawn(b, -1, nullptr, nullptr, 1, 10, 0, kGroupBoat, b, nullptr);
  // Row 0 pushes for 45 frames and coasts for the other 30 of its 75. The request has to be set
  // before LakeBoatDrive, which clears it.
  if (b->stateTimer > 0) {
    --b->stateTimer;
    b->driveBits |= BOAT_DRIVE_FORWARD;
  }
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
  if (--b->arriveTimer > 0) return;
  if (PlayerBase* p = Player()) {
    PlWordSetFloat(p, 8, a.yaw);
    PlWordSetFloat(p, 9, a.x);
    PlWordSetFloat(p, 10, a.y);
    PlWordSetFloat(p, 11, a.z);
  }
  RidePlayerStep(BOAT_STEP_LAND);
  Routine(b, BOAT_MOORED);
  b->targetFlags &= ~BOAT_RIDDEN;
  b->StopEngine();
  if (g_PartnerUnit) PartnerSetExtRoutine(b, BoatPartnerLand);
}

// Has no exit of its own and sets no drive request; it only carries out the requests it finds in
// driveBits.
void Departure(LakeBoat* b) {
  b->lockView = 0;
  LakeBoatDrive(b);
  LakeBoatPhysics(b);
}

// The board prompt's callbacks by variant.
void BoardCallback(void* target, int32_t) {
  auto* b = static_cast<LakeBoat*>(target);
  PlayerBase* p = Player();
  if (!b || !p) return;
  // Both tables are indexed by variant and have to stay in step. Variants 2 and 3 share one
  // departure and 4 and 5 another; a variant above 5 boards like a plain boat.
  static const uint8_t kSteps[6] = {BOAT_STEP_BOARD, BOAT_STEP_DEPART_A, BOAT_STEP_DEPART_B, BOAT_STEP_DEPART_B,
                                    BOAT_STEP_DEPART_C, BOAT_STEP_DEPART_C};
  static const uint8_t kStates[6] = {BOAT_DRIVEN, BOAT_DEPARTURE_A, BOAT_DEPARTURE_B, BOAT_DEPARTURE_B,
                                     BOAT_DEPARTURE_C, BOAT_DEPARTURE_C};
  const int v = b->variant <= 5 ? b->variant : 0;
  BoatRiderStart(b, kSteps[v]);
  Routine(b, kStates[v]);
  if (g_PartnerUnit) PartnerSetExtRoutine(b, BoatPartnerBoard);
  if (v == 0) {
    EmHitSetTimer(&p->hitRecord, 0, 30);
    if (auto* partner = static_cast<EnemyBase*>(g_PartnerUnit)) EmHitSetTimer(&partner->hitRecord, 0, 30);
  }
}

void Moored(LakeBoat* b) {
  EngineStop(b);
  b->lockView = 0;
  // The physics still runs without thrust, so leftover speed fades out instead of stopping dead.
  LakeBoatPhysics(b);
  PlayerBase* p = Player();
  if (!p || StatFlagTest(kStatRiding)) return;
  // The prompt needs the player turned to within 45 degrees of the boat, at most 10000 apart in
  // height and within 3000 of it, since playerDist2 holds a square.
  const bool facing = std::fabs(MathYawStepTo(&p->position, &b->position, p->rotation.y, kPi)) <= kPi / 4.0f;
  if (facing && std::fabs(p->position.y - b->position.y) <= 10000.0f && b->playerDist2 <= 9000000.0f)
    ActionPromptAdd(g_ActionPrompts, kPromptBoard, kPromptBucket, BoardCallback, b, 0, kPromptKind, kPromptMode, 0);
}

using BoatState = void (*)(LakeBoat*);
// Indexed by routine[1], so the order has to match the BOAT_MOORED to BOAT_DEPARTURE_C values;
// from 8 on, even entries arrive and odd ones depart.
const BoatState kStates[14] = {Moored, Driven, StartAboard, Bump,   Struck,    Shaken, Towed,
                               Close,  Arrive, Departure,   Arrive, Departure, Arrive, Departure};

void Init(LakeBoat* b) {
  // Without a body the unit asks for removal, and Move returns before it reaches the effects and
  // the rope.
  if (!UnitPackBindBody(&b->pack, b, 4, 5, "XFile\\Em\\pl0f\\pl0f00.pmd")) {
    b->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  b->flags &= ~UNIT_ROOM_LIT;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{2000.0f, 2000.0f, 2000.0f, 0.0f};
  ModelVolumeSet(&b->volume, 0, 1, &centre, &size, 4);
  EmFlagSet(b, 3);
  EmFlagSet(b, 1);
  b->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  HitBodySetMode(&b->body, 1);
  if (const EmBlock effects = UnitPackNeed(&b->pack, 3))
    PlEffectPortGet().EffDataRegister(effects.data, effects.length, kBank, 0);
  b->points[0].localOffset = Vec4{0.0f, 0.0f, 2500.0f, 1.0f};
  b->points[1].localOffset = Vec4{0.0f, 0.0f, -1500.0f, 1.0f};
  for (int i = 0; i < 2; ++i) {
    BoatPoint& p = b->points[i];
    p.vel = Vec4{};
    p.ropeLength = 25000.0f;
    p.tethered = 0;
    // Both local offsets have to be set before this loop. The bow at z 2500 and the stern at -1500
    // give a rest distance of 4000 to each other and 0 to themselves.
    for (int k = 0; k < 2; ++k) p.restDist[k] = MathDistance(&p.localOffset, &b->points[k].localOffset);
  }
  b->sprayCountdown = 29;
  b->effectGroup = static_cast<uint8_t>(PlEffectPortGet().EffIdAlloc());
  if (!NoSprayRoom()) PlEffectPortGet().EffSpawn(b, -1, nullptr, nullptr, kBank, 15, 0x800, 0, b, nullptr);
  if (g_SystemWork->game.currentRoom == kRoomRopeHead && !b->ropeHead.Held()) {
    const EmBlock m = UnitPackNeed(&b->pack, 36), t = UnitPackNeed(&b->pack, 37);
    const Vec4 at{0.0f, 700.0f, 2300.0f, 1.0f}, turn{2.3f, 3.14f, 0.0f, 0.0f};
    if (ModelObject* head = RideObjCreateModel(m.data, m.length, t.data, t.length, &at, &turn)) {
      ModelPmdAttach("XFile\\Obj\\obm\\obm2f00.pmd", head, nullptr, MODEL_PMD_CLASS_STAGE);
      EmObjectPortGet().ObjSetFollow(head, b, 0, 0);
      b->ropeHead.Set(head);
    }
  }
  const EmBlock rm = UnitPackNeed(&b->pack, 34), rt = UnitPackNeed(&b->pack, 35);
  if (rm && rt)
    if (ModelObject* rope = EmObjectPortGet().ObjCreateSwing(rm, rt, b)) {
      ModelPmdAttach("XFile\\Obj\\obm\\obm1300.pmd", rope, nullptr, MODEL_PMD_CLASS_STAGE);
      // The chain description is filled in completely before ObjSwingSetMotion receives a pointer
      // to it.
      b->ropeChain.count = kRopeLinks;
      b->ropeChain.joints = kRope.joints;
      b->ropeChain.parents = kRope.parents;
      b->ropeChain.children = kRope.children;
      b->ropeChain.lengthScale = 5.0f;
      b->ropeChain.coefficientA = 0.9f;
      b->ropeChain.coefficientB = 75.0f;
      b->ropeChain.owner = b;
      const Vec4 anchor{0.0f, 600.0f, 2550.0f, 1.0f};
      EmObjectPortGet().ObjSwingSetMotion(rope, &b->ropeChain, 0, &anchor, 0);
      b->rope.Set(rope);
    }
  // behaviourKind matters only where the variant does not choose the start. Variants 3 and 5
  // become 2 and 4 but begin moored, so they skip the arrival and keep the same departure.
  uint8_t start = b->behaviourKind == 1 ? BOAT_START_ABOARD : BOAT_MOORED;
  switch (b->variant) {
    case 1: start = BOAT_ARRIVAL_A; break;
    case 2: start = BOAT_ARRIVAL_B; break;
    case 3: b->variant = 2, start = BOAT_MOORED; break;
    case 4: start = BOAT_ARRIVAL_C; break;
    case 5: b->variant = 4, start = BOAT_MOORED; break;
    default: break;
  }
  Routine(b, start);
  // The first handler runs right away, so the boat gets its physics and attitude in the frame it
  // is set up.
  kStates[start](b);
}

// The rope's held link pulled to the rope head's grip, or let go without a head; then whether it is
// drawn.
void RopeStep(LakeBoat* b) {
  ModelObject* rope = b->rope.Get();
  if (!rope) return;
  ChainDesc chain;
  ObjSwingChainDesc(b->ropeChain, &chain);
  if (ModelObject* head = b->ropeHead.Get()) {
    Vec4 grip;
    MtxApplyPoint(&head->world, &kRopeHeadGrip, &grip);
    ChainSetJointTarget(rope, &chain, kRopeHeldLink, &grip);
  } else {
    ChainClearJointTarget(rope, &chain, kRopeHeldLink);
  }
  // The rope shows only while a creature is held. BOAT_ROPE_HIDDEN works for one frame, so
  // RopeStep has to come after the sub-state that sets it.
  const bool hidden = StatFlagTest(kStatHideRope) || (b->targetFlags & BOAT_ROPE_HIDDEN) || !Creature(b) ||
                      (CreatureFlags(b) & CREATURE_ROPE_OFF);
  if (hidden)
    rope->flags &= ~UNIT_DATA_BOUND;
  else
    rope->flags |= UNIT_DATA_BOUND;
}

// Loading the module installs LakeBoatCreate as the enemy creation hook.
int Prolog(int, ModuleRecord*) {
  EnemyCreateHook = LakeBoatCreate;
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

bool BoatIsFerry(const LakeBoat* b) { return b->variant >= 1 && b->variant <= 5; }

LakeBoat::LakeBoat() { UnitPackInit(&pack, this, 48); }

void LakeBoat::Place(const Vec4* at, float yaw) {
  // Clears the old speed so it does not carry the boat off its new place. The points need no
  // reset, because each physics step rebuilds them from the position and yaw.
  for (BoatPoint& p : points) p.vel = Vec4{};
  RidePlace(this, at, yaw, kGroupBoat);
}

// Stops only the sound and leaves BOAT_ENGINE as it is, unlike EngineStop, which also clears the
// flag and plays a stop cue.
void LakeBoat::StopEngine() { SndSeStop(engineSound); }

// Takes the first live creature of the fighting kind and returns 0 with nothing changed when there
// is none.
int LakeBoat::StartTow(const Vec4* at, float yaw) {
  EnemyBase* m = nullptr;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id == BOAT_CREATURE_ID && e->hp >= 1 && e->startKind == BOAT_CREATURE_FIGHTS) {
      m = e;
      break;
    }
  }
  if (!m) return 0;
  monster.Set(m);
  Routine(this, BOAT_TOWED);
  // Fills the whole ring with the current position so that no entry is left over from before the
  // tow.
  for (Vec4& t : monsterTrail) t = m->position;
  trailIndex = 0;
  const Vec4 pull = RideYawPoint(m, 0.0f, 0.0f, -2000.0f);
  // The rope never starts shorter than 25000, the length LakeBoatTow lets it settle at.
  points[0].ropeLength = std::fmax(25000.0f, std::sqrt(MathDistSqXZ(&points[0].pos, &pull)));
  if (ModelObject* head = ropeHead.Get()) {
    // The rope head now follows the creature instead of the boat, so RopeStep pulls the held link
    // toward the creature.
    EmObjectPortGet().ObjSetFollow(head, m, 26, 0);
    head->position = Vec4{0.0f, 1000.0f, 0.0f, 1.0f};
    head->rotation = Vec4{};
  }
  Place(at, yaw);
  if (PlayerBase* p = Player()) {
    ModelSetPosRotY(p, at, yaw);
    BoatHandBinding(this, p);
  }
  PlKillEffectGroup(this, kGroupBoat);
  RidePlayerStep(BOAT_STEP_STEER);
  Routine(this, BOAT_TOWED);
  return 1;
}

// With away set, the contact is ignored and the push goes straight backward. Otherwise it goes
// level from the contact to the boat, or backward when the two nearly coincide. A contact at x 0
// and a boat at x 100 give (300, 0, 0). Both points get the same velocity in place of their old
// one, so the push itself does not turn the hull.
void LakeBoatPush(LakeBoat* b, const Vec4* contact, bool away) {
  Vec4 d;
  if (away) {
    d = Rotated(b->rotation.y, Vec4{0.0f, 0.0f, -1.0f, 1.0f});
  } else {
    d = Vec4{b->position.x - contact->x, 0.0f, b->position.z - contact->z, 0.0f};
    if (d.x * d.x + d.z * d.z < 1e-6f)
      d = Rotated(b->rotation.y, Vec4{0.0f, 0.0f, -1.0f, 1.0f});
    else
      VecNormalizeOrZero(&d, &d);
  }
  for (BoatPoint& p : b->points) p.vel = Vec4{d.x * 300.0f, 0.0f, d.z * 300.0f, 0.0f};
}

// Stops at the first hit, creature before props, so at most one push is applied per call. It tests
// the points where the last physics step left them.
bool LakeBoatHullHit(LakeBoat* b) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id != BOAT_CREATURE_ID || e->hp <= 0) continue;
    for (const BoatPoint& p : b->points) {
      Vec4 contact;
      if (EmTypePortGet().Em2fBodyTest(e, &p.pos, 800.0f, &contact)) {
        LakeBoatPush(b, &contact, Aiming() || (e->placeFlags & CREATURE_PUSH_AWAY));
        return true;
      }
    }
  }
  if (const UnitPool* pool = g_RoomObjectPool)
    for (BaseObject* o = pool->LiveHead(); o; o = o->next) {
      auto* m = static_cast<ModelObject*>(o);
      if (m->id != kKindRoamingProp) continue;
      // The reach grows with the prop's scale, so a scale of 2 gives 3600; it is squared to
      // compare with the squared distance.
      const float reach = m->scale.x * 1800.0f;
      for (const BoatPoint& p : b->points)
        if (MathDistSqXZ(&m->position, &p.pos) < reach * reach) {
          PlObjectPortGet().ObjBumpReact(m);
          LakeBoatPush(b, &m->position, Aiming());
          return true;
        }
    }
  return false;
}

// Consumes the frame's request, so driveBits has to be set again each frame to keep the boat
// moving.
void LakeBoatDrive(LakeBoat* b) {
  const uint32_t request = b->driveBits & 0xF;
  if (Aiming() || !request) {
    EngineStop(b);
  } else {
    if (!(b->targetFlags & BOAT_ENGINE)) {
      SndSeStop(b->engineSound);
      b->engineSound = Cue(b, kCueEngine, 500.0f);
      b->targetFlags |= BOAT_ENGINE;
      b->engineFrames = 0;
    }
    ++b->engineFrames;
  }
  const bool forward = request & BOAT_DRIVE_FORWARD, back = request & BOAT_DRIVE_BACK;
  const bool turnA = request & BOAT_DRIVE_TURN_A, turnB = request & BOAT_DRIVE_TURN_B;
  float thrust = forward ? (BoatIsFerry(b) ? 20.0f : 50.0f) : back ? -15.0f : 0.0f;
  b->steerAngle = 0.0f;
  // Turn A wins if both are set. Forward keeps its thrust and steers by 9 degrees. Turning alone
  // uses 25 at 22.5 degrees, or 50 at 11.25 with a creature held. Adding back reverses and halves
  // that, to -12.5 or -25.
  if (turnA || turnB) {
    const float sign = turnA ? -1.0f : 1.0f;
    if (forward) {
      b->steerAngle = sign * kPi / 20.0f;
    } else {
      const bool creature = Creature(b) != nullptr;
      b->steerAngle = sign * (creature ? kPi / 16.0f : kPi / 8.0f);
      thrust = creature ? 50.0f : 25.0f;
      if (back) thrust *= -0.5f;
    }
  }
  const Vec4 push = Rotated(b->rotation.y + b->steerAngle, Vec4{0.0f, 0.0f, thrust, 1.0f});
  // Only the stern is pushed; a sideways part of the thrust swings it round the bow and so turns
  // the boat.
  b->points[1].vel.x += push.x;
  b->points[1].vel.z += push.z;
  b->driveBits = 0;
}

// Call it before LakeBoatPhysics in every towed frame, since the physics step clears tethered when
// it is done.
void LakeBoatTow(LakeBoat* b) {
  EnemyBase* m = Creature(b);
  if (!m) return;
  BoatPoint& bow = b->points[0];
  bow.tetherPoint = RideYawPoint(m, 0.0f, 0.0f, -2000.0f);
  // Puts the tether at the bow's own height, so the rope pulls only horizontally.
  bow.tetherPoint.y = bow.pos.y;
  bow.tethered = 1;
  if (m->placeFlags & CREATURE_SLACK) {
    // Long enough that the rope does not bind while the creature's slack flag is set.
    bow.ropeLength = 500000.0f;
    return;
  }
  const float d = std::sqrt(MathDistSqXZ(&bow.pos, &bow.tetherPoint));
  // A rope with slack is cut to the actual distance, but not below 25000. Otherwise it closes 3
  // percent of the gap to 25000 per frame, drawing the boat in gently: 40000 becomes 39550.
  if (d < bow.ropeLength && d > 25000.0f)
    bow.ropeLength = d;
  else
    bow.ropeLength = bow.ropeLength * 0.97f + 750.0f;
}

namespace {

// Works one way only: a point inside the rope's length is left alone, and one 30000 away on a
// 25000 rope is moved in by 5000. The zero check guards the division.
void RopeConstraint(BoatPoint& p) {
  if (!p.tethered) return;
  const float dx = p.pos.x - p.tetherPoint.x, dz = p.pos.z - p.tetherPoint.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d <= p.ropeLength || d <= 0.0f) return;
  p.pos.x = p.tetherPoint.x + dx / d * p.ropeLength;
  p.pos.z = p.tetherPoint.z + dz / d * p.ropeLength;
  p.pos.y = p.tetherPoint.y;
}

// Each point takes half the error: at length 4100 with rest 4000, both move 50 toward each other.
// Coincident points have no direction and are left as they are.
void DistanceConstraint(BoatPoint& a, BoatPoint& b, float rest) {
  Vec4 d;
  VecSub(&b.pos, &a.pos, &d);
  const float length = VecLength(&d);
  if (length <= 0.0f) return;
  const float k = (length - rest) * 0.5f / length;
  a.pos.x += d.x * k, a.pos.y += d.y * k, a.pos.z += d.z * k;
  b.pos.x -= d.x * k, b.pos.y -= d.y * k, b.pos.z -= d.z * k;
}

}  // namespace

void LakeBoatPhysics(LakeBoat* b) {
  BoatPoint* p = b->points;
  const float yaw = b->rotation.y;
  for (int i = 0; i < 2; ++i) {
    const Vec4 at = RideFramePoint(b->position, yaw, p[i].localOffset.x, p[i].localOffset.y, p[i].localOffset.z);
    // Starts from the boat's position and yaw rather than the old points, so a boat moved by Place
    // continues from its new place.
    p[i].pos = p[i].prevPos = at;
    p[i].pos.x += p[i].vel.x, p[i].pos.y += p[i].vel.y, p[i].pos.z += p[i].vel.z;
  }
  for (BoatPoint& q : b->points) RopeConstraint(q);
  // Satisfying one constraint disturbs the other, so they are repeated to bring rope and hull
  // length close to agreement. The hull length comes last and is the one that holds best.
  for (int pass = 0; pass < 4; ++pass) {
    RopeConstraint(p[0]);
    DistanceConstraint(p[0], p[1], p[0].restDist[1]);
    RopeConstraint(p[1]);
    DistanceConstraint(p[1], p[0], p[1].restDist[0]);
  }
  for (BoatPoint& q : b->points) {
    // Velocity is taken from the corrected movement, so the pull of the rope and hull becomes real
    // speed, and 4 percent of it is lost each step.
    VecSub(&q.pos, &q.prevPos, &q.vel);
    VecScale(&q.vel, &q.vel, 0.96f);
    q.vel.w = 0.0f;
    q.tethered = 0;
  }
  // Ferries skip the collision test. For other boats the first blocked point moves the whole hull
  // back by 1.2 times the overshoot and makes that the new velocity. A point going from x 0 to 100
  // and stopped at 60 gives -48, so it ends at 52, moving back. The break keeps the second point
  // from correcting again.
  if (!BoatIsFerry(b))
    for (BoatPoint& q : b->points) {
      Vec4 target = q.pos, normal{};
      HitMoveSphere(&HitSysSat, &normal, &q.prevPos, &target, 300.0f, 0x2081, 0);
      const Vec4 c{(target.x - q.pos.x) * 1.2f, 0.0f, (target.z - q.pos.z) * 1.2f, 0.0f};
      if (c.x == 0.0f && c.z == 0.0f) continue;
      for (BoatPoint& r : b->points) {
        r.pos.x += c.x, r.pos.z += c.z;
        r.vel = c;
      }
      break;
    }
  // The yaw runs from stern to bow and has to be known first, because the position is the bow
  // minus its rotated local offset.
  const float newYaw = std::atan2(p[0].pos.x - p[1].pos.x, p[0].pos.z - p[1].pos.z);
  b->rotation = Vec4{0.0f, newYaw, 0.0f, 0.0f};
  const Vec4 off = RideFramePoint(Vec4{0, 0, 0, 1}, newYaw, p[0].localOffset.x, p[0].localOffset.y, p[0].localOffset.z);
  b->position = Vec4{p[0].pos.x - off.x, p[0].pos.y - off.y, p[0].pos.z - off.z, 1.0f};
  // The rocking started by a creature's knock fades by 4 percent a step. The phases advance by 18
  // and 20 degrees, so the two axes drift out of step.
  b->shakeAmpX *= 0.96f, b->shakeAmpZ *= 0.96f;
  b->shakePhaseX += 0.31415927f, b->shakePhaseZ += 0.34906587f;
  RideAttitudeStep(b, &b->attitude, 100.0f, std::sin(b->shakePhaseX) * b->shakeAmpX,
                   std::sin(b->shakePhaseZ) * b->shakeAmpZ);
  Spray(b);
  const PlayerBase* player = Player();
  if (ModelPart* tiller = ModelGetJoint(b, 1)) {
    // The tiller follows the player's steering only while he steers this very boat; otherwise it
    // loses a tenth of its angle each step and swings back to the middle.
    if (player && player->rideUnit.Get() == b && player->routine[1] == PL_NORMAL_RIDE && player->routine[2] == BOAT_STEP_STEER)
      tiller->rotation.y = -0.0020533288f * player->rideSteer;
    else
      tiller->rotation.y *= 0.9f;
  }
}

void LakeBoat::Move() {
  // These two bits last one frame; a sub-state that needs them sets them again below.
  targetFlags &= ~(BOAT_NO_SPRAY | BOAT_ROPE_HIDDEN);
  ++g_frames;
  switch (routine[0]) {
    case EM_ROUTINE_INIT: Init(this); break;
    case EM_ROUTINE_NORMAL:
      if (attitude.moveSpeed > 30.0f)
        if (ModelPart* propeller = ModelGetJoint(this, 2)) propeller->rotation.z += kPi / 3.0f;
      if (routine[1] < sizeof kStates / sizeof kStates[0]) kStates[routine[1]](this);
      if (EnemyBase* m = Creature(this)) {
        // Keeps the creature's last ten positions in a ring, with trailIndex at the oldest entry,
        // the next to be overwritten.
        monsterTrail[trailIndex] = m->position;
        trailIndex = (trailIndex + 1) % 10;
      }
      break;
    case EM_ROUTINE_SHARED: MotUpdate(this); break;
    default: break;
  }
  if (routine[0] == EM_ROUTINE_REMOVE) return;
  if (!NoSprayRoom() && --sprayCountdown <= 0) {
    sprayCountdown = 29;
    Effect(this, 7, kGroupBoat);
  }
  RopeStep(this);
  // Comes after the sub-state, so the new velocities replace whatever this frame's physics left
  // and act from the next step. Both points are sent from the creature toward the boat at 100, and
  // the rocking restarts at 11.25 degrees.
  if (const EnemyBase* m = Creature(this); m && (m->placeFlags & CREATURE_KNOCK)) {
    shakeAmpX = shakeAmpZ = kPi / 16.0f;
    const Vec4 v = Rotated(MathYawTo(&m->position, &position), Vec4{0.0f, 0.0f, 100.0f, 1.0f});
    for (BoatPoint& p : points) p.vel = Vec4{v.x, 0.0f, v.z, 0.0f};
    SndSeRequest(8, kCueKnock, &position.x, 15, 0, &flags);
  }
}

// Constructs the boat in memory the caller provides and owns; a null slot gives 0 and builds
// nothing.
int LakeBoatCreate(void* slot) {
  if (!slot) return 0;
  new (slot) LakeBoat();
  return 1;
}

MODULE_REGISTER("rel/pl0f.rel", Prolog, NoEntry, NoEntry);

// With replace false, a registration already present under this module name is kept.
void LakeBoatModuleRegister(bool replace) {
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl0f.rel", ModuleEntries{Prolog, NoEntry, NoEntry});
}
