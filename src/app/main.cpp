#include "console/c_task.h"
#include "dwr/dwr_main.h"
#include "prog/runtime/frame_draw.h"
#include "prog/runtime/main.h"

int main() {
  DwrGameEntry game;
  game.viewSetup = MainViewSetup;
  game.gameMain = GameMain;
  game.teardown = GameTeardown;
  const int code = DwrProgramMain(game);
  TaskSchedulerShutdown();
  return code;
}
