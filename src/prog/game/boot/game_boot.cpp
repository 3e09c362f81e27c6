#include "prog/game/boot/game_boot.h"

#include "console/c_task.h"
#include "dwr/entry/dwr_main.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_object.h"
// The forms of the ports of the sound, the player, the room objects, the weapons and the menus.
#include "prog/effect/port/eff_ports.h"
#include "prog/enemy/pool/enemy_sound_port.h"
#include "prog/game/port/game_ports.h"
#include "prog/menu/port/menu_ports.h"
#include "prog/object/port/obj_ports.h"
#include "prog/objem/port/objem_ports.h"
#include "prog/weapon/port/weapon_ports.h"

void GameOwnerPortsInstall() {
  PlayerPortsInstall();
  WepShotPortInstall();
  ObjEnemyPortInstall();
  ObjemEnemyPortInstall();
  ItemEnemyPortInstall();
  EffEnemyPortInstall();
  // The ports of the sound, the player, the room objects, the weapons and the menus.
  EnemySoundPortInstall();
  EffPortsInstall();
  MenuPortsInstall();
  GameStatesPortsInstall();
  ObjPortsInstall();
  ObjemPortsInstall();
  WeaponPortsInstall();
}

void GamePortsInstall() {
  GameOwnerPortsInstall();
  ObjPartnerRoomInstall();
}

int GameProgramMain() {
  DwrGameEntry game;
  game.viewSetup = MainViewSetup;
  game.gameMain = GameMain;
  game.teardown = GameTeardown;
  const int code = DwrProgramMain(game);
  TaskSchedulerShutdown();
  return code;
}
