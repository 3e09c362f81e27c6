#include "prog/sound/movie/movie.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "dwr/movie/dwr_movie_texture.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/seam/snd_menu_port.h"
#include "prog/sound/work/snd_work.h"

MovieRequest g_MovieRequest;

namespace {

DwrMovieTexture g_texture;
DwrSprite g_sprite;
int g_grace = MOVIE_GRACE_STEPS;
// Counts the started movies: a task replaced or killed after its request was given up (an abort)
// leaves the newer request alone.
uint32_t g_started = 0;
int g_taskLevel = -1;  // where the last movie's task was made
// The files that could not be opened or played in this run: asked for again, they end at once
// without a second line.
std::set<std::string> g_unplayable;

constexpr uint32_t kMovieStatus = STATUS1_MOVIE_PLAYS | STATUS1_MOVIE_RUNS;
// System flag 21 (the room exit's quick fade) is the quick-door bit.
constexpr uint32_t kSystemFlag21 = SYS_FLAG_QUICK_DOOR;
constexpr const char* kLetterboxEvents[] = {"r503s10", "r509s10", "r50cs10", "r517s10", "r51es30"};

// The 640 by 480 screen's rectangles: the 16:9 band, and the letterboxed window.
constexpr float kBand[4] = {0.0f, 60.0f, 640.0f, 360.0f};
constexpr float kLetterbox[4] = {120.0f, 129.0f, 400.0f, 222.0f};
// The layers of the last node list the movie's picture goes to: the game's 2D sprites are layer 0.
constexpr int kMovieLayerInGame = 0, kMovieLayerOwn = 1;

// The end of the task, also when it is killed: a movie still playing is ended (the game's words
// restored), the texture closed and the request cleared.
struct TaskEnd {
  const uint32_t movie = g_started;
  TaskEnd() = default;
  TaskEnd(const TaskEnd&) = delete;
  TaskEnd& operator=(const TaskEnd&) = delete;
  ~TaskEnd() {
    CoUninitialize();
    if (movie != g_started) return;
    MovieEnd();
    g_texture.Close();
    g_MovieRequest.flags = 0;
  }
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

DwrMovieTexture& MovieTexture() { return g_texture; }
DwrSprite& MovieSprite() { return g_sprite; }
int MovieGraceCounter() { return g_grace; }

void MovieInit() { g_unplayable.clear(); }

const char* MovieNameFault(const char* name) {
  if (!name) return "no name";
  const size_t n = std::strlen(name);
  if (n >= MOVIE_NAME_SIZE) return "32 characters or more";
  if (n < 4 || name[n - 4] != '.') return "no three-letter extension";
  for (size_t i = n - 3; i < n; ++i)
    if (name[i] == '.' || name[i] == '/' || name[i] == '\\') return "no three-letter extension";
  return nullptr;
}

void MovieFileName(const char* name, char out[MOVIE_NAME_SIZE]) {
  size_t n = 0;
  for (; n < MOVIE_NAME_SIZE - 1 && name[n]; ++n) out[n] = name[n] == '/' ? '\\' : Lower(name[n]);
  out[n] = 0;
  if (n >= 3) std::memcpy(out + n - 3, "mpg", 3);
}

bool MovieStart(const char* name, uint32_t flags) {
  SystemWork& sw = *g_SystemWork;
  if (sw.game.status1 & STATUS1_MOVIE_PLAYS) return false;
  if (const char* fault = MovieNameFault(name)) {
    std::fprintf(stderr, "movie: \"%s\" refused: %s\n", name ? name : "", fault);
    return false;
  }
  // Outside a task nothing can wait: the previous movie's task is still running.
  while (g_MovieRequest.flags & MOVIE_REQ_RUNNING)
    if (!SndWaitFrame()) return false;
  MovieRequest& r = g_MovieRequest;
  std::memset(r.name, 0, sizeof r.name);
  std::memcpy(r.name, name, std::strlen(name));
  r.flags = flags | MOVIE_REQ_ACTIVE;
  ++g_started;
  g_taskLevel = (flags & MOVIE_FLAG_IN_GAME) ? MOVIE_TASK_LEVEL_IN_GAME : MOVIE_TASK_LEVEL;
  TaskCreate(g_taskLevel, MovieTask, 0);
  SndMovieStart();
  return true;
}

void MovieSkip() { g_MovieRequest.flags |= MOVIE_REQ_SKIP; }

int MoviePlaying() { return (g_MovieRequest.flags & MOVIE_REQ_ACTIVE) ? 1 : 0; }

uint16_t MovieGetTrack() { return g_MovieRequest.track; }

void MoviePause(int on) {
  if (on == 1) {
    g_MovieRequest.flags |= MOVIE_REQ_PAUSED;
    g_texture.Stop();
  } else {
    g_MovieRequest.flags &= ~MOVIE_REQ_PAUSED;
    g_texture.Play();
  }
}

void MovieEnd() {
  SystemWork& sw = *g_SystemWork;
  MovieRequest& r = g_MovieRequest;
  if (!(sw.game.status1 & STATUS1_MOVIE_PLAYS)) return;
  const bool inGame = r.flags & MOVIE_FLAG_IN_GAME;
  if (!inGame) SysSetDisplaySuspend(1);
  sw.stopFlags = r.savedStopFlags;
  sw.room.gameFlags = r.savedGameFlags;
  sw.game.status1 &= ~kMovieStatus;
  if (!inGame) {
    sw.sysFlags &= ~SYS_FLAG_NO_DRAW;
    if (!(r.flags & MOVIE_FLAG_KEEP_SYS21)) sw.sysFlags &= ~kSystemFlag21;
  }
  if (!(r.flags & MOVIE_REQ_KEEP_SUSPENDED)) SysSetDisplaySuspend(0);
  r.flags &= ~MOVIE_REQ_ACTIVE;
  g_texture.Stop();
}

void MovieAbort() {
  g_SystemWork->game.status1 &= ~kMovieStatus;
  g_texture.Stop();
  g_texture.Close();
  g_MovieRequest.flags = 0;
  // Its task goes too (its end finds nothing left to do), so the next movie neither waits on it nor
  // shares the texture with it.
  if (g_taskLevel >= 0 && TaskGetEntry(g_taskLevel) == MovieTask && TaskGetState(g_taskLevel)) TaskKill(g_taskLevel);
  g_taskLevel = -1;
}

void MovieClose() { g_texture.Close(); }

void MovieDrawFrame() {
  // A movie that never opened has no picture to show (a sprite without a texture draws white).
  if (!g_texture.GetGraph()) return;
  const float* rect = (g_MovieRequest.flags & MOVIE_REQ_LETTERBOX) ? kLetterbox : kBand;
  const float s = g_Screen2D.scaleX;
  g_sprite.SetTexture(&g_texture);
  g_sprite.SetRect(rect[0] * s, rect[1] * s + g_Screen2D.offsetY, rect[2] * s, rect[3] * s);
  g_sprite.SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  g_sprite.SetColor(0xFFFFFFFFu);
  g_sprite.SetBlend(DWR_BLEND_DEFAULT);
  g_sprite.SetCull(DWR_CULL_NONE);
  g_sprite.SetZTest(0);
  g_sprite.SetZWrite(0);
  // A movie of its own (the title's attract clip) stands in for the whole picture: it lies over the
  // last list's sprites, the fade its caller holds black among them; a movie in the game lies under
  // them, so that the room's fades and texts cover it.
  const int layer = (g_MovieRequest.flags & MOVIE_FLAG_IN_GAME) ? kMovieLayerInGame : kMovieLayerOwn;
  if (DwrNodeList* list = GameNodeListGet(OT_RUN_TABLES - 1)) list->Add(layer, &g_sprite);
}

bool MovieStep() {
  SystemWork& sw = *g_SystemWork;
  MovieRequest& r = g_MovieRequest;
  if (!(r.flags & MOVIE_REQ_ACTIVE)) {
    sw.game.status1 &= ~kMovieStatus;
    return true;
  }
  if (!(r.flags & MOVIE_FLAG_IN_GAME) && (g_PadWork.TRG & PADW_SKIP)) {
    r.flags |= MOVIE_REQ_SKIP;
    g_grace = 0;
  }
  if (r.flags & (MOVIE_REQ_SKIP | MOVIE_REQ_ENDED)) {
    if (((r.flags & MOVIE_FLAG_IN_GAME) && !(r.flags & MOVIE_FLAG_NO_SYS21)) || (r.flags & MOVIE_FLAG_KEEP_SYS21))
      sw.sysFlags |= kSystemFlag21;
    MovieEnd();
    g_grace = MOVIE_GRACE_STEPS;
    return true;
  }
  r.position = static_cast<uint16_t>(g_texture.GetPosition());
  if (r.position >= r.duration && g_grace-- <= 0) r.flags |= MOVIE_REQ_ENDED;
  MovieDrawFrame();
  return false;
}

void MovieTask(uint32_t) {
  SystemWork& sw = *g_SystemWork;
  MovieRequest& r = g_MovieRequest;
  const TaskEnd end;
  r.flags |= MOVIE_REQ_RUNNING;
  char file[MOVIE_NAME_SIZE];
  MovieFileName(r.name, file);
  for (const char* event : kLetterboxEvents)
    if (std::strstr(file, event)) r.flags |= MOVIE_REQ_LETTERBOX;
  r.savedGameFlags = sw.room.gameFlags;
  r.savedStopFlags = sw.stopFlags;
  CoInitialize();
  if (!g_unplayable.count(file) && g_texture.Open(file) && g_texture.Play()) {
    r.position = 0;
    r.duration = static_cast<uint16_t>(g_texture.GetDuration());
  } else {
    g_unplayable.insert(file);
    g_texture.Close();
    r.flags |= MOVIE_REQ_ENDED;
  }
  if (r.flags & MOVIE_FLAG_IN_GAME) {
    sw.stopFlags = MOVIE_IN_GAME_STOP_FLAGS;
    sw.room.gameFlags = MOVIE_IN_GAME_GAME_FLAGS;
  } else {
    sw.room.gameFlags = GAME_FLAGS_ALL;
    sw.sysFlags |= SYS_FLAG_NO_DRAW | kSystemFlag21;
  }
  for (int w = 0; w < MOVIE_MESSAGE_WINDOWS; ++w) SndMenuPortGet().MesClose(w);
  sw.game.status1 |= kMovieStatus;
  TaskSleep(1);
  while (!MovieStep()) TaskSleep(1);
  TaskResume(TASK_LEVEL0);
  for (int i = 0; i < 2; ++i) {
    MovieDrawFrame();
    TaskSleep(1);
  }
  TaskExit();  // the end runs as the task's stack unwinds
}
