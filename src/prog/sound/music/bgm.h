// Music: room music (type 0) and event music (type 1) streamed from Ogg Vorbis files through three
// channels. Game code starts, fades and stops music by type and index or by channel; volumes pass
// through a room and an event master volume, and every change is a linear fade counted in frames.
// Times are in 1/200 s: time t is trunc(t x 60 / 200) frames, a fade lasting half that (at least 2).
#pragma once

#include <cstdint>
#include <string>

#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/object/snd_stream.h"

enum : uint32_t {
  BGM_OPEN = 0x1,
  BGM_PLAY = BGM_CONTROL_PLAY,
  BGM_START = BGM_OPEN | BGM_PLAY,
  BGM_RESUME = BGM_FLAGS_SCREEN_MUSIC,  // as BGM_START, resuming a faded-out room track
  BGM_FADE = BGM_CONTROL_FADE,
  BGM_STOP = BGM_CONTROL_STOP,
};
// Master volume selectors: the select bit with the event bit, the room bit or both.
enum : uint32_t {
  BGM_MASTER_SELECT = 0x10000u,
  BGM_MASTER_EVENT_BIT = 0x1u,
  BGM_MASTER_ROOM_BIT = 0x2u,
  BGM_MASTER_EVENT = BGM_MASTER_SELECT | BGM_MASTER_EVENT_BIT,
  BGM_MASTER_ROOM = BGM_MASTER_SELECT | BGM_MASTER_ROOM_BIT,
};

SndStream& BgmStream(int channel);
// The file a track plays from ("ogg\Bgm\..." for ".adx" names of the disc table), or empty.
std::string BgmTrackPath(int type, int index);

int BgmFadeSeconds(int channel, int seconds, int volume);
int BgmFadeToByIndex(int type, int index, int volume, int time);
int BgmFadeBackByIndex(int type, int index, int time);
// The state bits a channel answers BgmCheckState's mask with.
enum : uint32_t {
  BGM_STATE_OPENED = 0x3,     // opened and waiting to be started
  BGM_STATE_PLAYING = 0x13,   // playing, or waiting to reopen
  BGM_STATE_PLAYS = 0x10,     // the bit that only a playing channel gives
  BGM_STATE_ANY = 0xFFFFFFFFu,
};
int BgmCheckState(int channel, uint32_t mask);
int BgmIsActive(int type, int index, uint32_t mask);
void BgmRoomPlay(int ignored, int seconds, int resume);
void BgmRoomStop(int seconds);
void BgmRoomFadeTo(int volume, int time);
void BgmRoomFadeBack(int time);
int BgmRoomChannel();
void BgmStopEvent(int seconds);
void BgmFadeOutAll(int seconds);
int BgmSetMasterVolume(uint32_t selector, int value);
int BgmGetMasterVolume(uint32_t selector);
void SndStopAll();
void SndStreamsReset();
void SndMovieStart();
void BgmCarryOver();

// The deferred starts and one fade step of every channel (SndFrameFlush); the release of entries
// whose channel neither waits, plays nor reopens (SndFrameUpdate).
void BgmFlush();
void BgmReleaseFinished();
// The music word of the current room (an alternate while system flag 0x100 is set).
uint32_t BgmRoomMusicWord();

// Music by type (0 room music, 1 event music) and index, or by channel (index -1: entry `type`).
// Flags: 1 open, 2 play, 3 both, 0x80000003 resume a faded-out room track (the screens start their
// own music so), 4 fade to the volume (0 fades out and stops), 8 stop. -1 when nothing applied or
// while the music is off.
int BgmPlay(int type, int index, uint32_t flags, int time, int volume);

// Command BGM_CONTROL_PLAY fades up to the volume, _FADE fades to it (0 fades out and stops), _STOP
// stops; times in 1/200 s.
int BgmControl(int channel, int command, int time, int volume);

// Stops a music channel at once.
int BgmStop(int channel);

// At room exit every music stream stopped; at room load the room's track resumed.
void BgmStreamsStopAll();
void BgmRoomResume();

// The music entries against a room's first music word: a track the room carries on is kept, the
// others fade out (the start of a game).
void BgmRoomSelect(uint16_t room);
// The game over's music.
void SndGameOver();
