// The composition root: every port whose owner is built answers with the owner's form once the
// owners are installed, so that none of them is left on its least form in the game.
#include "prog/game/boot/game_boot.h"

#include <gtest/gtest.h>

#include "prog/enemy/seam/em_game_port.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/menu/seam/menu_game_port.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/object/seam/obj_game_port.h"
#include "prog/object/seam/obj_menu_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_game_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/player/seam/pl_weapon_port.h"
#include "prog/sound/seam/snd_effect_port.h"
#include "prog/sound/seam/snd_enemy_port.h"
#include "prog/sound/seam/snd_menu_port.h"
#include "prog/weapon/seam/wep_item_port.h"

namespace game_boot_game_boot_test {

namespace {

// A port's slot: the form installed in it (the least one when none is) and its uninstall.
struct OwnedPort {
  const char* name;
  const void* (*installed)();
  void (*uninstall)();
};

#define OWNED_PORT(X) \
  OwnedPort { #X, [] { return static_cast<const void*>(&X##PortInstalled()); }, [] { X##PortInstall(nullptr); } }

const OwnedPort kOwnedPorts[] = {
    OWNED_PORT(EmPlayer),  OWNED_PORT(EmObject),   OWNED_PORT(EmObjem),    OWNED_PORT(EmItem),
    OWNED_PORT(EmShot),    OWNED_PORT(EmEffect),   OWNED_PORT(EmGame),     OWNED_PORT(SndEnemy),
    OWNED_PORT(SndEffect), OWNED_PORT(SndMenu),    OWNED_PORT(PlEffect),   OWNED_PORT(PlObject),
    OWNED_PORT(PlMenu),    OWNED_PORT(PlWeapon),   OWNED_PORT(PlGame),     OWNED_PORT(ObjObjem),
    OWNED_PORT(ObjEffect), OWNED_PORT(ObjMenu),    OWNED_PORT(ObjGame),    OWNED_PORT(WepItem),
    OWNED_PORT(MenuGame),
};

#undef OWNED_PORT

TEST(GameOwnerPorts, EveryPortWhoseOwnerIsBuiltGetsTheOwnersForm) {
  for (const OwnedPort& port : kOwnedPorts) {
    SCOPED_TRACE(port.name);
    port.uninstall();
    const void* least = port.installed();
    GameOwnerPortsInstall();
    EXPECT_NE(port.installed(), least) << "left on its least form";
  }
}

}  // namespace

}  // namespace game_boot_game_boot_test
