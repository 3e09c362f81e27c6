#include "prog/game/boot/game_boot.h"

#include "console/c_task.h"
#include "dwr/entry/dwr_main.h"
#include "prog/em/em_type_ports.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_object.h"

void GameOwnerPortsInstall() {
  PlayerPortsInstall();
  WepShotPortInstall();
  ObjEnemyPortInstall();
  ObjemEnemyPortInstall();
  ItemEnemyPortInstall();
  EffEnemyPortInstall();
  EmTypePortsInstall();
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
