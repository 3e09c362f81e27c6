/*
 * Calls MovieUseFfmpeg before GameProgramMain, whose result becomes the exit status.
 */
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "prog/game/boot/game_boot.h"

int main() {
  host::MovieUseFfmpeg();
  return GameProgramMain();
}
