// Every program of tests that links the game code starts with the owners' forms of the enemy code's
// ports installed, as the game's start-up installs them; a test binds its own form over them.
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_object.h"

namespace {

bool InstallOwners() {
  PlayerPortsInstall();
  WepShotPortInstall();
  ObjEnemyPortInstall();
  ObjemEnemyPortInstall();
  ItemEnemyPortInstall();
  EffEnemyPortInstall();
  return true;
}

[[maybe_unused]] const bool g_ownersInstalled = InstallOwners();

}  // namespace
