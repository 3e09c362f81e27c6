/*
 * Moves a cabin along a bound motion and shifts those aboard by the distance its cabin point
 * covers each frame. Move picks a routine from routine[0]; Step updates the motion and returns the
 * displacement, and CarryAboard applies it to the player, camera and partner before the floor
 * follows. The public functions switch routines: boarding places the riders and starts the carry,
 * stopping returns to idle, and the fall takes over the camera. Work memory and motions for the
 * fall must be given beforehand, or its layers don't play.
 */
#include "prog/object/rides/obj_hanging_cabin.h"

#include <cmath>

#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/object/seam/obj_game_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm4600.pmd";
constexpr uint32_t kStatusCarried = 26;
constexpr float kBoardYaw = 2.84f, kStopYaw = -0.49f;
constexpr int kStopFrame = 4105;
constexpr float kLetGo = 16000000.0f;
constexpr int kCameraFrames = 42;
constexpr uint32_t kGameOverDelay = 60;
const Vec4 kStopPlayer{21722.0f, 10274.0f, -35327.0f, 1.0f}, kStopPartner{22577.0f, 10274.0f, -35864.0f, 1.0f};

ObjHangingCabin* Cabin(ModelObject* o) { return ObjAs<ObjHangingCabin>(o); }

void Vibrate() {
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
}

// The matrix is rebuilt at once because ObjCabinBoard places the partner from the player's new
// matrix in the same call.
void Place(ModelObject* unit, const Vec4& at, float yaw) {
  ModelSetPos(unit, &at);
  unit->rotation.y = yaw;
  unit->MatrixUpdate();
}

Vec4 FloorPoint(ObjHangingCabin* c) { return ObjJointPoint(c, 0, Vec4{0.0f, -kCabinFloorDrop, 0.0f, 1.0f}); }

// Keeps a level box under joint 0: the drop goes straight down in the world and only the heading
// is taken, so a tilting cabin doesn't tilt its floor. The box, 2000 by 3000, is made on the first
// call and switched back on by later ones.
void Floor(ObjHangingCabin* c) {
  ModelPart* joint = ModelGetJoint(c, 0);
  const Vec4 jointAt = joint ? joint->jointWorld : c->position;
  const Vec4 at{jointAt.x, jointAt.y - kCabinFloorDrop, jointAt.z, 1.0f};
  const Vec4 rotation{0.0f, joint ? ObjHeading(joint->world) : c->rotation.y, 0.0f, 0.0f};
  if (!c->floors[0]) {
    const Vec4 corners[4] = {{-1000, 0, -1500, 1}, {-1000, 0, 1500, 1}, {1000, 0, 1500, 1}, {1000, 0, -1500, 1}};
    c->floors[0] = HitObjCreateProc(&HitSysSat, &at, &rotation, corners, 3000.0f, 0, HIT_PROC_BOX);
    return;
  }
  c->floors[0]->state |= HIT_OBJ_ENABLED;
  HitObjSetMatrix(c->floors[0], &at, &rotation);
}

// The cabin point's step over this frame's motion update.
Vec4 Step(ObjHangingCabin* c) {
  const Vec4 before = ObjCabinPoint(c);
  ModelStorePrevPos(c);
  if (c->motion.data)
    MotUpdate(c);
  else
    c->MatrixUpdate();
  const Vec4 after = ObjCabinPoint(c);
  return Vec4{after.x - before.x, after.y - before.y, after.z - before.z, 0.0f};
}

void Idle(ObjHangingCabin* c) {
  c->moving = 0;
  const Vec4 d = Step(c);
  const Vec4 point = ObjCabinPoint(c);
  for (UnitRef<EnemyBase>& ref : c->passengers) {
    EnemyBase* u = ref.Get();
    if (!u) continue;
    ObjShift(u, d);
    // The limit is 4000 units squared, measured from the cabin point after both have moved; a
    // passenger beyond it is no longer shifted.
    if (MathDistSq(&u->position, &point) > kLetGo) ref.Clear();
  }
}

void CarryAboard(ObjHangingCabin* c, const Vec4& d, bool player) {
  if (player && g_PlayerUnit) {
    ObjShift(g_PlayerUnit, d);
    RideCarryCamera(&d);
  }
  if (c->partnerAboard && g_PartnerUnit) ObjShift(g_PartnerUnit, d);
  Floor(c);
}

void Carry(ObjHangingCabin* c) {
  c->moving = 1;
  CarryAboard(c, Step(c), true);
}

void ToStop(ObjHangingCabin* c) {
  Carry(c);
  // The time is cut to a whole frame, so 4105.6 matches but 4106 doesn't; the motion has to land
  // within that one frame for the cabin to stop.
  if (static_cast<int>(MotGetTime(&c->motion)) != kStopFrame) return;
  if (g_PlayerUnit) Place(g_PlayerUnit, kStopPlayer, kStopYaw);
  if (c->partnerAboard && g_PartnerUnit) Place(g_PartnerUnit, kStopPartner, kStopYaw);
  RideCarryCamera(nullptr);
  StatFlagClear(kStatusCarried);
  c->moving = 0;
  ObjSetRoutine(c, CABIN_IDLE, 0);
}

void StartLayer(ObjHangingCabin* c, const MotionData* motion) {
  // The cabin's own motion goes on under this layer, so Step keeps advancing it during the fall.
  if (!c->fallWork || !motion->base) return;
  MotSet(c, c->fallWork, motion, nullptr, 0, 0, 0);
  c->fallWork->layerWeight = 1.0f;
  c->fallWork->stateFlags |= MOT_STATE_LAYER;
  c->blendLayer = c->fallWork;
}

void Fall(ObjHangingCabin* c, bool timerEnded) {
  if (c->routine[1] == 0) {
    c->routine[1] = 1;
    // moving is left from the routine before the fall: only a cabin that was carrying costs the
    // player's life, and Fall leaves the flag set so the player goes down with it.
    if (c->moving) {
      g_SystemWork->game.playerHp = 0;
      ObjGamePortGet().GameOverStart(kGameOverDelay, 0);
    }
    c->cameraTimer = kCameraFrames;
    // Move may have run out an older countdown this frame; dropping that result makes the fall
    // layer wait the full 42 frames set here.
    timerEnded = false;
  }
  const Vec4 eye = ObjJointPoint(c, 0, Vec4{-2000.0f, 0.0f, -1115.0f, 1.0f});
  const Vec4 target = ObjJointPoint(c, 1, Vec4{0.0f, -2757.0f, 0.0f, 1.0f});
  ObjOverrideCamera(eye, target, 50.0f);
  if (timerEnded) StartLayer(c, &c->fallMotion);
  CarryAboard(c, Step(c), c->moving != 0);
}

void Shake(int frames, float amplitude) {
  CamShakeStart(0, 0, static_cast<uint16_t>(frames), amplitude, 2);
  Vibrate();
}

}  // namespace

void ObjHangingCabin::Move() {
  // Only routines that call Floor switch it on again, so an idle or plain cabin has no solid
  // floor.
  for (HitObject* f : floors)
    if (f) f->state &= ~HIT_OBJ_ENABLED;
  const bool timerEnded = cameraTimer > 0 && --cameraTimer == 0;
  switch (routine[0]) {
    case CABIN_PLAIN:
      Update();
      ModelStorePrevPos(this);
      break;
    case CABIN_IDLE: Idle(this); break;
    case CABIN_CARRY: Carry(this); break;
    case CABIN_TO_STOP: ToStop(this); break;
    case CABIN_FALL: Fall(this, timerEnded); break;
    default: break;
  }
}

Vec4 ObjCabinPoint(ModelObject* cabin) { return ObjJointPoint(cabin, 1, Vec4{0.0f, -kCabinFloorDrop, 0.0f, 1.0f}); }

ObjHangingCabin* ObjCreateHangingCabin(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* c = ObjMakeAs<ObjHangingCabin>(data, position, rotation);
  if (!c) return nullptr;
  ModelPmdAttach(kModel, c, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(c, 0, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_16);
  ObjBoxBody(c);
  c->MatrixUpdate();
  Floor(c);
  ObjSetRoutine(c, CABIN_PLAIN, 0);
  return c;
}

void ObjCabinPlayMotion(ModelObject* o, const ObjBlock& motion, int startFrame) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  if (ObjBindMotion(&c->ride, motion, "cabin motion"))
    MotSet(c, &c->motion, &c->ride, nullptr, 0, 0x8005, startFrame);
  // The cabin goes idle even if the motion couldn't be bound; a motion already set then goes on.
  ObjSetRoutine(c, CABIN_IDLE, 0);
}

void ObjCabinBoard(ModelObject* o) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  // Brings the joints up to date for the places below; the step is discarded because those
  // boarding haven't been placed yet.
  Step(c);
  if (ModelObject* player = g_PlayerUnit) {
    Place(player, FloorPoint(c), kBoardYaw);
    if (ModelObject* partner = g_PartnerUnit) {
      Place(partner, ObjJointPoint(player, -1, Vec4{-500.0f, 0.0f, -800.0f, 1.0f}), kBoardYaw);
      c->partnerAboard = 1;
    }
  }
  StatFlagSet(kStatusCarried);
  ObjSetRoutine(c, CABIN_CARRY, 0);
}

void ObjCabinSetPath(ModelObject* o, ObjCabinPath* record, const ObjBlock& first, const ObjBlock& second) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  c->path = record;
  c->pathBlocks[0] = first;
  c->pathBlocks[1] = second;
}

void ObjCabinStop(ModelObject* o) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  StatFlagClear(kStatusCarried);
  RideCarryCamera(nullptr);
  // The riders stay where they are, unlike at the fixed stop, and moving is cleared only by the
  // next Idle.
  ObjSetRoutine(c, CABIN_IDLE, 0);
}

bool ObjCabinIsMoving(ModelObject* o) {
  const ObjHangingCabin* c = Cabin(o);
  return c && c->moving;
}

void ObjCabinAttachUnit(ModelObject* o, EnemyBase* unit) {
  ObjHangingCabin* c = Cabin(o);
  if (!c || !unit) return;
  for (int place = 0; place < CABIN_PASSENGERS; ++place) {
    if (c->passengers[place].Get()) continue;
    c->passengers[place].Set(unit);
    unit->body.flags &= ~HIT_BODY_ON;
    // Place 0 is at x 0, z -1000 and place 1 at x -300, z -700, so neighbours stand staggered.
    // When no place is free the unit is left untouched.
    const float x = place & 1 ? -300.0f : 0.0f, z = static_cast<float>(place) * 300.0f - 1000.0f;
    const Vec4 at = ObjJointPoint(c, 0, Vec4{x, -kCabinFloorDrop, z, 1.0f});
    ModelSetPos(unit, &at);
    return;
  }
}

void ObjCabinDetachUnit(ModelObject* o, EnemyBase* unit) {
  ObjHangingCabin* c = Cabin(o);
  if (!c || !unit) return;
  // Compares the stored pointer, not Get(), so a unit that is no longer live can be cleared too.
  for (UnitRef<EnemyBase>& ref : c->passengers)
    if (ref.unit == unit) ref.Clear();
}

bool ObjCabinCarries(ModelObject* o, const EnemyBase* unit) {
  ObjHangingCabin* c = Cabin(o);
  // The null test on the unit matters: an empty place also gives null and would match it.
  if (!c || !unit) return false;
  for (const UnitRef<EnemyBase>& ref : c->passengers)
    if (ref.Get() == unit) return true;
  return false;
}

void ObjCabinSetFall(ModelObject* o, MotWork* work, const ObjBlock& hitMotion, const ObjBlock& fallMotion) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  // The work memory is borrowed and StartLayer writes to it later, so it must outlive the fall.
  c->fallWork = work;
  ObjBindMotion(&c->hitMotion, hitMotion, "cabin hit motion");
  ObjBindMotion(&c->fallMotion, fallMotion, "cabin fall motion");
}

void ObjCabinShake(ModelObject* o) {
  if (Cabin(o)) Shake(5, 22.0f);
}

void ObjCabinShakeFall(ModelObject* o) {
  ObjHangingCabin* c = Cabin(o);
  if (!c) return;
  Shake(10, 30.0f);
  // Sub-state 0 makes the next Move run Fall's first-frame part.
  ObjSetRoutine(c, CABIN_FALL, 0);
}

void ObjCabinFallMotion(ModelObject* o) {
  ObjHangingCabin* c = Cabin(o);
  if (!c || !c->fallWork || !c->hitMotion.base) return;
  // The hit motion plays now; Fall puts the fall motion in the same work when its timer ends.
  StartLayer(c, &c->hitMotion);
  Shake(10, 30.0f);
}

// The enemy code's queries (through EmObjectPort): the first live cabin whose motion carries it, and the
// time of the motion it plays (-1 with none or for another object).
ModelObject* ObjCabinFindMoving() {
  for (BaseObject* b = g_ObjPool.LiveHead(); b; b = b->next) {
    auto* o = static_cast<ModelObject*>(b);
    // Objects of other kinds come through here too; ObjAs gives null for them, so the test fails.
    if (ObjCabinIsMoving(o)) return o;
  }
  return nullptr;
}

float ObjCabinMotionFrame(ModelObject* o) {
  const ObjHangingCabin* c = Cabin(o);
  return c && c->motion.data ? c->motion.currentTime : -1.0f;
}
