#include "prog/em/em_knife.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_object_port.h"

namespace {

struct Knife {
  UnitRef<ModelObject> object;
  UnitRef<EnemyBase> maker;
};
Knife g_knife;

}  // namespace

ModelObject* EmKnifeMake(EnemyBase* maker, const EmBlock& model, const EmBlock& texture, const char* drawModel,
                         ModelObject* player, int joint) {
  if (ModelObject* live = g_knife.object.Get()) return live;
  if (!player) return nullptr;
  ModelObject* knife = EmObjectPortGet().ObjCreateHeld(model, texture, drawModel, player, joint);
  g_knife.object.Set(knife);
  g_knife.maker.Set(knife ? maker : nullptr);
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
