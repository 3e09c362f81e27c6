/*
 * Runs one enemy unit from its build to its death. Init builds the body once, and after that
 * Em2c::Move takes pending damage, senses the player, runs the state picked by the routine
 * numbers, then settles matrices, collision, tail and sound, in that order. A hit does no
 * animation itself: it changes the routine numbers, and the tables further down dispatch on them.
 * The bits in typeFlags link one frame to the next, since the damage code reads what the last
 * frame left there before Move clears the bits outside EM2C_KEPT. A unit of variant 1 goes through
 * the same frame with one capsule, no tail and no reactions to hits.
 */
#include "prog/em/em2c.h"

#include <cmath>
#include <new>

#include "prog/em/em2c_attack.h"
#include "prog/em/em2c_ground.h"
#include "prog/em/em2c_lurk.h"
#include "prog/em/em2c_react.h"
#include "prog/em/em2c_surface.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/target/render_tex.h"

const char EM2C_MODULE_FILE[] = "rel\\em2c.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kEffects = 3, kModel = 4, kTexture = 5, kShellModel = 133 };
enum : uint32_t { kStatusDamaged = STATUS2_MOVES_PENDING };
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

// Both limits guard raw storage: the unit lives in a fixed pool slot, and TakeMotionBlock
// constructs the camera record in a block of exactly EM2C_MOTION_BLOCK bytes.
static_assert(sizeof(Em2c) <= ENEMY_UNIT_SIZE, "the class fits the pool's slot");
static_assert(sizeof(MotCameraRecord) <= EM2C_MOTION_BLOCK, "the camera record fits its block");

// Entry i is the joint that trades places with joint i in a mirrored motion, so the table must
// undo itself: entry 6 holds 10 and entry 10 holds 6. Joints on the centre line map to themselves,
// among them the tail's 57 to 76.
const EmMirrorTable<120> kMirror{
    0,  1,  2,  3,  4,  5,  10, 11, 12, 13, 6,  7,  8,  9,  14, 19, 20, 21, 22, 15, 16, 17, 18, 24, 23, 26, 25, 28, 27,
    29, 30, 32, 31, 35, 36, 33, 34, 43, 44, 45, 46, 47, 48, 37, 38, 39, 40, 41, 42, 52, 53, 54, 49, 50, 51, 56, 55, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 79, 80, 77, 78, 82, 81, 84, 83, 85, 87,
    86, 88, 90, 89};

// The capsules of the full body: offset, radius, length, joint + 1 and kind.
struct ShapeRow {
  float x, y, z, radius, length;
  uint16_t joint, kind;
};
constexpr uint16_t kAlongY = HIT_SHAPE_ACTIVE, kAlongX = HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X;
// Row 0 becomes the unit's own first shape and rows 1 to 13 go to shapes[0] to shapes[12], so a
// new row also needs room in that array and a new loop bound in Init. The joint column is one
// higher than the joint: 8 means joint 7, whose mirror partner, joint 11, is written as 12. The
// -400 offset is on one side of that pair alone.
const ShapeRow kShapes[14] = {
    {0, -50, 0, 190, 100, 6, kAlongY},   {0, 0, 0, 240, 50, 2, kAlongY},      {0, 0, 0, 240, 200, 3, kAlongY},
    {0, 0, 0, 220, 50, 4, kAlongY},      {-400, 0, 0, 140, 400, 8, kAlongX},  {-400, 0, 0, 110, 500, 9, kAlongX},
    {0, 0, 0, 140, 400, 12, kAlongX},    {0, 0, 0, 110, 500, 13, kAlongX},    {0, -500, 0, 150, 500, 16, kAlongY},
    {0, -600, 0, 120, 600, 17, kAlongY}, {0, -500, 0, 150, 500, 20, kAlongY}, {0, -600, 0, 120, 600, 21, kAlongY},
    {0, 0, 0, 190, 50, 30, kAlongY},     {0, 0, 0, 190, 50, 31, kAlongY},
};

// The tail: joints 57 to 76, stiffest at the root.
// The model flags the tail's frame clears beside the re-seat (the chain's further marks).
enum : uint32_t { kChainMarks = 0x400000u | 0x800000u };
enum : uint8_t { kTailFirst = 57, kTailJoints = 20, kTailLast = kTailFirst + kTailJoints - 1 };
// The chain descriptor keeps pointers to these arrays, so they must outlive every unit; that is
// why Tail() holds them in a static.
struct TailTables {
  uint8_t joints[kTailJoints], parents[kTailJoints], tips[kTailJoints];
  float stiffness[kTailJoints];
};
// Built on the first call and shared by all units. Link i is joint 57 + i, hung between its
// neighbours: link 3 is joint 60 with parent 59, tip 61 and value 0.6. The two ends get
// CHAIN_NONE, and links from the eighth on get 1.0.
const TailTables& Tail() {
  static const TailTables t = [] {
    TailTables v{};
    static const float kStiff[7] = {0.3f, 0.4f, 0.53f, 0.6f, 0.7f, 0.8f, 0.9f};
    for (int i = 0; i < kTailJoints; ++i) {
      v.joints[i] = static_cast<uint8_t>(kTailFirst + i);
      v.parents[i] = i == 0 ? uint8_t{CHAIN_NONE} : static_cast<uint8_t>(kTailFirst + i - 1);
      v.tips[i] = i == kTailJoints - 1 ? uint8_t{CHAIN_NONE} : static_cast<uint8_t>(kTailFirst + i + 1);
      v.stiffness[i] = i < 7 ? kStiff[i] : 1.0f;
    }
    return v;
  }();
  return t;
}

// Event byte 1 values after which the breathing stops.
bool StopsBreath(uint8_t cue) {
  switch (cue) {
    case 5: case 6: case 7: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 23: case 24: case 25:
    case 27: case 28: case 29: case 37: case 39: case 52: case 53: case 54: case 55: case 58: case 59:
      return true;
    default: return cue >= 62 && cue <= 70;
  }
}

bool WithinKinds(uint8_t kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

// ---- Init -----------------------------------------------------------------------------------------

void RenderTexSetup(Em2c* u) {
  // Needs sharedCounters, so Init fetches that first. Without a free slot renderTexture stays
  // null, and the second form later runs without its material change. The last byte of the
  // override record is the texture's id, which ties the material to this slot.
  u->renderTexture = EmSharedTexSlotA(u->sharedCounters);
  if (!u->renderTexture) return;
  const uint8_t record[6] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE, u->renderTexture->id};
  for (int i = 0; i < 6; ++i) u->materialOverride[i] = record[i];
  u->renderTexture->inUse = 1;
  RenderTexSetSize(64, 64);
}

// Leaves tailReady at its old value when the body is too short, and ChainUpdateTail then does
// nothing. The descriptor is reset before it is filled, so fields not set here hold their
// defaults.
void ChainSetupTail(Em2c* u) {
  if (u->partCount <= kTailLast) return;  // a body without the tail's joints has no chain
  const TailTables& t = Tail();
  ChainDesc& c = u->tailChain;
  c = ChainDesc{};
  c.count = kTailJoints;
  c.joints = t.joints;
  c.parent = t.parents;
  c.tip = t.tips;
  c.bendLimitTable = t.stiffness;
  c.gravity = 40.0f;
  c.damping = 0.6f;
  c.inertia = 0.05f;
  c.colliderModel = u;
  ChainSetup(u, &c, 100.0f);
  u->tailReady = 1;
}

void ChainUpdateTail(Em2c* u) {
  if (!u->tailReady) return;
  // A paused tail keeps asking for a re-seat and returns before the flag is cleared below. The
  // request is therefore still standing on the first frame the chain runs again.
  if (u->typeFlags & EM2C_TAIL_PAUSED) {
    u->flags |= UNIT_CHAIN_RESEAT;
    return;
  }
  ChainUpdateC(u, &u->tailChain);
  // The last two tail joints get their world matrices again from parent and local after the chain
  // step. 75 goes before 76 because the chain makes 75 the parent of 76, which must build on the
  // fresh matrix. The joint position is then copied from the translation row to stay in step.
  for (int j : {75, 76}) {
    ModelPart* part = ModelGetJoint(u, j);
    if (!part || !part->parent) continue;
    MtxMul(&part->parent->world, &part->local, &part->world);
    part->jointWorld = Vec4{part->world.at(3, 0), part->world.at(3, 1), part->world.at(3, 2), 1.0f};
  }
  // Cleared after the chain has run, so that a re-seat request is seen by one update and not
  // repeated.
  u->flags &= ~(uint32_t{UNIT_CHAIN_RESEAT} | kChainMarks);
}

// Resets the counters, flags and surface to an upright unit, then picks the first state with its
// motion and collision setting. The default is a crouch with collision on; the lurking and
// dropping starts switch collision off.
void SetStartState(Em2c* u) {
  u->typeFlags = 0;
  u->actionWait = u->damageAccum = u->walkFrames = u->waitCountdown = u->alertCooldown = 0;
  u->smokeCountdown = u->runCooldown = u->doorCooldown = 0;
  u->partner.Clear();
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  u->fallVelocity = Vec4{};
  u->loopSoundCountdown = 29;
  u->homePoint = u->position;
  EmFlagSet(u, 5);
  uint8_t start = EM2C_CROUCH;
  uint32_t motion = 6;
  bool collision = true;
  // Tested before the start kinds, so for this variant any kind other than EM2C_START_PARTNER_DROP
  // lurks and none reaches the report below. For the full body a kind above EM2C_START_DROP_IN is
  // reported and the unit still starts crouched.
  if (u->variant == 1) {
    start = u->startKind == EM2C_START_PARTNER_DROP ? EM2C_PARTNER_DROP : EM2C_PARTNER_LURK;
    motion = 134;
    collision = false;
  } else if (u->startKind == EM2C_START_LURK || u->startKind == EM2C_START_DROP_IN) {
    start = u->startKind == EM2C_START_LURK ? EM2C_LURK_AMBUSH : EM2C_DROP_IN;
    motion = 72;
    collision = false;
  } else if (u->startKind > EM2C_START_DROP_IN) {
    EmTypeReportKind(u, EM2C_START_DROP_IN);
  }
  EmSetMoveState(u, start);
  Em2cPlay(u, motion, EM_NO_KEYS, 0, kPlay5);
  EmTypeCollision(u, collision);
}

// The 208-byte block of the motion work's camera record; false (one line, main routine 255) when the
// current memory area has no room.
bool TakeMotionBlock(Em2c* u) {
  void* block = MemAlloc(EM2C_MOTION_BLOCK, "em2c", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    EmTypeReport(u, kModel, "(the body) has no room for its 208-byte motion block: the unit is not built");
    u->routine[0] = EM_ROUTINE_REMOVE;
    return false;
  }
  // Constructed in place in the allocated block, with both pointers naming the same record. On the
  // failure path above neither is set, and Init stops before it makes the volume, the hit body or
  // the effect groups.
  u->motionBlock = new (block) MotCameraRecord();
  u->motion.camera = u->motionBlock;
  return true;
}

void RunMove(Em2c* u);

// The order matters: a body that fails to load ends the build, the shared counters precede the
// render texture, and the model must exist before capsules and tail are attached to its joints.
// SetStartState comes late because it plays a motion on the finished body.
void Init(Em2c* u) {
  const bool shell = u->variant == 1;
  if (!EmTypeSetBody(u, shell ? kShellModel : kModel, kTexture,
                     shell ? "XFile\\Em\\em2c\\em2c01.pmd" : "XFile\\Em\\em2c\\em2c00.pmd"))
    return;
  EmTypeRegisterEffects(u, kEffects, EM2C_BANK);
  u->sharedCounters = EmSharedGet();
  RenderTexSetup(u);
  EmTypeSetMirror(u, kMirror);
  if (!TakeMotionBlock(u)) return;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 600.0f, 500.0f, 500, 1000.0f, 1, 0x2000, 10);
  if (shell) {
    HitShapeInit(u, 0, 0, 0, 100, 100, 1, kAlongY);
  } else {
    HitShapeInit(u, kShapes[0].x, kShapes[0].y, kShapes[0].z, kShapes[0].radius, kShapes[0].length, kShapes[0].joint,
                 kShapes[0].kind);
    // Starts at 1 because row 0 was placed by HitShapeInit just above, hence the i - 1 in the
    // unit's array.
    for (int i = 1; i < 14; ++i) {
      const ShapeRow& s = kShapes[i];
      HitShapeAdd(u, &u->shapes[i - 1], s.x, s.y, s.z, s.radius, s.length, s.joint, s.kind);
    }
    ChainSetupTail(u);
  }
  // Two separate group ids let Em2cKillGroup end the effects of one group while the other's go on.
  u->bodyGroup = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  u->auraGroup = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  if (!shell) {
    Em2cEffect(u, 1, u->bodyGroup);
    Em2cEffect(u, 6, u->bodyGroup);
  }
  u->startPosition = u->position;
  u->startRotation = u->rotation;
  SetStartState(u);
  EmTypeStep(u);
  // Runs the start state at once, so the unit does not spend its first frame without one.
  RunMove(u);
}

// ---- Senses --------------------------------------------------------------------------------------------

void Perceive(Em2c* u) {
  // A dead unit, or one without a player, keeps the distances and angles of its last sensing.
  const EnemyBase* player = EmTypePlayer();
  if (!Em2cAlive(u) || !player) return;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  // A height gap above 1000 asks for a path through the route network: a player 1500 higher does,
  // one 800 higher does not.
  const bool far = std::fabs(player->position.y - u->position.y) > 1000.0f;
  RouteNextPoint(agent, &player->position, &u->routeTarget, far ? uint32_t{ROUTE_QUERY_NETWORK} : 0u, nullptr);
  // During the build there is no turn yet, and the squared distance is set to 1.0e8, the square of
  // 10000.
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->turnToRoute = u->absTurnToRoute = 0.0f;
    u->playerDist2 = 1.0e8f;
  } else {
    u->turnToRoute = MathYawStepTo(&u->position, &u->routeTarget, u->rotation.y, kPi);
    u->absTurnToRoute = std::fabs(u->turnToRoute);
  }
  // Measured in the unit's full frame, tilt included, so the bearing also holds on a wall or
  // ceiling. Zero is straight ahead along the unit's z axis.
  const Vec4 head = Em2cToFrame(u, EmRaised(player->position, 1800.0f));
  u->headBearing = std::atan2(head.x, head.z);
  u->absHeadBearing = std::fabs(u->headBearing);
  // Sight is decided afresh here: the bit drops first and returns if the line from the root joint
  // to a point 1500 above the player's position is free of walls. During the build it stays down.
  u->typeFlags &= ~EM2C_SEES;
  if (u->routine[0] != EM_ROUTINE_INIT) {
    const FrameObject* root = ModelGetPart(u, 0);
    const Vec4 from = root ? root->jointWorld : EmRaised(u->position, 500.0f);
    if (EmWallsClear(from, EmRaised(player->position, 1500.0f))) u->typeFlags |= EM2C_SEES;
  }
  u->routeDist = RouteDistance(&u->position, &player->position);
  u->homeRouteDist = RouteDistance(&u->homePoint, &player->position);
}

// Eases the head instead of snapping it: each call keeps nine tenths of the old yaw and adds a
// tenth of the wanted one. Toward 1.0 from rest that gives 0.1, 0.19, 0.271. With no one to look
// at, the yaw decays toward zero by the same factor.
void HeadLook(Em2c* u) {
  const EnemyBase* player = EmTypePlayer();
  if ((u->typeFlags & EM2C_LOOKS) && player)
    u->headYaw = 0.9f * u->headYaw + 0.1f * MathYawStepTo(&u->position, &player->position, u->rotation.y, kPi / 3.0f);
  else
    u->headYaw *= 0.9f;
  if (ModelPart* head = ModelGetJoint(u, 3)) {
    head->extraRotation[0] = 0.0f;
    head->extraRotation[1] = u->headYaw;
    head->extraRotation[2] = 0.0f;
    head->partFlags |= PART_EXTRA_ROTATION;
  }
}

// Event byte 1 of the key: drips on a ceiling, the landing, the thud and the step.
void KeyEvents(Em2c* u) {
  if (u->variant == 1 || !u->motion.data) return;
  // A reference, so that writing 0 consumes the event in the motion itself. Cues 5, 6 and 15 are
  // consumed and sound once for a key; 1 and 2 are left standing, so the drips repeat while the
  // cue lasts and the surface normal points down.
  uint8_t& cue = u->motion.current.soundCue;
  switch (cue) {
    case 1: case 2:
      if (u->surfaceNormal.y < 0.0f)
        if (const FrameObject* j = ModelGetPart(u, cue == 1 ? 18 : 22)) Em2cEffectAt(u, 13, j->jointWorld);
      break;
    case 5: cue = 0; Em2cLandSound(u); break;
    case 6: cue = 0; Em2cThudSound(u); break;
    case 15: {
      cue = 0;
      const FrameObject* root = ModelGetPart(u, 0);
      Em2cSound(u, 14, root ? &root->jointWorld : nullptr);
      break;
    }
    default: break;
  }
}

// Picks the collision by what the unit is doing. A clinging unit gets no background test, an
// airborne one a masked test, and any other the full test with the wide body.
void Collide(Em2c* u) {
  const Vec4 before = u->position;
  // The push bit is dropped for a falling unit during this call alone; the saved flags go back
  // before the blocked test.
  const uint16_t kept = u->body.flags;
  if (u->typeFlags & EM2C_FALLING) u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  UnitPushApart(u);
  HitBodyStep(&u->body);
  if (u->typeFlags & (EM2C_CLINGING | EM2C_AIRBORNE)) {
    HitBodySetSize(&u->body, 180.0f, 500.0f, 5);
    if (!(u->typeFlags & EM2C_CLINGING)) HitBodyCheckBgMask(&HitSysSat, u, EM2C_AIR_MASK);
  } else {
    HitBodySetSize(&u->body, 600.0f, 500.0f, 5);
    HitBodyCheckBg(&HitSysSat, u, 0);
  }
  u->body.flags = kept;
  // Counts blocked frames in a row, and one free frame resets it. Em2cDoorOnPath stops looking for
  // doors once the count reaches 4.
  if (EmTypeBlocked(u, before)) ++u->stuckCount;
  else u->stuckCount = 0;
}

// ---- The damage check -----------------------------------------------------------------------------------

void NoteHit(Em2c* u, uint8_t kind) {
  // Marks the hit for the rest of the game, records the unit's position as the last shot point,
  // ends any wait and starts the hit timer. While that timer runs, DamageCheck does not count the
  // unit as quiet, so the second form and the alert damage hold off. Kind 16 gets the longer 17.
  g_SystemWork->game.status2 |= kStatusDamaged;
  float* p = g_SystemWork->lastShotPoint;
  p[0] = u->position.x, p[1] = u->position.y, p[2] = u->position.z, p[3] = 1.0f;
  g_SystemWork->explosiveShot = 0;
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  u->waitCountdown = 0;
}

// Damage taken: the tripled second form, the keep-one bit, the flinch store and the shortened form.
int TakeDamage(Em2c* u, uint8_t kind, bool near, bool keepOne) {
  // The full damage is accumulated and returned even when the keep-one bit saves the last hit
  // point. In the second form it also shortens the form by a sixth: a base of 100 is tripled to
  // 300 and takes 50 off the timer. The division is whole, so damage below 6 takes nothing.
  const int damage = Em2cHitDamage(u, kind, near);
  EmApplyDamageEx(u, damage, 0, keepOne ? uint32_t{EM_DAMAGE_KEEP_ONE} : 0u);
  u->damageAccum += damage;
  if (u->secondFormTimer > 0) {
    u->secondFormTimer -= damage / 6;
    if (u->secondFormTimer < 0) u->secondFormTimer = 0;
  }
  return damage;
}

// The second form's drop or reaction by what the unit is doing.
uint8_t FormStartState(const Em2c* u) {
  // The first match wins. Lurking is tested ahead of clinging, so a lurking unit gets the drop
  // whatever its surface is.
  if (u->typeFlags & EM2C_LURKING) return EM2C_FORM_DROP;
  if ((u->typeFlags & EM2C_CLINGING) && u->surfaceNormal.y < 0.5f) return EM2C_THROWN_OFF;
  if (u->typeFlags & EM2C_FALLING) return EM2C_KNOCKED_DOWN;
  if (u->typeFlags & EM2C_STAGGERS) return EM2C_STAGGER;
  return EM2C_FORM_BEGINS;
}

// Deals 500 damage without a posted hit, at most once in 120 frames, and ends the second form's
// timer. This damage is not added to damageAccum, so a unit on a wall or ceiling is thrown off
// only if earlier hits had already reached the flinch limit.
void AlertHit(Em2c* u) {
  if (u->alertCooldown != 0 || !EmTypeAlertKills(u)) return;
  u->alertCooldown = 120;
  u->secondFormTimer = 0;
  EmApplyDamageEx(u, 500, 0, 0);
  if (u->hp <= 0) return Em2cDeathChoice(u);
  if ((u->typeFlags & EM2C_CLINGING) && u->surfaceNormal.y < 0.5f) {
    if (u->damageAccum < EM2C_FLINCH_DAMAGE) return;
    u->damageAccum = 0;
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2C_THROWN_OFF);
  }
  if (u->typeFlags & EM2C_FALLING) return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2C_KNOCKED_DOWN);
  if (u->typeFlags & EM2C_STAGGERS) return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2C_STAGGER);
  if (u->typeFlags & EM2C_REACTING) return;
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, Em2cSecondForm(u) ? EM2C_FORM_FLINCH : EM2C_FLINCH);
}

// Either no hit is pending and the unit may change form or take alert damage, or a hit is taken
// and runs through note, dodge, damage, effect, death and reaction. Death is tested before the
// reaction, so a killing hit does not also flinch.
void DamageCheck(Em2c* u) {
  EmHitRecord& hit = u->hitRecord;
  const bool quiet = !(hit.state & EM_HIT_PENDING) && hit.timer == 0;
  if (Em2cAlive(u) && quiet) {
    // The flag starts the form once: Em2cEnterSecondForm raises EM2C_SECOND_FORM, which this test
    // excludes. An airborne unit changes on a later frame, when it is no longer in the air.
    if (FlagArrayTest(EM2C_FLAG_SECOND_FORM) && !(u->typeFlags & (EM2C_SECOND_FORM | EM2C_KEEP_ONE | EM2C_AIRBORNE))) {
      Em2cEnterSecondForm(u);
      return EmSetRoutine(u, EM_ROUTINE_DAMAGE, FormStartState(u));
    }
    return AlertHit(u);
  }
  // A hit posted into a unit without hit points (dead, or a drop-in waiting for its release) is
  // dropped: it would start a death a second time.
  if (!EmTypeTakeHit(u) || !Em2cAlive(u)) return;
  const uint8_t kind = hit.kind;
  // These kinds are taken from the record and then ignored, with no damage, sound or timer.
  if (kind == 25 || kind == 31 || kind == 32) return;
  NoteHit(u, kind);
  const bool near = EmTypeHitNear(u);
  const float hitAngle = std::fabs(MathYawStepTo(&u->position, &hit.position, u->rotation.y, kPi));
  // A dodged hit has already gone through NoteHit but costs no hit points; its timer is then set
  // to 10. The state is chosen from the height of the hit.
  if (Em2cDodges(u, kind, static_cast<uint8_t>(EmTypeRand()))) {
    EmHitSetTimer(&hit, 0, 10);
    return EmSetMoveState(u, Em2cDodgeState(u, hit.position));
  }
  TakeDamage(u, kind, near, (u->typeFlags & EM2C_KEEP_ONE) != 0);
  const int effect = Em2cHitEffect(kind, near, Em2cSecondForm(u));
  if (effect >= 0) EmSpawnHitEffect(u, EM2C_BANK, effect, 0, 0, 0);
  Em2cSound(u, Em2cSecondForm(u) ? 9 : 6);
  // Must stand before the death test below, since it lifts the hit points back to 1.
  if ((u->typeFlags & EM2C_CANNOT_DIE) && u->hp < 1) u->hp = 1;
  if (u->hp <= 0) return Em2cDeathChoice(u);
  const int reaction = Em2cReaction(u, kind, near, hitAngle);
  if (reaction != EM2C_NO_STATE) EmSetRoutine(u, EM_ROUTINE_DAMAGE, static_cast<uint8_t>(reaction));
}

// The second body takes hits but never reacts or dies.
void DamageCheckShell(Em2c* u) {
  // The hit still adds to damageAccum and makes its sound, but the hit points are held at 1 or
  // more and no routine changes. Kinds 23 and 42 show no effect here, as in Em2cHitEffect.
  if (!EmTypeTakeHit(u) || !Em2cAlive(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  NoteHit(u, kind);
  TakeDamage(u, kind, EmTypeHitNear(u), true);
  if (u->hp < 1) u->hp = 1;
  if (kind != 23 && kind != 42) EmSpawnHitEffect(u, EM2C_BANK, Em2cSecondForm(u) ? 8 : 3, 0, 0, 0);
  Em2cSound(u, 6);
}

// ---- The routine tables ---------------------------------------------------------------------------------

void RunMove(Em2c* u) {
  // Entries stand in the order of the move state numbers, so a new state must take the same place
  // here as in the enum. An entry left out at the end would be null without a compile error.
  static const EmStatePair<Em2c> kMove[EM2C_MOVE_STATES] = {
      {nullptr, Em2cIdle},          {nullptr, Em2cWalk},         {nullptr, Em2cRun},
      {nullptr, Em2cTurnAbout},     {nullptr, Em2cAppear},       {nullptr, Em2cSideStep},
      {nullptr, Em2cScuttle},       {nullptr, Em2cRoar},         {nullptr, Em2cCrouch},
      {nullptr, Em2cBite},          {nullptr, Em2cLungeBite},    {nullptr, Em2cSnap},
      {nullptr, Em2cTailSweep},     {nullptr, Em2cDuck},         {nullptr, Em2cPause},
      {nullptr, Em2cRecover},       {nullptr, Em2cLeapFlip},     {nullptr, Em2cLeapCeiling},
      {nullptr, Em2cLeapVanish},    {nullptr, Em2cLurk},         {nullptr, Em2cSendPartner},
      {nullptr, Em2cDropToFloor},   {nullptr, Em2cLeapDown},     {nullptr, Em2cFormIdle},
      {nullptr, Em2cFormWalk},      {nullptr, Em2cFormBite},     {nullptr, Em2cFormEnds},
      {nullptr, Em2cSettle},        {nullptr, Em2cCling},        {nullptr, Em2cCrawl},
      {nullptr, Em2cSurfaceBite},   {nullptr, Em2cSurfaceTurn},  {nullptr, Em2cLetGo},
      {nullptr, Em2cLurkAmbush},    {nullptr, Em2cEntrance},     {nullptr, Em2cDropIn},
      {nullptr, Em2cPartnerLurk},   {nullptr, Em2cPartnerDrop},
  };
  EmDispatchPairs(u, kMove);
}

void RunDamage(Em2c* u) {
  // Indexed by the damage state, so the order follows its enum. Em2cDeathChoice also sends a dying
  // faller here, to EM2C_KNOCKED_DOWN.
  static void (*const kDamage[EM2C_DAMAGE_STATES])(Em2c*) = {
      Em2cFlinch, Em2cStagger, Em2cKnockedDown, Em2cThrownOff, Em2cLightFlinch,
      Em2cFormBegins, Em2cFormDrop, Em2cFormFlinch, Em2cKickedDown,
  };
  EmDispatchDamage(u, kDamage);
}

void RunDie(Em2c* u) {
  static void (*const kDie[EM2C_DIE_STATES])(Em2c*) = {Em2cDead, Em2cDeath, Em2cBurst, Em2cCollapse, Em2cFallsDead};
  EmDispatchDamage(u, kDie);
}

}  // namespace

// ---- The intake's pieces ------------------------------------------------------------------------------

int Em2cHitDamage(const Em2c* u, uint8_t kind, bool near) {
  // Kinds up to 48 are looked up; any above deal a flat 100, which the second form makes 300.
  const int damage = kind > 48 ? 100 : EmGetDamage(u, kind, near ? 1 : 0);
  return Em2cSecondForm(u) ? 3 * damage : damage;
}

// Returns the effect number, or -1 for none, which DamageCheck tests before spawning. Kinds 7, 8
// and 33 depend on distance: from afar they share the first group's effect, and near they fall
// through to the last line.
int Em2cHitEffect(uint8_t kind, bool near, bool second) {
  if (WithinKinds(kind, {0, 1, 2, 3, 4, 14, 17, 21, 38, 43}) || (!near && WithinKinds(kind, {7, 8, 33})))
    return second ? 8 : 3;
  if (WithinKinds(kind, {11, 12, 27, 29, 39})) return second ? 35 : 3;
  if (kind == 16) return second ? 36 : 37;
  if (kind == 23 || kind == 42) return -1;
  return second ? 15 : 4;
}

// Needs the first form, a route within 30 degrees of straight ahead and a state that allows
// dodging. The draw is one byte, so 50 to 99, 150 to 199 and 250 to 255 pass: 106 of 256 values,
// about 41 percent.
bool Em2cDodges(const Em2c* u, uint8_t kind, uint8_t draw) {
  if (!WithinKinds(kind, {5, 6, 7, 8, 9, 10, 15, 21, 33, 40, 44})) return false;
  return !Em2cSecondForm(u) && Em2cFacingRoute(u) && (u->typeFlags & EM2C_DODGES) && draw % 100 >= 50;
}

// With the unit at height 0, a hit at 1800 is ducked and one at 1700 is side-stepped.
uint8_t Em2cDodgeState(const Em2c* u, const Vec4& hit) {
  return hit.y > u->position.y + 1700.0f ? EM2C_DUCK : EM2C_SIDE_STEP;
}

// Chooses a reaction state or EM2C_NO_STATE. What the unit is doing decides first, then the kind
// of hit. The order carries meaning: falling and staggering are tested before EM2C_REACTING, so
// they can be answered even during a reaction.
int Em2cReaction(Em2c* u, uint8_t kind, bool near, float hitAngle) {
  constexpr int kNone = EM2C_NO_STATE;
  const bool second = Em2cSecondForm(u);
  const auto flinch = [&]() -> int { return hitAngle >= kPi / 2.0f ? int{EM2C_FLINCH} : int{EM2C_LIGHT_FLINCH}; };
  const auto formFlinch = [&]() -> int { return (EmTypeRand() & 3) != 0 ? int{EM2C_FORM_FLINCH} : int{EM2C_KICKED_DOWN}; };
  // Spends the stored damage: below the limit it answers false and the store keeps growing; at the
  // limit it empties the store and answers true. Calling it therefore has a side effect.
  const auto spent = [&]() {
    if (u->damageAccum < EM2C_FLINCH_DAMAGE) return false;
    u->damageAccum = 0;
    return true;
  };
  if (u->typeFlags & EM2C_NO_REACTION) return kNone;
  if ((u->typeFlags & EM2C_CLINGING) && u->surfaceNormal.y < 0.5f) return spent() ? int{EM2C_THROWN_OFF} : kNone;
  if (u->typeFlags & EM2C_FALLING) return int{EM2C_KNOCKED_DOWN};
  if (u->typeFlags & EM2C_STAGGERS) {
    if (second && u->secondFormTimer == 0) return kNone;
    if (WithinKinds(kind, {7, 8, 33})) return near ? int{EM2C_STAGGER} : kNone;
    if (WithinKinds(kind, {13, 14, 15, 18, 19, 45})) return int{EM2C_STAGGER};
    // Other kinds stagger the unit again on one draw in four.
    return (EmTypeRand() & 3) == 0 ? int{EM2C_STAGGER} : kNone;
  }
  if (u->typeFlags & EM2C_REACTING) return kNone;
  if (WithinKinds(kind, {0, 1, 2, 3, 4, 9, 10, 11, 12, 16, 17, 21, 27, 29, 38, 39, 40, 43}))
    return spent() ? (second ? int{EM2C_FORM_FLINCH} : int{EM2C_FLINCH}) : kNone;
  if (WithinKinds(kind, {5, 6, 15, 44})) {
    // Called for its side effect: these kinds react in any case, and a full store is emptied so
    // the next light hit does not flinch at once.
    spent();
    return second ? formFlinch() : flinch();
  }
  if (WithinKinds(kind, {7, 8, 33})) {
    // The order of the two tests keeps a far hit from emptying the store.
    if (!near || !spent()) return kNone;
    return second ? formFlinch() : int{EM2C_FLINCH};
  }
  if (kind == 14) return kNone;
  if (kind == 20) return second ? int{EM2C_KICKED_DOWN} : int{EM2C_LIGHT_FLINCH};
  if (kind == 23 || kind == 42) return !second && hitAngle < kPi / 2.0f ? int{EM2C_LIGHT_FLINCH} : kNone;
  return second ? formFlinch() : flinch();
}

// Picks the death by posture, first match first. A falling unit goes to the damage routine, to
// finish its fall, and not to a dying state. Its hit points are already gone, so DamageCheck drops
// later hits and the kill is not recorded twice from there.
void Em2cDeathChoice(Em2c* u) {
  EmTypeRecordKill(u);
  if (u->typeFlags & EM2C_CLINGING) return EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_FALLS_DEAD);
  if (u->typeFlags & EM2C_FALLING) return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM2C_KNOCKED_DOWN);
  if (Em2cSecondForm(u)) return EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_BURST);
  if (u->typeFlags & EM2C_STAGGERS) return EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_COLLAPSE);
  EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_DEATH);
}

// The form and its timer start even without a render texture; only the material change on the
// model's nodes is skipped.
void Em2cEnterSecondForm(Em2c* u) {
  u->typeFlags |= EM2C_SECOND_FORM;
  u->secondFormTimer = EM2C_FORM_TIME;
  FlagArraySet(EM2C_FLAG_FORM_STARTED);
  if (!u->renderTexture) return;
  for (ModelData* node = u->dataList; node; node = node->nextNode) {
    ModelDataSetMatOverride(node, u->materialOverride, sizeof u->materialOverride);
    ModelDataSetAlpha(node, 255);
    ModelDataSetMode(node, 2);
  }
}

// Fades the material to alpha 0 on the same nodes. EM2C_SECOND_FORM is left as it is, so the form
// itself must be ended separately.
void Em2cEndGlow(Em2c* u) {
  if (!u->renderTexture) return;
  for (ModelData* node = u->dataList; node; node = node->nextNode) {
    ModelDataSetMatOverride(node, u->materialOverride, sizeof u->materialOverride);
    ModelDataSetAlpha(node, 0);
    ModelDataSetMode(node, 2);
  }
}

// ---- What the states share -----------------------------------------------------------------------------

void Em2cTo(Em2c* u, uint8_t sub) { EmSetMoveState(u, sub); }

void Em2cPlay(Em2c* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags) {
  EmTypePlay(u, motion, keys, blend, flags);
}

void Em2cEffect(Em2c* u, int number, uint8_t group) { EmTypeEffect(u, EM2C_BANK, number, 0, group); }

void Em2cEffectUntagged(Em2c* u, int number) { EmEffectSpawn(u, -1, nullptr, nullptr, EM2C_BANK, number, 0, 0, nullptr); }

void Em2cEffectAt(Em2c* u, int number, const Vec4& at, const Vec4* rotation) {
  EmTypeEffectAt(u, EM2C_BANK, number, at, rotation);
}

void Em2cKillGroup(Em2c* u, uint8_t group) { EmEffectKillGroup(group, u); }

uint32_t Em2cSound(Em2c* u, int index, const Vec4* at) { return EmTypeSound(u, index, at); }

// Leaves a countdown of 2, so Em2cLoopSound starts the sound again on its third call after the
// last stop. While the stop repeats every frame, the breathing stays off.
void Em2cStopBreath(Em2c* u) {
  EmTypeSoundStop(&u->loopSound);
  u->loopSoundCountdown = 2;
}

bool Em2cMirrored(const Em2c* u) { return (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }
uint32_t Em2cKeepSide(const Em2c* u) { return Em2cMirrored(u) ? 0x41u : 0x1u; }
bool Em2cAlive(const Em2c* u) { return u->hp > 0; }
bool Em2cSecondForm(const Em2c* u) { return (u->typeFlags & EM2C_SECOND_FORM) != 0; }
bool Em2cInSight(const Em2c* u) { return (u->typeFlags & EM2C_SEES) != 0; }
// Within 30 degrees to either side of the route; the next test means more than 120 degrees off it.
bool Em2cFacingRoute(const Em2c* u) { return u->absTurnToRoute < kPi / 6.0f; }
bool Em2cHangingBack(const Em2c* u) { return u->absTurnToRoute > 2.0f * kPi / 3.0f; }
bool Em2cInRoom() { return g_SystemWork->game.currentRoom == EM2C_ROOM; }
bool Em2cCoin() { return (EmTypeRand() & 1) != 0; }

bool Em2cPlayerHelpless() {
  const EnemyBase* p = EmTypePlayer();
  return p && p->routine[0] != 0 && p->routine[1] != 6 && !EmPlayerPortGet().PlWeaponRoundsLoaded();
}

// How far the player would have to turn to face the unit: 0 when he looks straight at it. With no
// player it answers pi, as if he had his back to it.
float Em2cBearing(const Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  return p ? std::fabs(MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi)) : kPi;
}

Vec4 Em2cFramePoint(const ModelObject* m, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f};
  Vec4 out;
  MtxApplyPoint(&m->world, &local, &out);
  out.w = 1.0f;
  return out;
}

// The inverse of Em2cFramePoint for the unit. The rigid inverse holds for a world matrix of
// rotation and translation without scale.
Vec4 Em2cToFrame(const Em2c* u, const Vec4& point) {
  Mtx44 inverse;
  MtxInverseRigid(&u->world, &inverse);
  Vec4 out;
  MtxApplyPoint(&inverse, &point, &out);
  out.w = 1.0f;
  return out;
}

// Taken from the matrix's z axis and not from rotation.y, so it gives the heading the body really
// has when it is tilted on a surface.
float Em2cForwardHeading(const Em2c* u) { return std::atan2(u->world.at(2, 0), u->world.at(2, 2)); }

Vec4 Em2cPlayerRoot(float scale) {
  Vec4 out{};
  EnemyBase* p = EmTypePlayer();
  if (!p) return out;
  EmGetRootOffsetPos(&out, scale, p);
  return out;
}

// Lets go when the floor is more than 250 below. At height 1000, a floor at 700 starts the fall
// and one at 800 does not. No floor at all counts as no fall, and the state is left alone.
bool Em2cFallCheck(Em2c* u) {
  const float floor = EmTypeFloorAt(u->position);
  if (floor <= kHitNoFloor || floor >= u->position.y - 250.0f) return false;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Em2cTo(u, EM2C_LET_GO);
  return true;
}

// Returns true on the call that lands, with the unit set exactly on the floor. With no floor
// found, kHitNoFloor stands in as the ground, so the fall still ends. The velocity is not cleared
// on landing.
bool Em2cFallStep(Em2c* u) {
  Vec4& v = u->fallVelocity;
  u->position = Vec4{u->position.x + v.x, u->position.y + v.y, u->position.z + v.z, 1.0f};
  v.y -= 20.0f;
  const float floor = EmTypeFloorAt(u->position);
  u->position = Vec4{u->position.x + v.x, u->position.y + v.y, u->position.z + v.z, 1.0f};
  const float ground = floor > kHitNoFloor ? floor : kHitNoFloor;
  if (u->position.y > ground) return false;
  u->position.y = ground;
  return true;
}

// True when a loaded weapon outside the listed ids points at the unit. The player must be in
// routine 0, 6 within 12000 (144000000 is its square), at rank 2 or more, and face the unit within
// 45 degrees.
bool Em2cAimedAt(const Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  if (!p || p->routine[0] != 0 || p->routine[1] != 6 || u->playerDist2 > 144000000.0f) return false;
  const uint8_t weapon = g_SystemWork->game.weaponId;
  if (weapon == 16 || g_SystemWork->game.rank < 2 || !EmPlayerPortGet().PlWeaponRoundsLoaded()) return false;
  if (weapon <= 4 || WithinKinds(weapon, {11, 12, 16, 17, 27, 29, 38, 39, 43})) return false;
  if (!UnitIsFacing(p, u, kPi / 4.0f)) return false;
  const FrameObject* hand = ModelGetPart(const_cast<EnemyBase*>(p), 10);
  const FrameObject* root = ModelGetPart(const_cast<Em2c*>(u), 0);
  if (!hand || !root) return false;
  Mtx44 inverse;
  MtxInverseRigid(&hand->world, &inverse);
  Vec4 local;
  MtxApplyPoint(&inverse, &root->jointWorld, &local);
  // In the hand's frame the aim runs along negative x, so the unit's root must lie on that side
  // and within 800 of the axis both ways.
  return local.x <= 0.0f && std::fabs(local.y) <= 800.0f && std::fabs(local.z) <= 800.0f;
}

// Plays on the call that finds zero and reloads 59, so the sound repeats every 60 calls. The
// starting value of 29 puts the first one on the 30th call.
void Em2cLoopSound(Em2c* u) {
  if (u->loopSoundCountdown == 0) {
    u->loopSoundCountdown = 59;
    u->loopSound = Em2cSound(u, 70);
  } else {
    --u->loopSoundCountdown;
  }
}

void Em2cLandSound(Em2c* u) {
  Em2cSound(u, 4);
  Em2cEffectUntagged(u, 42);
}

void Em2cThudSound(Em2c* u) {
  const FrameObject* root = ModelGetPart(u, 0);
  Em2cSound(u, 5, root ? &root->jointWorld : nullptr);
}

namespace {

// A live door within 2500 that the unit faces along or against, standing in its way.
bool DoorInWay(const Em2c* u, EnemyBase* door) {
  if (door->id != EM2C_DOOR_ID || door->hp <= 0 || !UnitIsLive(door)) return false;
  if (EmDist2(door->position, u->position) > 2500.0f * 2500.0f) return false;
  EmObjemPort& objem = EmObjemPortGet();
  Vec4 centre;
  float yaw = 0.0f, halfWidth = 0.0f;
  objem.EmDoorGetFrame(door, &centre, &yaw, &halfWidth);
  const float d = std::fabs(MathWrapAngle(yaw - u->rotation.y));
  // Rejects a door met side-on, between 45 and 135 degrees, which leaves facing along its yaw or
  // against it.
  if (d > kPi / 4.0f && d < 3.0f * kPi / 4.0f) return false;
  const Vec4 local = EmToYawFrame(door->position, yaw, u->position);
  // The unit must be on the side it is walking from. Facing against the door's yaw it stands at z
  // 0 to 800; facing along it, at z -800 to 0. A door already passed therefore fails.
  const bool zOk = d >= kPi / 2.0f ? (local.z >= 0.0f && local.z <= 800.0f) : (local.z >= -800.0f && local.z <= 0.0f);
  if (!zOk || std::fabs(local.x) > halfWidth || std::fabs(local.y) > 500.0f) return false;
  const int state = objem.EmDoorGetState(door);
  return state != EM_DOOR_GONE && state != EM_DOOR_PROPPED && state != EM_DOOR_LOCKED;
}

}  // namespace

// Handles the first door in the way and returns. Below 301 hit points the door is bitten open; a
// stronger one is struck and loses 800 but keeps at least 1, so 1000 becomes 200 and 700 becomes
// 1, and a later call bites. The cooldown of 15 to 29 frames spaces the strikes, and a run drops
// to a walk.
void Em2cDoorOnPath(Em2c* u) {
  if (u->doorCooldown != 0 || u->stuckCount >= 4) return;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* door = static_cast<EnemyBase*>(o);
    if (!DoorInWay(u, door)) continue;
    if (door->hp < 301) {
      EmSetMoveState(u, Em2cSecondForm(u) ? EM2C_FORM_BITE : EM2C_BITE, 1);
      return;
    }
    EmObjemPortGet().EmDoorStrike(door, &u->position);
    door->hp = static_cast<int16_t>(door->hp - 800 < 1 ? 1 : door->hp - 800);
    u->runCooldown = 150;
    u->doorCooldown = static_cast<int32_t>(15 + EmTypeRand() % 15);
    if (u->routine[1] == EM2C_RUN) Em2cTo(u, EM2C_WALK);
    return;
  }
}

// Opens every door in the way, not just the first, and ignores the cooldown and the stuck count.
void Em2cBreakDoor(Em2c* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* door = static_cast<EnemyBase*>(o);
    if (DoorInWay(u, door)) EmObjemPortGet().EmDoorOpenFrom(door, &u->position);
  }
}

// ---- Move -----------------------------------------------------------------------------------------------

void Em2c::Move() {
  // Cleared each frame, so a state that wants to keep its own matrix has to set the bit again in
  // the same frame; the CalcMatrix test below reads it.
  motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  if (routine[0] != EM_ROUTINE_INIT) {
    if (variant == 1) DamageCheckShell(this);
    else DamageCheck(this);
  }
  EmFlagClear(this, 3);
  // Must follow the damage check, which reads the flags the last frame left. Bits outside
  // EM2C_KEPT fall here, so a state has to raise them again on every frame they should hold.
  typeFlags &= EM2C_KEPT;
  EmTimerDown(actionWait);
  EmTimerDown(alertCooldown);
  EmTimerDown(secondFormTimer);
  // While the player's hit record is active, the wait is refilled to 10 each time it runs out.
  if (const EnemyBase* p = EmTypePlayer(); actionWait == 0 && p && EmHitIsActive(&p->hitRecord)) actionWait = 10;
  EmTimerDown(runCooldown);
  EmTimerDown(doorCooldown);
  if (walkFrames > EM2C_WALK_LONG) typeFlags |= EM2C_WALKED_LONG;
  else typeFlags &= ~EM2C_WALKED_LONG;
  Perceive(this);
  // Indexed by routine[0], in the order init, move, damage, die. A false answer from EmRunRoutine
  // ends the frame before the code below touches the unit.
  static void (*const kRoutines[])(Em2c*) = {Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  // Bit 0x80 of the motion's events marks the keys where a hit staggers. It is read after the
  // state has run, so the next frame's damage check is the one to use it.
  if (EmTypeEvents(this) & 0x80) typeFlags |= EM2C_STAGGERS;
  else typeFlags &= ~EM2C_STAGGERS;
  if (ownMissing && !(motion.stateFlags & MOT_STATE_KEEP_MATRIX)) CalcMatrix();
  HitBodySetSize(&body, 600.0f, surfaceNormal.y < 0.7f ? 250.0f : 500.0f, 10);
  HeadLook(this);
  // Follows HeadLook, so the head's extra rotation is set before the part matrices are linked. The
  // tail comes after Collide and so hangs from the position collision has settled.
  ModelLinkPartMatrices(this);
  Collide(this);
  ChainUpdateTail(this);
  // Copied before KeyEvents, which zeroes cues 5, 6 and 15. StopsBreath lists all three and would
  // miss them if it read the motion afterwards.
  const uint8_t cue = motion.data ? motion.current.soundCue : 0;
  KeyEvents(this);
  // The countdown moves only for a living unit in the second form, because the decrement is the
  // last test. From 0 the effect comes at once and then every eighth frame.
  if (Em2cSecondForm(this) && Em2cAlive(this) && --smokeCountdown <= 0) {
    smokeCountdown = 8;
    Em2cEffect(this, 5);
  }
  if (StopsBreath(cue)) Em2cStopBreath(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2c, EM2C_MODULE_FILE);
