// What the scenario engine asks of the sound system and the movies: the sound effects of areas,
// emitters, commands and scenes, muting and stopping them around the chapter ends and replays, the
// room's sound and the sound lists of a module's companion, the event and room music, and the movies of
// scenes and scripts. The sound system sits above the scenario engine and installs its form at start-up
// (SndScenarioPortInstall); tests bind their own. The least form plays nothing and starts no movie.
#pragma once

#include <cstdint>

// BgmControl's commands: 2 fades up to the volume, 4 fades to it (0 fades out and stops), 8 stops;
// times in 1/200 s.
enum : int { BGM_CONTROL_PLAY = 2, BGM_CONTROL_FADE = 4, BGM_CONTROL_STOP = 8 };
// MovieStart's flags: plain (the game stands still, the skip button ends it), in-game (the game keeps
// drawing, only MovieSkip ends it) with or without system flag 21 at its end, and system flag 21 set
// and kept after a plain one.
enum : uint32_t {
  MOVIE_PLAIN = 0,
  MOVIE_FLAG_IN_GAME = 0x400u,
  MOVIE_FLAG_NO_SYS21 = 0x1000u,
  MOVIE_FLAG_KEEP_SYS21 = 0x2000u,
  MOVIE_FLAGS_COMPANION = MOVIE_FLAG_IN_GAME | MOVIE_FLAG_NO_SYS21,  // a cut-scene's companion movie
};

class SceSoundPort {
 public:
  virtual ~SceSoundPort() = default;
  // ---- Sound effects ----
  // A handle (0 none). The low byte of volumeAndFlags, as a signed byte, overrides the record's volumes
  // when non-zero; a tracked object (its flags word) is followed while it lives.
  virtual uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                                const uint32_t* trackedFlags) = 0;
  // 1 when the sound exists and loops or streams by itself.
  virtual int SndSeIsLooping(uint32_t handle) = 0;
  virtual int SndSeStop(uint32_t handle) = 0;
  // The active sound effects muted (volume 0) and back.
  virtual void SndSeMute() = 0;
  virtual void SndSeUnmute() = 0;
  virtual void SndStopCategory(int category) = 0;
  virtual void SndStopGameSe() = 0;
  // ---- The room's sound and the sound lists ----
  virtual void SndAmbienceStopBoth(int time) = 0;
  virtual void SndRoomEnter(int useAlternate) = 0;
  // 1 while a sound-set body is being handled.
  virtual int SndLoaderBusy() = 0;
  // The text sound lists of a sound-set companion, by its name (kind 8 character modules, -1 elsewhere).
  virtual void SndLoadListsForFile(const char* path, int kind) = 0;
  // ---- Music ----
  // A stream of a type started: its channel (-1 none); a channel's command (BGM_CONTROL_*).
  virtual int BgmPlay(int type, int index, uint32_t flags, int time, int volume) = 0;
  virtual int BgmControl(int channel, int command, int time, int volume) = 0;
  // Every event-music channel stopped; the room's music stopped and resumed; a room's sound set n.
  virtual void BgmStopEvent(int seconds) = 0;
  virtual void BgmRoomStop(int seconds) = 0;
  virtual void BgmRoomResume() = 0;
  virtual int BgmSetRoomSoundSet(uint16_t room, uint32_t setId) = 0;
  // ---- Movies ----
  // False when refused (a movie plays, or the name is not a movie's); MOVIE_* flags.
  virtual bool MovieStart(const char* name, uint32_t flags) = 0;
  // A playing movie ended (the game's words restored), and skipped.
  virtual void MovieEnd() = 0;
  virtual void MovieSkip() = 0;
};

// Nothing plays: no handle, no channel, every movie refused.
class SceSoundLeast : public SceSoundPort {
 public:
  uint32_t SndSeRequest(int, int, const float*, int, int32_t, const uint32_t*) override { return 0; }
  int SndSeIsLooping(uint32_t) override { return 0; }
  int SndSeStop(uint32_t) override { return 0; }
  void SndSeMute() override {}
  void SndSeUnmute() override {}
  void SndStopCategory(int) override {}
  void SndStopGameSe() override {}
  void SndAmbienceStopBoth(int) override {}
  void SndRoomEnter(int) override {}
  int SndLoaderBusy() override { return 0; }
  void SndLoadListsForFile(const char*, int) override {}
  int BgmPlay(int, int, uint32_t, int, int) override { return -1; }
  int BgmControl(int, int, int, int) override { return 0; }
  void BgmStopEvent(int) override {}
  void BgmRoomStop(int) override {}
  void BgmRoomResume() override {}
  int BgmSetRoomSoundSet(uint16_t, uint32_t) override { return 0; }
  bool MovieStart(const char*, uint32_t) override { return false; }
  void MovieEnd() override {}
  void MovieSkip() override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceSoundPort& SceSoundPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceSoundPort& SceSoundPortInstalled();
void SceSoundPortInstall(SceSoundPort* owner);
// A test's form; null: the installed one again.
void SceSoundPortBind(SceSoundPort* port);
