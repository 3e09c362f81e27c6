// Every program of tests that links the game code starts with the owners' forms of the ports
// installed, as the game's start-up installs them; a test binds its own form over them.
#include "prog/game/boot/game_boot.h"

namespace {

bool InstallOwners() {
  GameOwnerPortsInstall();
  return true;
}

[[maybe_unused]] const bool g_ownersInstalled = InstallOwners();

}  // namespace
