/*
 * Moves a platform along a looped room motion and hands its step on to what rides it. Each Move
 * measures the carry point before and after the motion update, and the difference shifts the
 * player, the camera, other characters and the set object, while the collision meshes take the new
 * matrix outright. The motion is set up on the first Move rather than at creation, and it stays
 * frozen until the run switch is on.
 */
#include "prog/object/rides/obj_carrier_platform.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm9e00.pmd";
enum : uint32_t { kFloorBlock = 1, kShotBlock = 14, kMotionBlock = 32 };
constexpr int kStagger = 250;
constexpr uint32_t kStatusCarried = 26;
constexpr uint32_t kPlayerFlagNoCarry = 0x100;
constexpr int kReleasingPlatform = 3;
const Vec4 kHalf{1100.0f, 1000.0f, 1600.0f, 0.0f};

struct Row {
  int area, floorA, floorB, shot;
};
// Platform 0, for example, uses area 39, floor meshes 1 and 5 and shot mesh 12.
constexpr Row kRows[CARRIER_PLATFORMS] = {{39, 1, 5, 12}, {40, 2, 6, 11}, {41, 3, 7, 10}, {42, 4, 8, 13}};
enum : uint32_t { kReportFloorA = 0x1, kReportFloorB = 0x2, kReportShot = 0x4, kReportMotion = 0x8 };

struct Carry {
  ObjCarrierPlatform* p;
  Vec4 before, delta;
};

void CarryOne(ModelObject* unit, void* context) {
  auto* c = static_cast<Carry*>(context);
  if (c->p->number == kReleasingPlatform) RideCarryRelease(unit);
  RideCarryUnit(unit, c->before, c->delta, kHalf);
}

void CarryUnits(ObjCarrierPlatform* p, const Vec4& before, const Vec4& delta) {
  Carry c{p, before, delta};
  ModelObject* player = g_PlayerUnit;
  bool carried = false;
  if (player && !(player->flags & kPlayerFlagNoCarry)) {
    if (p->number == kReleasingPlatform) RideCarryRelease(player);
    // The rider test gets the carry point from before the step, since the units still stand where
    // the platform was.
    carried = RideCarryUnit(player, before, delta, kHalf);
  }
  if (carried) {
    RideCarryCamera(&delta);
    CamSetTargetMatrix(&player->world, nullptr);
    StatFlagSet(kStatusCarried);
  } else if (p->carriedPlayer) {
    // carriedPlayer limits this to the frame the carry ends; without it, a platform that isn't
    // carrying would reset the camera each frame, against the one that is.
    RideCarryCamera(nullptr);
  }
  p->carriedPlayer = carried;
  RideEachCharacter(RideCarriesCommonBut24, CarryOne, &c);
  for (HitObject* mesh : {p->floorA, p->floorB, p->shot})
    if (mesh) HitObjSetMatrixFull(mesh, &p->world);
  // This object adds up the steps from its creation at the platform's place, so leaving one out
  // would put its area off for good.
  if (ModelObject* s = p->setObject.Get()) ObjShift(s, delta);
}

void Start(ObjCarrierPlatform* p) {
  if (ObjRoomMotion(&p->route, kMotionBlock, &p->reported, kReportMotion))
    MotSet(p, &p->motion, &p->route, nullptr, 0, MOT_PLAY_LOOP, p->number * kStagger);
  // A run switch set before the first Move is respected here, which is why it is stored and not
  // just applied.
  if (p->runSwitch == 0) MotFreeze(p);
  p->step = 1;
}

void Run(ObjCarrierPlatform* p) {
  // This must be read before the update: with y at 100 before and 112 after, the riders rise by
  // 12.
  const Vec4 before = ObjPlatformCarryPoint(p);
  ModelStorePrevPos(p);
  if (p->motion.data)
    MotUpdate(p);
  else
    p->MatrixUpdate();
  const Vec4 after = ObjPlatformCarryPoint(p);
  CarryUnits(p, before, Vec4{after.x - before.x, after.y - before.y, after.z - before.z, 0.0f});
}

}  // namespace

void ObjCarrierPlatform::Move() {
  if (step == 0) Start(this);
  Run(this);
}

Vec4 ObjPlatformCarryPoint(ModelObject* platform) { return ObjJointPoint(platform, 1, Vec4{0.0f, 100.0f, 0.0f, 1.0f}); }

ObjCarrierPlatform* ObjCreateCarrierPlatform(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                             int number) {
  if (number < 0 || number >= CARRIER_PLATFORMS) return nullptr;
  auto* p = ObjMakeAs<ObjCarrierPlatform>(data, position, rotation);
  if (!p) return nullptr;
  ModelPmdAttach(kModel, p, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(p, 0, 3000.0f, 3000.0f, 3000.0f, OBJ_VOLUME_16);
  p->body.flags &= ~HIT_BODY_ON;
  // Run reads joint 1 before it first updates the motion, so the matrices must be valid from here
  // on.
  p->MatrixUpdate();
  p->number = number;
  const Row& r = kRows[number];
  p->floorA = ObjRoomMesh(&HitSysSat, kFloorBlock, r.floorA, &p->position, &p->rotation, &p->reported, kReportFloorA);
  p->floorB = ObjRoomMesh(&HitSysSat, kFloorBlock, r.floorB, &p->position, &p->rotation, &p->reported, kReportFloorB);
  p->shot = ObjRoomMesh(&HitSysEat, kShotBlock, r.shot, &p->position, &p->rotation, &p->reported, kReportShot);
  const PlacementData dummy = ObjDummyModel();
  if (ModelObject* s = SetObjCreate(dummy.model, dummy.modelLength, dummy.texture, dummy.textureLength, &p->position,
                                    &p->rotation, nullptr, 1)) {
    // The object is there to take the trigger area along with the platform, so its dummy model
    // stays hidden.
    ObjShow(s, false);
    AreaAttach(r.area, s, 0);
    p->setObject.Set(s);
  }
  ObjSetRoutine(p, 0, 0);
  return p;
}

void ObjPlatformSetRun(ModelObject* o, int on) {
  ObjCarrierPlatform* p = ObjAs<ObjCarrierPlatform>(o);
  if (!p) return;
  p->runSwitch = on;
  if (on)
    MotUnfreeze(p);
  else
    MotFreeze(p);
}
