/*
 * Keeps a single record of the held knife and of the enemy that asked for it, and all making,
 * fetching and releasing goes through that record. EmKnifeMakeInHand builds on EmKnifeMake and
 * then sets up the body and volume.
 */
#include "prog/em/em_knife.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/world/collision/hit_body.h"

namespace {

struct Knife {
  UnitRef<ModelObject> object;
  UnitRef<EnemyBase> maker;
};
Knife g_knife;

}  // namespace

ModelObject* EmKnifeMake(EnemyBase* maker, const EmBlock& model, const EmBlock& texture, const char* drawModel,
                         ModelObject* player, int joint) {
  // The new maker, blocks and joint are ignored here, so the first maker keeps the right to
  // release.
  if (ModelObject* live = g_knife.object.Get()) return live;
  if (!player) return nullptr;
  ModelObject* knife = EmObjectPortGet().ObjCreateHeld(model, texture, drawModel, player, joint);
  g_knife.object.Set(knife);
  // A failed creation stores no maker, so no owner is recorded for a knife that was not made.
  g_knife.maker.Set(knife ? maker : nullptr);
  return knife;
}

ModelObject* EmKnifeMakeInHand(EnemyBase* maker, const EmBlock& model, const EmBlock& texture, const char* drawModel,
                               ModelObject* player, int joint, const EmKnifeVolume& volume) {
  ModelObject* knife = EmKnifeMake(maker, model, texture, drawModel, player, joint);
  if (!knife) return nullptr;
  // Also runs on a live knife handed back, whose volume is then replaced.
  HitBodySwitch(&knife->body, false);
  const Vec4 centre{0, 0, 0, 1};
  ModelVolumeSet(&knife->volume, volume.type, volume.joint, &centre, &volume.size, volume.flags);
  return knife;
}

ModelObject* EmKnifeGet() { return g_knife.object.Get(); }

void EmKnifeRelease(const EnemyBase* maker) {
  ModelObject* knife = g_knife.object.Get();
  if (!knife) return g_knife.object.Clear();
  const EnemyBase* owner = g_knife.maker.Get();
  if (owner && owner != maker) return;
  EmObjectPortGet().ObjReleaseOwn(knife);
  g_knife.object.Clear();
  g_knife.maker.Clear();
}
