#include "prog/em/em_type_ports.h"

#include "prog/em/em25.h"
#include "prog/em/em27.h"
#include "prog/em/em2b.h"
#include "prog/em/em2f.h"
#include "prog/enemy/seam/em_type_port.h"

namespace {

// Each operation asks the unit's own class; a unit of another class answers as no type 0x25 would.
Em25* As25(EnemyBase* unit) { return dynamic_cast<Em25*>(unit); }
Em2b* As2b(EnemyBase* unit) { return dynamic_cast<Em2b*>(unit); }

class EmTypeOwner final : public EmTypeLeast {
 public:
  bool Em25IsFree(EnemyBase* u) override { return As25(u) && As25(u)->IsFree(); }
  bool Em25IsIdle(EnemyBase* u) override { return As25(u) && As25(u)->IsDormant(); }
  void Em25Attach(EnemyBase* u, EnemyBase* host, int joint) override {
    if (Em25* m = As25(u)) m->AttachTo(host, joint, nullptr, nullptr);
  }
  void Em25ThrowOff(EnemyBase* u, int flag) override {
    if (Em25* m = As25(u)) m->Knock(flag);
  }
  void Em25Reset(EnemyBase* u) override {
    if (Em25* m = As25(u)) m->Reset();
  }
  void Em25NearAttack(EnemyBase* u) override {
    if (Em25* m = As25(u)) m->StartAttack();
  }
  void Em25FarAttack(EnemyBase* u) override {
    if (Em25* m = As25(u)) m->StartThrow();
  }
  bool Em25AttackHit(EnemyBase* u) override { return As25(u) && As25(u)->AttackLanded(); }
  bool Em25PartnerNearer(EnemyBase* u) override { return As25(u) && As25(u)->PartnerNearer(); }
  // ---- Type 0x2F ----
  int Em2fBodyTest(EnemyBase* u, const Vec4* point, float radius, Vec4* out) override {
    return ::Em2fBodyTest(u, point, radius, out);
  }
  // ---- Type 0x27 ----
  void Em27SetSwimHeight(EnemyBase* u, float height) override {
    if (auto* m = dynamic_cast<Em27*>(u)) ::Em27SetSwimHeight(m, height);
  }
  // ---- Type 0x2B ----
  bool Em2bIsOpen(EnemyBase* u) override { return As2b(u) && (As2b(u)->typeFlags & EM2B_OPEN); }
  void Em2bPlaceAndWalk(EnemyBase* u, const Vec4* point, float yaw) override {
    if (Em2b* m = As2b(u)) m->PlaceAndWalk(point, yaw);
  }
  void Em2bForceDown(EnemyBase* u) override {
    if (Em2b* m = As2b(u)) m->ForceDown();
  }
  bool Em2bHasWeakPointProp(EnemyBase* u) override { return As2b(u) && As2b(u)->HasWeakPointProp(); }
  bool Em2bArenaCheck(EnemyBase* u) override { return As2b(u) && As2b(u)->ArenaCheck(); }
  bool Em2bIsStaggered(EnemyBase* u) override { return As2b(u) && As2b(u)->IsStaggered(); }
};

}  // namespace

void EmTypePortsInstall() {
  static EmTypeOwner owner;
  EmTypePortInstall(&owner);
}
