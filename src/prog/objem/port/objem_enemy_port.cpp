// The object enemies' answers to the enemy code's object-enemy port, installed at start-up: the doors,
// the topplers, the vault panels, the held object with its missiles, the board, the carried prop, the
// levers and the long carried object. The riding enemy types keep the least form's bodies until they
// are built.
#include "prog/objem/port/objem_enemy_port.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em59/em59.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"

namespace {

// Each override hands its arguments to a free function and holds no state of its own, so one
// object can serve all units. A port call that is not overridden here falls back to the body in
// EmObjemLeast. The override keyword matters: if a signature in the base changes, the build stops
// instead of quietly leaving the base's body in use.
class ObjemPort final : public EmObjemLeast {
 public:
  // The leading :: is needed wherever the method and the free function share a name. Without it
  // the lookup would find the method itself, which would then call itself without end or fail to
  // match the arguments.
  int EmDoorGetState(EnemyBase* d) override { return ::EmDoorGetState(d); }
  // The results come back through the caller's pointers, which are passed on as they are; the port
  // does not test them for null.
  void EmDoorGetFrame(EnemyBase* d, Vec4* p, float* yaw, float* w) override { ::EmDoorGetFrame(d, p, yaw, w); }
  // Opened without a bash, heard, not forced; struck with a blow, heard.
  void EmDoorOpenFrom(EnemyBase* d, const Vec4* from) override { ::EmDoorOpenFrom(d, from, 0, 0, 0); }
  // The port offers one kind of strike, so the blow is fixed here; a caller that needs another
  // kind must use the door's own function.
  void EmDoorStrike(EnemyBase* d, const Vec4* from) override { ::EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, from, 0); }
  void EmDoorBreak(EnemyBase* d, const Vec4* from) override { ::EmDoorBreak(d, from); }
  EnemyBase* EmDoorFindNear(const EnemyBase* u) override { return ::EmDoorFindNear(u); }
  void EmDoorPartnerUse(EnemyBase* d) override { ::EmDoorPartnerUse(d); }
  void EmTopplerPushFrom(EnemyBase* t, const Vec4* from) override { ::EmTopplerPushFrom(t, from); }
  void EmTopplerShake(EnemyBase* t) override { ::EmTopplerShake(t); }
  bool EmPointClearOfTopplers(const Vec4* p) override { return ::EmPointClearOfTopplers(p); }
  bool EmTopplerInZone(EnemyBase* t, int side) override { return ::EmTopplerInZone(t, side); }
  bool EmTopplerToppled(const EnemyBase* t) override { return ::EmTopplerToppled(t); }
  // The free function takes a second argument that the port does not offer, so a collapse asked
  // for through the port always passes null there.
  void EmTopplerCollapse(EnemyBase* t) override { ::EmTopplerCollapse(t, nullptr); }
  void EmGateBreak(EnemyBase* g, const Vec4* from) override { ::EmGateBreak(g, from); }
  // The names differ: a strike on the port is the panel's bang. That is why no :: is needed, as
  // the class declares no method called EmVaultPanelBang.
  void EmVaultPanelStrike(EnemyBase* p) override { EmVaultPanelBang(p); }
  // Both the panel found and the details in out come straight from the panel code, so what a miss
  // leaves in out is decided there.
  EnemyBase* EmVaultPanelAhead(const EnemyBase* u, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out) override {
    return ::EmVaultPanelAhead(u, from, to, out);
  }
  bool EmVaultPanelBroken(const EnemyBase* p) override { return ::EmVaultPanelBroken(p); }
  void EmVaultPanelBreakFrom(EnemyBase* p, const Vec4* from) override { ::EmVaultPanelBreakFrom(p, from); }
  // Only the ticket is passed, not a panel, so the panel code has to find what it refers to by
  // that number.
  void EmVaultPanelAction(uint32_t ticket) override { EmVaultPanelActionTask(ticket); }
  // Held objects are handed about as ModelObject, unlike the doors, topplers, gates and panels
  // above, which are EnemyBase. The port makes no cast and no check, so passing some other model
  // compiles just as well.
  ModelObject* EmHeldObjectCreate(const EmBlock& m, const EmBlock& c, const Vec4* p, const Vec4* r, int variant,
                                  int kind) override {
    return ::EmHeldObjectCreate(m, c, p, r, variant, kind);
  }
  void EmHeldObjectAttach(ModelObject* o, ModelObject* h, int j, int keep) override { ::EmHeldObjectAttach(o, h, j, keep); }
  void EmHeldObjectShow(ModelObject* o, int show) override { ::EmHeldObjectShow(o, show); }
  void EmHeldObjectChain(ModelObject* o, ModelObject* a, float g, float d, int l) override {
    ::EmHeldObjectChain(o, a, g, d, l);
  }
  void EmHeldObjectSetFlags(ModelObject* o, uint32_t f) override { ::EmHeldObjectSetFlags(o, f); }
  void EmHeldObjectEffectLoop(ModelObject* o, int b, int n) override { ::EmHeldObjectEffectLoop(o, b, n); }
  void EmHeldObjectSoundRecord(ModelObject* o, int c, int n, ModelObject* w, int i) override {
    ::EmHeldObjectSoundRecord(o, c, n, w, i);
  }
  void EmHeldObjectRemove(ModelObject* o) override { ::EmHeldObjectRemove(o); }
  void EmHeldObjectEffect(ModelObject* o, int b, int n) override { ::EmHeldObjectEffect(o, b, n); }
  void EmHeldObjectSetStateEffect(ModelObject* o, int b, int n) override { ::EmHeldObjectSetStateEffect(o, b, n); }
  void EmHeldObjectSetHitSound(ModelObject* o, int c, int s, int b) override { ::EmHeldObjectSetHitSound(o, c, s, b); }
  void EmHeldObjectSetTumbleSound(ModelObject* o, int c, int s, int b) override {
    ::EmHeldObjectSetTumbleSound(o, c, s, b);
  }
  void EmHeldObjectSetLandSound(ModelObject* o, int c, int s, int b) override { ::EmHeldObjectSetLandSound(o, c, s, b); }
  void EmHeldObjectSetFlightSound(ModelObject* o, int c, int s, int b, int i) override {
    ::EmHeldObjectSetFlightSound(o, c, s, b, i);
  }
  void EmHeldObjectSetHitEffect(ModelObject* o, int b, int n) override { ::EmHeldObjectSetHitEffect(o, b, n); }
  void EmHeldObjectSetTumbleEffect(ModelObject* o, int b, int n) override { ::EmHeldObjectSetTumbleEffect(o, b, n); }
  void EmHeldObjectSetSplashEffect(ModelObject* o, int b, int n) override { ::EmHeldObjectSetSplashEffect(o, b, n); }
  // Throw takes a shape and a speed but no attack data, whereas the arc, straight, sticky, rocket
  // and blade launches take an EmAttackParam.
  void EmHeldObjectThrow(ModelObject* o, int shape, const Vec4* v, float g) override { ::EmHeldObjectThrow(o, shape, v, g); }
  void EmHeldObjectSetHitShape(ModelObject* o, float radius, float length, const Vec4* offset) override {
    ::EmHeldObjectSetHitShape(o, radius, length, offset);
  }
  void EmHeldObjectSetArea(ModelObject* o, int area) override { ::EmHeldObjectSetArea(o, area); }
  void EmHeldObjectLaunchArc(ModelObject* o, const Vec4* v, const EmAttackParam* a, float g) override {
    ::EmHeldObjectLaunchArc(o, v, a, g);
  }
  void EmHeldObjectLaunchStraight(ModelObject* o, const Vec4* v, const EmAttackParam* a) override {
    ::EmHeldObjectLaunchStraight(o, v, a);
  }
  void EmHeldObjectLaunchSticky(ModelObject* o, const Vec4* v, const EmAttackParam* a) override {
    ::EmHeldObjectLaunchSticky(o, v, a);
  }
  // The only launch that is also given a unit, ahead of its velocity; the order of arguments
  // differs from its neighbours.
  void EmHeldObjectLaunchRocket(ModelObject* o, EnemyBase* t, const Vec4* v, const EmAttackParam* a) override {
    ::EmHeldObjectLaunchRocket(o, t, v, a);
  }
  // The fuse bomb, the flash and the dynamite take a fuse count in place of attack data.
  void EmHeldObjectLaunchFuseBomb(ModelObject* o, const Vec4* v, int fuse) override { ::EmHeldObjectLaunchFuseBomb(o, v, fuse); }
  void EmHeldObjectLaunchBlade(ModelObject* o, const Vec4* v, const EmAttackParam* a) override {
    ::EmHeldObjectLaunchBlade(o, v, a);
  }
  void EmHeldObjectLaunchFlash(ModelObject* o, const Vec4* v, int fuse) override { ::EmHeldObjectLaunchFlash(o, v, fuse); }
  // The motions and their table are passed as pointers and the port copies none of them, so their
  // lifetime is a matter between the caller and the held object.
  void EmHeldObjectLaunchDynamite(ModelObject* o, const Vec4* v, int fuse, const MotionData* back,
                                  const MotFrameTable* backTable, const MotionData* front,
                                  const MotionData* side) override {
    ::EmHeldObjectLaunchDynamite(o, v, fuse, back, backTable, front, side);
  }
  // The offset is a reference here, so unlike the vectors passed by pointer it cannot be left out
  // with a null.
  void EmHeldObjectSetTrail(ModelObject* o, int bank, int number, int joint, const Vec4& offset, int interval) override {
    ::EmHeldObjectSetTrail(o, bank, number, joint, offset, interval);
  }
  // From here the handle is an EnemyBase again, so the result of this call cannot be used with the
  // held-object calls without thinking about its type.
  EnemyBase* Em60Create(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r) override {
    return ::Em60Create(m, t, p, r);
  }
  void Em60Attach(EnemyBase* b, ModelObject* c, int joint, int keep) override { ::Em60Attach(b, c, joint, keep); }
  void Em60Launch(EnemyBase* b, const Vec4* v, float g) override { ::Em60Launch(b, v, g); }
  EnemyBase* EmCarriedPropCreate(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r, int kind,
                                 int model) override {
    return ::EmCarriedPropCreate(m, t, p, r, kind, model);
  }
  // Unlike the other attach calls, this one returns a value, which the port hands back unchanged
  // for the caller to test.
  int EmCarriedPropAttach(EnemyBase* p, ModelObject* h, int joint, int keep) override {
    return ::EmCarriedPropAttach(p, h, joint, keep);
  }
  // The attack data of the carried prop is not const, here and in both throws, so the prop code is
  // free to write to it. Callers should not pass data they share with other attacks without
  // allowing for that.
  void EmCarriedPropDrop(EnemyBase* p, EmAttackParam* a) override { ::EmCarriedPropDrop(p, a); }
  void EmCarriedPropThrow(EnemyBase* p, const Vec4* v, EmAttackParam* a) override { ::EmCarriedPropThrow(p, v, a); }
  void EmCarriedPropThrowBurst(EnemyBase* p, const Vec4* v, EmAttackParam* a) override {
    ::EmCarriedPropThrowBurst(p, v, a);
  }
  void EmCarriedPropBreak(EnemyBase* p) override { ::EmCarriedPropBreak(p); }
  void EmCarriedPropShow(EnemyBase* p, int on) override { ::EmCarriedPropShow(p, on); }
  void EmCarriedPropSpawnEffect(EnemyBase* p, int b, int n) override { ::EmCarriedPropSpawnEffect(p, b, n); }
  void EmCarriedPropSetBounceSound(EnemyBase* p, int c, int i, int b) override { ::EmCarriedPropSetBounceSound(p, c, i, b); }
  void EmCarriedPropSetHitSound(EnemyBase* p, int c, int i, int b) override { ::EmCarriedPropSetHitSound(p, c, i, b); }
  // Takes an interval after the three numbers that the bounce and hit sounds take; all are plain
  // ints, so a swapped order would not be caught by the compiler.
  void EmCarriedPropSetFlightSound(EnemyBase* p, int c, int i, int b, int interval) override {
    ::EmCarriedPropSetFlightSound(p, c, i, b, interval);
  }
  void EmCarriedPropSetLandingEffect(EnemyBase* p, int b, int n) override { ::EmCarriedPropSetLandingEffect(p, b, n); }
  void EmCarriedPropSetHitEffect(EnemyBase* p, int b, int n) override { ::EmCarriedPropSetHitEffect(p, b, n); }
  void EmCarriedPropSetScale(EnemyBase* p, float s) override { ::EmCarriedPropSetScale(p, s); }
  void EmCarriedPropSetGravity(EnemyBase* p, float g) override { ::EmCarriedPropSetGravity(p, g); }
  EnemyBase* EmCarriedPropGetThrower(EnemyBase* p) override { return ::EmCarriedPropGetThrower(p); }
  // Takes the broadest type, BaseObject, so it can be told of units that are not enemies.
  void ObjEnemyUnitReleased(const BaseObject* unit) override { ::ObjEnemyUnitReleased(unit); }
  // The family's let-go of a lever chain is its throw.
  void EmLeverReleaseChain(ModelObject* unit) override { EmLeverThrowChain(dynamic_cast<EnemyBase*>(unit)); }
  // The enemy code holds a ModelObject, while the levers want an EnemyBase. The dynamic_cast gives
  // null for a model that is no enemy, and LeverOf then yields null, so the chain walk ends before
  // its first step. The release above relies on the same path. A static_cast would lose this and
  // treat any model as an enemy.
  void EmLeverResetChain(ModelObject* unit) override { ::EmLeverResetChain(dynamic_cast<EnemyBase*>(unit)); }
  // Asking and taking are separate calls, and the port does not join them: a caller that wants a
  // free pole asks first and then takes it.
  bool Em59IsFree(EnemyBase* pole) override { return ::Em59IsFree(pole); }
  void Em59Take(EnemyBase* pole) override { ::Em59Take(pole); }
  void Em59Attach(EnemyBase* pole, ModelObject* holder, int joint, int keep) override {
    ::Em59Attach(pole, holder, joint, keep);
  }
  void Em59Place(EnemyBase* pole) override { ::Em59Place(pole); }
  void Em59Remove(EnemyBase* pole) override { ::Em59Remove(pole); }
};

}  // namespace

void ObjemEnemyPortInstall() {
  // The installed pointer must stay good after this function returns, which a local static gives:
  // it is built on the first call and lasts until the program ends. A second call installs the
  // same object again. Until the first call, the enemy code does not reach the functions above
  // through this port.
  static ObjemPort port;
  EmObjemPortInstall(&port);
}
