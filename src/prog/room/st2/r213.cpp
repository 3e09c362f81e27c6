// Room 0x213: the cut-scene of area 2 and the waves after it (entries 194 to 202); the pulsating body
// (set objects 17 and 18, a prop of 6000 hit points) whose end plays r213c00; the lever of area 4 that
// raises gate 59, which two swinging chains hold at their weights (set objects 64 and 65) until both
// weights are shot and the gate drops flat; three one-shot doors and the double door 34 and 35.
#include <cmath>

#include "prog/effect/area/eff_area.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/props/obj_swing.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/movie/movie.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/target/render_tex.h"

namespace {

// Room flags.
enum : uint32_t {
  // Nothing here clears these flags, and setup reads them back to rebuild the room: lever turned,
  // chains free, gate flat, body gone. A task sets its flag before its long work, so a second
  // start finds the flag and ends.
  kFlagScene = 0,
  kFlagLever = 1,
  kFlagBodyGone = 2,
  kFlagChain0 = 3,
  kFlagChain1 = 4,
  kFlagGateDown = 7,
  kFlagConnected = 8,
  kFlagCalled195 = 12,
  kFlagCalled202 = 13,
};
enum : uint32_t { kProgressScene = 57, kStatPartnerSpawned = 101, kStatusGone = 0x20000000u };
enum : int { kObjPulse = 17, kObjBody = 18, kObjLever = 30, kObjGate = 59, kObjWeight0 = 64, kObjWeight1 = 65 };
enum : int { kBlockMain = 1, kBlockWall = 14, kBlockChainModel = 27, kBlockChainTexture = 28, kChainPin = 16 };
enum : int { kEntryFirst = 194, kEntries = 9, kBodyHp = 6000, kDamageKindsTable = 48 };

// Radians for the gate's lean: 20 degrees at rest, 45 once the lever has raised it, 0.1 for each
// freed chain and 90 when flat.
constexpr float kLow = 0.3490658f, kRaised = 0.7853982f, kChainStep = 0.0017453294f, kFlat = 1.5707964f;
constexpr float kDegree = 0.017453292f;
constexpr Vec4 kGateWallAt{-14500.0f, 0.0f, -53000.0f, 1.0f};

// The anchor is the world point where joint 16 of the chain is pinned. The offset runs from the
// gate's origin to the chain's top, in the gate's own unturned frame.
struct Chain {
  int weight, slot;
  uint32_t flag;
  Vec4 anchor, offset;
};
// The pair is symmetric about the gate's line at z -53000: the anchors lie 900 to either side, and
// so do the offsets.
constexpr Chain kChains[2] = {{kObjWeight0, 0, kFlagChain0, {-19550.0f, 5730.0f, -53900.0f, 1.0f}, {-180.0f, 5500.0f, -900.0f, 1.0f}},
                              {kObjWeight1, 1, kFlagChain1, {-19550.0f, 5730.0f, -52100.0f, 1.0f}, {-180.0f, 5500.0f, 900.0f, 1.0f}}};

struct R213Work {
  RenderTexSlot* texSlot;
  RoomUnitRef body;
  RoomUnitRef weightTargets[2];
  ActorHandle enemies[kEntries];
  HitObject* mainMesh1;
  HitObject* mainMesh2;
  HitObject* mainMesh3;
  HitObject* wallMesh1;
  HitObject* gateWallMesh;
  RoomUnitRef chains[2];
  // The angle the gate rests at. The shake in GateMove poses the gate around it without changing
  // it.
  float gateAngle;
  // The highest angle asked of GateMove so far. Only GateSet may bring it down again.
  float gateTarget;
  // Written by ChainsWatch before it starts ChainCut, which reads it as the angle to raise the
  // gate to.
  float gateStepTarget;
  int32_t chainsReleased;
  uint8_t weightsWanted[2];  // a weight's target to be made (retried while the pool refuses it)
  uint8_t bodyWanted;
};
// Taken in R213Init before anything else, since the helpers and tasks below use it without a null
// check.
R213Work* g_work = nullptr;

// The chains' record: 18 joints in a line, joint 1 at the top.
uint8_t g_chainJoints[18], g_chainParents[18], g_chainTips[18];
ChainDesc g_chainSetup;

// The body's material record: one swap of every texture for the render-texture slot (byte 5).
uint8_t g_bodyOverride[6] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE, 0};

// Decides whether entries 194 and 195 take part. Waves and EnemiesMarkGone both ask it, so that
// only handles that can have been bound are touched.
bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }
ModelObject* Obj(int n) { return SetObjGet(n); }

// ---- Collision meshes ----------------------------------------------------------------------------------

HitObject* Mesh(HitSystem* system, int block, int entry, const Vec4* at = nullptr) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(block, &length);
  // A missing table or a failed creation is reported, but null is still returned and the room goes
  // on. Users of the stored pointers therefore test for null.
  HitObject* o = table ? ROOM_CALL(HitObjCreate, system, table, length, at, nullptr, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("st2/r213.dat: block %d entry %d", block, entry);
  return o;
}
void MeshOn(HitObject* o, bool on) {
  if (!o) return;
  if (on) o->state |= HIT_OBJ_ENABLED;
  else o->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}
// Meshes 2 and 3 of the main block are alternatives: 2 is on while the gate stands, 3 once it lies
// flat. Switching them together keeps exactly one active.
void GateMeshes(bool down) {
  MeshOn(g_work->mainMesh2, !down);
  MeshOn(g_work->mainMesh3, down);
}

// ---- The enemies and their music --------------------------------------------------------------------

ActorHandle* Enemy(int entry) { return &g_work->enemies[entry - kEntryFirst]; }

// Status bit 0x20000000 on the bound enemies (194 and 195 with the variant only).
void EnemiesMarkGone() {
  for (int entry = kEntryFirst; entry < kEntryFirst + kEntries; ++entry) {
    if ((entry == 194 || entry == 195) && !Variant()) continue;
    // No code here binds 197 or 200, so their slots hold no enemy to mark.
    if (entry == 197 || entry == 200) continue;
    if (ActorIsLive(Enemy(entry))) ActorSetStatus(Enemy(entry), kStatusGone);
  }
}

void Bind(int entry) {
  RoomTrace("Bind %d", entry);
  ActorBindEnemyEx(Enemy(entry), entry, -1, 0);
}

void Waves(uint32_t) {
  if (Variant()) Bind(194);
  for (int entry : {196, 198, 199, 201}) Bind(entry);
  // BodyGoneState marks only the enemies that are live when it runs. Those bound here with the
  // body already gone must be marked as well.
  if (RoomFlagIs(kFlagBodyGone)) EnemiesMarkGone();
  for (;;) {
    // 195 follows once 194 is no longer active. The flag keeps it from being bound again, on later
    // frames or on a later entry to the room.
    if (!RoomFlagIs(kFlagCalled195) && Variant() && !ActorIsActive(Enemy(194))) {
      Bind(195);
      RoomFlagOn(kFlagCalled195);
    }
    if (!RoomFlagIs(kFlagCalled202)) {
      bool gone = false;
      // One inactive enemy out of the four is enough to call 202; the wave need not be cleared.
      for (int entry : {196, 198, 199, 201}) gone = gone || !ActorIsActive(Enemy(entry));
      if (gone) {
        Bind(202);
        RoomFlagOn(kFlagCalled202);
      }
    }
    EvtWait(1);
  }
}

// ---- The cut-scene of area 2 -----------------------------------------------------------------------------

void Scene00(EventInstance*, uint32_t) {}

void Area2Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  AreaEnable(2, 0);
  RoomProgressOn(kProgressScene);
  ScePlayerPortGet().PartnerCommand(2, 0);
  StatFlagClear(kStatPartnerSpawned);
  RoomPlayScene("event/evd/r213s00.evd", 0);
  EvtPlacePlayer(63.1873f, -0.00109f, -47515.3f, -1.76429f);
  // The waves start only after the scene has played and the player has been placed. When the scene
  // flag is already set, R213Init starts them directly.
  RoomStart(Waves);
  EvtTaskEnd();
}

// ---- The body ------------------------------------------------------------------------------------------

// The hit points a hit of the kind takes: the damage table's up to kind 48, else 100; the grip factor
// 0.64 (truncated) for kinds of grip type 0 when asked.
int Damage(EnemyBase* unit, int kind, bool grip) {
  // A kind above 48 never reaches the table. It takes 100, or 64 with the grip factor, so the
  // body's 6000 points last 94 such hits. Truncation turns a table value of 101 into 64.
  int damage = kind <= kDamageKindsTable ? EmGetDamage(unit, static_cast<uint32_t>(kind), 0) : 100;
  if (grip && WepGetGripType(static_cast<uint32_t>(kind)) == 0) damage = static_cast<int>(static_cast<float>(damage) * 0.64f);
  return damage;
}

// The lasting result of the body's end, shared by the end of the movie and by setup on a later
// entry. It opens areas 135 to 142, which BodySetup keeps shut while the body lives, and needs the
// collision meshes to exist already.
void BodyGoneState() {
  RoomSetObjsShow({kObjPulse, kObjBody}, false);
  for (int a = 135; a <= 142; ++a) AreaEnable(a, 1);
  MeshOn(g_work->mainMesh1, false);
  MeshOn(g_work->wallMesh1, false);
  EnemiesMarkGone();
}

void MovieEnd() {
  BodyGoneState();
  RoomEffectsEnd(3);
  CamReturnToArea(0);
  SceEventUnlock(0);
  SndAmbienceDuck(0, 0);
  EvtTaskEnd();
}

// Started by BodyPulse at zero hit points. The event lock taken here is released in MovieEnd,
// which also ends the task, so a line added after that call would not run.
void BodyDestroyed(uint32_t) {
  if (RoomFlagIs(kFlagBodyGone)) return EvtTaskEnd();
  RoomFlagOn(kFlagBodyGone);
  SceEventLock(1);
  RoomEffectsEnd(2);
  RoomSetObjsShow({kObjPulse, kObjBody}, false);
  ROOM_CALL(MovieStart, "movie/r213c00.sfd", 0);
  EvtWait(1);
  MovieEnd();
}

// The body's prop on set object 18 with its five spheres; false while the pool refuses it.
bool BodyMake() {
  const ModelObject* at = Obj(kObjBody);
  PlacementData data{};
  if (!at || !St2CoreProp(&data)) {
    // Clearing the request stops BodyPulse from trying again each frame. A refusal by the pool
    // leaves it set, so the next frame retries.
    g_work->bodyWanted = 0;  // nothing to retry: the data or the object is missing
    return false;
  }
  EnemyBase* body = ROOM_CALL(EmAnimPropCreate, data, &at->position, nullptr, 3);
  if (!body) return false;
  // The shapes are handed over by pointer, so static storage keeps them valid after this function
  // returns. The array serves one body at a time.
  static HitShape extra[4];
  HitShapeInit(body, 0.0f, -9000.0f, 0.0f, 6000.0f, 15000.0f, 0, 0x81);
  struct Sphere {
    float x, y, z, r;
  };
  // The radii shrink from 5000 to 1800 as y falls from -12000 to -20000, so the spheres taper
  // along the body together with the larger first shape.
  constexpr Sphere kSpheres[4] = {{200, -12000, 600, 5000}, {100, -15000, 800, 3700}, {300, -17500, 500, 2900}, {500, -20000, 300, 1800}};
  for (int i = 0; i < 4; ++i) {
    extra[i] = HitShape{};
    HitShapeAdd(body, &extra[i], kSpheres[i].x, kSpheres[i].y, kSpheres[i].z, kSpheres[i].r, 0.0f, 0, 0x81);
  }
  body->hp = kBodyHp;
  RoomUnitSet(&g_work->body, body);
  g_work->bodyWanted = 0;
  return true;
}

// One task animates both objects, retries the prop and takes its damage. If either object is
// missing it ends, and the body can then no longer be hurt.
void BodyPulse(uint32_t) {
  ModelObject* pulse = RoomSetObjMoved(kObjPulse);
  ModelObject* body = RoomSetObjMoved(kObjBody);
  if (!pulse || !body) return EvtTaskEnd();
  int counter = 0;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  for (;;) {
    // The counter starts at 0, so the sound plays on the first frame and then every 60 to 79
    // frames.
    if (--counter <= 0) {
      RoomSound(3, &pulse->position);
      counter = 60 + static_cast<int>(MathRand() % 20);
    }
    // Each axis has its own rate, with cycles of about 90, 105 and 157 frames, so the pulse does
    // not visibly repeat. Width varies by 4 percent, height by 0.5 and depth by 3. Both objects
    // get the same scale and swell as one.
    a += 0.07f, b += 0.06f, c += 0.04f;
    const Vec4 scale{1.0f + 0.04f * std::sin(a), 1.0f + 0.005f * std::cos(b), 1.0f + 0.03f * std::sin(c), 1.0f};
    pulse->scale = scale;
    body->scale = scale;
    if (g_work->bodyWanted) BodyMake();
    // Null while the pool still refuses the prop. The pulse goes on and hits are simply not looked
    // for.
    EnemyBase* prop = RoomUnit<EnemyBase>(g_work->body);
    if (!RoomFlagIs(kFlagBodyGone) && prop && EmAnimPropGetHit(prop) == 1) {
      const int kind = EmAnimPropGetHitKind(prop);
      const bool special = kind == 11 || kind == 12 || kind == 27 || kind == 39;
      EmSpawnHitEffect(prop, 1, special ? 16 : 6, 0, 0, 2);
      Vec4 hit{}, turn{};
      // Only the sound depends on the hit's position; the damage below is taken with or without
      // one.
      if (EmGetHitPos(prop, &hit, &turn)) RoomSound(11, &hit);
      const int damage = Damage(prop, kind, true);
      RoomTrace("BodyDamage %d %d", kind, damage);
      prop->hp = static_cast<int16_t>(prop->hp - damage);
      if (prop->hp <= 0) {
        prop->hp = 0;
        RoomStart(BodyDestroyed);
        return EvtTaskEnd();
      }
    }
    EvtWait(1);
  }
}

void BodySetup() {
  g_work->texSlot = nullptr;
  if (RoomFlagIs(kFlagBodyGone)) return BodyGoneState();
  for (int a = 135; a <= 142; ++a) AreaEnable(a, 0);
  RenderTexSlot* slot = nullptr;
  if (ROOM_CALL(RenderTexSlotAlloc, &slot)) {
    g_work->texSlot = slot;
    // The slot's id must be in the record before the record is given to the model below.
    g_bodyOverride[5] = slot->id;
    RoomEffect(nullptr, 1, 0, slot->mask ? slot->mask : 1u, 2);
  }
  if (ModelObject* o = Obj(kObjBody); o && o->dataList) {
    ModelDataSetMatOverride(o->dataList, g_bodyOverride, sizeof g_bodyOverride);
    ModelDataSetAlpha(o->dataList, 255);
    ModelDataSetMode(o->dataList, 1);
    ModelDataSetColour(o->dataList, 255, 255, 255);
  }
  RoomEffect(nullptr, 1, 5, 1, 2);
  RoomStart(BodyPulse);
  // The first attempt is made at once. If it is refused, the request stays set and BodyPulse
  // repeats it on each frame.
  g_work->bodyWanted = 1;
  BodyMake();
}

// ---- The gate and its chains ---------------------------------------------------------------------------

void WeightsFollow(int k, bool force) {
  const ModelObject* gate = Obj(kObjGate);
  ModelObject* chain = RoomUnit<ModelObject>(g_work->chains[k]);
  if (!gate || !chain) return;
  const float cy = std::cos(gate->rotation.y), sy = std::sin(gate->rotation.y);
  const float cz = std::cos(gate->rotation.z), sz = std::sin(gate->rotation.z);
  const Vec4& o = kChains[k].offset;
  // The offset turned by the gate's z, then its y rotation.
  const float x1 = o.x * cz - o.y * sz, y1 = o.x * sz + o.y * cz;
  // With the gate's y rotation at 0 and its z at -45 degrees, the offset (-180, 5500, -900)
  // becomes about (3762, 4016, -900) from the gate's origin, so the chain's top swings out along x
  // as the gate leans.
  const Vec4 at{gate->position.x + x1 * cy + o.z * sy, gate->position.y + y1, gate->position.z - x1 * sy + o.z * cy, 1.0f};
  const Vec4 turn{chain->rotation.x, chain->rotation.y, gate->rotation.z * 0.22f - kFlat, 0.0f};
  ModelSetPos(chain, &at);
  ModelSetRot(chain, &turn);
  ModelObject* weight = RoomSetObjMoved(kChains[k].weight);
  // Until the lever has connected them, the chains follow the gate but the weights stay where they
  // were set.
  if (!RoomFlagIs(kFlagConnected) || !weight) return;
  const Vec4 joint = RoomPartPoint(chain, 17);
  // The weight is only drawn toward larger x. When the shake swings the joint back, the weight
  // holds its place instead of jittering with it.
  if (joint.x > weight->position.x || force) {
    weight->position.x = joint.x;
    weight->rotation.z = MathAngleXY(&weight->position, &chain->position);  // tilted toward the chain's top
  }
}

void GatePose(float angle) {
  // The clamp matters for the shake, whose random offset could otherwise carry a flat gate past 90
  // degrees.
  angle = std::fmax(0.0f, std::fmin(angle, kFlat));
  if (ModelObject* gate = RoomSetObjMoved(kObjGate)) {
    gate->rotation.z = -angle;
    // The wall mesh gets the same rotation as the model, so what blocks matches what is seen. The
    // chains are placed after it from the new gate rotation.
    if (g_work->gateWallMesh) HitObjSetMatrix(g_work->gateWallMesh, &kGateWallAt, &gate->rotation);
  }
  for (int k = 0; k < 2; ++k) WeightsFollow(k, false);
}

// The gate raised to the target (never lowered: a smaller target than the last does nothing), then
// shaken for 10 frames.
void GateMove(float target, bool effect) {
  // An equal target passes this test and still gives the shake.
  if (g_work->gateTarget > target) return;
  g_work->gateTarget = target;
  RoomTrace("GateMove %.7f", static_cast<double>(target));
  if (target > g_work->gateAngle) {
    // The step grows from 0.5 degrees by 0.05 each frame. From 20 to 45 degrees that takes 24
    // frames, the last one cut short at the target.
    float s = 0.5f;
    while (g_work->gateAngle < target) {
      g_work->gateAngle = std::fmin(g_work->gateAngle + s * kDegree, target);
      GatePose(g_work->gateAngle);
      EvtWait(1);
      s += 0.05f;
    }
  }
  if (effect) RoomEffect(nullptr, 1, 13, 1, 6);
  float c = 2.0f;
  for (int i = 0; i < 10; ++i) {
    // The shake's limit falls from 1.8 degrees on the first frame to 0.1 on the tenth. The pose
    // after the loop puts the gate back at its exact angle.
    c = std::fmax(c - 0.2f, 0.1f);
    GatePose(g_work->gateAngle + MathRandSF() * c * kDegree);
    EvtWait(1);
  }
  GatePose(g_work->gateAngle);
}

// Counted from the flags and not incremented, so the number is right after loading, skipping or
// freeing both chains in one frame.
void CountReleased() { g_work->chainsReleased = RoomFlagIs(kFlagChain0) + RoomFlagIs(kFlagChain1); }
// 45 degrees with no chain free, 45.1 with one and 45.2 with both.
float HeldAngle() { return static_cast<float>(g_work->chainsReleased) * kChainStep + kRaised; }
void GateSet(float angle) {
  // Both values are overwritten without GateMove's test. This is how the end handlers bring the
  // gate to its proper angle, even a lower one, after a skipped or finished move.
  g_work->gateAngle = g_work->gateTarget = angle;
  RoomTrace("GateAt %.7f", static_cast<double>(angle));
  GatePose(angle);
}

// A weight's target prop at the weight; false while the pool refuses it.
bool WeightTargetMake(int k) {
  const ModelObject* weight = Obj(kChains[k].weight);
  PlacementData data{};
  if (!weight || !St2CoreProp(&data)) {
    g_work->weightsWanted[k] = 0;
    return false;
  }
  EnemyBase* target = ROOM_CALL(EmAnimPropCreate, data, &weight->position, nullptr, 1);
  if (!target) return false;
  HitShapeInit(target, -300.0f, 0.0f, 0.0f, 500.0f, 0.0f, 0, 1);
  // One point, so any hit that takes damage frees the chain.
  target->hp = 1;
  RoomUnitSet(&g_work->weightTargets[k], target);
  g_work->weightsWanted[k] = 0;
  return true;
}

// kBuild makes and pins the chain and must come first. kArm makes the weight shootable, kRelease
// unpins the chain so that it swings free, and kGone hides it.
enum ChainMode { kBuild, kArm, kRelease, kGone };
void ChainOp(int k, ChainMode mode) {
  const Chain& c = kChains[k];
  RoomTrace("Chain %d mode %d", k, static_cast<int>(mode));
  if (mode == kBuild) {
    uint32_t ml = 0, tl = 0;
    uint8_t* model = RoomDataBlock(kBlockChainModel, &ml);
    uint8_t* texture = RoomDataBlock(kBlockChainTexture, &tl);
    if (!model || !texture) return St2BlockFault(model ? kBlockChainTexture : kBlockChainModel);
    ModelObject* chain = ROOM_CALL(ObjCreateSwing, EmBlock{model, ml, 0}, EmBlock{texture, tl, 0}, nullptr, nullptr);
    if (!chain) return RoomFault("no chain %d", k);
    ModelPmdAttach("XFile\\Obj\\obm\\obm5c00.pmd", chain, nullptr, 0);
    chain->SetPauseRun(1);
    ObjSwingSetChain(chain, &g_chainSetup);
    ChainSetJointTarget(chain, &g_chainSetup, kChainPin, &c.anchor);
    RoomUnitSet(&g_work->chains[k], chain);
    return;
  }
  if (mode == kArm) {
    g_work->weightsWanted[k] = 1;
    WeightTargetMake(k);
    return;
  }
  // Shared by kRelease and kGone: the flag is set, a pending target is no longer wanted, an
  // existing one is left with no hit points and the weight is hidden.
  RoomFlagOn(c.flag);
  g_work->weightsWanted[k] = 0;
  if (EnemyBase* target = RoomUnit<EnemyBase>(g_work->weightTargets[k])) target->hp = 0;
  if (ModelObject* chain = RoomUnit<ModelObject>(g_work->chains[k])) {
    if (mode == kRelease) ChainClearJointTarget(chain, &g_chainSetup, kChainPin);
    else RoomUnitShow(chain, false);
  }
  RoomSetObjShow(c.weight, false);
}

void ChainCheckHit(int k) {
  if (RoomFlagIs(kChains[k].flag)) return;
  // Retries a target the pool refused earlier. Before the lever is used nothing is wanted and no
  // target exists, so the check stops just below.
  if (g_work->weightsWanted[k]) WeightTargetMake(k);
  EnemyBase* target = RoomUnit<EnemyBase>(g_work->weightTargets[k]);
  if (!target || EmAnimPropGetHit(target) != 1) return;
  EmSpawnHitEffect(target, 1, 9, 0, 0, 4);
  target->hp = static_cast<int16_t>(target->hp - Damage(target, EmAnimPropGetHitKind(target), false));
  if (target->hp > 0) return;
  target->hp = 0;
  // The sound and effect want the hit's point; the release does not (a hit without one still frees).
  Vec4 hit{}, turn{};
  if (EmGetHitPos(target, &hit, &turn)) {
    RoomSound(10, &target->position);
    const Vec4 still{};
    St2EffectAt(nullptr, hit, 1, 10, 1, 5, nullptr, &still);
  }
  ChainOp(k, kRelease);
}

void ChainCutEnd(uint32_t);
void GateDrop(uint32_t);

void ChainCut(uint32_t argument) {
  SceEventLock(1);
  // ChainCutEnd serves both the skip and the normal end. It therefore sets the final state
  // outright, whatever frame the move had reached, and releases the event lock. The skip is
  // disarmed before the direct call so that it cannot run twice.
  RoomSkipArm(ChainCutEnd, -1);
  // Camera 8 is for chain 1 and camera 7 for chain 0.
  RoomCamera(argument ? 8 : 7);
  GateMove(g_work->gateStepTarget, false);
  RoomCameraWait();
  EvtWait(10);
  RoomSkipDisarm();
  ChainCutEnd(0);
}

void ChainCutEnd(uint32_t) {
  GateMeshes(false);
  GateSet(HeldAngle());
  // Tested after the angle is set, so the drop begins from the held 45.2 degrees once both weights
  // are gone.
  if (RoomFlagIs(kFlagChain0) && RoomFlagIs(kFlagChain1)) RoomStart(GateDrop);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void ChainsWatch(uint32_t) {
  if (RoomFlagIs(kFlagGateDown)) return EvtTaskEnd();
  for (;;) {
    // The old count and the old state of chain 1 are taken before the hits are checked. The
    // difference then shows what this frame freed.
    const int before = g_work->chainsReleased;
    const bool had1 = RoomFlagIs(kFlagChain1);
    for (int k = 0; k < 2; ++k) ChainCheckHit(k);
    CountReleased();
    if (const int d = g_work->chainsReleased - before; d > 0) {
      // One chain freed at 45 degrees gives 45.1. Both in one frame give 45.2 and a single cut,
      // with chain 1's camera.
      g_work->gateStepTarget = static_cast<float>(d) * kChainStep + g_work->gateAngle;
      RoomStart(ChainCut, !had1 && RoomFlagIs(kFlagChain1) ? 1 : 0);
    }
    if (RoomFlagIs(kFlagChain0) && RoomFlagIs(kFlagChain1)) return EvtTaskEnd();
    EvtWait(1);
  }
}

void GateDropEnd(uint32_t) {
  RoomFlagOn(kFlagChain1);
  // The lying gate's collision replaces the standing one only when the fall is over or skipped.
  GateMeshes(true);
  GateSet(kFlat);
  RoomEffectsEnd(7);
  for (int k = 0; k < 2; ++k) ChainOp(k, kGone);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void GateDrop(uint32_t) {
  if (RoomFlagIs(kFlagGateDown)) return EvtTaskEnd();
  // Set before the fall is shown, so leaving or skipping midway still counts as a fallen gate.
  RoomFlagOn(kFlagGateDown);
  SceEventLock(1);
  RoomSkipArm(GateDropEnd, -1);
  RoomCamera(6);
  if (const ModelObject* gate = Obj(kObjGate)) RoomSound(9, &gate->position);
  RoomEffect(nullptr, 1, 15, 1, 7);
  // From 45.2 degrees the growing step reaches 90 in 34 frames, followed by the shake.
  GateMove(kFlat, false);
  RoomCameraWait();
  EvtWait(20);
  RoomSkipDisarm();
  GateDropEnd(0);
}

// ---- The lever of area 4 ---------------------------------------------------------------------------------

void LeverEnd(uint32_t) {
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) lever->rotation.x = kFlat;
  // Must precede GateSet below, which moves the weights only when they are connected. A skip may
  // arrive before Area4Lever has set it.
  RoomFlagOn(kFlagConnected);
  for (int k = 0; k < 2; ++k)
    if (!RoomFlagIs(kChains[k].flag)) ChainOp(k, kArm);
  if (!RoomFlagIs(kFlagGateDown)) {
    GateMeshes(false);
    GateSet(HeldAngle());
  }
  RoomEffectsEnd(6);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area4Lever(uint32_t) {
  if (RoomFlagIs(kFlagLever)) return EvtTaskEnd();
  SceEventLock(1);
  RoomCamera(3);
  EvtWait(10);
  if (!St2Ask(0, 0)) return EvtTaskEnd();
  // Set only after the question is accepted, so a refusal leaves the lever usable.
  RoomFlagOn(kFlagLever);
  AreaEnable(4, 0);
  RoomSkipArm(LeverEnd, -1);
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) {
    RoomSound(0, &lever->position);
    while (lever->rotation.x < kFlat) {
      // Four degrees a frame: 23 frames from 0 to 90.
      lever->rotation.x = std::fmin(lever->rotation.x + 0.06981317f, kFlat);
      EvtWait(1);
    }
  }
  if (!RoomFlagIs(kFlagGateDown)) {
    RoomCamera(4);
    EvtWait(10);
    if (const ModelObject* gate = Obj(kObjGate)) RoomSound(7, &gate->position);
    GateMove(kRaised, true);
    EvtWait(20);
    RoomCamera(7);
    EvtWait(10);
    RoomFlagOn(kFlagConnected);
    for (int n : {kObjWeight0, kObjWeight1})
      if (const ModelObject* w = Obj(n)) St2EffectAt(nullptr, w->position, 1, 12, 1, 6, nullptr, &w->rotation);
    if (const ModelObject* w = Obj(kObjWeight1)) RoomSound(8, &w->position);
    // A tug of 0.1 degrees, now with the weights connected. With no chain freed, LeverEnd then
    // sets the gate back to 45.
    GateMove(g_work->gateAngle + kChainStep, false);
    RoomCameraWait();
    EvtWait(20);
  }
  RoomSkipDisarm();
  LeverEnd(0);
}

void ChainSetup(int k) {
  ChainOp(k, kBuild);
  // A freed chain hangs loose while the gate still stands and is hidden once it is down. An
  // unfreed one is armed only if the lever has been used.
  if (RoomFlagIs(kChains[k].flag)) ChainOp(k, RoomFlagIs(kFlagGateDown) ? kGone : kRelease);
  else if (RoomFlagIs(kFlagLever)) ChainOp(k, kArm);
}

// Rebuilds lever, chains and gate from the flags. The joint tables are filled before the chains
// are built from them, and the chains exist before GateSet poses the gate, so that they are placed
// with it.
void GateSetup() {
  if (RoomFlagIs(kFlagLever)) {
    if (ModelObject* lever = RoomSetObjMoved(kObjLever)) lever->rotation.x = kFlat;
  } else {
    RoomAreaSet(4, Area4Lever);
  }
  for (uint32_t i = 0; i < 18; ++i) {
    // Joint numbers start at 1. Entry 0 is joint 1 with no parent and tip 2; entry 17 is joint 18
    // with parent 17 and no tip.
    g_chainJoints[i] = static_cast<uint8_t>(i + 1);
    g_chainParents[i] = static_cast<uint8_t>(i ? i : uint32_t{CHAIN_NONE});
    g_chainTips[i] = static_cast<uint8_t>(i < 17 ? i + 2 : uint32_t{CHAIN_NONE});
  }
  g_chainSetup = ChainDesc{};
  g_chainSetup.count = 18;
  g_chainSetup.joints = g_chainJoints;
  g_chainSetup.parent = g_chainParents;
  g_chainSetup.tip = g_chainTips;
  g_chainSetup.gravity = 50.0f, g_chainSetup.damping = 0.8f, g_chainSetup.iterations = 120, g_chainSetup.swayAngle = 0.1f;
  for (int k = 0; k < 2; ++k) ChainSetup(k);
  // Needed before HeldAngle below, which reads the count.
  CountReleased();
  float angle = kLow;
  if (RoomFlagIs(kFlagGateDown)) {
    RoomFlagOn(kFlagChain1);
    GateMeshes(true);
    angle = kFlat;
  } else {
    RoomStart(ChainsWatch);
    GateMeshes(false);
    if (RoomFlagIs(kFlagLever)) angle = HeldAngle();
  }
  GateSet(angle);
}

// ---- The doors -----------------------------------------------------------------------------------------

void DoorAnimate(uint32_t itemArea, int mode) {
  // Area 129 uses object 66 with its own kind and sound, 132 uses object 68, and the remaining
  // caller, 144, object 69. A nonzero mode passes -1 in place of the sound.
  const int kind = itemArea == 129 ? 4 : 18, sound = itemArea == 129 ? 91 : 27;
  const int object = itemArea == 129 ? 66 : itemArea == 132 ? 68 : 69;
  RoomTrace("SceDoorAnimate %d %d %d %d", kind, mode, mode ? -1 : sound, object);
  SceDoorAnimate(kind, mode, mode ? -1 : sound, object, -1, -1);
}
void DoorOpen(uint32_t itemArea) { DoorAnimate(itemArea, 0); }
// Unlike DoorOpen, this one ends its task itself.
void DoorOpenAtOnce(uint32_t itemArea) {
  DoorAnimate(itemArea, 1);
  EvtTaskEnd();
}

}  // namespace

// The order matters: the work block first, then the meshes, because BodySetup and GateSetup switch
// and turn them according to the flags.
void R213Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->mainMesh1 = Mesh(&HitSysSat, kBlockMain, 1);
  g_work->wallMesh1 = Mesh(&HitSysEat, kBlockWall, 1);
  g_work->mainMesh2 = Mesh(&HitSysSat, kBlockMain, 2);
  g_work->mainMesh3 = Mesh(&HitSysSat, kBlockMain, 3);
  g_work->gateWallMesh = Mesh(&HitSysEat, kBlockWall, 2, &kGateWallAt);
  EvtRegisterFunc("evt_r213s00_func", Scene00);
  EnemyBase* doorA = nullptr;
  EnemyBase* doorB = nullptr;
  // The doors are linked only when both are found.
  if (EtcGetDoor(34, &doorA) && EtcGetDoor(35, &doorB)) EmDoorLinkPair(doorA, doorB);
  if (!RoomFlagIs(kFlagScene)) {
    // Asks for the module of entry 196's enemy type now, ahead of Waves, which binds that entry
    // after the scene.
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(196), nullptr, 0);
    AreaEnable(2, 1);
    RoomAreaSet(2, Area2Scene);
  } else {
    AreaEnable(2, 0);
    RoomStart(Waves);
  }
  BodySetup();
  SceAreaOneShot(10, 129, 9, 9, DoorOpen, DoorOpenAtOnce, 129, 0);
  SceAreaOneShot(11, 132, 10, 12, DoorOpen, DoorOpenAtOnce, 132, 0);
  SceAreaOneShot(12, 144, 11, 13, DoorOpen, DoorOpenAtOnce, 144, 0);
  GateSetup();
  RoomStart(St2BattleMusic);
  EffAreaForceGroups(0x800);
  for (int n : {68, 69})
    if (ModelObject* o = RoomSetObjMoved(n)) o->position.x -= 20.0f;
}

// Nothing is done per frame here; the room's continuing work lives in the tasks started from
// R213Init.
void R213Frame() {}
