/*
 * Drives one rooted creature and holds the steps that a second type can share. Each frame Move
 * takes the pending hit, clears the frame's status bits and picks a target, runs the set-up, move,
 * damage or die routine, then links the model and steps collision and the two chains. The shared
 * steps receive the damage function, motion slots and blend lengths as arguments, so the small
 * wrappers near the top hold what is particular to this type. States pass control by writing the
 * unit's routine bytes.
 */
#include "prog/em/em30.h"

#include <cmath>

#include "prog/enemy/chain/chain_presets.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

const char EM30_MODULE_FILE[] = "rel\\em30.rel";

namespace {

enum : uint32_t {
  kModel = 3, kTexture = 4, kMeshA = 5, kMeshTexture = 6, kMeshB = 7, kMeshC = 8, kMeshD0 = 9, kMeshD = 10,
  kMeshE = 11, kMeshF = 12, kEffects = 13, kRest = 14, kFace = 15,
  kSubModel = 17, kSubTexture = 18, kSubMotion = 19, kPropModel = 20, kPropTexture = 21, kPropMotion0 = 22,
  kPropLink = 31,
};
enum : int { kPropVariant = 14, kSubPropVariant = 15, kPropModelChoice = 2, kSubPropModelChoice = 0 };
// Without the loop bit a motion reaches an end that EmEnded can see, which flinch and death wait
// for; rest and facing loop and are left by their own tests.
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr float kFaceTurn = 0.049087387f;  // pi / 64 a frame
constexpr float kLookLimit = 1.0471976f;   // 60 degrees
enum : int32_t { kFadeWait = 30 };
enum : uint8_t { kLongPauseKind = 16, kLongPause = 17 };
enum : uint8_t { kDieStart = 0, kDieMotion = 1, kDieCount = 2, kDieFade = 3 };

// Prop `index` on joint 3 with its eleven motions and its link data, and its four sub-props playing the
// sub-prop motion a quarter of its length apart.
void CreateProps(Em30* u, int index) {
  static const Vec4 kPlaces[EM30_PROPS] = {{0, 0, 0, 1}, {50, 0, -50, 1}, {-50, 0, -50, 1}};
  static const float kYaws[EM30_PROPS] = {0.0f, 2.0943952f, -2.0943952f};
  // Eleven entries are served by nine package motions, since slot 30 stands three times.
  // Subtracting kPropMotion0 (22) gives the index into propMotions, so slot 27 becomes entry 5.
  static const uint32_t kMotionSlots[OBJ_ENEMY_PROP_MOTIONS] = {22, 23, 27, 29, 30, 30, 30, 24, 28, 25, 26};
  static const int kSubJoints[EM30_SUB_PROPS] = {22, 23, 24, 25};
  static const Vec4 kSubRotations[EM30_SUB_PROPS] = {
      {-0.6632251f, 0, 0, 0}, {0, 0, 0.61086524f, 0}, {0, 0, -0.5235988f, 0}, {0, 0, 0, 0}};
  EmObjectPort& objects = EmObjectPortGet();
  const Vec4 rotation{0.0f, kYaws[index], 0.0f, 0.0f};
  ModelObject* prop = objects.ObjCreateEnemyProp(EmPackSlot(u, kPropModel), EmPackSlot(u, kPropTexture), u, u,
                                                 EM30_LOOK_JOINT, kPropVariant, kPropModelChoice, &kPlaces[index],
                                                 &rotation);
  u->props[index].Set(prop);
  if (!prop) return;
  const MotionData* motions[OBJ_ENEMY_PROP_MOTIONS];
  for (uint32_t i = 0; i < OBJ_ENEMY_PROP_MOTIONS; ++i) motions[i] = &u->propMotions[kMotionSlots[i] - kPropMotion0];
  objects.ObjEnemyPropSetMotions(prop, motions);
  objects.ObjEnemyPropSetLink(prop, reinterpret_cast<uintptr_t>(EmPackSlot(u, kPropLink).data), 0);
  // This takes bits 2 to 13 of the frame word, a quarter of its low 14 bits. With 120 there the
  // quarter is 30, and the four sub-props start at 0, 30, 60 and 90.
  const int quarter = (u->subPropMotion.frameWord >> 2) & 0xFFF;
  const Vec4 zero{0, 0, 0, 1};
  for (int j = 0; j < EM30_SUB_PROPS; ++j) {
    ModelObject* sub = objects.ObjCreateEnemyProp(EmPackSlot(u, kSubModel), EmPackSlot(u, kSubTexture), u, prop,
                                                  kSubJoints[j], kSubPropVariant, kSubPropModelChoice, &zero,
                                                  &kSubRotations[j]);
    u->subProps[index][j].Set(sub);
    if (sub && u->subPropMotion.base) objects.ObjPlayMotion(sub, &u->subPropMotion, MOT_PLAY_LOOP, j * quarter);
  }
}

void BindPropMotions(Em30* u) {
  for (uint32_t i = 0; i < 9; ++i) EmPackMotion(u, EmPackSlotOffset(kPropMotion0 + i), &u->propMotions[i]);
  EmPackMotion(u, EmPackSlotOffset(kSubMotion), &u->subPropMotion);
}

void Rest(Em30* u) { EmRootedRest(u, kRest); }
void Face(Em30* u) {
  if (EmRootedFace(u, kFace)) EmSetMoveState(u, EM30_REST);
}
// Flinch and death reuse the rest motion, played once with a blend of 3, so each needs one full
// pass of it.
void Flinch(Em30* u) { EmRootedFlinch(u, kRest, 3); }
void Die(Em30* u) { EmRootedDie(u, kRest, 3); }

void RunMove(Em30* u) {
  static void (*const kMove[EM30_MOVE_STATES])(Em30*) = {Rest, Face};
  EmDispatch(u, kMove);
}
void RunDamage(Em30* u) {
  static void (*const kDamage[])(Em30*) = {Flinch};
  EmDispatchDamage(u, kDamage);
}
void RunDie(Em30* u) {
  static void (*const kDie[])(Em30*) = {Die};
  EmDispatchDamage(u, kDie);
}

void Init(Em30* u) {
  if (!EmTypeSetBody(u, kModel, kTexture, nullptr)) return;
  u->meshA = EmRootedAddMesh(u, kMeshA, kMeshTexture);
  u->meshB = EmRootedAddMesh(u, kMeshB, kMeshTexture);
  EmRootedAddMesh(u, kMeshC, kTexture);
  EmRootedAddMesh(u, u->variant == 0 ? kMeshD0 : kMeshD, kTexture);
  EmRootedAddMesh(u, kMeshE, kTexture);
  EmRootedAddMesh(u, kMeshF, kTexture);
  ChainPresetInit49(u, &u->chainA);
  ChainPresetInit30(u, &u->chainB);
  EmRootedBody(u, 800.0f, 700.0f, 3000.0f);
  EmTypeRegisterEffects(u, kEffects);
  u->typeFlags = 0;
  u->lookYaw = 0.0f;
  if (u->placeFlags & EM30_PLACE_PROPS) {
    for (ModelData* mesh : {u->meshA, u->meshB})
      if (mesh) mesh->flags &= ~MODEL_DATA_FLAG8;
    // The binding must come first: CreateProps hands out pointers into propMotions and reads the
    // sub-prop motion's frame word.
    BindPropMotions(u);
    for (int i = 0; i < EM30_PROPS; ++i) CreateProps(u, i);
  }
  EmSetMoveState(u, EM30_REST);
  // The motion starts without a blend, as there is no earlier pose to leave, and is stepped at
  // once. RunMove then runs the rest state in this same frame.
  EmTypePlay(u, kRest, EM_NO_KEYS, 0, kPlay1);
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

// ---- The shared steps ------------------------------------------------------------------------------------

EmRootedDamage Em30HitDamage(uint8_t kind, float playerDist2) {
  // The listed kinds deal 10 or 11 at any range, and kinds outside the table a flat 50. For 7, 8
  // and 33 distance decides: at 3000 (9,000,000 squared) they deal 10, at 5000 (25,000,000) 50 or
  // 51, and exactly 4000 still counts as near.
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 16: case 17: case 20: case 21:
    case 27: case 29: case 38: case 39: case 40: case 43:
      return {10, true};
    case 7: case 8: case 33: return playerDist2 <= EM30_NEAR_SHOT2 ? EmRootedDamage{10, false} : EmRootedDamage{50, true};
    default: return {50, false};
  }
}

void EmRootedTakeHit(EmRooted* u, EmRootedDamage (*damage)(uint8_t, float)) {
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  u->hitRecord.timer = kind == kLongPauseKind ? kLongPause : 1;
  const EmRootedDamage d = damage(kind, u->playerDist2);
  // The random number is drawn only when the table asks for it, so a flat hit leaves the sequence
  // untouched; {10, true} gives 10 on an even draw and 11 on an odd one.
  EmApplyDamageEx(u, d.base + (d.drawn ? static_cast<int>(MathRand() & 1) : 0), 0, EM_DAMAGE_KEEP_ONE);
  EmSpawnBloodBurst(u);
  if (u->hp > 0) return;
  EmRecordKill(u);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

void EmRootedBeginStep(EmRooted* u, EmRootedDamage (*damage)(uint8_t, float)) {
  if (u->routine[0] != EM_ROUTINE_INIT) EmRootedTakeHit(u, damage);
  // LOOK is among the cleared bits, so a state that wants the joint to follow the player must set
  // it again every frame. The die step does not, and the yaw eases back to 0 there.
  u->typeFlags &= ~EM30_FRAME_BITS;
  EmRootedSelectTarget(u);
}

void EmRootedEndStep(EmRooted* u) {
  // The joint is turned before the part matrices are linked, so that this frame's pose shows the
  // new yaw. The background check stays last, after the push apart and the body step.
  EmRootedTurnJoint(u);
  u->shadowCaster.position = u->position;
  ModelLinkPartMatrices(u);
  UnitPushApart(u);
  HitBodyStep(&u->body);
  HitBodyCheckBg(&HitSysSat, u, 0);
}

ModelData* EmRootedAddMesh(EmRooted* u, uint32_t mesh, uint32_t texture) {
  const EmBlock m = EmPackSlot(u, mesh), t = EmPackSlot(u, texture);
  if (!m || !t) {
    // The report names the mesh slot when both are absent. The creature is still built without
    // this mesh, so callers must accept null.
    EmTypeReport(u, m ? texture : mesh, "(a further mesh) is absent: the body shows it not");
    return nullptr;
  }
  ModelData* node = ModelDataCreate(g_DataPool, m.data, m.length, t.data, t.length);
  if (node) ModelAddData(u, node);
  return node;
}

void EmRootedSelectTarget(EmRooted* u) {
  if (u->hp <= 0) return;
  if (u->routine[0] == EM_ROUTINE_INIT) u->playerDist2 = 1.0e8f;
  const EnemyBase* player = EmTypePlayer();
  if (player) {
    RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
    RouteNextPoint(agent, &player->position, &u->turnTarget, 0, nullptr);
  }
  u->faceTarget = u->turnTarget;
}

void EmRootedTurnJoint(EmRooted* u) {
  const EnemyBase* player = EmTypePlayer();
  float toward = 0.0f;
  if ((u->typeFlags & EM30_LOOK) && player)
    toward = MathYawStepTo(&u->position, &player->position, u->rotation.y, kLookLimit);
  // Each frame closes a tenth of the gap. With the player held at the 60 degree limit (1.047) the
  // yaw goes 0, 0.105, 0.199 and has covered about nine tenths after 22 frames. As a weighted mean
  // of values within the limit, it cannot pass it.
  u->lookYaw = 0.9f * u->lookYaw + 0.1f * toward;
  if (ModelPart* joint = ModelGetJoint(u, EM30_LOOK_JOINT)) {
    joint->extraRotation[0] = 0.0f, joint->extraRotation[1] = u->lookYaw, joint->extraRotation[2] = 0.0f;
    joint->partFlags |= PART_EXTRA_ROTATION;
  }
}

void EmRootedBody(EmRooted* u, float radius, float push, float height) {
  u->shadowCaster.points = EM_SHADOW_POINTS;
  u->shadowCaster.pointCount = EM_SHADOW_POINT_COUNT;
  u->shadowCaster.position = u->position;
  u->shadow = &u->shadowCaster;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, radius, push, static_cast<int32_t>(push), height, 0, 0x2000, 10);
  u->shading.flags |= SHADING_TAKES_PART;
  // HitShapeInit fills the unit's own shape and the three calls after it add the rest, which is
  // why shapes has three entries for four shapes.
  HitShapeInit(u, 0, 0, 0, 400, 200, 0, 1);
  HitShapeAdd(u, &u->shapes[0], 0, 0, 0, 200, 100, 4, 1);
  HitShapeAdd(u, &u->shapes[1], 0, -100, 0, 200, 200, 19, 1);
  HitShapeAdd(u, &u->shapes[2], 0, -100, 0, 200, 200, 23, 1);
  u->aimPart = 2;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
}

void EmRootedRest(EmRooted* u, uint32_t motion) {
  u->typeFlags |= EM30_LOOK;
  if (EmEnterStep(u)) EmTypePlay(u, motion, EM_NO_KEYS, 30, kPlay5);
  EmTypeStep(u);
  if (EmHitIsActive(&u->hitRecord)) EmSetMoveState(u, EM30_FACE);
}

bool EmRootedFace(EmRooted* u, uint32_t motion) {
  u->typeFlags |= EM30_LOOK;
  if (EmEnterStep(u)) EmTypePlay(u, motion, EM_NO_KEYS, 10, kPlay5);
  // MathYawStepTo gives the signed angle left, clamped to the limit, so the last step lands on the
  // target instead of passing it. A quarter turn takes 32 frames.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->faceTarget, u->rotation.y, kFaceTurn));
  EmTypeStep(u);
  return EmWithin(u->playerDist2, EM30_REST_RANGE);
}

void EmRootedFlinch(EmRooted* u, uint32_t motion, uint32_t blend) {
  u->typeFlags |= EM30_LOOK;
  if (EmEnterStep(u)) EmTypePlay(u, motion, EM_NO_KEYS, blend, kPlay1);
  if (EmEnded(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM30_FACE, 0, 10);
}

void EmRootedDie(EmRooted* u, uint32_t motion, uint32_t blend) {
  switch (u->routine[2]) {
    case kDieStart:
      EmTypePlay(u, motion, EM_NO_KEYS, blend, kPlay1);
      u->routine[2] = kDieMotion;
      [[fallthrough]];
    case kDieMotion:
      if (!EmEnded(EmTypeStep(u))) return;
      for (int bit : {0, 5, 6, 7}) EmFlagClear(u, bit);
      EmTypeCollision(u, false);
      u->routine[2] = kDieCount;
      return;
    case kDieCount:
      // This step lasts one frame and only loads the wait. From the next frame on the default case
      // runs, and it leaves the step as it is.
      u->fadeCounter = kFadeWait;
      u->routine[2] = kDieFade;
      return;
    default:
      EmTypeFade(u, &u->fadeCounter);
      return;
  }
}

// ---- The class -------------------------------------------------------------------------------------------

void Em30::Move() {
  EmRootedBeginStep(this, Em30HitDamage);
  static void (*const kRoutines[])(Em30*) = {Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  EmRootedEndStep(this);
  // The chains follow EmRootedEndStep because they need the part matrices it has just linked.
  ChainPresetMove49(this, &chainA);
  ChainPresetMove30(this, &chainB);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em30, EM30_MODULE_FILE);
