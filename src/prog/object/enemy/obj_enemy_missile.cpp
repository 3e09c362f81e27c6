/*
 * Carries a missile or charge from an enemy's hand to its explosion. Creation leaves it in the
 * plain state, ObjEnemyMissileHold ties it to a holder's joint, and ObjEnemyMissileThrow starts a
 * short ignition, after which Flight moves it. Move runs the current routine, and each ending
 * leads to the release state or straight to Release. A charge also owns a prop from the enemy pool
 * that must be given back with it. Flight sweeps its tests from prevPosition, so each moving step
 * has to store that last.
 */
#include "prog/object/enemy/obj_enemy_missile.h"

#include <cmath>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/script/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr const char* kMissileModel = "XFile\\Obj\\obm\\obm3f00.pmd";
constexpr const char* kChargeModel = "XFile\\Em\\em3a\\em3a01.pmd";
constexpr int kIgniteFrames = 15, kFlightFrames = 90, kGraceFrames = 3;
constexpr float kMissileSpeed = 300.0f, kChargeSpeed = 150.0f, kSpeedUp = 1.1f, kWallStandOff = 300.0f;
constexpr uint16_t kFlagRoom = 0x320;
constexpr uint32_t kFlagExploded = 0;

bool IsCharge(const ObjEnemyMissile* m) { return m->variant & 1; }

// The prop belongs to g_EnemyPool and isn't freed with the missile. Clearing the reference makes a
// second call do nothing, which happens when an explosion is followed by Release.
void ReleaseProp(ObjEnemyMissile* m) {
  if (EnemyBase* prop = m->shootableProp.Get()) g_EnemyPool.Release(prop);
  m->shootableProp.Clear();
}

void Enter(ObjEnemyMissile* m, uint8_t routine) { ObjSetRoutine(m, routine, 0); }

void Release(ObjEnemyMissile* m) {
  ObjShow(m, false);
  ReleaseProp(m);
  ObjRelease(&g_ObjPool, m);
}

// Expects the caller to have built the world matrix already; the keep flag is raised only around
// MotUpdate, for that matrix.
void StepMotionOrParts(ObjEnemyMissile* m) {
  if (m->motion.data) {
    m->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
    MotUpdate(m);
    m->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  } else if (m->parts) {
    ModelCalcPartMatrices(m);
    ModelLinkPartMatrices(m);
  }
  ModelVolumeRefresh(m);
}

void Held(ObjEnemyMissile* m) {
  EnemyBase* holder = m->holder.Get();
  Mtx44 own;
  MtxMakeRotXYZ(&own, &m->rotation);
  MtxMulScale(&own, &m->scale);
  if (holder) {
    MtxMul(ObjJointMatrix(holder, m->holderJoint), &own, &m->world);
    if (!m->keepOrientation) ObjNormaliseAxes(&m->world);
    // Position is read back from the joint, so Launch aims and starts from where the hand has
    // carried the missile.
    m->position = Vec4{m->world.at(3, 0), m->world.at(3, 1), m->world.at(3, 2), 1.0f};
  } else {
    m->CalcMatrix();
  }
  StepMotionOrParts(m);
  ModelStorePrevPos(m);
}

void Ignite(ObjEnemyMissile* m) {
  if (m->routine[1] == 0) {
    m->routine[1] = 1;
    m->timer = kIgniteFrames;
    if (!IsCharge(m)) ObjEffect(m, -1, nullptr, nullptr, 50, 4, 0, 0, m);
  }
  // It stays on the joint while igniting. The timer starts at 15 and drops once a call, so flight
  // begins on the Move after the fifteenth.
  Held(m);
  if (--m->timer <= 0) Enter(m, MISSILE_FLIGHT);
}

void Launch(ObjEnemyMissile* m) {
  // The prop is created with 0 hit points and gets its single one only at launch.
  if (EnemyBase* prop = m->shootableProp.Get()) prop->hp = 1;
  if (m->hasTarget) {
    const float dx = m->target.x - m->position.x, dy = m->target.y - m->position.y, dz = m->target.z - m->position.z;
    // A target 300 higher at 300 horizontal distance gives a pitch of -45 degrees. Without a
    // target the missile keeps its own rotation.
    m->rotation = Vec4{-std::atan2(dy, std::sqrt(dx * dx + dz * dz)), std::atan2(dx, dz), 0.0f, 0.0f};
  }
  m->timer = kFlightFrames;
  m->grace = kGraceFrames;
  float speed = kChargeSpeed;
  if (!IsCharge(m)) {
    speed = kMissileSpeed;
    ObjEffect(m, -1, nullptr, nullptr, 50, 5, 0, 0, m);
    ObjSound(OBJ_SOUND_ROOM, 2, &m->position, 0, &m->flags);
  }
  const Vec4 ahead{0.0f, 0.0f, speed, 0.0f};
  VecRotateXYZ(&ahead, &m->rotation, &m->velocity);
  m->velocity.w = 0.0f;
  // From here the holder's death no longer releases the missile in Move.
  m->holder.Clear();
}

void Flight(ObjEnemyMissile* m) {
  if (m->routine[1] == 0) {
    m->routine[1] = 1;
    Launch(m);
  }
  const Vec4 from = m->prevPosition;
  m->position.x += m->velocity.x, m->position.y += m->velocity.y, m->position.z += m->velocity.z;
  // Scaling follows the move, so a missile covers 300, 330, then 363, or 993 in its three grace
  // frames. Walls are tested from the fourth frame on.
  VecScale(&m->velocity, &m->velocity, kSpeedUp);
  if (m->grace == 0) {
    Vec4 point{}, normal{};
    if (HitCheckLine(&HitSysEat, &from, &m->position, &point, &normal, 0, OBJ_HIT_ANY)) {
      Vec4 back{from.x - point.x, from.y - point.y, from.z - point.z, 0.0f}, dir;
      VecNormalizeOrZero(&back, &dir);
      const Vec4 at{point.x + dir.x * kWallStandOff, point.y + dir.y * kWallStandOff,
                    point.z + dir.z * kWallStandOff, 1.0f};
      ObjEnemyMissileExplode(m, &at);
      return;
    }
  } else {
    --m->grace;
  }
  // These tests don't wait for the grace frames, so a charge can go off on its first frame of
  // flight.
  if (IsCharge(m)) {
    Vec4 point{}, normal{};
    uint32_t wall = 0;
    if (PlHitTestShot(&from, &m->position, &point, &normal, &wall)) {
      ObjEnemyMissileExplode(m, &point);
      return;
    }
    if (EnemyBase* prop = m->shootableProp.Get(); prop && ObjObjemPortGet().EmAnimPropGetHitKind(prop)) {
      const Vec4 at = m->position;
      ObjEnemyMissileExplode(m, &at);
      return;
    }
  }
  m->CalcMatrix();
  StepMotionOrParts(m);
  ModelStorePrevPos(m);
  if (--m->timer <= 0) Enter(m, MISSILE_RELEASE);
}

}  // namespace

void ObjEnemyMissile::Move() {
  // Held() with no unit behind it means the holder has gone, while a missile that never had a
  // holder passes this check.
  if (holder.Held() && (!holder.Get() || holder.Get()->hp <= 0)) {
    Release(this);
    return;
  }
  switch (routine[0]) {
    case MISSILE_PLAIN: Update(); break;
    case MISSILE_HELD: Held(this); break;
    case MISSILE_IGNITE: Ignite(this); break;
    case MISSILE_FLIGHT: Flight(this); break;
    default: Release(this); break;
  }
}

ObjEnemyMissile* ObjCreateEnemyMissile(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                       int variant) {
  auto* m = ObjMakeAs<ObjEnemyMissile>(data, position, rotation);
  if (!m) return nullptr;
  m->variant = static_cast<uint8_t>(variant);
  ModelPmdAttach(IsCharge(m) ? kChargeModel : kMissileModel, m, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(m, 0, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_2);
  ObjBoxBody(m);
  m->MatrixUpdate();
  if (IsCharge(m)) {
    if (EnemyBase* prop = ObjObjemPortGet().EmAnimPropCreate(ObjDummyModel(), &m->position, &m->rotation, 1)) {
      prop->hp = 0;
      HitShapeInitEx(prop, 0.0f, -300.0f, -300.0f, 300.0f, 600.0f, 600.0f, 0, HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z);
      ObjObjemPortGet().EmAnimPropAttach(prop, m, 0, 0);
      m->shootableProp.Set(prop);
    }
  }
  ObjSetRoutine(m, MISSILE_PLAIN, 0);
  return m;
}

void ObjEnemyMissileHold(ModelObject* o, EnemyBase* holder, int joint, int keep) {
  ObjEnemyMissile* m = ObjAs<ObjEnemyMissile>(o);
  if (!m) return;
  m->holder.Set(holder);
  m->holderJoint = joint;
  m->keepOrientation = keep;
  Enter(m, MISSILE_HELD);
}

void ObjEnemyMissileThrow(ModelObject* o, const Vec4* target) {
  ObjEnemyMissile* m = ObjAs<ObjEnemyMissile>(o);
  if (!m) return;
  m->hasTarget = target ? 1 : 0;
  // The point is copied, so the aim doesn't follow a target that moves during ignition.
  if (target) m->target = *target;
  Enter(m, MISSILE_IGNITE);
}

void ObjEnemyMissileExplode(ModelObject* o, const Vec4* point) {
  ObjEnemyMissile* m = ObjAs<ObjEnemyMissile>(o);
  if (!m || !point) return;
  if (IsCharge(m)) {
    ObjEffect(nullptr, -1, point, nullptr, 2, 5);
    // The shot is placed at the position stored before this frame's step, because the current one
    // may already lie beyond the wall.
    ObjShoot(nullptr, &m->prevPosition, &m->prevPosition, 19, OBJ_SHOT_QUIET, 2000.0f);
  } else {
    ObjEffect(nullptr, -1, point, nullptr, 50, 7);
    ObjSound(OBJ_SOUND_ROOM, 3, &m->position, 0, &m->flags);
    ObjShoot(nullptr, &m->prevPosition, &m->prevPosition, 18, OBJ_SHOT_QUIET, 8000.0f);
  }
  ReleaseProp(m);
  if (g_SystemWork->game.currentRoom == kFlagRoom) FlagArraySet(kFlagExploded);
  // The object is only marked here; the next Move releases it, so Flight can still return through
  // it.
  Enter(m, MISSILE_RELEASE);
}
