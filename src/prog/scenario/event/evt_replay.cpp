/*
 * Replays a table row of cut-scenes in one blocking call and reports whether it ran to the end.
 * EvtReplay looks the row up, turns its scene names into file paths, loads all of them, plays them
 * in order and then undoes what it set up. The small callbacks add music and fades at fixed cuts
 * and frames, and reach the scenes through the name registry of the event system. A status4 bit
 * carries the skip from the player back to the loop, so it is cleared both before and after the
 * replay.
 */
#include "prog/scenario/event/evt_replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/command/sce_fade.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"

namespace {

constexpr uint32_t kFadeIn = EVT_PLAY_FADE_IN;
constexpr uint32_t kStatus3Replay = STATUS3_EVENT_PLAYER_IN_HOLD;
constexpr uint32_t kStatus4Skipped = 0x1000000u;

// Row order matters: kChapterBase indexes into this table, so inserting or removing a row means
// moving every later base. Scene names sit at the start of the string and are split at spaces, and
// the first one also decides the room whose sound set is used. A row may name at most eight
// scenes, which the r317 row does.
constexpr EvtReplayRow kRows[EVT_REPLAY_ROWS] = {
    {"r120s99", 0, 1},                    {"r120s00 r120s01 r100s40", 0, 1},
    {"r100s03", 0, 1},                    {"r100s20", 0, 1},
    {"r100s30", 0, 1},                    {"r101s21", 0, 1},
    {"r101s30", 0, 1},                    {"r106s00", 0, 1},
    {"r104s00 r104s01", 0, 1},            {"r104s20", 0, 1},
    {"r105s00", kFadeIn, 1},              {"r105s10", 0, 1},
    {"r10bs00", 0, 1},                    {"r10bs10", 0, 1},
    {"r10bs20 r10bs22", kFadeIn, 1},      {"r11bs00", 0, 1},
    {"r119s00", 0, 1},                    {"r119s10", 0, 1},
    {"r117s00", 0, 1},                    {"r117s10", 0, 1},
    {"r11cs00", 0, 1},                    {"r11cs10", kFadeIn, 1},
    {"r11fs00 r11fs02", 0, 1},            {"r200s00", kFadeIn, 1},
    {"r203s00", 0, 1},                    {"r201s00", 0, 1},
    {"r204s00", kFadeIn, 1},              {"r209s00", 0, 1},
    {"r20bs00", 0, 1},                    {"r206s00", 0, 1},
    {"r206s10", 0, 1},                    {"r206s20", 0, 1},
    {"r212s00", 0, 1},                    {"r213s00", 0, 1},
    {"r214s00", 0, 1},                    {"r215s00 r215s01", 0, 1},
    {"r221s00", 0, 1},                    {"r22bs00", 0, 1},
    {"r227s00 r227s01", 0, 1},            {"r228s00 r228s01 r228s02", 0, 1},
    {"r22as00", kFadeIn, 1},              {"r300s00", 0, 1},
    {"r304s00", 0, 1},                    {"r30as10", 0, 1},
    {"r30cs00", 0, 1},                    {"r30bs00", 0, 1},
    {"r310s00", 0, 1},                    {"r316s00", 0, 1},
    {"r30as00", 0, 1},                    {"r317s00 r317s07 r317s09 r317s11 r317s01 r317s03 r317s13 r317s05", 0, 0},
    {"r31bs00", 0, 1},                    {"r31cs00", 0, 1},
    {"r31cs02", 0, 1},                    {"r31cs01", 0, 1},
    {"r320s00 r320s01", 0, 1},            {"r321s00", 0, 1},
    {"r325s00", 0, 1},                    {"r329s00", 0, 1},
    {"r330s00", 0, 1},                    {"r331s00", 0, 1},
    {"r332s00", 0, 1},                    {"r332s20", 0, 1},
    {"r332s41 r332s30", 0, 1},            {"r331s10", 0, 1},
    {"r333s00", 0, 1},                    {"r333s10", 0, 1},
    {"r333s20", 0, 1},                    {"r500s10 r500s03", 0, 1},
    {"r503s00", 0, 1},                    {"r506s00", 0, 1},
    {"r507s00", 0, 1},                    {"r506s10", 0, 1},
    {"r506s11 r508s00 r508s01", 0, 1},    {"r509s00", 0, 1},
    {"r50es00 r50es01", 0, 1},            {"r510s00", 0, 1},
    {"r50cs00 r206s00 r50cs01", 0, 1},    {"r30as00 r511s00", 0, 1},
    {"r517s01 r317s05", 0, 1},            {"r518s00", 0, 1},
    {"r325s00", 0, 1},                    {"r51cs00", 0, 1},
    {"r51cs10", 0, 1},                    {"r329s00", 0, 1},
    {"r51ds00 r51es00", 0, 1},            {"r51es10", 0, 1},
    {"r51es20", 0, 1},                    {"r503s10", 0, 1},
    {"r509s10", 0, 1},                    {"r50cs10", 0, 1},
    {"r517s10", 0, 1},                    {"r51es30", 0, 1},
};

// First row of each chapter. Chapter 2 starts at row 24, so offset 3 within it is row 27.
constexpr int kChapterBase[EVT_REPLAY_CHAPTERS] = {0, 15, 24, 32, 41, 67, 87};

int g_musicChannel = -1;

void StartStream(int stream) { g_musicChannel = SceSoundPortGet().BgmPlay(0, stream, 0x80000003u, 0, 0); }

// The replayed scenes' callbacks, by phase, cut and frame.
void R317s00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 3 && e->frame == 1) StartStream(71);
}
void R317s03(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 5 && e->frame == 1) StartStream(72);
}
void R10bs10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 6 && e->frame == 10) StartStream(4);
}
void R209s00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) SceSoundPortGet().BgmSetRoomSoundSet(0x209, 1);
}
void R320s00(EventInstance* e, uint32_t) {
  // The fade takes the frames left in the cut, so the screen is fully black as the cut ends: a cut
  // of 300 frames gives a fade of 180.
  if (e->phase == EVT_PHASE_FRAME && e->cut == 7 && e->frame == 120) SceFadeToBlack(2, e->cutFrames - 120);
}
void R320s01(EventInstance* e, uint32_t) {
  // Picks up from the black that R320s00 leaves at the end of the scene before it in the same row.
  if (e->phase == EVT_PHASE_FRAME && e->cut == 0 && e->frame == 0) SceFadeFromBlack(2, 30);
  // Start and end colour are the same black with no duration, which puts the screen back to black
  // at once when the scene ends.
  if (e->phase == EVT_PHASE_END) SceEffectPortGet().FadeSet(2, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0);
}

// The names must match exactly those the scenes look up, since the registry compares whole names.
constexpr struct {
  const char* name;
  EvtSceneFunc function;
} kCallbacks[] = {{"evt_r317s00_func", R317s00}, {"evt_r317s03_func", R317s03}, {"evt_r10bs10_func", R10bs10},
                  {"evt_r209s00_func", R209s00}, {"evt_r320s00_func", R320s00}, {"evt_r320s01_func", R320s01}};

}  // namespace

// Characters 1 to 3 of the first scene name are read as hexadecimal: "r10bs00" gives "10b", which
// is 0x10B. The length test keeps those reads inside the string, and an unknown row gives room 0.
uint16_t EvtReplayRoom(int row) {
  const EvtReplayRow* r = EvtReplayRowGet(row);
  if (!r || std::strlen(r->scenes) < 4) return 0;
  char digits[4] = {r->scenes[1], r->scenes[2], r->scenes[3], '\0'};
  return static_cast<uint16_t>(std::strtoul(digits, nullptr, 16));
}

const EvtReplayRow* EvtReplayRowGet(int row) { return row >= 0 && row < EVT_REPLAY_ROWS ? &kRows[row] : nullptr; }

// Walks the string one name at a time. For "r120s00 r120s01" the first name has length 7 and
// becomes "event/evd/r120s00.evd", 21 characters, well inside the 32 of a path; the walk then
// skips the space to the next name.
int EvtReplayPaths(int row, char paths[EVT_REPLAY_PATHS][32]) {
  const EvtReplayRow* r = EvtReplayRowGet(row);
  if (!r) return 0;
  int n = 0;
  for (const char* s = r->scenes; *s && n < EVT_REPLAY_PATHS;) {
    const char* end = std::strchr(s, ' ');
    const int length = static_cast<int>(end ? end - s : std::strlen(s));
    std::snprintf(paths[n++], 32, "event/evd/%.*s.evd", length, s);
    s += length;
    while (*s == ' ') ++s;
  }
  return n;
}

// A chapter out of range counts from row 0. The sum is not checked here; EvtReplayRowGet refuses a
// row outside the table.
int EvtReplayChapterBase(int chapter, int offset) {
  return (chapter >= 0 && chapter < EVT_REPLAY_CHAPTERS ? kChapterBase[chapter] : 0) + offset;
}

int EvtReplay(int row) {
  SystemWork& sw = *g_SystemWork;
  const EvtReplayRow* r = EvtReplayRowGet(row);
  if (!r) return 0;
  sw.game.status3 |= kStatus3Replay;
  SceEventLock(1);
  // A bit left over from an earlier skip would end this row after its first scene.
  sw.game.status4 &= ~kStatus4Skipped;
  // A name that is already registered keeps its function and only gains a reference, so replaying
  // in the same room takes no further entries.
  for (const auto& c : kCallbacks) EvtRegisterFunc(c.name, c.function);
  char paths[EVT_REPLAY_PATHS][32];
  const int n = EvtReplayPaths(row, paths);
  // Every scene is loaded before the first one plays, so no file is read between scenes. Each
  // takes one of the eight load slots, and a row of eight needs them all.
  for (int i = 0; i < n; ++i) EvtLoad(paths[i], 0, nullptr, nullptr, 0, 0);
  const bool hold = r->holdFont == 0;
  if (hold) EvtHoldFont(1);
  SceSoundPortGet().BgmSetRoomSoundSet(EvtReplayRoom(row), 0);
  g_musicChannel = -1;
  bool skipped = false;
  for (int i = 0; i < n && !skipped; ++i) {
    // Only the last scene gets the row's own flags: in "r10bs20 r10bs22" the first plays with the
    // freeze alone and the second with the freeze and the fade-in. With a single scene, i is
    // already n - 1.
    EvtPlay(paths[i], 0, EVT_PLAY_FREEZE | (i == n - 1 ? r->lastFlags : 0));
    skipped = sw.game.status4 & kStatus4Skipped;
  }
  if (skipped)
    SceSoundPortGet().SndStopGameSe();
  else
    SceSoundPortGet().BgmStopEvent(0);
  if (hold) EvtHoldFont(0);
  for (int i = 0; i < n; ++i) EvtUnload(paths[i]);
  sw.game.status4 &= ~kStatus4Skipped;
  // Room number in the same hexadecimal form as EvtReplayRoom returns; it replaces the row's sound
  // set however the replay ended.
  SceSoundPortGet().BgmSetRoomSoundSet(0x51F, 0);
  SceEventUnlock(0);
  sw.game.status3 &= ~kStatus3Replay;
  return skipped ? 0 : 1;
}
