/*
 * Connects the enemy code's type port to the concrete enemy classes, so that callers holding a
 * plain EnemyBase can use operations of one type without knowing its class. A call enters through
 * the installed port object, is narrowed with dynamic_cast, and goes on to a method, a field or a
 * free function of that class. A unit that fails the cast gets a neutral answer, or the order is
 * dropped. The port object holds no data of its own, so whatever changes is in the units.
 */
#include "prog/em/em_type_ports.h"

#include "prog/em/em25.h"
#include "prog/em/em27.h"
#include "prog/em/em2b.h"
#include "prog/em/em2f.h"
#include "prog/em/em31.h"
#include "prog/em/em32.h"
#include "prog/em/em38.h"
#include "prog/em/em35.h"
#include "prog/em/em39.h"
#include "prog/em/em36.h"
#include "prog/em/em4e.h"
#include "prog/em/em3a.h"
#include "prog/em/em3b.h"
#include "prog/em/em3d.h"
#include "prog/em/em3f/em3f.h"
#include "prog/enemy/seam/em_type_port.h"

namespace {

// Each operation asks the unit's own class; a unit of another class answers as no type 0x25 would.
Em25* As25(EnemyBase* unit) { return dynamic_cast<Em25*>(unit); }
// These casts go by C++ class and not by the unit's id, so a subclass passes too. A null unit
// gives null, as dynamic_cast does, and is therefore handled like a unit of another class.
Em2b* As2b(EnemyBase* unit) { return dynamic_cast<Em2b*>(unit); }
Em4e* As4e(EnemyBase* unit) { return dynamic_cast<Em4e*>(unit); }
Em3d* As3d(EnemyBase* unit) { return dynamic_cast<Em3d*>(unit); }
Em3f* As3f(EnemyBase* unit) { return dynamic_cast<Em3f*>(unit); }

// Stateless forwarder over EmTypeLeast. A new operation has to keep the pattern of casting first
// and acting only on a non-null result, because callers may pass a unit of another class.
class EmTypeOwner final : public EmTypeLeast {
 public:
  // The boolean queries cast twice, once to test and once to call; && stops at a null first cast,
  // so the call is never made through null.
  bool Em25IsFree(EnemyBase* u) override { return As25(u) && As25(u)->IsFree(); }
  bool Em25IsIdle(EnemyBase* u) override { return As25(u) && As25(u)->IsDormant(); }
  void Em25Attach(EnemyBase* u, EnemyBase* host, int joint) override {
    // Only the attached unit has its class checked; the host goes on as it was given, and the last
    // two arguments of AttachTo are left null.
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
  bool Em25IsExposed(EnemyBase* u) override { return As25(u) && As25(u)->IsExposed(); }
  // ---- Type 0x2F ----
  int Em2fBodyTest(EnemyBase* u, const Vec4* point, float radius, Vec4* out) override {
    // The leading :: is needed: without it the name finds this method, which has the same
    // parameters, and the call would recurse without end. No cast is made here, so the function
    // receives units of any class.
    return ::Em2fBodyTest(u, point, radius, out);
  }
  // ---- Type 0x27 ----
  void Em27SetSwimHeight(EnemyBase* u, float height) override {
    // The free function shares this method's name, so :: is what reaches it; the type 0x4E calls
    // below depend on it in the same way.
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
  // ---- Type 0x35 ----
  void Em35PlaceCorpse(EnemyBase* u) override {
    if (auto* c = dynamic_cast<Em35*>(u)) c->PlaceCorpse();
  }
  void Em35Restart(EnemyBase* u) override {
    if (auto* c = dynamic_cast<Em35*>(u)) c->Restart();
  }
  // ---- Type 0x39 ----
  int Em39Script(EnemyBase* u, int slot) override {
    auto* m = dynamic_cast<Em39*>(u);
    // A unit of another class runs no script and answers 0.
    return m ? Em39RunScript(m, slot) : 0;
  }
  // ---- Type 0x36 ----
  int Em36StartAppearance(EnemyBase* u) override {
    auto* c = dynamic_cast<Em36*>(u);
    // 0 stands for a unit that has no appearance to start because it is of another class.
    return c ? c->StartAppearance() : 0;
  }
  // ---- Type 0x32 ----
  void Em32SetMode(EnemyBase* u, uint32_t mode) override {
    if (auto* c = dynamic_cast<Em32*>(u)) c->SetMode(mode);
  }
  int Em32GetLandTag(EnemyBase* u) override {
    auto* c = dynamic_cast<Em32*>(u);
    // A missing tag is EM32_NO_TAG and not 0, so callers have to compare with that constant. The
    // braces make it an int and would refuse to compile if the value did not fit.
    return c ? c->GetLandTag() : int{EM32_NO_TAG};
  }
  int Em32GetLeapTag(EnemyBase* u) override {
    auto* c = dynamic_cast<Em32*>(u);
    return c ? c->GetLeapTag() : int{EM32_NO_TAG};
  }
  int Em32IsDeathDone(EnemyBase* u) override {
    auto* c = dynamic_cast<Em32*>(u);
    // A unit of another class answers 0, so a caller that waits for the death to finish would go
    // on waiting on a wrong unit.
    return c ? c->IsDeathDone() : 0;
  }
  // ---- Type 0x4E ----
  void Em4eKill(EnemyBase* u) override {
    if (Em4e* m = As4e(u)) ::Em4eKill(m);
  }
  void Em4ePlayMotion(EnemyBase* u, int motion) override {
    if (Em4e* m = As4e(u)) ::Em4ePlayMotion(m, motion);
  }
  void Em4ePlayRoomMotion(EnemyBase* u, const MotionData* motion) override {
    // Takes motion data by pointer where Em4ePlayMotion takes a number; the pointer is passed on
    // without a null test.
    if (Em4e* m = As4e(u)) ::Em4ePlayRoomMotion(m, motion);
  }
  void Em4eSetFireTiming(EnemyBase* u, int interval, int aimFrames) override {
    if (Em4e* m = As4e(u)) ::Em4eSetFireTiming(m, interval, aimFrames);
  }
  void Em4eStartAutoFire(EnemyBase* u) override {
    if (Em4e* m = As4e(u)) ::Em4eStartAutoFire(m);
  }
  void Em4eStopAutoFire(EnemyBase* u) override {
    if (Em4e* m = As4e(u)) ::Em4eStopAutoFire(m);
  }
  void Em4eAimOrder(EnemyBase* u, const Vec4* point, int frames) override {
    if (Em4e* m = As4e(u)) ::Em4eAimOrder(m, point, frames);
  }
  void Em4eSetGunSound(EnemyBase* u, int flag) override {
    if (Em4e* m = As4e(u)) ::Em4eSetGunSound(m, flag);
  }
  // ---- Types 0x3A, 0x3B and 0x3D: a unit of another class answers as the least form ----
  void Em3aSetHoldFire(EnemyBase* u, int frames) override {
    if (auto* m = dynamic_cast<Em3a*>(u)) m->SetHoldFire(frames);
  }
  bool Em3bIsRecovering(EnemyBase* u) override {
    const auto* m = dynamic_cast<Em3b*>(u);
    return m && m->IsRecovering();
  }
  void Em3BLink(EnemyBase* u, EnemyBase* holder) override {
    // The holder is not tested, so a null holder reaches SetLinked as null.
    if (auto* m = dynamic_cast<Em3b*>(u)) m->SetLinked(holder);
  }
  bool Em3dIsReady(EnemyBase* u) override { return As3d(u) && As3d(u)->IsReady(); }
  void Em3dSetPoint(EnemyBase* u, int point, float range) override {
    if (Em3d* m = As3d(u)) m->SetPoint(point, range);
  }
  void Em3dWarpToPoint(EnemyBase* u, int point, const Vec4* at, float yaw, float range) override {
    // Point number, place, yaw and range travel together in one call, while SetPoint above takes
    // the number and range alone.
    if (Em3d* m = As3d(u)) m->WarpToPoint(point, at, yaw, range);
  }
  void Em3dSetHoverPoint(EnemyBase* u, const Vec4* at) override {
    if (Em3d* m = As3d(u)) m->SetHoverPoint(at);
  }
  bool Em3dIsAttackEnding(EnemyBase* u) override { return As3d(u) && As3d(u)->IsAttackEnding(); }
  void Em3dRequestRadio(EnemyBase* u) override {
    if (Em3d* m = As3d(u)) m->RequestRadio();
  }
  void Em3dSetGuardPlayer(EnemyBase* u) override {
    if (Em3d* m = As3d(u)) m->SetGuardPlayer();
  }
  // ---- Type 0x3F ----
  bool Em3fIsDying(EnemyBase* u) override { return As3f(u) && *::Em3fDying(As3f(u)); }
  void Em3fSetDieGo(EnemyBase* u) override {
    // Em3fDieGo gives a pointer to the flag and the 1 is written straight through it. Em3fIsDying
    // and Em3fIsDeathDone read their flags by pointer in the same way, so all three work on the
    // unit's current state.
    if (Em3f* m = As3f(u)) *::Em3fDieGo(m) = 1;
  }
  bool Em3fIsDeathDone(EnemyBase* u) override { return As3f(u) && *::Em3fDeathDone(As3f(u)); }
  // ---- Types 0x31 and 0x38 ----
  void Em25PlaceAt(EnemyBase* u, const Vec4* point, float yaw) override {
    if (Em25* m = As25(u)) m->PlaceAt(point, yaw);
  }
  // The type 0x31 queries keep the int that the class returns instead of reducing it to a bool; 0
  // is the answer for any other class.
  int Em31WasEyeHit(EnemyBase* u) override { return As31(u) ? As31(u)->WasEyeHit() : 0; }
  int Em31Stagger(EnemyBase* u) override { return As31(u) ? As31(u)->Stagger() : 0; }
  int Em31StaggerAfterCut(EnemyBase* u) override { return As31(u) ? As31(u)->StaggerAfterCut() : 0; }
  int Em31Recoil(EnemyBase* u, const Vec4* point) override { return As31(u) ? As31(u)->Recoil(point) : 0; }
  int Em31Die(EnemyBase* u) override { return As31(u) ? As31(u)->Die() : 0; }
  int Em31DieAtStep2(EnemyBase* u) override { return As31(u) ? As31(u)->DieAtStep2() : 0; }
  int Em31DieAtStep4(EnemyBase* u) override { return As31(u) ? As31(u)->DieAtStep4() : 0; }
  void Em31Restart(EnemyBase* u) override {
    if (Em31* m = As31(u)) m->Restart();
  }
  int Em31IsRiderBelowHalf(EnemyBase* u) override { return As31(u) ? As31(u)->IsRiderBelowHalf() : 0; }
  int Em31PlaceAtEntry(EnemyBase* u, int which) override { return As31(u) ? As31(u)->PlaceAtEntry(which) : 0; }
  bool Em38IsBodyStunned(EnemyBase* u) override {
    auto* m = dynamic_cast<Em38*>(u);
    // IsBodyStunned is compared with 0, so any non-zero result counts as stunned.
    return m && m->IsBodyStunned() != 0;
  }

 private:
  // Can be used above its declaration because member function bodies are compiled as if they came
  // after the whole class.
  static Em31* As31(EnemyBase* u) { return dynamic_cast<Em31*>(u); }
};

}  // namespace

void EmTypePortsInstall() {
  // Being static, the object is built on the first call and lasts until the program ends, so the
  // pointer handed to the port stays valid after this function returns. A repeated call installs
  // the same object again.
  static EmTypeOwner owner;
  EmTypePortInstall(&owner);
}
