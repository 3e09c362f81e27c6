/*
 * Passes a room's script calls to the character behind a handle. Each call resolves the handle
 * anew and casts sideways from EnemyBase to the script interface, so a dead handle and a class
 * without the interface both come out as null.
 */
#include "prog/enemy/actor/actor_ally_foe.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"

namespace {
EmAllyTalkScript* Ally(const ActorHandle* handle) { return dynamic_cast<EmAllyTalkScript*>(ActorGetEnemy(handle)); }
EmFoeScript* Foe(const ActorHandle* handle) { return dynamic_cast<EmFoeScript*>(ActorGetEnemy(handle)); }
}  // namespace

bool ActorAllyTalkReady(const ActorHandle* handle, int talk) {
  EmAllyTalkScript* a = Ally(handle);
  return a && a->TalkReady(talk);
}
void ActorAllyTalkPose(const ActorHandle* handle, int talk) {
  if (EmAllyTalkScript* a = Ally(handle)) a->TalkPose(talk);
}
void ActorAllyTalkEnd(const ActorHandle* handle, int talk) {
  if (EmAllyTalkScript* a = Ally(handle)) a->TalkEnd(talk);
}
bool ActorFoeReady(const ActorHandle* handle) {
  EmFoeScript* f = Foe(handle);
  // Null counts as ready, the reverse of ActorAllyTalkReady, so a dead handle does not hold up a
  // waiting room.
  return !f || f->FoeReady();
}
void ActorFoeDownStart(const ActorHandle* handle) {
  if (EmFoeScript* f = Foe(handle)) f->FoeDownStart();
}
void ActorFoeDownEnd(const ActorHandle* handle) {
  if (EmFoeScript* f = Foe(handle)) f->FoeDownEnd();
}
