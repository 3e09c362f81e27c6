/*
 * Keeps two ambience streams in step with their entries in g_SndWork.ambience: an entry holds the
 * state, volume, fade target and ducked volume, and g_streams holds the player of the same number.
 * A request fills the entry and queues the stream; the flush plays the queue and sends the volumes
 * again. A fade only sets a target and a step, which SndAmbienceFadeStep then walks, so it
 * advances only while that call keeps coming. The room's sound word and the floor areas decide
 * what plays and how loud.
 */
#include "prog/sound/ambience/snd_ambience.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

SndStream g_streams[SND_AMBIENCE_STREAMS];
// Streams waiting for SndAmbienceFlush. Each is listed once, so two requests before a flush give
// one Play.
std::vector<int> g_starts;

constexpr int kSets = 17;
// Rows are sets 0 to 16, columns sub-indices 0 to 2: set 7 at sub-index 1 has 115.
constexpr uint8_t kDefaultVolumes[kSets][3] = {
    {90, 0, 0},  {55, 0, 0},  {100, 0, 0}, {80, 0, 0},   {105, 0, 0}, {105, 0, 0}, {110, 0, 0}, {100, 115, 100},
    {20, 17, 0}, {90, 70, 0}, {90, 0, 0},  {90, 65, 0},  {90, 0, 0},  {90, 70, 0}, {90, 0, 0},  {45, 0, 0},
    {65, 0, 0},
};

bool Valid(int stream) { return stream >= 0 && stream < SND_AMBIENCE_STREAMS; }

// A stopping entry keeps state 1 but does not count as live, so it cannot be ducked, given a new
// fade or stopped again.
bool Live(const SndAmbienceEntry& e) { return e.state == 1 && !e.stopping; }

// The fields of a floor-sound control area (kind 2), in the entry's bytes from 72.
enum : uint32_t {
  kAreaFlags = 72, kAreaFlags2 = 73, kAreaVolume0 = 74, kAreaVolume1 = 75, kAreaTime0 = 76, kAreaTime1 = 80,
  kAreaMusicType = 84, kAreaMusicIndex = 86, kAreaMusicTime = 88,
};
// Bits of the area's two flag bytes: kAreaStream0 << n steers stream n, kAreaMusic the music.
enum : uint8_t { kAreaStream0 = 0x1, kAreaMusic = 0x10 };

// A playing entry not yet ducked keeps its volume (the target while a fade runs) and fades to 1.
void Duck(int stream, int time) {
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  // A savedVolume other than 0 marks the entry as ducked, so a second duck cannot save the lowered
  // level over the real one.
  if (!Live(e) || e.savedVolume) return;
  // Must come before SndAmbienceSetVolume, which overwrites the target and the step read here.
  e.savedVolume = static_cast<uint8_t>(e.step ? e.target : e.volume);
  SndAmbienceSetVolume(stream, 1, time);
}

}  // namespace

SndStream& SndAmbienceStream(int stream) { return g_streams[std::clamp(stream, 0, SND_AMBIENCE_STREAMS - 1)]; }

int SndStreamDefaultVolume(int category, int index) {
  const int stream = category - SND_CAT_AMBIENCE0;
  if (!Valid(stream) || index < 0 || index > 2) return 0;
  const int set = g_SndWork.ambienceSets[stream];
  return set < kSets ? kDefaultVolumes[set][index] : 0;
}

int SndAmbienceRequest(int stream, int index, int overrideVolume) {
  if (!Valid(stream)) return 0;
  if (std::find(g_starts.begin(), g_starts.end(), stream) == g_starts.end()) g_starts.push_back(stream);
  const int volume = overrideVolume ? overrideVolume : SndStreamDefaultVolume(SND_CAT_AMBIENCE0 + stream, index);
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  e = SndAmbienceEntry{};
  e.state = 1;
  e.stream = stream;
  // The base volume takes the override too, so a later restore returns to the level the stream was
  // started with, not to the set's default.
  e.volume = e.baseVolume = static_cast<uint8_t>(std::clamp(volume, 0, 127));
  e.target = static_cast<int8_t>(e.volume);
  e.index = static_cast<uint16_t>(index);
  g_streams[stream].SndStreamSetVolume(e.volume);
  return 1;
}

// From 100 to 0 over 20, half is 10, which makes 3 steps of -33. Over 400 it makes 60 steps of -1,
// which is widened to -8: a fade never moves by less than 8 a step. Equal volumes give 0, which
// means no fade.
int8_t SndFadeStep(int from, int to, int time) {
  int half = time / 2;
  if (half == 0) half = 1;
  const double frames = std::max(1.0, half * 0.005 * 60);
  int step = static_cast<int>(std::trunc((to - from) / frames));
  if (to > from) step = std::max(step, 8);
  if (to < from) step = std::min(step, -8);
  return static_cast<int8_t>(std::clamp(step, -128, 127));
}

uint32_t SndAmbienceHalf(int stream) {
  // Stream 0 has the low half and stream 1 the high half: 0x81038005 gives 0x8005 and 0x8103.
  return Valid(stream) ? (g_SndWork.room.ambienceWords[0] >> (16 * stream)) & 0xffffu : 0;
}

bool SndAmbienceStart(int stream, int volume) {
  const uint32_t half = SndAmbienceHalf(stream);
  if (!(half & SND_WORD_VALID)) return false;
  const int index = static_cast<int>((half >> 8) & 3);
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  // A free entry, or one on another sub-index, needs a new request. One already on this sub-index
  // plays on without a restart: its volume is set at once, and any fade or duck on it is dropped.
  if (!e.state || e.index != index) {
    SndSeRequest(SND_CAT_AMBIENCE0 + stream, index, nullptr, 0, volume, nullptr);
  } else {
    const int v = volume ? volume : e.baseVolume;
    e.volume = static_cast<uint8_t>(std::clamp(v, 0, 127));
    e.target = static_cast<int8_t>(e.volume);
    e.step = 0;
    e.savedVolume = 0;
    g_streams[stream].SndStreamSetVolume(e.volume);
  }
  // Withdraws a pending stop, so an entry marked at a room change counts as live again.
  e.stopping = 0;
  return true;
}

void SndAmbienceStop(int stream, int) {
  if (!Valid(stream) || !Live(g_SndWork.ambience[stream])) return;
  g_streams[stream].Stop();
  g_SndWork.ambience[stream] = SndAmbienceEntry{};
}

bool SndAmbienceSetVolume(int stream, int volume, int time) {
  if (!Valid(stream)) return false;
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  if (!Live(e)) return false;
  volume = std::clamp(volume, 0, 127);
  // A fade already running to this volume keeps its step; the false tells the caller that nothing
  // was changed.
  if (e.step != 0 && e.target == volume) return false;
  e.target = static_cast<int8_t>(volume);
  e.step = SndFadeStep(e.volume, volume, time);
  return true;
}

bool SndAmbienceRestoreVolume(int stream, int time) {
  return Valid(stream) && SndAmbienceSetVolume(stream, g_SndWork.ambience[stream].baseVolume, time);
}

void SndAmbienceDuckOne(int stream, int on, int time) {
  if (!Valid(stream)) return;
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  if (!Live(e)) return;
  // Seconds become units of 1/200 s, so 2 gives 400; 0xff asks for the shortest fade.
  const int t = time == 0xff ? 1 : time * 200;
  if (on) {
    Duck(stream, t);
  } else if (e.savedVolume) {
    SndAmbienceSetVolume(stream, e.savedVolume, t);
    e.savedVolume = 0;
  }
}

void SndAmbienceDuck(int on, int time) {
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) SndAmbienceDuckOne(n, on, time);
}

void SndAmbienceStopBoth(int) {
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) SndAmbienceStop(n, 0);
}

void SndAmbienceFadeOutQuick(int, int) {
  for (SndAmbienceEntry& e : g_SndWork.ambience) {
    if (!Live(e) || (e.step != 0 && e.target == 0)) continue;
    e.target = 0;
    // A time of 1 makes one step of the whole distance, so the next fade step lands on 0. The
    // entry stays in use at volume 0.
    e.step = SndFadeStep(e.volume, 0, 1);
  }
}

void SndAmbienceDuckForMovie() {
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) Duck(n, 0);
}

void SndEventStart() {
  SndEventFlagSet(true);
  SndSeMuteAll(1);
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) Duck(n, 400);
}

void SndEventEnd() {
  SndEventFlagSet(false);
  SndSeMuteAll(0);
  // In this room the streams stay ducked; the event flag and the mute have already been undone
  // above.
  if (g_SystemWork->game.currentRoom == 0x51f) return;
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) {
    SndAmbienceEntry& e = g_SndWork.ambience[n];
    if (Live(e) && e.savedVolume) {
      SndAmbienceSetVolume(n, e.savedVolume, 200);
      e.savedVolume = 0;
    } else if (!e.state && (SndAmbienceHalf(n) & SND_WORD_VALID)) {
      SndAmbienceStart(n, 1);
    }
  }
}

void SndMenuPause() {
  SndEventFlagSet(true);
  BgmSetMasterVolume(BGM_MASTER_ROOM, 33);
  SndSeMuteAll(1);
}

void SndMenuResume() {
  // Writes a fixed 100, not the level from before the pause.
  BgmSetMasterVolume(BGM_MASTER_ROOM, 100);
  SndSeMuteAll(0);
  SndEventFlagSet(false);
}

void SndAmbienceFlush() {
  const std::vector<int> starts = std::move(g_starts);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  g_starts.clear();
  for (int n : starts) g_streams[n].Play();
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n)
    if (g_streams[n].IsPlaying()) g_streams[n].SndStreamSetVolume(g_SndWork.ambience[n].volume);
}

void SndAmbienceFadeStep(int stream) {
  if (!Valid(stream)) return;
  SndAmbienceEntry& e = g_SndWork.ambience[stream];
  // Tests state but not stopping, so a stream told to fade out at a room change still reaches its
  // target.
  if (e.state != 1 || e.volume == e.target || e.step == 0) return;
  int v = e.volume + e.step;
  if (v >= 128) v = 127;
  // Passing the target snaps to it: from 20 to 1 at step -8 the volume runs 12, 4, 1.
  if ((e.step > 0 && v >= e.target) || (e.step < 0 && v <= e.target)) {
    v = e.target;
    e.step = 0;
  }
  e.volume = static_cast<uint8_t>(std::clamp(v, 0, 127));
  g_streams[stream].SndStreamSetVolume(e.volume);
}

void SndAreaControl() {
  float player[3];
  if (!SndPlayerPosition(player)) return;
  const FseEntry* area = SndRoomPortGet().RoomFseFind(FSE_CONTROL, player, 0xff);
  // Outside any control area nothing is undone: the last area's volumes and id stay.
  if (!area) return;
  const auto* b = reinterpret_cast<const uint8_t*>(area);
  const uint8_t flags = b[kAreaFlags], flags2 = b[kAreaFlags2];
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) {
    // The stored id lets an area act once on a stream instead of restarting the fade at each call.
    if (!(flags & (kAreaStream0 << n)) || g_SndWork.room.areaIds[n] == area->id) continue;
    const int time = static_cast<int32_t>(DwrLoadLE32(b + (n ? kAreaTime1 : kAreaTime0)));
    const bool set = (flags2 & (kAreaStream0 << n))
                         ? SndAmbienceSetVolume(n, static_cast<int8_t>(b[n ? kAreaVolume1 : kAreaVolume0]), time)
                         : SndAmbienceRestoreVolume(n, time);
    // After a refused change the id becomes -1, so the next call tries again.
    g_SndWork.room.areaIds[n] = set ? area->id : -1;
  }
  if (flags & kAreaMusic) {
    const int type = DwrLoadLE16(b + kAreaMusicType), index = DwrLoadLE16(b + kAreaMusicIndex);
    const int time = static_cast<int32_t>(DwrLoadLE32(b + kAreaMusicTime));
    if (flags2 & kAreaMusic)
      BgmPlay(type, index, BGM_RESUME, time, 0);
    else
      BgmPlay(type, index, time ? BGM_FADE : BGM_STOP, time, 0);
  }
}
