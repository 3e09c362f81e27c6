// The room objects' answers to the enemy family's port (em_object_port.h), installed at the boot: the
// turret the family calls "kind 20" is the mounted gun (kind 21), the ladder is the climbable device
// (kind 19), the railing test is the vehicle's deck (kind 62), the ready cabin is the moving hanging
// cabin (kind 53) and the body part is a flying model (kind 1) of the player's part model.
#include "prog/enemy/services/em_object_port.h"
#include "prog/enemy/services/em_services.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/props/obj_mounted_gun.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/runtime/services/svc_object.h"

namespace {

ObjDevice* Device(ModelObject* o) { return static_cast<ObjDevice*>(ObjOfKind(o, OBJ_KIND_DEVICE)); }

class ObjectPort final : public EmObjectPort {
 public:
  void TurretRequestFire(ModelObject* t) override { ObjGunRequestFire(t); }
  void TurretStop(ModelObject* t) override { ObjGunClearSpare(t); }
  bool TurretSpent(ModelObject* t) override { return ObjGunIsEmpty(t); }
  void TurretReload(ModelObject* t) override { ObjGunReload(t); }
  bool TurretWrecked(ModelObject* t) override { return ObjGunIsBroken(t); }
  int DeviceState(ModelObject* d) override { return ObjDeviceGetState(Device(d)); }
  int DeviceSubKind(ModelObject* d) override { return ObjDeviceGetSubKind(Device(d)); }
  int DeviceSteps(ModelObject* d) override { return ObjDeviceGetSteps(Device(d)); }
  void DevicePlay(ModelObject* d, int set) override { ObjDevicePlay(Device(d), set); }
  bool DeviceUsable(ModelObject* d, int fromTop) override { return ObjDeviceUsableByEnemy(Device(d), fromTop); }
  void DeviceReserve(ModelObject* d, int fromTop, EnemyBase* user) override {
    ObjDeviceReserve(Device(d), fromTop, user);
  }
  void DeviceRelease(ModelObject* d) override { ObjDeviceRelease(Device(d)); }
  bool DeckHolds(ModelObject* v, const Vec4* point) override {
    return ObjVehicleDeckLocal(v, point, nullptr, nullptr);
  }
  bool CabinMoving(ModelObject* c) override { return ObjCabinIsMoving(c); }
  ModelObject* BodyPartCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                              const Vec4* rotation, const Vec4* velocity, const float p[4]) override {
    return ObjCreateFlyingModel(model.data, model.length, texture.data, texture.length, position, rotation,
                                velocity, p[0], p[1], static_cast<int32_t>(p[2]), static_cast<uint32_t>(p[3]),
                                OBJ_FLYING_PLAYER_PART);
  }
  void BodyPartSetParams(ModelObject* part, int volumeFlags, int mode) override {
    ObjFlyingModelSetModeFlags(part, volumeFlags, mode);
  }
};

}  // namespace

void ObjEnemyPortInstall() {
  static ObjectPort port;
  EmObjectPortBind(&port);
}
