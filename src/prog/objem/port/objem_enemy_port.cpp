// The object enemies' answers to the enemy code's object-enemy port, installed at start-up: the doors,
// the topplers, the vault panels, the held object, the levers and the long carried object. The missile
// flights and the riding and guarding enemy types keep the least form's bodies until they are built.
#include "prog/objem/port/objem_enemy_port.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em59/em59.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"

namespace {

class ObjemPort final : public EmObjemLeast {
 public:
  int EmDoorGetState(EnemyBase* d) override { return ::EmDoorGetState(d); }
  void EmDoorGetFrame(EnemyBase* d, Vec4* p, float* yaw, float* w) override { ::EmDoorGetFrame(d, p, yaw, w); }
  // Opened without a bash, heard, not forced; struck with a blow, heard.
  void EmDoorOpenFrom(EnemyBase* d, const Vec4* from) override { ::EmDoorOpenFrom(d, from, 0, 0, 0); }
  void EmDoorStrike(EnemyBase* d, const Vec4* from) override { ::EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, from, 0); }
  void EmDoorBreak(EnemyBase* d, const Vec4* from) override { ::EmDoorBreak(d, from); }
  EnemyBase* EmDoorFindNear(const EnemyBase* u) override { return ::EmDoorFindNear(u); }
  void EmDoorPartnerUse(EnemyBase* d) override { ::EmDoorPartnerUse(d); }
  void EmTopplerPushFrom(EnemyBase* t, const Vec4* from) override { ::EmTopplerPushFrom(t, from); }
  void EmTopplerShake(EnemyBase* t) override { ::EmTopplerShake(t); }
  bool EmPointClearOfTopplers(const Vec4* p) override { return ::EmPointClearOfTopplers(p); }
  bool EmTopplerInZone(EnemyBase* t, int side) override { return ::EmTopplerInZone(t, side); }
  bool EmTopplerToppled(const EnemyBase* t) override { return ::EmTopplerToppled(t); }
  void EmVaultPanelStrike(EnemyBase* p) override { EmVaultPanelBang(p); }
  EnemyBase* EmVaultPanelAhead(const EnemyBase* u, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out) override {
    return ::EmVaultPanelAhead(u, from, to, out);
  }
  bool EmVaultPanelBroken(const EnemyBase* p) override { return ::EmVaultPanelBroken(p); }
  void EmVaultPanelBreakFrom(EnemyBase* p, const Vec4* from) override { ::EmVaultPanelBreakFrom(p, from); }
  void EmVaultPanelAction(uint32_t ticket) override { EmVaultPanelActionTask(ticket); }
  ModelObject* EmHeldObjectCreate(const EmBlock& m, const EmBlock& c, const Vec4* p, const Vec4* r, int variant,
                                  int kind) override {
    return ::EmHeldObjectCreate(m, c, p, r, variant, kind);
  }
  void EmHeldObjectAttach(ModelObject* o, ModelObject* h, int j, int keep) override { ::EmHeldObjectAttach(o, h, j, keep); }
  void EmHeldObjectShow(ModelObject* o, int show) override { ::EmHeldObjectShow(o, show); }
  void EmHeldObjectLaunch(ModelObject* o, const Vec4* v, int frames) override { ::EmHeldObjectLaunch(o, v, frames); }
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
  void EmHeldObjectThrow(ModelObject* o, int shape, const Vec4* v, float g) override { ::EmHeldObjectThrow(o, shape, v, g); }
  void EmHeldObjectSetHitShape(ModelObject* o, float radius, float length, const Vec4* offset) override {
    ::EmHeldObjectSetHitShape(o, radius, length, offset);
  }
  void EmHeldObjectSetArea(ModelObject* o, int area) override { ::EmHeldObjectSetArea(o, area); }
  void ObjEnemyUnitReleased(const BaseObject* unit) override { ::ObjEnemyUnitReleased(unit); }
  // The family's let-go of a lever chain is its throw.
  void EmLeverReleaseChain(ModelObject* unit) override { EmLeverThrowChain(dynamic_cast<EnemyBase*>(unit)); }
  void EmLeverResetChain(ModelObject* unit) override { ::EmLeverResetChain(dynamic_cast<EnemyBase*>(unit)); }
  bool Em59IsFree(EnemyBase* pole) override { return ::Em59IsFree(pole); }
  void Em59Take(EnemyBase* pole) override { ::Em59Take(pole); }
  void Em59Attach(EnemyBase* pole, EnemyBase* holder, int joint, int keep) override {
    ::Em59Attach(pole, holder, joint, keep);
  }
  void Em59Place(EnemyBase* pole) override { ::Em59Place(pole); }
  void Em59Remove(EnemyBase* pole) override { ::Em59Remove(pole); }
};

}  // namespace

void ObjemEnemyPortInstall() {
  static ObjemPort port;
  EmObjemPortInstall(&port);
}
