#include "prog/em/em2e.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

const char EM2E_MODULE_FILE[] = "rel\\em2e.rel";

namespace {

enum : uint32_t { kModel = 3, kTexture0 = 4, kTexture1 = 5, kEffects = 6 };
enum : uint32_t { kModelFlag = 0x1000000 };  // cleared: the model object's flag of the drawn ones
constexpr float kStep = kMathPi / 64.0f;
constexpr float kWingLimit = kMathPi / 16.0f;
constexpr float kSpeed = 10.0f;
constexpr float kAligned = 0.001f;
constexpr float kNearZero = 1.0e-6f;
enum : int { kLeftWing = 2, kRightWing = 3 };
const char* const kModels[2] = {"XFile\\Em\\em2e\\em2e00.pmd", "XFile\\Em\\em2e\\em2e01.pmd"};

float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The model matrix applied to a direction of the body's frame.
Vec4 BodyAxis(const Em2e* u, const Vec4& local) {
  Vec4 out;
  MtxApplyVector(&u->world, &local, &out);
  return out;
}

// The parts posed from the model matrix (the wings' yaws set before).
void PoseParts(Em2e* u) {
  ModelCalcPartMatrices(u);
  ModelLinkPartMatrices(u);
}
void PoseInAir(Em2e* u) {
  u->CalcMatrix();
  PoseParts(u);
}

void Ahead(Em2e* u) {
  const Vec4 step = BodyAxis(u, Vec4{0.0f, 0.0f, kSpeed, 0.0f});
  u->position.x += step.x, u->position.y += step.y, u->position.z += step.z;
}

// The model matrix turned about the axis by the angle (in the world), its place kept.
void TurnBody(Em2e* u, const Vec4& axis, float angle) {
  const float a[3] = {axis.x, axis.y, axis.z};
  Mtx44 turn, turned;
  MtxMakeRotAxisAngle(&turn, a, angle);
  MtxMul(&turn, &u->world, &turned);  // the body's matrix first, then the turn about the world's axis
  u->world = turned;
  MtxSetTrans(&u->world, &u->position);
}

// A state's timer drawn in its first frame; true in the frame it runs out (the next sub-state is then
// the caller's).
bool TimerRan(Em2e* u, uint32_t first, uint32_t spread) {
  if (EmEnterStep(u)) u->stateTimer = static_cast<int32_t>(first + EmTypeRand() % spread);
  return EmTimerRun(u->stateTimer);
}

void Rest(Em2e* u) {
  if (TimerRan(u, 60, 90)) EmSetMoveState(u, (EmTypeRand() & 1) ? EM2E_REST : EM2E_TURN);
  PoseInAir(u);
}

void Fly(Em2e* u) {
  const bool ran = TimerRan(u, 30, 60);
  Ahead(u);
  Em2eBeatWings(u);
  if (ran) EmSetMoveState(u, (EmTypeRand() & 3) == 0 ? EM2E_TURN : EM2E_REST);
  PoseInAir(u);
}

void Turn(Em2e* u) {
  if (u->routine[2] == 0) {
    u->stateTimer = static_cast<int32_t>(15 + EmTypeRand() % 45);
    u->turnLeft = static_cast<int32_t>(EmTypeRand() & 1);
    u->routine[2] = 1;
  }
  u->rotation.y = MathWrapAngle(u->rotation.y + (u->turnLeft ? kStep : -kStep));
  Em2eBeatWings(u);
  if (EmTimerRun(u->stateTimer)) EmSetMoveState(u, (EmTypeRand() & 3) == 0 ? EM2E_FLY : EM2E_REST);
  PoseInAir(u);
}

void Surface(Em2e* u) {
  u->typeFlags |= EM2E_SURFACE;
  Em2eStickToSurface(u);
  PoseParts(u);
}

void Cling(Em2e* u) {
  u->typeFlags |= EM2E_SURFACE;
  if (TimerRan(u, 60, 90)) EmSetMoveState(u, EM2E_SWIVEL);
  Surface(u);
}

void Crawl(Em2e* u) {
  u->typeFlags |= EM2E_SURFACE;
  if (EmEnterStep(u)) u->stateTimer = 15;
  const bool ran = EmTimerRun(u->stateTimer);
  Ahead(u);
  Em2eBeatWings(u);
  if (ran) EmSetMoveState(u, (EmTypeRand() & 3) == 0 ? EM2E_SWIVEL : EM2E_CLING);
  Surface(u);
}

void Swivel(Em2e* u) {
  u->typeFlags |= EM2E_SURFACE;
  if (EmEnterStep(u)) {
    u->stateTimer = 15;
    u->turnLeft = u->setNumber & 1;
  }
  TurnBody(u, BodyAxis(u, Vec4{0.0f, 1.0f, 0.0f, 0.0f}), u->turnLeft ? kStep : -kStep);
  Em2eBeatWings(u);
  if (EmTimerRun(u->stateTimer)) EmSetMoveState(u, EM2E_CRAWL);
  Surface(u);
}

void RunMove(Em2e* u) {
  static void (*const kMove[EM2E_MOVE_STATES])(Em2e*) = {Rest, Fly, Turn, Cling, Crawl, Swivel};
  EmDispatch(u, kMove);
}

// The damage and die routines' one state: the body and its push off and undrawn, then nothing.
void Vanish(Em2e* u) {
  if (!EmEnterStep(u)) return;
  EmTypeCollision(u, false);
  u->flags &= ~EM_OBJ_DRAWN;
}
void RunVanish(Em2e* u) {
  static void (*const kVanish[])(Em2e*) = {Vanish};
  EmDispatch(u, kVanish);
}

// The death: its effect (in the air on the pest, tagged with it; on a surface at its place, turned away
// from the surface, untagged), the sound, the kill and the die routine.
void Die(Em2e* u) {
  u->hp = 0;
  if (u->typeFlags & EM2E_SURFACE) {
    const Vec4 away{0.0f, std::atan2(u->surfaceNormal.x, u->surfaceNormal.z), 0.0f, 0.0f};
    EmEffectSpawn(nullptr, -1, &u->position, &away, EM2E_BANK, EM2E_EFFECT_SURFACE, 0, 0, nullptr);
  } else {
    EmTypeEffect(u, EM2E_BANK, EM2E_EFFECT_AIR);
  }
  EmTypeSound(u, EM2E_DEATH_SOUND);
  EmRecordKill(u);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

void TakeHit(Em2e* u) {
  const EnemyBase* player = EmTypePlayer();
  if (u->hp > 0 && player && StatFlagTest(EM2E_STAT_TOUCH_KILLS) && !(u->typeFlags & EM2E_SURFACE)) {
    const float dx = player->position.x - u->position.x, dy = player->position.y - u->position.y,
                dz = player->position.z - u->position.z;
    if (dx * dx + dy * dy + dz * dz < EM2E_TOUCH_RANGE * EM2E_TOUCH_RANGE) Die(u);
  }
  // A hit on the hidden body is taken and dropped: its death does not start again.
  if (EmTypeTakeHit(u) && u->hp > 0) Die(u);
}

// The surface start: the wall within 2000 ahead takes the pest and gives its normal; with none it stays
// where it is. Its background collision is off either way.
void FindSurface(Em2e* u) {
  const Vec4 to{u->position.x + std::sin(u->rotation.y) * EM2E_WALL_SEARCH, u->position.y,
                u->position.z + std::cos(u->rotation.y) * EM2E_WALL_SEARCH, 1.0f};
  Vec4 hit, normal;
  if (HitCheckLine(&HitSysSat, &u->position, &to, &hit, &normal, 0, 0)) {
    u->position = Vec4{hit.x, hit.y, hit.z, 1.0f};
    u->surfaceNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
  }
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
}

void Init(Em2e* u) {
  const bool second = u->variant == 1;
  if (!EmTypeSetBody(u, kModel, second ? kTexture1 : kTexture0, kModels[second ? 1 : 0])) return;
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  u->flags &= ~kModelFlag;
  EmTypeRegisterEffects(u, kEffects);
  u->hp = 1;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{500.0f, 500.0f, 500.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  u->aimPart = 0;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 150.0f, 150.0f, 150, 300.0f, 0, 0x2000, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  u->flags &= ~EM_OBJ_ROOM_LIT;
  HitShapeInit(u, 0, 0, 0, 100, 50, 0, 1);
  u->typeFlags = 0;
  u->wingAngle = 0.0f;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  u->CalcMatrix();
  if (u->startKind == EM2E_START_SURFACE) {
    FindSurface(u);
    EmSetMoveState(u, EM2E_CLING);
  } else {
    EmSetMoveState(u, EM2E_REST);
  }
  RunMove(u);
}

}  // namespace

void Em2eBeatWings(Em2e* u) {
  if (ModelPart* left = ModelGetJoint(u, kLeftWing)) left->rotation.y = u->wingAngle;
  if (ModelPart* right = ModelGetJoint(u, kRightWing)) right->rotation.y = -u->wingAngle;
  if (u->typeFlags & EM2E_WINGS_UP) {
    u->wingAngle += kStep;
    if (u->wingAngle >= kWingLimit) u->wingAngle = kWingLimit, u->typeFlags &= ~EM2E_WINGS_UP;
  } else {
    u->wingAngle -= kStep;
    if (u->wingAngle <= -kWingLimit) u->wingAngle = -kWingLimit, u->typeFlags |= EM2E_WINGS_UP;
  }
}

void Em2eStickToSurface(Em2e* u) {
  const Vec4& n = u->surfaceNormal;
  const Vec4 from{u->position.x + n.x * 500.0f, u->position.y + n.y * 500.0f, u->position.z + n.z * 500.0f, 1.0f};
  const Vec4 to{u->position.x - n.x * 2000.0f, u->position.y - n.y * 2000.0f, u->position.z - n.z * 2000.0f, 1.0f};
  Vec4 hit, normal;
  if (HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0)) {
    u->position = Vec4{hit.x, hit.y, hit.z, 1.0f};
    u->surfaceNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
  }
  Vec4 up = BodyAxis(u, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  const float length = Length(up);
  if (length > 0.0f) up = Vec4{up.x / length, up.y / length, up.z / length, 0.0f};
  const Vec4& target = u->surfaceNormal;
  const float dot = std::clamp(up.x * target.x + up.y * target.y + up.z * target.z, -1.0f, 1.0f);
  const float angle = std::acos(dot);
  if (angle > kAligned) {
    Vec4 axis = Cross(up, target);
    // Up opposite the normal: any axis across up turns it over.
    if (Length(axis) < kNearZero) axis = Cross(up, std::fabs(up.x) < 0.9f ? Vec4{1, 0, 0, 0} : Vec4{0, 0, 1, 0});
    if (Length(axis) >= kNearZero) TurnBody(u, axis, angle);
  }
  MtxSetTrans(&u->world, &u->position);
}

void Em2e::Move() {
  TakeHit(this);
  static void (*const kRoutines[])(Em2e*) = {Init, RunMove, RunVanish, RunVanish, EmTypeMotionOnly<Em2e>};
  if (!EmRunRoutine(this, kRoutines)) return;
  if (hp > 0) {
    UnitPushApart(this);
    HitBodyStep(&body);
    if (!(typeFlags & EM2E_SURFACE)) HitBodyCheckBg(&HitSysSat, this, 0);
  }
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2e, EM2E_MODULE_FILE);
