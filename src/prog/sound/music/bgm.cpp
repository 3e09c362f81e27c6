/*
 * Streams room and event music through a fixed set of channels, keeping an entry in
 * g_SndWork.music for each track in use. BgmPlay picks the entry, and BgmChannelControl turns the
 * command into opens, fades and stops on the channel of the same number. An ordinary start is only
 * queued; BgmFlush begins it and then moves every fade by one step, so it has to run once per
 * frame. A channel that is fading out takes no new file until it is silent: the name waits in its
 * fade record and FadeStep opens it. BgmReleaseFinished frees the entries whose channel has gone
 * idle.
 */
#include "prog/sound/music/bgm.h"

#include <algorithm>
#include <vector>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/ps2dvd.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm_tables.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

SndStream g_streams[SND_MUSIC_CHANNELS];
// Channels whose start waits for the next BgmFlush, each listed at most once.
std::vector<int> g_deferred;
// Both masters count in 127ths: at 100, a track volume of 75 reaches the stream as 75 x 100 / 127
// = 59.
int g_roomMaster = 100;
int g_eventMaster = 100;

// A valid music word that keeps its track into the next room and after events.
constexpr uint32_t kWordKept = SND_WORD_VALID | SND_WORD_KEEP;

bool ValidChannel(int channel) { return channel >= 0 && channel < SND_MUSIC_CHANNELS; }

// The product is taken in 64 bits so that a long time cannot overflow; 400 becomes 120 frames.
int Frames(int time) { return static_cast<int>(static_cast<int64_t>(time) * 60 / 200); }
// 120 frames give a fade of 60 steps. 0 counts as 4, so an immediate command still ramps over 2
// steps.
int Half(int frames) { return (frames == 0 ? 4 : frames) / 2; }
int Scaled(int volume, int master) { return volume * master / 127; }

SndMusicEntry* Find(int type, int index) {
  for (SndMusicEntry& e : g_SndWork.music)
    if (e.state && e.type == type && e.index == index) return &e;
  return nullptr;
}

SndMusicEntry* ByChannel(int channel) {
  for (SndMusicEntry& e : g_SndWork.music)
    if (e.state && e.channel == channel) return &e;
  return nullptr;
}

void Unqueue(int channel) { g_deferred.erase(std::remove(g_deferred.begin(), g_deferred.end(), channel), g_deferred.end()); }

void Queue(int channel) {
  if (std::find(g_deferred.begin(), g_deferred.end(), channel) == g_deferred.end()) g_deferred.push_back(channel);
}

void StartFade(SndMusicFade& m, int from, int to, int frames) {
  m.start = from;
  m.end = to;
  m.total = frames;
  m.remaining = frames;
}

// A fade to 0 under way is left running and only the target is noted, for StartNow to use when the
// track begins again. In other cases the volume ramps over fadeIn steps, so fadeIn must be set
// before the call.
void SetTarget(int channel, int volume) {
  SndMusicFade& m = g_streams[channel].music;
  if (m.remaining <= 0 || m.end > 0) StartFade(m, m.currentVolume, volume, m.fadeIn);
  m.target = volume;
}

void StopFade(int channel) {
  SndStream& s = g_streams[channel];
  SndMusicFade& m = s.music;
  // A start still in the queue is withdrawn, or the next BgmFlush would start the channel again.
  Unqueue(channel);
  m.flags &= ~SND_MUSIC_REOPEN;
  if (m.fadeOut > 0) {
    // A repeated stop must not restart the fade, which would stretch it with each call.
    if (!(m.flags & SND_MUSIC_STOPPING)) {
      StartFade(m, m.currentVolume, 0, m.fadeOut);
      m.flags = SND_MUSIC_STOPPING;
    }
  } else {
    s.Stop();
    m.startState = SND_START_IDLE;
  }
}

void StartNow(int channel) {
  SndStream& s = g_streams[channel];
  SndMusicFade& m = s.music;
  if (m.fadeIn > 0) {
    StartFade(m, 0, m.target, m.fadeIn);
    // Silenced before Play, so the track is not heard at the channel's previous volume before the
    // first fade step.
    s.SndStreamSetVolume(0);
  }
  m.flags = 0;
  s.Play();
}

bool TrackValid(int type, int index) {
  return (type == 0 && index >= 0 && index < BGM_ROOM_TRACKS) || (type == 1 && index >= 0 && index < BGM_EVENT_TRACKS);
}

// An invalid track gives an empty name, which StreamOpen ignores.
std::string TrackName(int type, int index) {
  return TrackValid(type, index) ? DiscNameAt(DISC_ARCHIVE_DAT, DiscMusicIndex(type, index)) : "";
}

// "ogg\\" + the name without ".adx" + ".ogg"; empty for any other name.
std::string TrackPathOf(const std::string& name) {
  const std::string ext = ".adx";
  if (name.size() < ext.size()) return "";
  std::string tail = name.substr(name.size() - ext.size());
  // Only the extension is compared without regard to case; the rest of the name keeps its case
  // because BgmLoopPoint matches paths exactly.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (tail != ext) return "";
  return "ogg\\" + name.substr(0, name.size() - ext.size()) + ".ogg";
}

void StreamOpen(int channel, const std::string& name) {
  const std::string path = TrackPathOf(name);
  if (path.empty()) return;
  SndStream& s = g_streams[channel];
  SndMusicFade& m = s.music;
  // The old track is still audible, so the new name is parked and FadeStep calls back here once
  // the fade reaches 0. A second request during the same fade replaces the first.
  if (m.flags & SND_MUSIC_STOPPING) {
    m.pendingName = name;
    m.flags |= SND_MUSIC_REOPEN | (static_cast<uint32_t>(channel) << SND_MUSIC_CHANNEL_SHIFT);
    return;
  }
  const bool opened = s.Open(path);
  // Looping is switched off first, so a track without a loop point does not inherit the previous
  // track's.
  s.SetLoop(0);
  s.SetLoopStart(0);
  uint32_t frame = 0;
  if (BgmLoopPoint(path, &frame)) {
    s.SetLoop(1);
    s.SetLoopStart(frame);
  }
  if (!opened) {
    // A track that cannot be opened leaves its channel silent, and its entry is released.
    m.startState = SND_START_IDLE;
    return;
  }
  // Opened by BgmChannelControl, the channel waits for a play command. Reopened after a fade-out,
  // it starts at once. The remaining case is a resumed track whose fade has already finished, and
  // that start is queued.
  if (m.startState != SND_START_IDLE) {
    m.startState = SND_START_WAITING;
  } else if (m.flags & SND_MUSIC_REOPEN) {
    StartNow(channel);
  } else {
    Queue(channel);
  }
}

// Open and play are tested as bits, so one call can do both: the open leaves the channel waiting
// and the play then queues it. Stop and fade must be the whole flag word. The result is false when
// no command matched.
bool BgmChannelControl(int channel, int index, uint32_t flags, int volume, int type, int time) {
  const int frames = Frames(time);
  const int master = type == 0 ? g_roomMaster : g_eventMaster;
  SndStream& s = g_streams[channel];
  SndMusicFade& m = s.music;
  bool done = false;
  if (flags & BGM_OPEN) {
    // A channel fading out is neither paused nor marked as opening, so its fade can run to the end
    // before the parked track replaces it.
    if (!(m.flags & SND_MUSIC_STOPPING)) {
      s.Pause();
      m.startState = SND_START_OPENING;
    }
    StreamOpen(channel, TrackName(type, index));
    done = true;
  }
  if (flags & BGM_PLAY) {
    m.fadeIn = Half(frames);
    SetTarget(channel, Scaled(volume, master));
    if (!(m.flags & SND_MUSIC_STOPPING)) {
      if (m.startState == SND_START_WAITING)
        Queue(channel);
      else
        s.Resume();
      m.startState = SND_START_IDLE;
    }
    done = true;
  }
  if (flags == BGM_STOP) {
    m.fadeOut = Half(frames);
    StopFade(channel);
    // An immediate stop frees the entry now, while the stream finishes its 2-step ramp. A new
    // track in this slot is then parked until the ramp ends.
    if (frames == 0)
      if (SndMusicEntry* e = ByChannel(channel)) *e = SndMusicEntry{};
    done = true;
  }
  if (flags == BGM_FADE) {
    if (volume == 0) {
      m.fadeOut = Half(frames);
      StopFade(channel);
    } else {
      m.fadeIn = Half(frames);
      SetTarget(channel, Scaled(volume, master));
    }
    done = true;
  }
  return done;
}

// Moves the volume along a straight line from start to end. From 59 to 0 in 2 steps, the first
// step gives 59 - 59 x 1 / 2 = 30 and the second gives 0.
void FadeStep(int channel) {
  SndStream& s = g_streams[channel];
  SndMusicFade& m = s.music;
  if (m.remaining <= 0 || m.total <= 0) return;
  --m.remaining;
  const int volume = m.start + (m.end - m.start) * (m.total - m.remaining) / m.total;
  s.SndStreamSetVolume(volume);
  // Only a stopping channel ends here; a fade-in also passes through low volumes and must go on.
  if (volume == 0 && (m.flags & SND_MUSIC_STOPPING)) {
    s.Stop();
    if (m.flags & SND_MUSIC_REOPEN) {
      // Cleared before the call, or StreamOpen would park the name again instead of opening it.
      m.flags &= ~SND_MUSIC_STOPPING;
      StreamOpen(channel, m.pendingName);
    }
    // Clears the reopen mark even when the file did not open; left set, it would make
    // BgmReleaseFinished keep the entry.
    m.flags = 0;
  }
}

// The music word `word` of a room record (0 without one).
uint32_t RecordMusicWord(uint16_t room, int word) {
  const uint8_t* record = SndRoomPortGet().RoomFindState(room);
  return record ? SndRecordMusicWord(record, word) : 0;
}

}  // namespace

std::string BgmTrackPath(int type, int index) { return TrackPathOf(TrackName(type, index)); }

SndStream& BgmStream(int channel) { return g_streams[std::clamp(channel, 0, SND_MUSIC_CHANNELS - 1)]; }

// Opening claims an entry, while other commands need an existing one. Returns the channel, which
// is the entry's slot number.
int BgmPlay(int type, int index, uint32_t flags, int time, int volume) {
  if (SndMusicOff()) return -1;
  SndMusicEntry* e = nullptr;
  if (flags & BGM_OPEN) {
    e = Find(type, index);
    // The top flag bit asks for a resume. A room track that is not stopping needs nothing and
    // gives -1. One that is stopping finishes its fade-out, is reopened and rises over 60 steps to
    // its base volume. Without an entry, the call goes on as a normal start.
    if (type == 0 && static_cast<int32_t>(flags) < 0 && e) {
      if (!e->stopping) return -1;
      const int channel = e->channel;
      g_streams[channel].music.fadeIn = 60;
      SetTarget(channel, Scaled(e->baseVolume, g_roomMaster));
      StreamOpen(channel, TrackName(type, index));
      e->stopping = 0;
      return channel;
    }
    if (!TrackValid(type, index)) return -1;
    e = nullptr;
    // A free slot is preferred; failing that, a stopping track gives up its entry, and the new
    // file follows when that channel is silent.
    for (SndMusicEntry& m : g_SndWork.music)
      if (!m.state) {
        e = &m;
        break;
      }
    if (!e)
      for (SndMusicEntry& m : g_SndWork.music)
        if (m.stopping) {
          e = &m;
          break;
        }
    if (!e) return -1;
    const int base = BgmBaseVolume(type, index);
    *e = SndMusicEntry{};
    e->channel = static_cast<int32_t>(e - g_SndWork.music);
    e->index = static_cast<int16_t>(index);
    e->type = static_cast<uint16_t>(type);
    // Volume 0 on a start means the table's base volume, not silence.
    e->volume = static_cast<uint8_t>(volume ? volume : base);
    e->baseVolume = static_cast<uint8_t>(base);
    e->state = 1;
    volume = e->volume;
  } else if (index == -1) {
    if (!ValidChannel(type) || !g_SndWork.music[type].state) return -1;
    e = &g_SndWork.music[type];
  } else {
    e = Find(type, index);
    if (!e) return -1;
  }
  // Any command other than a stop or a fade to 0 also clears the mark.
  e->stopping = flags == BGM_STOP || (flags == BGM_FADE && volume == 0);
  const int channel = e->channel;
  return BgmChannelControl(channel, e->index, flags, volume, type, time) ? channel : -1;
}

int BgmControl(int channel, int command, int time, int volume) {
  if (SndMusicOff() || !ValidChannel(channel)) return 0;
  SndMusicEntry* e = ByChannel(channel);
  if (!e) return 0;
  const uint32_t flags = static_cast<uint32_t>(command);
  if (flags != BGM_PLAY && flags != BGM_FADE && flags != BGM_STOP) return 0;
  // A play command with neither volume nor time means the base volume; with a time given, volume 0
  // stays 0.
  if (flags == BGM_PLAY && volume == 0 && time == 0) volume = e->baseVolume;
  if (flags == BGM_STOP || (flags == BGM_FADE && volume == 0)) e->stopping = 1;
  return BgmChannelControl(channel, e->index, flags, volume, 1, time) ? 1 : 0;
}

int BgmStop(int channel) { return BgmControl(channel, BGM_CONTROL_STOP, 0, 0); }

int BgmFadeSeconds(int channel, int seconds, int volume) {
  if (SndMusicOff() || !ValidChannel(channel)) return 0;
  SndMusicEntry* e = ByChannel(channel);
  if (!e) return 0;
  if (volume == 0) e->stopping = 1;
  SndMusicFade& m = g_streams[channel].music;
  if (volume > 0 && (m.flags & SND_MUSIC_STOPPING)) {
    // Fading a stopping track back up: the fade-out gives way instead of ending in a stop.
    m.flags &= ~SND_MUSIC_STOPPING;
    // SetTarget leaves a running fade to 0 alone, so that fade has to be ended here for the rise
    // to begin.
    m.remaining = 0;
    e->stopping = 0;
  }
  return BgmChannelControl(channel, e->index, BGM_FADE, volume, e->type, seconds * 200) ? 1 : 0;
}

int BgmFadeToByIndex(int type, int index, int volume, int time) {
  SndMusicEntry* e = Find(type, index);
  return e ? BgmControl(e->channel, BGM_FADE, time, volume) : 0;
}

int BgmFadeBackByIndex(int type, int index, int time) {
  SndMusicEntry* e = Find(type, index);
  return e ? BgmControl(e->channel, BGM_FADE, time, e->baseVolume) : 0;
}

// A waiting channel answers 0x3 and a playing or reopening one 0x13, so mask 0x10 picks out the
// second group. An idle channel matches no mask.
int BgmCheckState(int channel, uint32_t mask) {
  if (!ValidChannel(channel)) return 0;
  const SndStream& s = g_streams[channel];
  uint32_t bits = 0;
  if (s.music.startState == SND_START_WAITING)
    bits = BGM_STATE_OPENED;
  else if (s.IsPlaying() || (s.music.flags & SND_MUSIC_REOPEN))
    bits = BGM_STATE_PLAYING;
  return (mask & bits) != 0;
}

// Asking has a side effect: an entry whose channel is idle is released on the spot, so entry
// pointers held across the call may refer to a cleared entry.
int BgmIsActive(int type, int index, uint32_t mask) {
  SndMusicEntry* e = nullptr;
  if (index == -1) {
    if (ValidChannel(type) && g_SndWork.music[type].state) e = &g_SndWork.music[type];
  } else {
    e = Find(type, index);
  }
  if (!e) return 0;
  if (!BgmCheckState(e->channel, BGM_STATE_ANY)) {
    *e = SndMusicEntry{};
    return 0;
  }
  return BgmCheckState(e->channel, mask);
}

// Word 0 is the normal one. With alternates on, the selector picks words 1 to 5: a selector of 2
// reads word 3, and 7 is capped to word 5.
uint32_t BgmRoomMusicWord() {
  const int word = SndAlternateWords() ? 1 + std::min<int>(g_SystemWork->soundWordAlternate, 4) : 0;
  return g_SndWork.room.musicWords[word];
}

void BgmRoomPlay(int, int seconds, int resume) {
  if (g_SystemWork->game.currentRoom == 0x51f && StatFlagTest(103)) return;
  const uint32_t word = BgmRoomMusicWord();
  if (!(word & SND_WORD_VALID)) return;
  const int index = static_cast<int>(word & SND_WORD_INDEX);
  // The room's track is already sounding, so it is not restarted; if it was on its way out, it is
  // faded back up.
  if (BgmIsActive(0, index, BGM_STATE_PLAYS)) {
    SndMusicEntry* e = Find(0, index);
    if (e && e->stopping) BgmFadeSeconds(e->channel, 3, e->baseVolume);
    return;
  }
  BgmPlay(0, index, resume == 1 ? BGM_RESUME : BGM_START, seconds * 200, 0);
}

namespace {

SndMusicEntry* RoomEntry() {
  const uint32_t word = BgmRoomMusicWord();
  return (word & SND_WORD_VALID) ? Find(0, static_cast<int>(word & SND_WORD_INDEX)) : nullptr;
}

}  // namespace

void BgmRoomStop(int seconds) {
  SndMusicEntry* e = RoomEntry();
  if (!e) return;
  if (seconds == 0)
    BgmControl(e->channel, BGM_STOP, 0, 0);
  else if (!e->stopping)
    BgmControl(e->channel, BGM_FADE, seconds * 200, 0);
}

void BgmRoomFadeTo(int volume, int time) {
  if (SndMusicEntry* e = RoomEntry()) BgmControl(e->channel, BGM_FADE, time, volume);
}

void BgmRoomFadeBack(int time) {
  if (SndMusicEntry* e = RoomEntry()) BgmControl(e->channel, BGM_FADE, time, e->baseVolume);
}

// 0 is both the first channel and the answer when the room's track has no entry.
int BgmRoomChannel() {
  SndMusicEntry* e = RoomEntry();
  return e ? e->channel : 0;
}

void BgmRoomResume() {
  const uint32_t word = BgmRoomMusicWord();
  if ((word & kWordKept) == kWordKept) BgmRoomPlay(1, 0, 1);
}

void BgmStopEvent(int seconds) {
  for (SndMusicEntry& e : g_SndWork.music) {
    if (!e.state || e.type != 1) continue;
    if (seconds)
      BgmControl(e.channel, BGM_FADE, seconds * 200, 0);
    else
      BgmControl(e.channel, BGM_STOP, 0, 0);
  }
}

void BgmFadeOutAll(int seconds) {
  SndStopGameSe();
  SndAmbienceFadeOutQuick(0, 0);
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i)
    if (g_SndWork.music[i].state) BgmPlay(i, -1, BGM_FADE, seconds * 200, 0);
}

// A selector without the select bit, or with neither master bit, changes nothing and returns 0.
// Running fade-outs are not interrupted, as SetTarget only notes their new target.
int BgmSetMasterVolume(uint32_t selector, int value) {
  if (!(selector & BGM_MASTER_SELECT) || !(selector & (BGM_MASTER_EVENT_BIT | BGM_MASTER_ROOM_BIT))) return 0;
  if (selector & BGM_MASTER_EVENT_BIT) g_eventMaster = value;
  if (selector & BGM_MASTER_ROOM_BIT) g_roomMaster = value;
  for (SndMusicEntry& e : g_SndWork.music) {
    if (!e.state) continue;
    g_streams[e.channel].music.fadeIn = 30;
    SetTarget(e.channel, Scaled(e.volume, value));
  }
  return 1;
}

// Only the two exact selectors are answered; the combined one gives 0xff.
int BgmGetMasterVolume(uint32_t selector) {
  if (selector == BGM_MASTER_EVENT) return g_eventMaster;
  if (selector == BGM_MASTER_ROOM) return g_roomMaster;
  return 0xff;
}

void SndStopAll() {
  SndStopAllCategories();
  SndAmbienceStopBoth(0);
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i) {
    g_streams[i].Stop();
    g_streams[i].music.startState = SND_START_IDLE;
    g_streams[i].music.flags = 0;
    g_streams[i].music.remaining = 0;
    g_SndWork.music[i] = SndMusicEntry{};
  }
  // A start left in the queue would bring a stopped channel back at the next flush.
  g_deferred.clear();
}

void SndStreamsReset() {
  SndRandReset();
  for (SndStream& s : g_streams) s.Stop();
  g_roomMaster = g_eventMaster = 100;
}

void SndGameOver() {
  if (g_SystemWork->game.currentRoom == 0x310) SndStopCategory(SND_CAT_ROOM);
  SndAmbienceFadeOutQuick(0, 0);
  // Time 400 is 120 frames, so each track fades over 60 steps.
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i)
    if (g_SndWork.music[i].state) BgmPlay(i, -1, BGM_FADE, 400, 0);
}

void SndMovieStart() {
  SndStopCategory(SND_CAT_PLAYER);
  SndStopCategory(SND_CAT_WEAPON);
  SndAmbienceDuckForMovie();
  static constexpr uint16_t kMusicKept[] = {0x119, 0x212, 0x226, 0x317, 0x331, 0x332, 0x333, 0x500, 0x51d, 0x51f};
  const uint16_t room = g_SystemWork->game.currentRoom;
  // In the listed rooms the music plays on under the movie; elsewhere it fades out over 30 steps.
  if (std::find(std::begin(kMusicKept), std::end(kMusicKept), room) != std::end(kMusicKept)) return;
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i)
    if (g_SndWork.music[i].state) BgmPlay(i, -1, BGM_FADE, 200, 0);
}

// Compares with the room's first word, not an alternate. A room without a record gives word 0, so
// nothing is kept.
void BgmRoomSelect(uint16_t room) {
  const uint32_t word = RecordMusicWord(room, 0);
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i) {
    SndMusicEntry& e = g_SndWork.music[i];
    if (!e.state) continue;
    if ((word & kWordKept) == kWordKept && e.type == 0 && e.index == static_cast<int>(word & SND_WORD_INDEX)) continue;
    if (BgmCheckState(e.channel, BGM_STATE_PLAYS)) {
      BgmPlay(i, -1, BGM_FADE, 400, 0);
    } else {
      // Nothing is sounding here, so the entry is freed at once; StopFade also withdraws a queued
      // start.
      e.stopping = 1;
      g_streams[e.channel].music.fadeOut = 2;
      StopFade(e.channel);
      e = SndMusicEntry{};
    }
  }
}

void BgmCarryOver() { BgmRoomSelect(g_SystemWork->nextRoom); }

// Leaves the entries in place; BgmReleaseFinished or BgmIsActive drops them once their channel is
// found idle.
void BgmStreamsStopAll() {
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i) {
    g_streams[i].Stop();
    g_streams[i].music.startState = SND_START_IDLE;
    g_streams[i].music.flags = 0;
    g_streams[i].music.remaining = 0;
  }
  g_deferred.clear();
}

// Starts come before the fade steps, so a new track takes its first step up from silence in the
// same call.
void BgmFlush() {
  const std::vector<int> starts = std::move(g_deferred);
  g_deferred.clear();
  for (int channel : starts) StartNow(channel);
  for (int i = 0; i < SND_MUSIC_CHANNELS; ++i) FadeStep(i);
}

void BgmReleaseFinished() {
  for (SndMusicEntry& e : g_SndWork.music) {
    if (!e.state) continue;
    const SndStream& s = g_streams[e.channel];
    const bool opening = s.music.startState == SND_START_OPENING || s.music.startState == SND_START_WAITING;
    // A channel fading out still plays: its entry stays, so the track can be resumed or faded back.
    const bool playing = s.IsPlaying();
    const bool reopening = (s.music.flags & SND_MUSIC_REOPEN) != 0;
    if (!opening && !playing && !reopening) e = SndMusicEntry{};
  }
}
