/*
 * Passes room script calls to the character's EmBruteScript interface, found again by dynamic_cast
 * on every call; a dead handle is treated like a character without the interface.
 */
#include "prog/enemy/actor/actor_brute.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"

namespace {
EmBruteScript* Ops(const ActorHandle* handle) { return dynamic_cast<EmBruteScript*>(ActorGetEnemy(handle)); }
}  // namespace

void ActorBruteOrder(const ActorHandle* handle, int order) {
  if (EmBruteScript* b = Ops(handle)) b->BruteOrder(order);
}
int ActorBruteTile(const ActorHandle* handle) {
  EmBruteScript* b = Ops(handle);
  // Section 2, tile 3 answers 2 * 25 + 3 = 53.
  return b ? b->BruteTile() : ACTOR_BRUTE_NO_TILE;
}
int ActorBrutePillar(const ActorHandle* handle) {
  EmBruteScript* b = Ops(handle);
  return b ? b->BrutePillar() : ACTOR_BRUTE_NO_PILLAR;
}
bool ActorBruteReady(const ActorHandle* handle) {
  EmBruteScript* b = Ops(handle);
  return b ? b->BruteReady() : true;
}
