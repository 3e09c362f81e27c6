// Event movies: one request record describes the movie asked for; MovieStart fills it and starts
// the movie task, which plays the file through the module's movie texture, draws it every frame as a
// screen sprite, holds the game still through the game's flag words while it plays, and ends on the
// movie's end (and 31 steps of grace), a skip request or the skip button. A file that could not be
// opened or played is remembered for the run: a later request for it ends at its first step, silently.
#pragma once

#include <cstdint>

#include "prog/scenario/seam/sce_sound_port.h"  // MovieStart's flags (MOVIE_*)

class DwrMovieTexture;
class DwrSprite;

// Request flags (MovieStart's own: MOVIE_FLAG_* in the scenario's sce_sound_port.h).
enum : uint32_t {
  MOVIE_REQ_ACTIVE = 0x1u,
  MOVIE_REQ_PAUSED = 0x4u,
  MOVIE_REQ_SKIP = 0x20u,
  MOVIE_REQ_KEEP_SUSPENDED = 0x100u,  // the display stays suspended after the movie
  MOVIE_REQ_ENDED = 0x4000u,          // it did not open or play, or its end was reached
  MOVIE_REQ_LETTERBOX = 0x8000u,
  MOVIE_REQ_RUNNING = 0x10000u,       // the task runs (MovieStart waits for it)
};

enum : int {
  MOVIE_TASK_LEVEL = 1,
  MOVIE_TASK_LEVEL_IN_GAME = 3,
  MOVIE_GRACE_STEPS = 30,  // steps past the duration before the end (one more sets it)
  MOVIE_NAME_SIZE = 32,
  MOVIE_MESSAGE_WINDOWS = 16,
};

// Everything but what an in-game movie lets run: of the stop flags the room building and load bits
// and 0x1000 and 0x800; of the game flags 0x40000000, the room code, 0x4000, the event player, the
// game-over and menu bits.
enum : uint32_t { MOVIE_IN_GAME_STOP_FLAGS = 0xFFFEC7FFu, MOVIE_IN_GAME_GAME_FLAGS = 0xBF7FBABFu };

struct MovieRequest {
  uint32_t flags;
  uint32_t savedGameFlags;
  uint32_t savedStopFlags;
  uint16_t position;  // whole seconds, every step
  uint16_t duration;  // whole seconds
  char name[MOVIE_NAME_SIZE];
  uint16_t track;  // MovieGetTrack's answer; nothing sets it
};
extern MovieRequest g_MovieRequest;

void MoviePause(int on);
uint16_t MovieGetTrack();
// The task (argument unused: the request is g_MovieRequest), one step of it (true when finished),
// and the movie's picture added to the frame's screen list.
void MovieTask(uint32_t argument);
bool MovieStep();
void MovieDrawFrame();
// The file a movie name is played from: "/" as "\", every other character lower-cased, and the last
// three characters "mpg" ("movie/R100c00.sfd" is movie\r100c00.mpg). The name must be usable.
void MovieFileName(const char* name, char out[MOVIE_NAME_SIZE]);
// Null when MovieStart takes the name, else what is wrong with it.
const char* MovieNameFault(const char* name);

// The module's texture and sprite, and the grace counter (30 at start and after every end).
DwrMovieTexture& MovieTexture();
DwrSprite& MovieSprite();
int MovieGraceCounter();

void MovieInit();  // at boot

// The soft-reset teardown: a playing movie stopped and closed, its request cleared.
void MovieAbort();

// The game's teardown: the movie closed.
void MovieClose();

// Movies ("movie/<name>.<ext>", played from the file of the extension mpg). MovieStart refuses
// (false) while a movie plays and a name of 32 characters or more or without a three-letter
// extension; inside a task it waits while the previous movie's task ends. Flags: MOVIE_* (the
// scenario's sound port).
bool MovieStart(const char* name, uint32_t flags);
void MovieSkip();

// 1 while a movie's request is active.
int MoviePlaying();

// Ends a playing movie: the game's words restored, the movie stopped.
void MovieEnd();
