// Music: room music (type 0) and event music (type 1) streamed from Ogg Vorbis files through three
// channels. Game code starts, fades and stops music by type and index or by channel; volumes pass
// through a room and an event master volume, and every change is a linear fade counted in frames.
// Times are in 1/200 s: time t is trunc(t x 60 / 200) frames, a fade lasting half that (at least 2).
#pragma once

#include <cstdint>
#include <string>

#include "prog/runtime/services/svc_sound.h"
#include "prog/sound/object/snd_stream.h"

enum : uint32_t {
  BGM_OPEN = 0x1,
  BGM_PLAY = BGM_CONTROL_PLAY,
  BGM_START = BGM_OPEN | BGM_PLAY,
  BGM_RESUME = BGM_FLAGS_SCREEN_MUSIC,  // as BGM_START, resuming a faded-out room track
  BGM_FADE = BGM_CONTROL_FADE,
  BGM_STOP = BGM_CONTROL_STOP,
};
enum : uint32_t { BGM_MASTER_EVENT = 0x10001u, BGM_MASTER_ROOM = 0x10002u };

SndStream& BgmStream(int channel);
// The file a track plays from ("ogg\Bgm\..." for ".adx" names of the disc table), or empty.
std::string BgmTrackPath(int type, int index);

int BgmFadeSeconds(int channel, int seconds, int volume);
int BgmFadeToByIndex(int type, int index, int volume, int time);
int BgmFadeBackByIndex(int type, int index, int time);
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
