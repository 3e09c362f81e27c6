/*
 * Gives enemy code its access to turrets, devices and other room objects through one bound port,
 * falling back to a do-nothing form while none is bound. Unlike a slot with an installed owner,
 * there is a single pointer here, so each bind replaces the last.
 */
#include "prog/enemy/services/em_object_port.h"

namespace {

class NoObjects final : public EmObjectPort {
 public:
  void TurretRequestFire(ModelObject*) override {}
  void TurretStop(ModelObject*) override {}
  bool TurretSpent(ModelObject*) override { return false; }
  void TurretReload(ModelObject*) override {}
  bool TurretWrecked(ModelObject*) override { return false; }
  int DeviceState(ModelObject*) override { return 0; }
  int DeviceSubKind(ModelObject*) override { return 0; }
  int DeviceSteps(ModelObject*) override { return 0; }
  void DevicePlay(ModelObject*, int) override {}
  bool DeviceUsable(ModelObject*, int) override { return false; }
  void DeviceReserve(ModelObject*, int, EnemyBase*) override {}
  void DeviceRelease(ModelObject*) override {}
  bool DeckHolds(ModelObject*, const Vec4*) override { return false; }
  bool CabinMoving(ModelObject*) override { return false; }
  ModelObject* BodyPartCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*,
                              const float[4]) override {
    // No part is made, so a caller must be ready for null.
    return nullptr;
  }
  void BodyPartSetParams(ModelObject*, int, int) override {}
};

NoObjects g_least;
EmObjectPort* g_bound = nullptr;

}  // namespace

EmObjectPort& EmObjectPortGet() { return g_bound ? *g_bound : g_least; }
// Only the pointer is kept, so the port must outlive its binding; null brings back g_least.
void EmObjectPortBind(EmObjectPort* port) { g_bound = port; }
