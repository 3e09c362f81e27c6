#include "console/c_task.h"
#include "dwr/entry/dwr_main.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/states/main.h"

int main() {
  host::MovieUseFfmpeg();
  DwrGameEntry game;
  game.viewSetup = MainViewSetup;
  game.gameMain = GameMain;
  game.teardown = GameTeardown;
  const int code = DwrProgramMain(game);
  TaskSchedulerShutdown();
  return code;
}
